// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file others can read is not used: the permission bits say so on Unix (on Windows
// the profile folder's access list shields the file).
#include <gtest/gtest.h>

#include <ios>

#include "SourcesFile.h"
#include "SourcesFileOnDisk.h"

namespace quotelark::quoteserver {
namespace {

TEST_F(SourcesFileOnDisk, AFileOthersCanReadIsNotUsed) {
    for (mode_t mode : {0644, 0640, 0604, 0660}) {
        Write("[Keys]\ntwelvedata=secret-one\n", mode);
        const LoadedSources loaded = LoadSourcesFile(path, false);
        EXPECT_TRUE(loaded.settings.keys.empty()) << std::oct << mode;
        ASSERT_EQ(loaded.messages.size(), 1u);
        EXPECT_NE(loaded.messages[0].find("not used"), std::string::npos) << loaded.messages[0];
        EXPECT_NE(loaded.messages[0].find("chmod 600"), std::string::npos) << loaded.messages[0];
        EXPECT_EQ(loaded.messages[0].find("secret"), std::string::npos) << loaded.messages[0];
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
