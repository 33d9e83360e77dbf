#pragma once
// A private X server for tests that need a real window: Xvfb on a display number it picks itself.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/RunGame.h"

extern char** environ;

namespace e2e {

// The full path of a program on PATH, or empty.
inline std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

class Xvfb {
public:
    // Starts the server with one screen of the given size; Display() is empty when that failed.
    Xvfb(int width, int height) {
        const std::string exe = FindOnPath("Xvfb");
        if (exe.empty()) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Close the reading end first: it may itself be descriptor 3.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {
            exe,         "-displayfd", "3",
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (pid_ > 0 && ::poll(&p, 1, 15000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The environment a game needs to open its window on display. Mesa's driver keeps a few hundred
// bytes until exit, which the leak checker would report.
inline std::map<std::string, std::string> WindowEnvironment(const std::string& display) {
    return {{"DISPLAY", display},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_VIDEODRIVER", "x11"},
            {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}};
}

// Runs xdotool on display and waits for it (at most 30 s); true when it succeeded. Its output goes
// to files in outputDir named by tag, and its standard output to out.
inline bool XdoTool(const std::string& display, const std::vector<std::string>& args,
                    const std::filesystem::path& outputDir, const std::string& tag,
                    std::string* out = nullptr) {
    std::vector<std::string> full = {"30", "xdotool"};
    full.insert(full.end(), args.begin(), args.end());
    RunResult r = WaitGame(StartProgram("timeout", full, outputDir, {{"DISPLAY", display}}, tag));
    if (out) *out = r.out;
    return r.exitCode == 0;
}

// Waits up to a minute (a loaded machine draws slowly) for text in a started game's log.
inline bool WaitForLog(const StartedGame& game, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(game.errFile).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

}  // namespace e2e
