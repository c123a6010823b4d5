// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TrayHost.h"

namespace quotelark {

// The one place that reads, keeps and reuses the tray's pictures. Each icon file is read once
// and its picture kept while the file is unchanged (same size, same modification time), so a
// status picture loaded on every update is the same QIcon every time: a tray back-end tells
// "same picture" by QIcon::cacheKey() and sends nothing, and the pictures Qt keeps in its
// process-wide pixmap cache are those of the few files, not one set per update. A file that
// has gone, or has changed into something that is not a picture, gives kNoPicture.
class PictureStore {
  public:
    // programFolder ends with '/' and holds the program icon "quotelark.ico".
    explicit PictureStore(std::string programFolder);

    // The program's own picture: its icon file, or a drawn one when the file cannot be read.
    PictureHandle ProgramPicture();
    // The picture of an icon file; the handle of a path stays the same for the program's life.
    PictureHandle Load(const std::string& path);
    // The picture a handle stands for; one transparent picture for kNoPicture or an unknown one.
    const QIcon& Picture(PictureHandle handle) const;
    // How many times a file was actually read (for tests of the reuse).
    int FileReads() const { return fileReads_; }

    // The picture drawn when the program icon file cannot be read.
    static QIcon DrawnProgramPicture();

  private:
    struct Kept {
        std::string path;
        QIcon icon;  // null while the file is missing or not a picture
        std::int64_t size = -1;
        std::int64_t modified = 0;  // nanoseconds since the file system's epoch
    };

    QIcon ReadIconFile(const std::string& path);

    std::string programFolder_;
    PictureHandle programPicture_ = kNoPicture;
    std::vector<Kept> kept_;  // handle h is kept_[h - 1]
    QIcon transparent_;
    int fileReads_ = 0;
};

}  // namespace quotelark
