// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A settings file of the test's own on disk, written with the permission bits asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// One fixture class for the test programs' files alike: gtest asks that a suite's tests share it.
namespace quotelark::quoteserver {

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

}  // namespace quotelark::quoteserver
