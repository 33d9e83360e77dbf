#include "app/ContentWatch.h"

#include <system_error>
#include <vector>

#include "app/ContentCheck.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

namespace fs = std::filesystem;

ContentWatch::ContentWatch(engine::Resources& resources, fs::path contentDir)
    : resources_(resources), contentDir_(std::move(contentDir)), seen_(Scan()) {
    engine::Log::Info(
        "watch: changed templates, levels and robots are read again when a level starts or is "
        "retried; R restarts the level");
}

std::map<std::string, fs::file_time_type> ContentWatch::Scan() const {
    std::map<std::string, fs::file_time_type> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(contentDir_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        std::error_code timeError;
        const fs::file_time_type time = fs::last_write_time(it->path(), timeError);
        if (!timeError) files[fs::relative(it->path(), contentDir_).generic_string()] = time;
    }
    return files;
}

void ContentWatch::BeforeLevelLoad() {
    std::map<std::string, fs::file_time_type> now = Scan();
    std::vector<std::string> changed;
    for (const auto& [file, time] : now) {
        auto it = seen_.find(file);
        if (it == seen_.end() || it->second != time) changed.push_back(file);
    }
    seen_ = std::move(now);
    if (changed.empty()) return;

    // The check reads the folder afresh, so a file is judged with the files it nests as they are now.
    const std::vector<std::string> problems = CheckContent(contentDir_);
    for (const std::string& file : changed) {
        const std::string path = file.substr(0, file.size() - 5);
        bool bad = false;
        for (const std::string& p : problems)
            if (p.rfind(file + ": ", 0) == 0) {
                engine::Log::Error("watch: " + p);
                bad = true;
            }
        if (bad) {
            engine::Log::Error("watch: " + file + " keeps its previous version");
            failing_.insert(path);
        } else {
            engine::Log::Info("watch: " + file + " changed; read again");
            failing_.erase(path);
        }
    }
    // Templates copy what they nest: every cached one is read again, but for those kept back.
    for (const std::string& path : resources_.CachedPaths<engine::Template>())
        if (!failing_.count(path)) resources_.Unload<engine::Template>(path);
}

void ContentWatch::Update(float /*dt*/) {
#ifndef __EMSCRIPTEN__
    const engine::Display* display = host_ ? host_->GetDisplay() : nullptr;
    if (!display || display->Kind() != engine::DisplayKind::Window) return;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    const bool down = keys && SDL_SCANCODE_R < count && keys[SDL_SCANCODE_R];
    if (down && !keyDown_) {
        if (Main* main = host_->GetMain()) {
            engine::Log::Info("watch: R pressed; the level restarts");
            main->RequestLevelMove(0);
        }
    }
    keyDown_ = down;
#endif
}
