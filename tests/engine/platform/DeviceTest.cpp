/*
 * Checks that locale strings map to a SystemLanguage and that the desktop versions of the phone
 * calls answer from settable state or just write to the log. That state is shared by the whole
 * process, so the second test resets it at both ends.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"

namespace engine {
namespace {

TEST(Device, LanguageFromLocale) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", SystemLanguage::Japanese},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh", SystemLanguage::Chinese},
        {"en_US.UTF-8", SystemLanguage::English},
        {"C.UTF-8", SystemLanguage::English},
        {"", SystemLanguage::English},
        {"de_DE", SystemLanguage::German},
        {"pt_BR", SystemLanguage::Other},
    };
    // Both "_" and "-" separate the region or script. An empty locale and "C" fall back to
    // English, but a named language outside the list gives Other.
    for (const auto& c : cases) EXPECT_EQ(Device::LanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(Device, DesktopStandIns) {
    Device::Reset();
    EXPECT_FALSE(Device::HasVibrator());
    EXPECT_TRUE(Device::IsNetworkReachable());
    Device::SetNetworkReachable(false);
    EXPECT_FALSE(Device::IsNetworkReachable());
    Device::OverrideSystemLanguage(SystemLanguage::Japanese);
    EXPECT_EQ(Device::GetSystemLanguage(), SystemLanguage::Japanese);

    // Must exist before the calls below, whose log lines it is searched for.
    LogCapture log;
    // Only logged: an address with shell metacharacters must not reach a shell.
    Device::OpenURL("https://example.invalid/?a=1;touch /tmp/brawnfire_pwned");
    Device::Vibrate(100);
    EXPECT_TRUE(log.Contains("OpenURL: https://example.invalid/?a=1;touch /tmp/brawnfire_pwned"));
    EXPECT_TRUE(log.Contains("Vibrate 100 ms"));
    // Exactly 1 because of the Reset at the top of the test.
    EXPECT_EQ(Device::State().vibrateCount, 1);
    Device::Reset();
}

}  // namespace
}  // namespace engine
