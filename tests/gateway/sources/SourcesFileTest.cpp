// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on disk: where it is looked for and how it is read (unix/: a file others
// can read is not used).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "SourcesFile.h"
#include "SourcesFileOnDisk.h"

namespace quotelark::quoteserver {
namespace {

// Checks where the settings file is looked for and what loading it reports. The path is worked out
// from environment variables read through a function, so a table stands in for the real
// environment. The loading tests use a fixture that gives each test a folder and removes it
// afterwards, so a file exists only where the test writes one. XDG_CONFIG_HOME counts only as an
// absolute path; otherwise HOME is used, and with neither the path is empty.
TEST(SourcesFileTest, WhereItIs) {
    const struct {
        std::map<std::string, std::string> variables;
        const char* path;
    } cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, "/x/conf/quotelark/sources.ini"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/quotelark/sources.ini"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}},
         "/home/u/.config/quotelark/sources.ini"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultSourcesFile([&](const char* name) -> const char* {
                      auto found = c.variables.find(name);
                      // An unset variable is a null pointer and an empty one is "", as with
                      // getenv. The pointer stays valid because the map in cases outlives the
                      // call.
                      return found == c.variables.end() ? nullptr : found->second.c_str();
                  }),
                  c.path);
    }
}

TEST_F(SourcesFileOnDisk, APrivateFileIsReadAndItsBadLinesReportedWithoutTheirKeys) {
    Write("[Keys]\ntwelvedata=secret-one\nfinhub=secret-two\n", 0600);
    const LoadedSources loaded = LoadSourcesFile(path, false);
    EXPECT_EQ(loaded.settings.KeyOf(SourceId::TwelveData), "secret-one");
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_NE(loaded.messages[0].find("line 3"), std::string::npos) << loaded.messages[0];
    EXPECT_EQ(loaded.messages[0].find("secret"), std::string::npos) << loaded.messages[0];
}

TEST_F(SourcesFileOnDisk, AMissingFileIsSaidOnlyWhenTheUserNamedIt) {
    // The second argument says whether the user named the file. A missing default file is normal
    // and stays silent, while a missing named one gives a message.
    EXPECT_TRUE(LoadSourcesFile(path, false).messages.empty());
    const LoadedSources named = LoadSourcesFile(path, true);
    ASSERT_EQ(named.messages.size(), 1u);
    EXPECT_NE(named.messages[0].find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace quotelark::quoteserver
