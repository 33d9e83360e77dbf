#include <gtest/gtest.h>

#include "engine/platform/AppLifecycle.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"

namespace {

using engine::ParseDeviceProfile;

TEST(DeviceProfileTest, PresetsAndScreensInText) {
    const struct {
        const char* text;
        bool ok;
        int width, height;
        float dpi;
    } cases[] = {
        {"1080x2340@420", true, 1080, 2340, 420},
        {"720x1280", true, 720, 1280, 160},
        {"phone-fhd-90", true, 1080, 2400, 416},
        {"phone-small", true, 750, 1334, 326},
        {"1080", false, 0, 0, 0},
        {"0x100", false, 0, 0, 0},
        {"1080x2340@0", false, 0, 0, 0},
        {"1080x2340@", false, 0, 0, 0},
        {"12x34x56", false, 0, 0, 0},
        {"-5x100", false, 0, 0, 0},
        {"99999x100", false, 0, 0, 0},
        {"Pixel7", false, 0, 0, 0},
    };
    // Text without "@" gets 160 dpi, as the 720x1280 row shows; an "@" with nothing or zero after
    // it is refused.
    for (const auto& c : cases) {
        auto p = ParseDeviceProfile(c.text);
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!p) continue;
        EXPECT_EQ(p->width, c.width) << c.text;
        EXPECT_EQ(p->height, c.height) << c.text;
        EXPECT_EQ(p->dpi, c.dpi) << c.text;
    }
    for (const auto& preset : engine::DevicePresets())
        EXPECT_NE(engine::DevicePresetList().find(preset.name), std::string::npos);
}

TEST(DeviceProfileTest, ScreenReportsThePhonesFacts) {
    engine::Screen::Reset();
    engine::Screen::SetNativeSize(1080, 2400);
    engine::ApplyDeviceProfile(*ParseDeviceProfile("phone-fhd-90"));
    EXPECT_EQ(engine::Screen::dpi(), 416);
    EXPECT_EQ(engine::Screen::currentRefreshRate(), 90);
    engine::Rect safe = engine::Screen::safeArea();
    EXPECT_EQ(safe.y, 63);
    // The bottom inset is 63 and the top one 118, which leaves 2219 of 2400 rows.
    EXPECT_EQ(safe.height, 2400 - 118 - 63);
    // A lowered rendering resolution keeps the insets where they are on the glass: the HUD's safe
    // rectangle is laid out in rendering pixels.
    engine::Screen::SetResolution(540, 1200, true);
    // Both insets halve with the resolution: 63 becomes 31.5, and the top edge moves from 2282 to
    // 1141, which is 1200 - 59.
    safe = engine::Screen::safeArea();
    EXPECT_FLOAT_EQ(safe.y, 31.5f);
    EXPECT_FLOAT_EQ(safe.y + safe.height, 1200 - 59);
    EXPECT_FLOAT_EQ(safe.width, 540);
    engine::Screen::Reset();
}

TEST(DeviceProfileTest, AWindowSmallerThanThePhoneScalesItsInsetsAndKeepsThemInside) {
    struct Case {
        const char* device;
        int windowWidth, windowHeight;
    };
    // A desktop caps the window's height; the phone's shape is kept.
    for (const Case& c : {Case{"540x1170", 415, 900}, Case{"phone-notch", 415, 900},
                          Case{"phone-fhd-90", 405, 900}, Case{"tablet-10", 562, 900}}) {
        SCOPED_TRACE(c.device);
        const engine::DeviceProfile phone = *ParseDeviceProfile(c.device);
        engine::Screen::Reset();
        engine::Screen::SetNativeSize(c.windowWidth, c.windowHeight);
        engine::ApplyDeviceProfile(phone);
        const engine::Rect safe = engine::Screen::safeArea();
        const float scale = static_cast<float>(c.windowHeight) / static_cast<float>(phone.height);
        EXPECT_GE(safe.x, 0);
        EXPECT_GE(safe.y, 0);
        EXPECT_LE(safe.x + safe.width, c.windowWidth + 0.01f);
        EXPECT_LE(safe.y + safe.height, c.windowHeight + 0.01f);
        EXPECT_NEAR(safe.y, phone.safeBottom * scale, 0.01f);
        EXPECT_NEAR(c.windowHeight - (safe.y + safe.height), phone.safeTop * scale, 0.01f);
    }
    engine::Screen::Reset();
}

TEST(AppLifecycleTest, EachChangeIsTakenOnceAndRepeatsAreDropped) {
    engine::AppLifecycle life;
    EXPECT_FALSE(life.TakeChange());
    life.Report(false);
    EXPECT_FALSE(life.TakeChange());
    life.Report(true);
    life.Report(true);  // minimised, then the background event of the same moment
    EXPECT_EQ(life.TakeChange(), std::optional<bool>(true));
    EXPECT_FALSE(life.TakeChange());
    EXPECT_TRUE(life.Paused());
    life.Report(false);
    // An optional holding false means resumed, while an empty one means no change, so the value is
    // compared and not just tested.
    EXPECT_EQ(life.TakeChange(), std::optional<bool>(false));
}

}  // namespace
