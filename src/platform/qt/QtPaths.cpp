// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include "common/ProgramFiles.h"
#include "platform/qt/ExecutableSuffix.h"

namespace quotelark {

namespace {

// Settles which folders the program and its data use, and where its helpers and runtime files lie.
// Folder paths are cleaned and given exactly one '/' at the end here, so "/opt/lark/" and
// "/opt/lark" both become "/opt/lark/" and file names can be appended directly. The runtime folder
// is the only state kept between calls.
std::string FolderPath(const QString& folder) {
    return QFile::encodeName(QDir::cleanPath(folder)).toStdString() + '/';
}

}  // namespace

ProgramPaths ResolveProgramPaths(const QString& programFolder, const QString& userDataFolder) {
    ProgramPaths paths;
    paths.programFolder = FolderPath(programFolder);
    QFileInfo program(programFolder);
    const bool installed = QFileInfo::exists(QDir(programFolder).filePath(kInstalledMarker));
    paths.installed = installed;
    if (program.isDir() && FolderWritable(programFolder) && !installed) {
        paths.dataFolder = paths.programFolder;
    } else {
        // mkpath makes missing parents as well and accepts a folder that already exists.
        QDir().mkpath(userDataFolder);
        paths.dataFolder = FolderPath(userDataFolder);
    }
    return paths;
}

ProgramPaths ResolveProgramPaths() {
    return ResolveProgramPaths(QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

std::string HelperProgramFile(const ProgramPaths& paths, const char* name) {
    return paths.ProgramFile(std::string(name) + kExecutableSuffix);
}

QString RuntimeFolder() {
    static QMutex mutex;
    static bool known = false;
    static QByteArray knownFor;
    static QString folder;
    QMutexLocker lock(&mutex);
    const QByteArray variable = qgetenv("XDG_RUNTIME_DIR");
    // An unset variable equals the initial knownFor, so without the separate flag the first call
    // would return an empty folder with no look-up. The mutex covers all three values, which have
    // to change together.
    if (!known || variable != knownFor) {
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        knownFor = variable;
        known = true;
    }
    return folder;
}

}  // namespace quotelark
