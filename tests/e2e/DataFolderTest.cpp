// What a headless run leaves in its data folder: the services record and the local analytics table.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/RunGame.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Rows of a query, each column as text.
std::vector<std::vector<std::string>> Query(const fs::path& file, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so a database the game did not write is reported as a failure instead of
    // being created empty.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
        // SQLite usually hands out a handle even when opening fails. It supplies the error text
        // above and still has to be closed.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // The text belongs to the statement and lasts only until the next step, so it is
                // copied into the row. A NULL column comes back as a null pointer, which
                // std::string must not be given; it is stored as empty text.
                const unsigned char* text = sqlite3_column_text(stmt, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    // The statement goes before the connection, because sqlite3_close refuses to close while one
    // is open. After a failed prepare stmt is null, and finalizing null does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

}  // namespace

TEST(DataFolder, HeadlessRunLeavesTheServicesRecordAndTheAnalyticsInOrder) {
    const TempDir dir("brawnfire-data");
    const fs::path& data = dir.Path();
    ASSERT_EQ(e2e::RunGame({"--headless", "--levels", "2", "--data-dir", data.string(), "--content",
                            e2e::QuickLevelsContent().string()},
                           data)
                  .exitCode,
              0);

    // The services record holds the game's progress as text inside it.
    auto record = Query(data / "store.sqlite",
                        "SELECT value FROM kv WHERE key = 'Orvell.HyperCasual.SystemService.SaveData'");
    ASSERT_EQ(record.size(), 1u);
    const auto root = nlohmann::json::parse(record[0][0], nullptr, false);
    ASSERT_TRUE(root.is_object()) << record[0][0];
    ASSERT_TRUE(root.contains("userData") && root["userData"].is_string()) << record[0][0];
    const auto game = nlohmann::json::parse(root["userData"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(game.is_object());
    EXPECT_EQ(game.value("levelIndex", -1), 2);

    // The cloud side of the analytics, in the order it was sent.
    auto events = Query(data / "analytics.sqlite",
                        "SELECT kind, name, params FROM events WHERE source = 'cloud' ORDER BY id");
    std::vector<std::string> names;
    int installOpen = -1, lastProperty = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (e[0] == "user_property" && e[1].rfind("test_group_", 0) == 0) lastProperty = static_cast<int>(i);
        if (e[1] == "ov_first_open" && e[2].find("\"install_time\"") != std::string::npos)
            installOpen = static_cast<int>(i);
        if (e[1] == "level_start" || e[1] == "level_end") names.push_back(e[1]);
    }
    fs::remove_all(data);
    EXPECT_GE(lastProperty, 5) << "six test_group_ user properties come first";
    ASSERT_GE(installOpen, 0) << "ov_first_open with install_time";
    EXPECT_GT(installOpen, lastProperty);
    // The run stops as the third level starts.
    ASSERT_GE(names.size(), 4u);
    names.resize(4);
    EXPECT_EQ(names, (std::vector<std::string>{"level_start", "level_end", "level_start", "level_end"}));
}
