#pragma once
// Starts the built brawnfire executable with arguments and environment changes, waits for it and
// hands back its exit code and output. Shared by the end-to-end tests.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A started game: wait for it with WaitGame.
struct StartedGame {
    pid_t pid = -1;
    std::filesystem::path outFile, errFile;
};

// Builds a child environment: env entries replace (or with an empty value, remove) variables.
inline std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name)) envStore.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) envStore.push_back(name + "=" + value);
    return envStore;
}

// Starts program with args; stdout and stderr go to files in outputDir (named by tag). pid is -1 when
// it could not be started.
inline StartedGame StartProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& outputDir,
                                const std::map<std::string, std::string>& env = {},
                                const std::string& tag = "") {
    std::vector<std::string> argStore = {program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore = ChildEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    StartedGame g;
    g.outFile = outputDir / (tag + "stdout.txt");
    g.errFile = outputDir / (tag + "stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, g.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, g.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid = -1;
    g.pid = pid;
    return g;
}

// Waits for a started program and reads what it wrote.
inline RunResult WaitGame(const StartedGame& g) {
    RunResult r;
    if (g.pid < 0) return r;
    int status = 0;
    waitpid(g.pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(g.outFile);
    r.err = ReadFile(g.errFile);
    return r;
}

// Runs brawnfire with args and waits for it. exitCode is -1 when it could not be started.
inline RunResult RunGame(const std::vector<std::string>& args, const std::filesystem::path& outputDir,
                         const std::map<std::string, std::string>& env = {}) {
    return WaitGame(StartProgram(BRAWNFIRE_EXE, args, outputDir, env));
}

// The shipped content with every main level's robots taken out, so that a level clears the moment
// it starts: for runs that test the flow around levels (ads, money, saving), not the fights. Made
// once per test program.
inline std::filesystem::path QuickLevelsContent() {
    namespace fs = std::filesystem;
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("brawnfire_quick_content_" + std::to_string(::getpid()));
        Folder() {
            fs::remove_all(path);
            fs::copy(BRAWNFIRE_CONTENT_DIR, path, fs::copy_options::recursive);
            for (const auto& e : fs::directory_iterator(path / "Levels/Main")) {
                auto level = nlohmann::ordered_json::parse(ReadFile(e.path()), nullptr, false);
                if (!level.is_object() || !level.contains("children")) continue;
                auto& children = level["children"];
                for (size_t i = children.size(); i-- > 0;)
                    if (children[i].value("name", "") == "Robots") children.erase(i);
                std::ofstream(e.path()) << level.dump(1);
            }
        }
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace e2e
