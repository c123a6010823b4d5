// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gateway program run by a test or a benchmark: its standard input held open as long as it
// runs, the port read from its first line of output, ended with SIGTERM. Its standard error goes
// to the file named, or nowhere.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quotelark::testing {

class GatewayProcess {
  public:
    explicit GatewayProcess(const std::vector<std::string>& args,
                            const std::string& errorFile = "/dev/null") {
        int out[2], in[2];
        if (pipe(out) != 0 || pipe(in) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        stdin_ = in[1];
        FILE* output = fdopen(out[0], "r");
        char line[32] = {};
        if (output != nullptr && std::fgets(line, sizeof line, output) != nullptr) {
            port_ = std::atoi(line);
        }
        output_ = output;
    }
    ~GatewayProcess() { End(); }
    // Ends it and waits until it has ended.
    void End() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (output_ != nullptr) std::fclose(output_);
        if (stdin_ >= 0) close(stdin_);
        output_ = nullptr;
        stdin_ = -1;
    }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    int stdin_ = -1;
    FILE* output_ = nullptr;
};

}  // namespace quotelark::testing
