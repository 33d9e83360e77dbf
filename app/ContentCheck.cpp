#include "app/ContentCheck.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/Paths.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "engine/storage/JsonFields.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/host/AllTypes.h"
#include "game/rules/LevelTable.h"

namespace fs = std::filesystem;

namespace {

using json = nlohmann::ordered_json;

// One content folder opened the way the game opens it.
struct ContentReader {
    explicit ContentReader(const fs::path& dir) : resources(dir), templates(registry, &resources) {
        RegisterAllTypes(registry, resources, templates);
    }
    bool Exists(const std::string& path) { return resources.LoadText(path).has_value(); }
    engine::Resources resources;
    engine::ComponentRegistry registry;
    engine::TemplateLoader templates;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsMaterial(const json& doc) {
    return doc.is_object() && doc.contains("shader");
}

// Errors the game logs while loading, as problems of this file (nested loads repeat errors of the
// files they read, which are named when those are checked themselves).
void TakeLoggedErrors(const engine::LogCapture& log, const std::string& file, std::vector<std::string>& out) {
    for (const engine::LogEntry& e : log.Entries())
        if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception)
            out.push_back(file + ": " + e.message);
}

void CheckLevelTable(ContentReader& content, const std::string& file, const json& doc,
                     std::vector<std::string>& out) {
    LevelTable table;
    engine::JsonReader reader(doc);
    reader.SetCheckRanges(true);
    table.Fields(reader);
    reader.NoteUnknownKeys({engine::kGeneratedByKey});
    for (const std::string& e : reader.Errors()) out.push_back(file + ": " + e);
    for (const std::string& w : reader.UnknownKeys()) out.push_back(file + ": " + w);
    if (table.levelNames.empty()) out.push_back(file + ": levelNames: lists no levels");
    for (size_t i = 0; i < table.levelNames.size(); ++i) {
        const std::string path = table.LevelPath(static_cast<int>(i));
        if (!content.Exists(path))
            out.push_back(file + ": levelNames[" + std::to_string(i) + "]: no level template " + path);
    }
    for (size_t i = 0; i < table.cannons.size(); ++i) {
        const std::string path = "Cannons/" + table.cannons[i].name;
        if (!content.Exists(path))
            out.push_back(file + ": cannons[" + std::to_string(i) + "].name: no cannon template " + path);
    }
}

// What a level needs beyond reading: a Level at its root and one player.
void CheckLevelShape(const engine::Template& t, const std::string& file, std::vector<std::string>& out) {
    const engine::Node& root = t.Root();
    if (!root.GetComponent<Level>())
        out.push_back(file + ": (root): a level template needs a Level component");
    std::vector<Player*> players;
    root.GetComponentsInChildren(players, true);
    if (players.size() != 1)
        out.push_back(file + ": a level template needs exactly one Player, found " +
                      std::to_string(players.size()));
}

// Robots are checked as they start: parts, joints, masses and limits.
void CheckRobots(const engine::Template& t, const std::string& file, std::vector<std::string>& out) {
    std::vector<Enemy*> enemies;
    t.Root().GetComponentsInChildren(enemies, true);
    for (Enemy* e : enemies) {
        engine::LogCapture log;
        e->Validate(e->node().name);
        TakeLoggedErrors(log, file, out);
    }
}

void CheckTemplate(ContentReader& content, const std::string& file, const std::string& path,
                   const std::string& text, std::vector<std::string>& out) {
    engine::TemplateCheck check;
    {
        engine::LogCapture quiet;  // nested files speak for themselves
        check = content.templates.Check(text, path);
    }
    for (const std::string& e : check.errors) out.push_back(file + ": " + e);
    for (const std::string& w : check.warnings) out.push_back(file + ": " + w);
    if (!check.value) return;
    if (path.rfind("Levels/", 0) == 0) CheckLevelShape(*check.value, file, out);
    CheckRobots(*check.value, file, out);
}

}  // namespace

std::vector<std::string> CheckContent(const fs::path& contentDir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) return {contentDir.string() + ": not a folder"};
    ContentReader content(contentDir);
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(contentDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());

    for (const fs::path& f : files) {
        const std::string file = fs::relative(f, contentDir).generic_string();
        const std::string path = file.substr(0, file.size() - 5);
        if (path.rfind("Config/", 0) == 0) continue;  // service keys: not content of ours
        const std::string text = ReadFile(f);
        json doc;
        std::string error;
        if (!engine::ParseJson(text, doc, &error)) {
            out.push_back(file + ": " + error);
            continue;
        }
        if (path.rfind("LevelTables/", 0) == 0) {
            CheckLevelTable(content, file, doc, out);
        } else if (IsMaterial(doc)) {
            engine::LogCapture log;
            if (!content.resources.Load<engine::Material>(path) && log.Count(engine::LogType::Error) == 0)
                out.push_back(file + ": the material could not be read");
            TakeLoggedErrors(log, file, out);
        } else {
            CheckTemplate(content, file, path, text, out);
        }
    }
    return out;
}

std::optional<int> RunContentCheckIfAsked(int argc, const char* const* argv) {
    std::optional<std::string> dir, contentOption;
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (arg == "--check-content") {
            asked = true;
            if (hasValue) dir = argv[++i];
        } else if (arg == "--content" && hasValue) {
            contentOption = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            return std::nullopt;
        }
    }
    if (!asked) return std::nullopt;
    return RunContentCheck(dir ? fs::path(*dir) : ResolveContentDir(contentOption));
}

int RunContentCheck(const fs::path& contentDir) {
    engine::Log::SetConsoleEcho(false);
    const std::vector<std::string> problems = CheckContent(contentDir);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    std::printf("check-content: %s: %zu problem%s\n", contentDir.string().c_str(), problems.size(),
                problems.size() == 1 ? "" : "s");
    std::fflush(stdout);
    return problems.empty() ? 0 : 1;
}
