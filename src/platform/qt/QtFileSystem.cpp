// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

// Reads, replaces, creates and removes files whose paths come as byte strings in the system's file
// name encoding and are decoded here before Qt sees them. Failures come back as results, with Qt's
// own error text as the reason where the caller takes one. Replacing goes through a temporary
// file, so the old content stays until the new one is complete, while creating writes straight to
// a name that must be free.
QString ToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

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
    // readAll returns whatever it got before an error, so only the error state tells a broken read
    // from a short file; an empty file gives an empty string, not nullopt.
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
    QSaveFile file(ToQt(path));
    // Never fall back to writing over the file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        error = Reason(file);
        return false;
    }
    qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // A failed write returns -1, so this one comparison catches errors and short writes alike.
    if (written != static_cast<qint64>(bytes.size())) {
        error = Reason(file);
        file.cancelWriting();
        return false;
    }
    // Only commit puts the new file in place of the old one; every earlier return leaves the old
    // file untouched.
    if (!file.commit()) {
        error = Reason(file);
        return false;
    }
    return true;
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
    // A full count may only mean that the bytes reached the buffer; closing flushes them, so the
    // error state is asked afterwards.
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        SaveFailed(path, Reason(file));
        // The file was made by this call, so removing it loses nothing older, and it frees the
        // name for another NewOnly attempt.
        file.remove();
    }
    return written;
}

}  // namespace quotelark
