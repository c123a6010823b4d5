// SPDX-License-Identifier: GPL-3.0-or-later
#include "GatewayChild.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>

// Starts a program with pipes on its standard input and output and takes the port from the first
// line it prints. Construction blocks until that line arrives or the output closes. A background
// task sits in waitpid and passes the status on through a future, since waitpid itself has no
// timeout.
extern char** environ;

namespace quotelark::testing {

struct GatewayChild::System {
    pid_t pid = -1;
    int input = -1;
    FILE* output = nullptr;
    std::future<int> exit;  // the wait status, once waitpid has it
};

GatewayChild::GatewayChild(const std::vector<std::string>& args)
    : system_(std::make_unique<System>()) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies dup2 makes stay open in the child, while O_CLOEXEC closes the original pipe ends
    // there.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&system_->pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        // posix_spawn may leave the pid unspecified when it fails, and the check below needs a
        // value that is not positive.
        system_->pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // If this end stayed open here, fgets below would wait forever on a child that died without
    // printing.
    close(out[1]);
    close(in[0]);
    system_->input = in[1];
    system_->output = fdopen(out[0], "r");
    if (system_->pid > 0) {
        system_->exit = std::async(std::launch::async, [pid = system_->pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0) {
            }
            return status;
        });
    }
    char line[32] = {};
    if (system_->output != nullptr && std::fgets(line, sizeof line, system_->output) != nullptr) {
        port_ = std::atoi(line);
    }
}

GatewayChild::~GatewayChild() {
    if (system_->exit.valid()) {
        if (system_->exit.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            kill(system_->pid, SIGKILL);
        }
        system_->exit.wait();
    }
    if (system_->output != nullptr) std::fclose(system_->output);
    CloseInput();
}

// The child reads end of file once this end is closed; the -1 makes a second call, such as the
// destructor's, do nothing.
void GatewayChild::CloseInput() {
    if (system_->input >= 0) close(system_->input);
    system_->input = -1;
}

std::optional<int> GatewayChild::WaitForExit(std::chrono::milliseconds wait) {
    if (!system_->exit.valid() || system_->exit.wait_for(wait) != std::future_status::ready) {
        return std::nullopt;
    }
    const int status = system_->exit.get();
    system_->exit = std::async(std::launch::deferred, [status] { return status; });
    // An exit code is returned as it is; a child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quotelark::testing
