// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ProgramLink.h"

#include <windows.h>

#include <QObject>
#include <QTimer>

namespace quotelark {

namespace {
// How often the input pipe is looked at: a request shows within a tenth of a second.
constexpr int kLookMs = 100;
}  // namespace

struct ProgramLink::System {
    HANDLE program = nullptr;
    bool programUnknown = false;  // no handle, and no sign that the program is gone either
    HANDLE input = nullptr;
    std::unique_ptr<QTimer> look;
    ~System() {
        if (program) ::CloseHandle(program);
    }
};

ProgramLink::ProgramLink(QObject* context, long long programPid,
                         std::function<void(const std::string& line)> onLine)
    : onLine_(std::move(onLine)), system_(std::make_unique<System>()) {
    // Taken now, while the program waits for this process: the handle answers for that process
    // only, whatever later process is given its id.
    system_->program = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(programPid));
    if (!system_->program) {
        system_->programUnknown = ::GetLastError() != ERROR_INVALID_PARAMETER;
    }

    // Only a pipe is read: a console or nothing at all means no requests.
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE ||
        ::GetFileType(input) != FILE_TYPE_PIPE) {
        return;
    }
    system_->input = input;
    system_->look = std::make_unique<QTimer>();
    QTimer* look = system_->look.get();
    QObject::connect(look, &QTimer::timeout, context, [this, look] {
        for (;;) {
            DWORD available = 0;
            if (!::PeekNamedPipe(system_->input, nullptr, 0, nullptr, &available, nullptr)) {
                look->stop();  // the program closed its end
                return;
            }
            if (available == 0) return;
            char bytes[256];
            DWORD got = 0;
            const DWORD want = available < sizeof bytes ? available : DWORD(sizeof bytes);
            if (!::ReadFile(system_->input, bytes, want, &got, nullptr) || got == 0) {
                look->stop();
                return;
            }
            Received(bytes, got);
        }
    });
    look->start(kLookMs);
}

ProgramLink::~ProgramLink() = default;

bool ProgramLink::ProgramGone() const {
    if (!system_->program) return !system_->programUnknown;
    return ::WaitForSingleObject(system_->program, 0) == WAIT_OBJECT_0;
}

}  // namespace quotelark
