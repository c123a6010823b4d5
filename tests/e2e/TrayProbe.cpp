// SPDX-License-Identifier: GPL-3.0-or-later
// A small tray program for testing the harness itself: one icon per argument, each with the
// argument as its tip and a solid red picture; a context request opens a menu whose last item,
// "Exit", removes every icon and ends the program.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap red(22, 22);
    red.fill(Qt::red);
    std::vector<std::unique_ptr<QSystemTrayIcon>> icons;
    for (const QString& tip : QApplication::arguments().mid(1)) {
        auto icon = std::make_unique<QSystemTrayIcon>(QIcon(red));
        icon->setToolTip(tip);
        QObject::connect(icon.get(), &QSystemTrayIcon::activated, [&](auto reason) {
            if (reason != QSystemTrayIcon::Context) return;
            QMenu menu;
            menu.addAction("Hello");
            QAction* exit = menu.addAction("Exit");
            if (menu.exec(QCursor::pos()) == exit) {
                icons.clear();
                QApplication::exit(0);
            }
        });
        icon->show();
        icons.push_back(std::move(icon));
    }
    return QApplication::exec();
}
