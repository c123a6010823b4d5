// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtConnectionState.h"

#include <QDir>
#include <QFile>

namespace quotelark {

namespace {

constexpr int kTypePpp = 512;
constexpr int kTypeLoopback = 772;
constexpr unsigned kFlagUp = 0x1;
constexpr unsigned kFlagLoopback = 0x8;

// One attribute file of an interface, without its line end; "" when it cannot be read (the
// kernel refuses to read "carrier" of an interface that is down, for one).
QByteArray Attribute(const QDir& device, const char* name) {
    QFile file(device.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(4096).trimmed();
}

bool IsWwan(const QDir& device) {
    for (const QByteArray& line : Attribute(device, "uevent").split('\n')) {
        if (line.trimmed() == "DEVTYPE=wwan") return true;
    }
    return false;
}

std::uint32_t FlagsOf(const QDir& device) {
    bool ok = false;
    const unsigned flags = Attribute(device, "flags").toUInt(&ok, 0);
    if (!ok || (flags & kFlagUp) == 0 || (flags & kFlagLoopback) != 0) return 0;
    const int type = Attribute(device, "type").toInt();
    if (type == kTypeLoopback) return 0;
    if (type == kTypePpp || IsWwan(device)) return kConnectionModem;
    return Attribute(device, "carrier") == "1" ? kConnectionLan : 0;
}

}  // namespace

QtConnectionState::QtConnectionState(std::string interfaceFolder)
    : interfaceFolder_(std::move(interfaceFolder)) {}

std::uint32_t QtConnectionState::QueryFlags() {
    const QDir folder(QString::fromStdString(interfaceFolder_));
    std::uint32_t flags = 0;
    const auto names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        flags |= FlagsOf(QDir(folder.filePath(name)));
    }
    return flags;
}

}  // namespace quotelark
