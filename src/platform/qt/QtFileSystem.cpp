/*
 * Implements the file operations on Qt, with POSIX calls where the private temporary folder needs
 * them. Paths pass through ToQt and ToNative, so the native 8-bit form stays at the interface.
 * Failed saves are logged here, while ReadFile only hands its reason back to the caller.
 */
#include "platform/qt/QtFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/QtPaths.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>
#include <cerrno>
#endif

namespace quotelark {

namespace {

QString ToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string Reason(const QFileDevice& file) { return file.errorString().toStdString(); }

void SaveFailed(const std::string& path, const std::string& reason) {
    qCWarning(lcFiles).noquote()
        << QStringLiteral("saving %1 failed: %2").arg(ToQt(path), QString::fromStdString(reason));
}

}  // namespace

bool QtFileSystem::FileExists(const std::string& path) { return QFileInfo(ToQt(path)).isFile(); }

std::optional<std::string> QtFileSystem::ReadFile(const std::string& path, std::string& error) {
    QFile file(ToQt(path));
    if (QFileInfo(file).isDir()) {
        error = "it is a folder, not a file";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = Reason(file);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when a read fails midway; only the error state tells a
    // partial file from a whole one.
    if (file.error() != QFileDevice::NoError) {
        error = Reason(file);
        return std::nullopt;
    }
    return bytes.toStdString();
}

bool QtFileSystem::ReplaceFile(const std::string& path, std::string_view bytes,
                               std::string& error) {
    if (WriteWhole(path, bytes, error)) return true;
    SaveFailed(path, error);
    return false;
}

bool QtFileSystem::WriteWhole(const std::string& path, std::string_view bytes, std::string& error) {
    // The bytes go to a temporary file that takes the target's place only in commit. Every return
    // before that leaves the old file untouched.
    QSaveFile file(ToQt(path));
    // Never fall back to writing over the file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        error = Reason(file);
        return false;
    }
    qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) {
        error = Reason(file);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = Reason(file);
        return false;
    }
    return true;
}

// Returns the folder with a final '/', or "" when it cannot be made private to this user. On Unix
// only the last path component is created, so the parent must exist.
std::string EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) return "";
    // With a trailing slash the system would follow a link at the name, and O_NOFOLLOW would have
    // no effect.
    std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
#ifdef Q_OS_UNIX
    // An existing folder is accepted here, as the checks below decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    // Checked and repaired through a handle on the folder itself, so nothing can be swapped in
    // between; a link at the name is not opened.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat info {};
    // The owner must be the effective user: a folder that someone else created first is refused,
    // even if its mode is 0700.
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    // Other modes are repaired, for example 0755 to 0700; a failed repair refuses the folder.
    if (ok && (info.st_mode & 0777) != 0700) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok) return "";
#else
    if (!QDir().mkpath(ToQt(folder))) return "";
    QFileInfo info(ToQt(folder));
    if (!info.isDir() || info.isSymLink()) return "";
#endif
    return folder + '/';
}

std::string QtFileSystem::TempFolder() {
    QString base = RuntimeFolder();
    if (base.isEmpty()) base = QDir::tempPath();
    QString name = QStringLiteral("quotelark");
#ifdef Q_OS_UNIX
    // The temp folder is shared by all users: the folder's name tells whose it is.
    if (base == QDir::tempPath()) name += QLatin1Char('-') + QString::number(::geteuid());
#endif
    // With base /tmp and user id 1000 this gives "/tmp/quotelark-1000/".
    return EnsurePrivateFolder(ToNative(base + QLatin1Char('/') + name));
}

bool QtFileSystem::RemoveFile(const std::string& path) { return QFile::remove(ToQt(path)); }

bool QtFileSystem::CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(ToQt(path));
    // NewOnly creates the file exclusively: it fails on anything at the name, links included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        SaveFailed(path, Reason(file));
        return false;
    }
    qint64 size = static_cast<qint64>(bytes.size());
    bool written = file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
    // Closing flushes buffered bytes, so a full disk may show only now; the error is therefore
    // checked after it.
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        SaveFailed(path, Reason(file));
        // A partial file left behind would make the next NewOnly open at this path fail.
        file.remove();
    }
    return written;
}

}  // namespace quotelark
