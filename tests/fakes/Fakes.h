// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stand-ins for the platform in unit tests: each records what the program asked of it and
// answers as the test sets it up.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/ConnectionState.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/Locale.h"
#include "platform/Process.h"
#include "platform/SettingsSource.h"
#include "platform/Shell.h"
#include "platform/Ticker.h"
#include "platform/Transfer.h"
#include "platform/TrayHost.h"

namespace quotelark::fakes {

// Files in memory. Paths are plain keys.
class FakeFileSystem : public FileSystem {
  public:
    std::map<std::string, std::string> files;
    std::set<std::string> unreadable;  // ReadFile fails for these
    std::set<std::string> unwritable;  // ReplaceFile / CreateNewFile fail for these
    std::string tempFolder = "/tmp/quotelark-test/";
    int replaceCalls = 0;

    bool FileExists(const std::string& path) override { return files.count(path) != 0; }

    std::optional<std::string> ReadFile(const std::string& path, std::string& error) override {
        if (unreadable.count(path) || !files.count(path)) {
            error = "cannot read " + path;
            return std::nullopt;
        }
        return files[path];
    }

    bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) override {
        ++replaceCalls;
        if (unwritable.count(path)) {
            error = "no space left on device";
            return false;
        }
        files[path] = std::string(bytes);
        return true;
    }

    std::string TempFolder() override { return tempFolder; }

    bool RemoveFile(const std::string& path) override { return files.erase(path) != 0; }

    bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
        if (files.count(path) || unwritable.count(path)) return false;
        files[path] = std::string(bytes.begin(), bytes.end());
        return true;
    }
};

struct RecordedMessage {
    std::string text;
    std::string caption;
    MessageStyle style;
};

class FakeDialogs : public Dialogs {
  public:
    std::vector<RecordedMessage> messages;
    std::function<void(const RecordedMessage&)> onMessage;  // runs while the box is "open"

    void Message(const std::string& text, const std::string& caption, MessageStyle style) override {
        messages.push_back({text, caption, style});
        if (onMessage) onMessage(messages.back());
    }
};

// Thrown by FakeProcess::EndNow so a test can see that the program ended at once.
struct ProgramEnded {};

class FakeProcess : public Process {
  public:
    int endCalls = 0;
    [[noreturn]] void EndNow() override {
        ++endCalls;
        throw ProgramEnded{};
    }
};

class FakeInstanceLock : public InstanceLock {
  public:
    bool anotherRunning = false;
    int calls = 0;
    bool AnotherInstanceRunning() override {
        ++calls;
        return anotherRunning;
    }
};

class FakeConnection : public ConnectionState {
  public:
    std::uint32_t flags = kConnectionLan;
    int queries = 0;
    std::uint32_t QueryFlags() override {
        ++queries;
        return flags;
    }
};

// Serves fixture bytes by URL and records every URL asked for. An unknown URL fails (empty).
class FakeTransfer : public Transfer {
  public:
    std::map<std::string, std::string> responses;
    std::map<std::string, ResponseHeaders> headers;  // the header fields of a response, by address
    std::vector<std::string> requests;
    std::function<void(const std::string&)> onRequest;  // runs while the request "waits"
    // How a request for an address without a response fails.
    TransferFailure unanswered = TransferFailure::Refused;

    TextAnswer FetchText(const std::string& url) override { return Serve(url); }
    ByteAnswer FetchBytes(const std::string& url) override {
        TextAnswer text = Serve(url);
        return {{text.body.begin(), text.body.end()}, text.failure, text.status, text.headers};
    }

  private:
    TextAnswer Serve(const std::string& url) {
        requests.push_back(url);
        if (onRequest) onRequest(url);
        auto it = responses.find(url);
        if (it == responses.end()) return {{}, unanswered, 0, {}};
        auto fields = headers.find(url);
        return {it->second, TransferFailure::None, 200,
                fields == headers.end() ? ResponseHeaders() : fields->second};
    }
};

// A clock the test moves by hand.
class FakeClock : public Clock {
  public:
    TimeOfDay now{14, 5, 0};
    double monotonic = 1000.0;
    double stepPerRead = 0.0;              // added to the monotonic reading after every read
    std::int64_t unixNow = 1'798'812'300;  // 2027-01-01 14:05:00 UTC

    TimeOfDay Now() override { return now; }
    double MonotonicSeconds() override {
        double value = monotonic;
        monotonic += stepPerRead;
        return value;
    }
    std::int64_t UnixSeconds() override { return unixNow; }
    void Advance(double seconds) { monotonic += seconds; }
};

// "C" number rules: optional blanks, sign, digits with one '.', optional exponent.
class FakeLocale : public Locale {
  public:
    std::string timeSeparator = ":";
    bool ParseNumber(const std::string& text, double& value) override {
        auto begin = text.find_first_not_of(' ');
        if (begin == std::string::npos) return false;
        auto end = text.find_last_not_of(' ');
        std::string core = text.substr(begin, end - begin + 1);
        try {
            std::size_t used = 0;
            value = std::stod(core, &used);
            return used == core.size() && core.find_first_of("xXnNiI") == std::string::npos;
        } catch (const std::exception&) {
            return false;
        }
    }
    std::string TimeSeparator() override { return timeSeparator; }
};

class FakeShell : public Shell {
  public:
    std::vector<std::string> opened;
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
};

class FakeSettings : public SettingsSource {
  public:
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::optional<std::string> Read(const std::string& section, const std::string& key) override {
        auto it = values.find({section, key});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

class FakeTicker : public Ticker {
  public:
    int intervalMs = 0;
    std::function<void()> onTick;
    bool running = false;
    void Start(int interval, std::function<void()> tick) override {
        intervalMs = interval;
        onTick = std::move(tick);
        running = true;
    }
    void Stop() override { running = false; }
    bool Running() const override { return running; }
    void Fire() {
        if (running && onTick) onTick();
    }
};

// Records every call; pictures are numbered in load order and remembered by file name.
class FakeTray : public TrayHost {
  public:
    enum class Op { Add, Modify, Delete };
    struct Call {
        Op op;
        int index;
        PictureHandle picture;
        std::string tip;
    };
    std::vector<Call> calls;
    std::map<PictureHandle, std::string> pictureNames;  // handle -> file path
    std::set<std::string> missingFiles;                 // LoadPicture fails for these paths
    std::vector<MenuCommand> menuChoices;               // answers of PopupMenuAtPointer, in turn
    std::function<void()> whileMenuOpen;
    int menusOpened = 0;
    int foregroundCalls = 0;
    std::map<int, std::string> labels;     // the label each icon was given last
    std::map<int, std::string> subtitles;  // likewise the tooltip's second line
    std::vector<bool> menuStates;          // what the sink answered at each MenuStateChanged
    bool available = true;
    TrayEvents* sink = nullptr;
    static constexpr PictureHandle kProgramPicture = 1;

    bool Available() override { return available; }
    PictureHandle ProgramPicture() override { return kProgramPicture; }
    PictureHandle LoadPicture(const std::string& path) override {
        if (missingFiles.count(path)) return kNoPicture;
        PictureHandle handle = next_++;
        pictureNames[handle] = path;
        return handle;
    }
    void AddIcon(int index, PictureHandle picture, const std::string& tip) override {
        calls.push_back({Op::Add, index, picture, tip});
    }
    void ModifyIcon(int index, PictureHandle picture, const std::string& tip) override {
        calls.push_back({Op::Modify, index, picture, tip});
    }
    void DeleteIcon(int index) override { calls.push_back({Op::Delete, index, 0, {}}); }
    void SetLabel(int index, const std::string& label) override { labels[index] = label; }
    void SetSubtitle(int index, const std::string& text) override { subtitles[index] = text; }
    void SetEventSink(TrayEvents* s) override { sink = s; }
    void MenuStateChanged() override {
        menuStates.push_back(sink ? sink->MenuCommandsEnabled() : false);
    }
    void BringToForeground() override { ++foregroundCalls; }
    MenuCommand PopupMenuAtPointer() override {
        ++menusOpened;
        if (whileMenuOpen) whileMenuOpen();
        if (menuChoices.empty()) return MenuCommand::None;
        MenuCommand choice = menuChoices.front();
        menuChoices.erase(menuChoices.begin());
        return choice;
    }

    // Sends a mouse notification as the desktop would.
    void Mouse(int index, TrayMouse what) {
        if (sink) sink->OnTrayMouse(index, what);
    }
    // A published menu as a desktop uses it: opening it, choosing an item.
    void MenuOpening(int index) {
        if (sink) sink->OnMenuOpening(index);
    }
    void MenuCommandChosen(int index, MenuCommand command) {
        if (sink) sink->OnMenuCommand(index, command);
    }

    // The file name (without folder) of the picture a handle stands for; "" for none.
    std::string PictureName(PictureHandle handle) const {
        if (handle == kProgramPicture) return "<program>";
        auto it = pictureNames.find(handle);
        if (it == pictureNames.end()) return "";
        auto slash = it->second.find_last_of('/');
        return slash == std::string::npos ? it->second : it->second.substr(slash + 1);
    }

    // The last tip and picture name given to an icon.
    std::optional<Call> LastCall(int index) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->index == index) return *it;
        return std::nullopt;
    }

  private:
    PictureHandle next_ = 2;
};

}  // namespace quotelark::fakes
