// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/PictureStore.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <filesystem>
#include <system_error>

#include "common/ProgramFiles.h"
#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

// A file's size and modification time, or size -1 when it cannot be read from the disk.
std::pair<std::int64_t, std::int64_t> Stamp(const std::string& path) {
    // The error_code overloads report a missing or unreadable file through `error` instead of
    // throwing, so both failures end as size -1.
    std::error_code error;
    const std::filesystem::path file(path);
    const auto size = std::filesystem::file_size(file, error);
    if (error) return {-1, 0};
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error) return {-1, 0};
    return {
        static_cast<std::int64_t>(size),
        std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count()};
}

}  // namespace

PictureStore::PictureStore(std::string programFolder) : programFolder_(std::move(programFolder)) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    transparent_ = QIcon(pixmap);
}

// Returns a null icon when nothing can be decoded. fileReads_ counts failed attempts too.
QIcon PictureStore::ReadIconFile(const std::string& path) {
    ++fileReads_;
    QImageReader reader(QString::fromStdString(path));
    QIcon icon;
    if (!reader.canRead()) return icon;
    // An icon file holds one picture per size; keep them all.
    do {
        QImage image = reader.read();
        // A picture that fails to decode ends the loop, but the sizes read before it stay in the
        // icon.
        if (image.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

// Reads the file on the first call only; later calls return the same handle without looking at the
// disk. The entry's path stays empty, which keeps Load from matching it.
PictureHandle PictureStore::ProgramPicture() {
    if (programPicture_ == kNoPicture) {
        QIcon icon = ReadIconFile(programFolder_ + kProgramIcon);
        kept_.push_back({{}, icon.isNull() ? DrawnProgramPicture() : icon});
        programPicture_ = static_cast<PictureHandle>(kept_.size());
    }
    return programPicture_;
}

// A handle is the entry's index plus one: the entry at index 2 has handle 3. A path keeps its
// entry even when its file is unusable, so a later Load can fill it under the same handle.
PictureHandle PictureStore::Load(const std::string& path) {
    PictureHandle handle = kNoPicture;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].path == path && !path.empty()) handle = static_cast<PictureHandle>(i + 1);
    }
    if (handle == kNoPicture) {
        kept_.push_back({path, {}});
        handle = static_cast<PictureHandle>(kept_.size());
    }
    Kept& kept = kept_[handle - 1];
    const auto [size, modified] = Stamp(path);
    // A missing file has size -1 and never counts as unchanged, so each Load of it warns again. A
    // file that is present but not a picture is decoded and warned about again only after its size
    // or time changes.
    const bool unchanged = size >= 0 && size == kept.size && modified == kept.modified;
    if (!unchanged) {
        kept.size = size;
        kept.modified = modified;
        // A file that has vanished also drops the picture kept from before.
        kept.icon = size >= 0 ? ReadIconFile(path) : QIcon();
        if (kept.icon.isNull()) {
            qCWarning(lcTray).noquote()
                << QStringLiteral("icon picture %1 is missing or not a picture")
                       .arg(QString::fromStdString(path));
        }
    }
    return kept.icon.isNull() ? kNoPicture : handle;
}

// The reference points into the store, so a later Load of the same path can change the icon behind
// it.
const QIcon& PictureStore::Picture(PictureHandle handle) const {
    if (handle == kNoPicture || handle > kept_.size() || kept_[handle - 1].icon.isNull()) {
        return transparent_;
    }
    return kept_[handle - 1].icon;
}

QIcon PictureStore::DrawnProgramPicture() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(24, 72, 140));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(QPen(QColor(255, 214, 64), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // y grows downwards, so going from 23 to 8 draws a rising line.
    const QPointF rising[] = {{6, 23}, {12, 16}, {18, 19}, {26, 8}};
    painter.drawPolyline(rising, 4);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace quotelark
