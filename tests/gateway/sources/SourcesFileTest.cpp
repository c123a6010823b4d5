// The settings file on disk: where it is looked for, and a file others can read is not used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "SourcesFile.h"

namespace quotelark::quoteserver {
namespace {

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
                      return found == c.variables.end() ? nullptr : found->second.c_str();
                  }),
                  c.path);
    }
}

class SourcesFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("quotelark-sources-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "sources.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void Write(const std::string& text, mode_t mode) {
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    }
    std::filesystem::path folder;
    std::string path;
};

TEST_F(SourcesFileOnDisk, APrivateFileIsReadAndItsBadLinesReportedWithoutTheirKeys) {
    Write("[Keys]\ntwelvedata=secret-one\nfinhub=secret-two\n", 0600);
    const LoadedSources loaded = LoadSourcesFile(path, false);
    EXPECT_EQ(loaded.settings.KeyOf(SourceId::TwelveData), "secret-one");
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_NE(loaded.messages[0].find("line 3"), std::string::npos) << loaded.messages[0];
    EXPECT_EQ(loaded.messages[0].find("secret"), std::string::npos) << loaded.messages[0];
}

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

TEST_F(SourcesFileOnDisk, AMissingFileIsSaidOnlyWhenTheUserNamedIt) {
    EXPECT_TRUE(LoadSourcesFile(path, false).messages.empty());
    const LoadedSources named = LoadSourcesFile(path, true);
    ASSERT_EQ(named.messages.size(), 1u);
    EXPECT_NE(named.messages[0].find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace quotelark::quoteserver
