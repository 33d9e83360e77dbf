/*
 * Records vibration and URL requests in shared static state and logs them, and works out the
 * user's language. The language comes from an override or, failing that, the first locale variable
 * that is set, which LanguageFromLocale matches by prefix.
 */
#include "engine/platform/Device.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace engine {

void Device::Vibrate(int milliseconds) {
    ++state_.vibrateCount;
    Log::Info("Vibrate " + std::to_string(milliseconds) + " ms");
}

void Device::OpenURL(std::string_view url) {
    state_.lastOpenedUrl = std::string(url);
    Log::Info("OpenURL: " + std::string(url));
}

SystemLanguage Device::LanguageFromLocale(std::string_view locale) {
    // Lower case makes "zh_TW" and "zh-tw" match alike. The unsigned char cast keeps tolower
    // defined for bytes above 127.
    std::string s;
    for (char c : locale) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto starts = [&](std::string_view p) { return s.compare(0, p.size(), p) == 0; };
    // The dot in "c." accepts "C.UTF-8" without claiming "cs_CZ", which ends as Other.
    if (s.empty() || s == "c" || s == "posix" || starts("c.") || starts("en")) return SystemLanguage::English;
    if (starts("ja")) return SystemLanguage::Japanese;
    if (starts("zh")) {
        // Script tags and regions are both tried, Traditional first: "zh_Hant_CN" is Traditional
        // despite its region.
        if (s.find("hant") != std::string::npos || starts("zh_tw") || starts("zh-tw") || starts("zh_hk") ||
            starts("zh-hk") || starts("zh_mo"))
            return SystemLanguage::ChineseTraditional;
        if (s.find("hans") != std::string::npos || starts("zh_cn") || starts("zh-cn") || starts("zh_sg"))
            return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    if (starts("ko")) return SystemLanguage::Korean;
    if (starts("fr")) return SystemLanguage::French;
    if (starts("de")) return SystemLanguage::German;
    if (starts("es")) return SystemLanguage::Spanish;
    return SystemLanguage::Other;
}

SystemLanguage Device::GetSystemLanguage() {
    // Unknown stands for no override, so setting it brings the environment back.
    if (languageOverride_ != SystemLanguage::Unknown) return languageOverride_;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset. The first filled one decides, even when its language
        // maps to Other.
        if (v && *v) return LanguageFromLocale(v);
    }
    return SystemLanguage::English;
}

}  // namespace engine
