// The content generators fill robot, cannon and player settings from tools/settings-defaults.json:
// that table must say what a default-constructed record holds, field by field and in field order, or
// a generated template would carry a value the code does not default to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/storage/Json.h"
#include "engine/storage/JsonFields.h"
#include "game/combat/Cannon.h"
#include "game/combat/Enemy.h"
#include "game/combat/Player.h"

namespace {

using json = nlohmann::ordered_json;

json DefaultsTable() {
    std::ifstream in(std::filesystem::path(BRAWNFIRE_CONTENT_DIR) / ".." / "tools" /
                     "settings-defaults.json");
    std::ostringstream text;
    text << in.rdbuf();
    json doc;
    EXPECT_TRUE(engine::ParseJson(text.str(), doc)) << "tools/settings-defaults.json is not JSON";
    return doc;
}

// Same keys in the same order, numbers equal as the floats the records hold.
void ExpectSame(const json& code, const json& table, const std::string& path) {
    if (code.is_object()) {
        ASSERT_TRUE(table.is_object())
            << path << ": the table holds " << table.dump() << ", the code a record";
        std::vector<std::string> codeKeys, tableKeys;
        for (auto it = code.begin(); it != code.end(); ++it) codeKeys.push_back(it.key());
        for (auto it = table.begin(); it != table.end(); ++it) tableKeys.push_back(it.key());
        ASSERT_EQ(codeKeys, tableKeys) << path << ": fields differ (the code's: " << code.dump() << ")";
        for (const std::string& k : codeKeys) ExpectSame(code[k], table[k], path + "." + k);
    } else {
        ASSERT_TRUE(table.is_number()) << path << ": the table holds " << table.dump();
        EXPECT_EQ(code.get<float>(), table.get<float>()) << path << ": the code defaults to " << code.dump();
    }
}

template <typename Settings>
void ExpectTableMatches(const json& table, const char* name) {
    json code;
    ASSERT_TRUE(engine::ParseJson(engine::ToJson(Settings{}), code));
    ASSERT_TRUE(table.contains(name)) << "tools/settings-defaults.json has no " << name;
    ExpectSame(code, table[name], name);
}

TEST(SettingsDefaults, TheGeneratorsTableHoldsTheDefaultsOfEveryRecordItFills) {
    const json table = DefaultsTable();
    ExpectTableMatches<Enemy::Settings>(table, "Enemy");
    ExpectTableMatches<Cannon::Settings>(table, "Cannon");
    ExpectTableMatches<Player::Settings>(table, "Player");
}

}  // namespace
