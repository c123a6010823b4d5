// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The look shared by the borderless windows: geometry in twips, fonts, colours, the close
// glyph and the drag rule.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/DragRule.h"
#include "platform/DesktopTraits.h"

namespace quotelark {

// Twips per pixel: 15 at 96 dots per inch, following the screen's logical dots per inch.
double TwipsPerPixel(const QWidget* widget);

// A rectangle given in twips, in the widget's pixels.
QRect TwipsRect(const QWidget* widget, int left, int top, int width, int height);
int TwipsToPixels(const QWidget* widget, double twips);

// The named family, or the closest one installed.
QFont FormFont(const QString& family, double pointSize, bool bold = false, bool italic = false);

// Plain background and text colours for a widget.
void Paint(QWidget* widget, const QColor& background, const QColor& text);

// Frameless, out of the taskbar: a tool window, and on Windows one owned by the hidden main
// window.
void MakeBorderless(QWidget* window);
// Centres the window on its screen where the program places its windows; elsewhere the system
// places it, and it is left where the system puts it.
void CentreOnScreen(QWidget* window, const WindowTraits& traits);

// The close glyph: a boxed cross.
QLabel* MakeCloseGlyph(QWidget* parent, double pointSize);

// Calls onClick when the watched widget is clicked with the left button (pressed and released
// over it); every other mouse press, release or move on it is taken too, so none reaches the
// window.
class ClickFilter : public QObject {
    Q_OBJECT
  public:
    ClickFilter(QWidget* watched, std::function<void()> onClick);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> onClick_;
};

// Moves the window while exactly the left button is held over the handle. Where the program
// moves its own windows, each move adds the pointer's position within the handle to the
// window's left and top; where the system moves windows, the drag is handed to it (at the press,
// or at the first move for a handle whose click does something of its own).
class DragHandle : public QObject {
    Q_OBJECT
  public:
    DragHandle(QWidget* handle, QWidget* window, const WindowTraits& traits,
               HandOver handOver = HandOver::AtPress);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    DragCase drag_;
};

}  // namespace quotelark
