// SPDX-License-Identifier: GPL-3.0-or-later
// The user's private folders on Windows. The temp folder GetTempPathW names is the user's own
// (under the user's profile, closed to other users by its access list), so a folder made there
// is private once it is known to be a real folder and not a link or junction to elsewhere.
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <string>

#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {

namespace {

std::wstring Wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

}  // namespace

std::string EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) return "";
    std::string folder = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    const std::wstring name = Wide(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (!::CreateDirectoryW(name.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return "";
    }
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return "";
    }
    return folder + '/';
}

std::string QtFileSystem::TempFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH + 1) return "";
    QString base = QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length)));
    while (base.endsWith(QLatin1Char('/')) && base.size() > 3) base.chop(1);
    return EnsurePrivateFolder(
        QFile::encodeName(base + QStringLiteral("/quotelark")).toStdString());
}

// Qt answers "writable" on Windows from the read-only attribute alone, which a folder under
// Program Files does not carry; only making a file there tells. The probe's name is new, and
// the system deletes it as its handle closes.
bool FolderWritable(const QString& folder) {
    const QString probe = QDir(folder).filePath(QStringLiteral(".quotelark-write-") +
                                                QUuid::createUuid().toString(QUuid::Id128));
    const std::wstring name = Wide(probe);
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

}  // namespace quotelark
