// The adaptive resolution through the system service, on the screens of the worked examples.
#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "engine/render/QualitySettings.h"
#include "kit/services/AdaptiveResolution.h"
#include "tests/kit/services/ServicesHarness.h"

namespace {

using namespace services_test;

class AdaptiveResolutionTest : public ::testing::Test {
protected:
    AdaptiveResolutionTest() {
        engine::Screen::Reset();
        h.context.quality = &quality;
        Screen(1000, 2000, 400);
    }
    void Screen(int w, int h_, float dpi, int refresh = 60) {
        h.context.display = DisplayFacts{refresh, w, h_, dpi};
    }
    // A started service whose stored setting is this one (a record as a previous run left it).
    void StartWith(float dpi, int msaa, bool cascade, float prevFps = 0, float prevDpi = 0) {
        nlohmann::ordered_json record = {
            {"testGroupAssigned", true},       {"renderDpi", dpi},   {"msaa", msaa},
            {"shadowCascadeEnabled", cascade}, {"prevFps", prevFps}, {"prevRenderDpi", prevDpi}};
        h.StoreRecord(record.dump());
        h.Start();
    }
    AdaptiveResolution& Resolution() { return h.service->GetAdaptiveResolution(); }
    const SystemService::SaveData& Data() const { return h.service->GetSaveData(); }
    static double MsFor(float fps) { return 1000.0 / fps; }

    ServicesHarness h;
    engine::QualitySettings quality;
};

TEST_F(AdaptiveResolutionTest, WorkedExamplesOnA1000By2000ScreenAt400Dpi) {
    h.Start();
    const struct {
        float dpi;
        int width, height;
        float returned;
        int shadow;  // the smallest of 1024, 2048, 4096 above the long side before the cap
    } cases[] = {{200, 500, 1000, 200, 1024}, {160, 480, 960, 192, 1024}, {500, 1000, 2000, 400, 4096}};
    for (const auto& c : cases) {
        float dpi = Resolution().UpdateResolution(c.dpi, 1, false);
        EXPECT_NEAR(dpi, c.returned, 1e-3) << c.dpi;
        EXPECT_EQ(engine::Screen::width(), c.width) << c.dpi;
        EXPECT_EQ(engine::Screen::height(), c.height) << c.dpi;
        EXPECT_EQ(quality.shadowResolution, c.shadow) << c.dpi;
        EXPECT_EQ(quality.renderScale, 1);
    }
    EXPECT_TRUE(h.log.Contains("SetReso: 480x960 physicalDpi=400 settingDpi=160"));
}

TEST_F(AdaptiveResolutionTest, AssetIsTheSmallestShadowMapAboveTheLongSideElseTheLargest) {
    h.service->resolutionSettings.renderPipelineAssets = {};
    for (int size : {2048, 512, 1024, 1024}) {
        engine::QualitySettings a;
        a.shadowResolution = size;
        h.service->resolutionSettings.renderPipelineAssets.push_back(a);
    }
    h.Start();
    Resolution().UpdateResolution(200, 1, false);  // long side 1000: 1024, the first of the two
    EXPECT_EQ(Resolution().ActiveAssetIndex(), 2);
    EXPECT_TRUE(h.log.Contains("index=2"));
    Resolution().UpdateResolution(500, 1, false);  // long side 2500: none larger, the largest
    EXPECT_EQ(Resolution().ActiveAssetIndex(), 0);
    EXPECT_TRUE(h.log.Contains("index=-1"));
}

TEST_F(AdaptiveResolutionTest, DefaultDpiOnAPhoneAndRenderSizesAreMultiplesOfFour) {
    Screen(1080, 2340, 420);
    h.Start();
    EXPECT_EQ(engine::Screen::width(), 644);
    EXPECT_EQ(engine::Screen::height(), 1396);
    for (float dpi = 100; dpi <= 460; dpi += 7.3f) {
        Resolution().UpdateResolution(dpi, 2, true);
        EXPECT_EQ(engine::Screen::width() % 4, 0) << dpi;
        EXPECT_EQ(engine::Screen::height() % 4, 0) << dpi;
        EXPECT_GE(std::min(engine::Screen::width(), engine::Screen::height()), 480) << dpi;
    }
    EXPECT_EQ(AdaptiveResolution::RoundUp4(641), 644);
    EXPECT_EQ(AdaptiveResolution::RoundUp4(644), 644);
}

TEST_F(AdaptiveResolutionTest, MsaaOfThreeIsUsedAsOneButKeptInTheRecord) {
    StartWith(200, 3, true);
    EXPECT_EQ(quality.antiAliasing, 1);
    EXPECT_EQ(quality.shadowCascades, 2);
    EXPECT_EQ(quality.shadowDistance, 256);
    EXPECT_EQ(Data().msaa, 3);
    EXPECT_EQ(h.StoredRecord()["msaa"], 3);
}

TEST_F(AdaptiveResolutionTest, ShadowDistanceOverrideWinsUntilCleared) {
    StartWith(200, 1, false);
    h.service->SetShadowDistanceOverride(20);
    EXPECT_EQ(quality.shadowDistance, 20);
    h.service->ClearShadowDistanceOverride();
    EXPECT_EQ(quality.shadowDistance, 64);
}

TEST_F(AdaptiveResolutionTest, DecisionsFromTheMeasuredFrameRate) {
    const struct {
        const char* what;
        float dpi;
        int msaa;
        bool cascade;
        float prevFps, prevDpi;
        float fps;
        bool settingsCascade;
        float newDpi;
        int newMsaa;
        bool newCascade;
    } cases[] = {
        // Exactly 0.9 x 60 takes the fast path; below 1/sqrt(2) of the physical dpi it steps twice.
        {"fast threshold", 200, 1, false, 50, 200, 54, false, 242, 1, false},
        {"fast near physical", 300, 1, false, 50, 300, 58, false, 330, 1, false},
        // At the physical dpi with msaa 4, a fast level turns cascades on only when allowed.
        {"fast cascades allowed", 400, 4, false, 60, 400, 60, true, 400, 4, true},
        {"fast cascades not allowed", 400, 4, false, 60, 400, 60, false, 400, 4, false},
        // A fresh install compares against the refresh rate: cascades, then msaa, then dpi go down.
        {"fresh cascades", 300, 2, true, 0, 0, 50, true, 300, 2, false},
        {"fresh msaa", 300, 2, false, 0, 0, 50, false, 300, 1, false},
        {"fresh dpi", 300, 1, false, 0, 0, 50, false, 270, 1, false},
        // Very slow: two steps down.
        {"very slow", 300, 2, false, 0, 0, 20, false, 300 * 0.9f, 1, false},
        // The last step lowered the dpi and won at most the premium: undone (x 1.1).
        {"undo lowering", 270, 1, false, 40, 300, 42, false, 270 * 1.1f, 1, false},
        {"keep lowering", 270, 1, false, 40, 300, 42.5f, false, 270 * 0.9f, 1, false},
        // The last step raised the dpi: a loss within the premium still counts as a gain.
        {"raised within premium", 330, 1, false, 50, 300, 48.5f, false, 363, 1, false},
        {"raised beyond premium", 330, 1, false, 50, 300, 47.5f, false, 297, 1, false},
    };
    for (const auto& c : cases) {
        ServicesHarness run;
        engine::QualitySettings q;
        run.context.quality = &q;
        run.context.display = DisplayFacts{60, 1000, 2000, 400};
        run.service->resolutionSettings.shadowCascadeEnabled = c.settingsCascade;
        nlohmann::ordered_json record = {
            {"testGroupAssigned", true},         {"renderDpi", c.dpi},   {"msaa", c.msaa},
            {"shadowCascadeEnabled", c.cascade}, {"prevFps", c.prevFps}, {"prevRenderDpi", c.prevDpi}};
        run.StoreRecord(record.dump());
        run.Start();
        const std::string before = run.store.GetString(SystemService::playerPrefsSaveDataKey);
        run.service->GetAdaptiveResolution().TryChangeResolution(MsFor(c.fps));
        const auto& d = run.service->GetSaveData();
        EXPECT_NEAR(d.renderDpi, std::min(c.newDpi, 400.0f), 0.01) << c.what;
        EXPECT_EQ(d.msaa, c.newMsaa) << c.what;
        EXPECT_EQ(d.shadowCascadeEnabled, c.newCascade) << c.what;
        EXPECT_NEAR(d.prevFps, c.fps, 0.01) << c.what;
        EXPECT_FLOAT_EQ(d.prevRenderDpi, c.dpi) << c.what;
        const bool changed = c.newDpi != c.dpi || c.newMsaa != c.msaa || c.newCascade != c.cascade;
        EXPECT_EQ(run.log.Contains("TryChangeReso: "), changed) << c.what;
        // No change: nothing saved (the history waits for the next save).
        if (!changed) {
            EXPECT_EQ(run.store.GetString(SystemService::playerPrefsSaveDataKey), before) << c.what;
        }
    }
}

TEST_F(AdaptiveResolutionTest, LevelStartDecidesOnlyAfterEightSecondsOfMeasurement) {
    StartWith(200, 1, false, 50, 200);
    h.Frames(60 * 7);
    h.service->OnLevelStart(false);
    EXPECT_FALSE(h.log.Contains("TryChangeResolution"));
    h.Frames(60 * 9);
    h.service->OnLevelStart(false);
    EXPECT_TRUE(h.log.Contains(" <- 50 dpi=200 <- 200"));  // the history of the previous decision
    EXPECT_TRUE(h.log.Contains("TryChangeReso: fps=60.00 dpi: 200 -> 242"));
    EXPECT_NEAR(h.StoredRecord()["renderDpi"].get<float>(), 242, 0.01);
    Resolution().TryChangeResolution(0);  // no frames measured: nothing
}

TEST_F(AdaptiveResolutionTest, ScreenWithoutFactsIsLoggedAndLeftAlone) {
    Screen(0, 0, 0);
    h.Start();
    EXPECT_TRUE(h.log.Contains("SetReso: no screen facts"));
    EXPECT_FLOAT_EQ(Data().renderDpi, 250);
}

TEST_F(AdaptiveResolutionTest, NoQualityAssetsIsReportedAndTheGameGoesOn) {
    h.service->resolutionSettings.renderPipelineAssets.clear();
    h.Start();
    EXPECT_TRUE(h.log.Contains("解像度がありえない: "));
    EXPECT_EQ(engine::Screen::width(), 628);  // 250 dpi of 1000 x 2000 at 400
}

}  // namespace
