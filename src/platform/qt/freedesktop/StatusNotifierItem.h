// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One tray icon published as an org.kde.StatusNotifierItem: the item that desktops of the
// freedesktop family (KDE Plasma, GNOME's AppIndicator extension, waybar, XFCE) show in their
// panels. It carries the picture, the tip, a label drawn beside the icon by the desktops that
// read it (XAyatanaLabel), and the object path of its menu (com.canonical.dbusmenu).
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/qt/TrayBackend.h"

namespace quotelark {

// (iiay): a picture of width x height pixels, each pixel A, R, G, B in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using SniPixmapList = QList<SniPixmap>;

// (sa(iiay)ss): a tip's icon name, pictures, title and text.
struct SniToolTip {
    QString iconName;
    SniPixmapList pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);

// Registers the types above with Qt's D-Bus layer; call before the first item is published.
void RegisterStatusNotifierTypes();

// Every size the icon holds (up to 256 pixels), or the usual panel sizes when it names none,
// as the item's pictures.
SniPixmapList PixmapsOf(const QIcon& icon);

class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ ThemeIconName)
    Q_PROPERTY(QString IconThemePath READ ThemeIconName)
    Q_PROPERTY(quotelark::SniPixmapList IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ ThemeIconName)
    Q_PROPERTY(quotelark::SniPixmapList OverlayIconPixmap READ ExtraPixmaps)
    Q_PROPERTY(QString AttentionIconName READ ThemeIconName)
    Q_PROPERTY(quotelark::SniPixmapList AttentionIconPixmap READ ExtraPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ ThemeIconName)
    Q_PROPERTY(quotelark::SniToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
    Q_PROPERTY(QString XAyatanaLabel READ XAyatanaLabel)
    Q_PROPERTY(QString XAyatanaLabelGuide READ XAyatanaLabel)
    Q_PROPERTY(QString IconAccessibleDesc READ AccessibleDesc)
    Q_PROPERTY(QString AttentionAccessibleDesc READ AccessibleDesc)

  public:
    static constexpr const char* kMenuPath = "/MenuBar";

    StatusNotifierItem(int index, const TrayBackendEvents& events, QObject* parent = nullptr);

    // The picture and the tip; the desktops are told of each that changed (the picture by its
    // QIcon::cacheKey(): the same picture again is neither converted nor announced).
    void Set(const QIcon& picture, const QString& tip);
    void SetLabel(const QString& label);
    // The tooltip's text under its title (the tip); the desktops are told when it changed.
    void SetSubtitle(const QString& text);

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const;
    QString Title() const;
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    // The pictures travel as pixmaps, never as names of a theme's icons (nor a theme's folder).
    QString ThemeIconName() const { return {}; }
    // No overlay and no attention picture: an alert is the icon's own picture.
    SniPixmapList ExtraPixmaps() const { return {}; }
    SniPixmapList IconPixmap() const { return pixmaps_; }
    SniToolTip ToolTip() const { return {{}, {}, tip_, subtitle_}; }
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(QString::fromLatin1(kMenuPath)); }
    // The label is its own guide: the desktop makes room for exactly this text.
    QString XAyatanaLabel() const { return label_; }
    // What a screen reader says of the icon: the title, as hosts say without it. Declared
    // because GNOME's extension asks for it with every new picture and logs an error where an
    // item has none. (Not the tip: it is read only with a new picture, and would go stale.)
    QString AccessibleDesc() const { return Title(); }

  public slots:
    // What a desktop sends for a right click (where it draws no menu itself), a left click, a
    // middle click and the wheel. Answered at once; the program acts from the event loop.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

  signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

  private:
    void Report(TrayMouse what);

    int index_;
    TrayBackendEvents events_;
    SniPixmapList pixmaps_;
    std::optional<qint64> pictureKey_;
    QString tip_;
    QString subtitle_;
    QString label_;
};

}  // namespace quotelark

Q_DECLARE_METATYPE(quotelark::SniPixmap)
Q_DECLARE_METATYPE(quotelark::SniToolTip)
