// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusNotifierItem.h"

#include <QDBusMetaType>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QtEndian>

#include "common/Version.h"

namespace quotelark {

// Holds what a panel reads of one tray icon and passes the panel's clicks to the program. Setters
// store a value and signal it only when it differs, and the panel then reads the property again.
// Pictures are converted once, in PixmapsOf, and kept in that form. Clicks go through Report,
// which leaves them to the event loop. The stream operators define the D-Bus layout and need
// RegisterStatusNotifierTypes to have run.
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

void RegisterStatusNotifierTypes() {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
    qRegisterMetaType<SniPixmapList>("quotelark::SniPixmapList");
}

SniPixmapList PixmapsOf(const QIcon& icon) {
    constexpr int kLargest = 256;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) sizes = {{16, 16}, {22, 22}, {32, 32}, {48, 48}};
    SniPixmapList pixmaps;
    QList<QSize> done;
    for (const QSize& size : sizes) {
        // Oversized and empty sizes are skipped, and a size listed twice is sent once.
        if (size.isEmpty() || size.width() > kLargest || size.height() > kLargest) continue;
        if (done.contains(size)) continue;
        done.append(size);
        // The ratio 1.0 asks for real pixels, whatever the screen's scaling. An icon may return a
        // smaller picture than asked for, so the image's own width and height are used from here
        // on.
        const QImage image =
            icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        SniPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel: a 22 x 22 picture takes 1936.
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        char* out = pixmap.bytes.data();
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // QRgb holds 0xAARRGGBB as a number, so writing it big-endian gives A, R, G, B on any
            // processor.
            for (int x = 0; x < image.width(); ++x, out += 4) qToBigEndian<quint32>(line[x], out);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

StatusNotifierItem::StatusNotifierItem(int index, const TrayBackendEvents& events, QObject* parent)
    : QObject(parent), index_(index), events_(events) {}

QString StatusNotifierItem::Id() const {
    // One id per share position, so that a desktop that remembers its items' places (or
    // whether to show them) keeps each share's icon apart.
    return QStringLiteral("quotelark-share-%1").arg(index_);
}

QString StatusNotifierItem::Title() const { return QString::fromLatin1(kProgramTitle); }

void StatusNotifierItem::Set(const QIcon& picture, const QString& tip) {
    // pictureKey_ starts out empty, so the first picture is always converted and announced.
    if (pictureKey_ != picture.cacheKey()) {
        pictureKey_ = picture.cacheKey();
        pixmaps_ = PixmapsOf(picture);
        emit NewIcon();
    }
    if (tip != tip_) {
        tip_ = tip;
        emit NewToolTip();
    }
}

void StatusNotifierItem::SetSubtitle(const QString& text) {
    if (text == subtitle_) return;
    subtitle_ = text;
    emit NewToolTip();
}

void StatusNotifierItem::SetLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    // Sent as both label and guide, matching the two properties that read label_.
    emit XAyatanaNewLabel(label_, label_);
}

void StatusNotifierItem::Report(TrayMouse what) {
    // The timer belongs to this item, so a click still waiting is dropped if the item is
    // destroyed.
    QTimer::singleShot(0, this, [this, what] {
        if (events_.mouse) events_.mouse(index_, what);
    });
}

void StatusNotifierItem::ContextMenu(int, int) { Report(TrayMouse::RightUp); }
void StatusNotifierItem::Activate(int, int) { Report(TrayMouse::LeftUp); }
void StatusNotifierItem::SecondaryActivate(int, int) { Report(TrayMouse::MiddleUp); }
// The wheel does nothing, but the slot has to exist for the panel's call to be answered without an
// error.
void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace quotelark
