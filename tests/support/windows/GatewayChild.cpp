// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#include <windows.h>

#include "GatewayChild.h"

#include <cstdlib>

namespace quotelark::testing {

namespace {

// One argument as the program's command line reads it back.
std::string Quoted(const std::string& arg) {
    // An empty argument needs the quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    // Backslashes are held back until the next character is known, because they are special only
    // in front of a quote.
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 2 * 1 + 1 = 3, so the program reads back one
        // backslash and a literal quote. Before other characters the count stays as it was.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // These stand before the closing quote, so they are doubled to keep it from being read as a
    // literal one.
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// Setting the handle to null makes a second Close harmless; INVALID_HANDLE_VALUE is what a failed
// CreateFileA leaves.
void Close(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

// A null process means the child never started: WaitForExit then gives nothing and the destructor
// has nothing to end.
struct GatewayChild::System {
    HANDLE process = nullptr;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
};

GatewayChild::GatewayChild(const std::vector<std::string>& args)
    : system_(std::make_unique<System>()) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    if (!CreatePipe(&childInput, &system_->input, &inherited, 0)) return;
    if (!CreatePipe(&system_->output, &childOutput, &inherited, 0)) {
        Close(childInput);
        return;
    }
    // The test's own ends stay the test's.
    SetHandleInformation(system_->input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(system_->output, HANDLE_FLAG_INHERIT, 0);
    HANDLE discard = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = discard;
    std::string commandLine;
    for (const std::string& arg : args)
        commandLine += (commandLine.empty() ? "" : " ") + Quoted(arg);
    PROCESS_INFORMATION started{};
    if (CreateProcessA(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
        system_->process = started.hProcess;
        CloseHandle(started.hThread);
    }
    Close(childInput);
    // The child holds its own copy by now. With this one open, the ReadFile loop below would never
    // end for a child that exits silently.
    Close(childOutput);
    Close(discard);
    std::string line;
    char c = 0;
    DWORD got = 0;
    // Reading stops at the newline, at 32 characters or when the pipe breaks; atoi ignores a
    // trailing carriage return and gives 0 for an empty line.
    while (line.size() < 32 && ReadFile(system_->output, &c, 1, &got, nullptr) && got == 1 &&
           c != '\n') {
        line += c;
    }
    port_ = std::atoi(line.c_str());
}

GatewayChild::~GatewayChild() {
    if (system_->process != nullptr && WaitForSingleObject(system_->process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(system_->process, 1);
        // TerminateProcess only starts the ending, so this waits until the process is really gone.
        WaitForSingleObject(system_->process, INFINITE);
    }
    Close(system_->process);
    Close(system_->output);
    CloseInput();
}

void GatewayChild::CloseInput() { Close(system_->input); }

// The process handle stays open, so asking again after the exit gives the same code.
std::optional<int> GatewayChild::WaitForExit(std::chrono::milliseconds wait) {
    if (system_->process == nullptr ||
        WaitForSingleObject(system_->process, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(system_->process, &code);
    return static_cast<int>(code);
}

}  // namespace quotelark::testing
