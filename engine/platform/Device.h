#pragma once
// Small operating-system services. On the desktop they are stand-ins: no vibrator, the browser is
// not started (the address is logged), the network counts as reachable unless a test says otherwise.
#include <string>
#include <string_view>

namespace engine {

struct DeviceState {
    bool hasVibrator = false;
    bool networkReachable = true;
    int vibrateCount = 0;       // for tests
    std::string lastOpenedUrl;  // for tests
};

enum class SystemLanguage {
    Unknown,
    English,
    Japanese,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Korean,
    French,
    German,
    Spanish,
    Other
};

class Device {
public:
    static bool HasVibrator() { return state_.hasVibrator; }
    // Logged at debug level; there is nothing to shake on a desktop.
    static void Vibrate(int milliseconds);
    // Logged only. The address is never handed to a shell.
    static void OpenURL(std::string_view url);

    static bool IsNetworkReachable() { return state_.networkReachable; }
    static void SetNetworkReachable(bool reachable) { state_.networkReachable = reachable; }

    // From the environment (LC_ALL, LC_MESSAGES, LANG) unless overridden.
    static SystemLanguage GetSystemLanguage();
    static void OverrideSystemLanguage(SystemLanguage language) { languageOverride_ = language; }
    // "ja_JP.UTF-8" -> Japanese, "zh_TW" -> ChineseTraditional, "" or "C" -> English.
    static SystemLanguage LanguageFromLocale(std::string_view locale);

    static DeviceState& State() { return state_; }
    static void Reset() {
        state_ = DeviceState{};
        languageOverride_ = SystemLanguage::Unknown;
    }

private:
    static inline DeviceState state_{};
    static inline SystemLanguage languageOverride_ = SystemLanguage::Unknown;
};

}  // namespace engine
