// SPDX-License-Identifier: GPL-3.0-or-later
// The user's private folders on Unix: made and checked through the folder's own handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {

std::string EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) return "";
    std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    // Checked and repaired through a handle on the folder itself, so nothing can be swapped in
    // between; a link at the name is not opened.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (ok && (info.st_mode & 0777) != 0700) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok) return "";
    return folder + '/';
}

std::string QtFileSystem::TempFolder() {
    QString base = RuntimeFolder();
    if (base.isEmpty()) base = QDir::tempPath();
    QString name = QStringLiteral("quotelark");
    // The temp folder is shared by all users: the folder's name tells whose it is.
    if (base == QDir::tempPath()) name += QLatin1Char('-') + QString::number(::geteuid());
    return EnsurePrivateFolder(QFile::encodeName(base + QLatin1Char('/') + name).toStdString());
}

bool FolderWritable(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

}  // namespace quotelark
