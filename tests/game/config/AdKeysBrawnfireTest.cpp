#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/config/AdKeysBrawnfire.h"
#include "tests/kit/services/ServicesHarness.h"

namespace {

TEST(AdKeysBrawnfireTest, KeysComeFromTheContentSettingsInTheirForms) {
    engine::LogCapture log;
    engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
    std::unique_ptr<Orvell::AdKeys> keys = Orvell::AdKeys::Instantiate(AdKeysBrawnfire::Factory(resources));
    // The base class would also give a non-null pointer, so the cast proves that the factory's
    // type was used.
    ASSERT_NE(dynamic_cast<AdKeysBrawnfire*>(keys.get()), nullptr);
    // regex_match must cover the whole string, so the count in braces fixes the exact length.
    EXPECT_TRUE(std::regex_match(keys->MediationSdkKey(), std::regex("[A-Za-z0-9_-]{86}")));
    for (const std::string& unit :
         {keys->InterstitialAdUnitId(), keys->RewardedAdUnitId(), keys->BannerAdUnitId()})
        EXPECT_TRUE(std::regex_match(unit, std::regex("[0-9a-f]{16}"))) << unit;
    EXPECT_TRUE(std::regex_match(keys->AttributionAppToken(), std::regex("[a-z0-9]{12}")));
    for (const std::string& token :
         {keys->AttributionEngagementEventToken(), keys->AttributionGenericEventToken(),
          keys->AttributionLevelEndEventToken(), keys->AttributionLevelLoopEventToken(),
          keys->AttributionLevelStartEventToken(), keys->AttributionPurchaseEventToken(),
          keys->AttributionSessionStartEventToken()})
        EXPECT_TRUE(token.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST(AdKeysBrawnfireTest, MissingOrBrokenSettingsGiveNoKeysAndNeverShowAKey) {
    TempDir content;
    std::filesystem::create_directories(content.Path() / "Config");
    engine::LogCapture log;
    {
        engine::Resources resources(content.Path());
        EXPECT_TRUE(AdKeysBrawnfire::Load(resources)->MediationSdkKey().empty());
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "Config/AdKeysBrawnfire"));
    }
    {
        std::ofstream(content.Path() / "Config" / "AdKeysBrawnfire.json")
            << R"({"mediationSdkKey":"SECRETSECRETSECRET","attributionAppToken":12})";
        engine::Resources resources(content.Path());
        auto keys = AdKeysBrawnfire::Load(resources);
        EXPECT_TRUE(keys->MediationSdkKey().empty());
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "attributionAppToken"));
    }
    {
        // A syntax error inside a key: the parser's report would quote what it last read.
        std::ofstream(content.Path() / "Config" / "AdKeysBrawnfire.json", std::ios::trunc)
            << R"({"mediationSdkKey":"SECRETSECRETSECRET)";
        engine::Resources resources(content.Path());
        EXPECT_TRUE(AdKeysBrawnfire::Load(resources)->MediationSdkKey().empty());
        EXPECT_TRUE(
            log.Contains(engine::LogType::Error, "AdKeysBrawnfire: unreadable Config/AdKeysBrawnfire: JSON"));
    }
    EXPECT_FALSE(log.Contains("SECRETSECRET"));
}

TEST(AdKeysBrawnfireTest, WithoutTheGamesKeysTheBaseIsUsedAndTheLackLogged) {
    engine::LogCapture log;
    auto keys = Orvell::AdKeys::Instantiate({});
    EXPECT_TRUE(keys->MediationSdkKey().empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "AdKeys の派生クラスが見当たりません。"));
    // The mask keeps the first four characters and adds the full length, here 12.
    EXPECT_EQ(Orvell::AdKeys::Mask("abcdefghijkl"), "abcd***(12 chars)");
}

TEST(AdKeysBrawnfireTest, AttributionSdkRecordsTheAppTokenMasked) {
    services_test::ServicesHarness h;
    // Has to be set before the first frame, which is when attribution starts and takes its token.
    h.context.adKeys = AdKeysBrawnfire::Factory(h.resources);
    h.Frame();  // the CPI test kit starts attribution
    auto token = AdKeysBrawnfire::Load(h.resources)->AttributionAppToken();
    // An empty token would be found at position 0 of any string, and the searches below would fail
    // for an unrelated reason.
    ASSERT_FALSE(token.empty());
    auto rows = engine::sdk::EventLog::ReadAll(h.eventLog.FilePath());
    // With no rows the loop after it would pass without looking at anything.
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) EXPECT_EQ(r.params.find(token), std::string::npos);
    for (const auto& e : h.log.Entries()) EXPECT_EQ(e.message.find(token), std::string::npos);
}

}  // namespace
