// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files tests' fixture, shared by the portable tests and each system's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/qt/QtFileSystem.h"

namespace quotelark {

class QtFileSystemTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QtFileSystem files;

    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Names in the folder: a replace leaves no half-written file behind.
    QStringList Entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

inline const std::string kAllBytes = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\n\n\r";
}();

}  // namespace quotelark
