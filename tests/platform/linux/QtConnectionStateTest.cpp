// SPDX-License-Identifier: GPL-3.0-or-later
// The connection state on Linux, from the network interfaces the kernel lists.
#include "platform/qt/QtConnectionState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "quotes/Connection.h"

namespace quotelark {
namespace {

// One interface folder as the kernel shows it; nullptr: the file cannot be read.
struct Interface {
    const char* name;
    // Hexadecimal text whose lowest bit says the interface is up: set in 0x1003, clear in 0x1002.
    const char* flags;
    const char* type;
    const char* carrier;
    const char* uevent;
};

struct ConnectionCase {
    // Becomes the end of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* name;
    std::vector<Interface> interfaces;
    std::uint32_t flags;
};

// Up and with carrier, yet it must not count as a connection: type 772 is the loopback's.
const Interface kLoopback{"lo", "0x9", "772", "1", "INTERFACE=lo\nIFINDEX=1\n"};
const Interface kEthernetUp{"eth0", "0x1003", "1", "1", "INTERFACE=eth0\n"};
// Differs from kEthernetUp in the carrier alone, so that file must decide.
const Interface kEthernetNoCable{"eth0", "0x1003", "1", "0", "INTERFACE=eth0\n"};
// The kernel refuses to read carrier while an interface is down, hence nullptr.
const Interface kEthernetDown{"eth0", "0x1002", "1", nullptr, "INTERFACE=eth0\n"};
const Interface kPppUp{"ppp0", "0x10d1", "512", "1", "INTERFACE=ppp0\n"};
const Interface kPppDown{"ppp0", "0x1090", "512", nullptr, "INTERFACE=ppp0\n"};
// Flags, type and carrier are the same as kEthernetUp's; only DEVTYPE=wwan in uevent makes this a
// modem and not a LAN.
const Interface kWwanUp{"wwan0", "0x1003", "1", "1", "DEVTYPE=wwan\nINTERFACE=wwan0\n"};
// Type and carrier alone would pass for a connected LAN, so the expected 0 comes from flags that
// are not a number.
const Interface kGarbled{"eth1", "up", "1", "1", ""};

class QtConnectionStateTest : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(QtConnectionStateTest, ReadsTheInterfaces) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const Interface& interface : GetParam().interfaces) {
        QDir folder(root.filePath(interface.name));
        ASSERT_TRUE(folder.mkpath("."));
        const std::pair<const char*, const char*> files[] = {{"flags", interface.flags},
                                                             {"type", interface.type},
                                                             {"carrier", interface.carrier},
                                                             {"uevent", interface.uevent}};
        for (const auto& [file, content] : files) {
            // Leaves the file out altogether: an empty file would be readable, which is another
            // case.
            if (content == nullptr) continue;
            QFile out(folder.filePath(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(content) + "\n");
        }
    }
    QtConnectionState state(root.path().toStdString());
    EXPECT_EQ(state.QueryFlags(), GetParam().flags);
    // ViaLAN and ViaModem ask through the same object and must agree with the single bits.
    EXPECT_EQ(ViaLAN(state) != 0, (GetParam().flags & kConnectionLan) != 0);
    EXPECT_EQ(ViaModem(state) != 0, (GetParam().flags & kConnectionModem) != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, QtConnectionStateTest,
    ::testing::Values(ConnectionCase{"NoInterfaces", {}, 0},
                      ConnectionCase{"LoopbackOnly", {kLoopback}, 0},
                      ConnectionCase{"EthernetUp", {kLoopback, kEthernetUp}, kConnectionLan},
                      ConnectionCase{"EthernetWithoutCable", {kLoopback, kEthernetNoCable}, 0},
                      ConnectionCase{"EthernetDown", {kEthernetDown}, 0},
                      ConnectionCase{"PppUp", {kLoopback, kPppUp}, kConnectionModem},
                      ConnectionCase{"PppDown", {kPppDown}, 0},
                      ConnectionCase{"WwanUp", {kWwanUp}, kConnectionModem},
                      ConnectionCase{
                          "Both", {kEthernetUp, kPppUp}, kConnectionLan | kConnectionModem},
                      ConnectionCase{"UnreadableFlags", {kGarbled}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtConnectionStateQueryTest, AMissingFolderReadsAsNotConnected) {
    QtConnectionState state("/nonexistent/sys/class/net");
    EXPECT_EQ(state.QueryFlags(), 0u);
}

TEST(QtConnectionStateQueryTest, AsksAfreshAtEveryCall) {
    QTemporaryDir root;
    QDir folder(root.filePath("eth0"));
    ASSERT_TRUE(folder.mkpath("."));
    // ASSERT_TRUE returns from this lambda only, so a failed write does not end the test by
    // itself.
    auto write = [&](const char* file, const char* content) {
        QFile out(folder.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    };
    // No uevent is written: its absence must not keep the interface from counting as a LAN.
    write("flags", "0x1003\n");
    write("type", "1\n");
    write("carrier", "1\n");
    QtConnectionState state(root.path().toStdString());
    EXPECT_EQ(state.QueryFlags(), kConnectionLan);
    // The state object stays the same, so only a fresh read of carrier can turn the answer to 0.
    write("carrier", "0\n");
    EXPECT_EQ(state.QueryFlags(), 0u);
}

}  // namespace
}  // namespace quotelark
