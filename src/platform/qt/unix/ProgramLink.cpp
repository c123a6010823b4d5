// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ProgramLink.h"

#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

namespace quotelark {

struct ProgramLink::System {
    pid_t program = 0;
    // Has no QObject parent: it ends with the link, and so does the connection whose lambda uses
    // the link.
    std::unique_ptr<QSocketNotifier> requests;
};

ProgramLink::ProgramLink(QObject* context, long long programPid,
                         std::function<void(const std::string& line)> onLine)
    : onLine_(std::move(onLine)), system_(std::make_unique<System>()) {
    system_->program = static_cast<pid_t>(programPid);
    system_->requests = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QSocketNotifier* requests = system_->requests.get();
    QObject::connect(requests, &QSocketNotifier::activated, context, [this, requests] {
        char bytes[256];
        // Whatever is left over makes the notifier fire again: 600 waiting bytes come as 256, 256
        // and 88.
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // At end of input the descriptor stays readable, so an enabled notifier would keep firing.
        if (got <= 0) {
            requests->setEnabled(false);
            return;
        }
        Received(bytes, static_cast<std::size_t>(got));
    });
}

ProgramLink::~ProgramLink() = default;

// An orphaned process gets a new parent, so programPid must be the direct parent's.
bool ProgramLink::ProgramGone() const { return ::getppid() != system_->program; }

}  // namespace quotelark
