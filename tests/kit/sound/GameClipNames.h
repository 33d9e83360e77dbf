#pragma once
// The names the game plays, byte for byte. Two hold the combining voiced mark U+3099 (after コ and
// after ホ) on purpose; the precomposed ゴ and ボ would name different files. \u takes exactly four
// hex digits, so a digit right after one is a plain ASCII digit.
namespace sound_test {

inline constexpr const char* kSceneChange = "\u30b7\u30fc\u30f3\u5207\u308a\u66ff\u30482";
inline constexpr const char* kNewsTitle = "\u30cb\u30e5\u30fc\u30b9\u30bf\u30a4\u30c8\u30eb\u8868\u793a2";
inline constexpr const char* kMetalLogo = "\u91d1\u5c5e\u30ed\u30b3\u3099\u8868\u793a1";
inline constexpr const char* kExplosion2 = "\u7206\u767a2";
inline constexpr const char* kFirework = "\u6253\u3061\u4e0a\u3052\u82b1\u706b2";
inline constexpr const char* kStrongPunch = "\u30ed\u30db\u3099\u30c3\u30c8\u3092\u5f37\u304f\u6bb4\u308b1";
inline constexpr const char* kExplosion4 = "\u7206\u767a4";
inline constexpr const char* kPunch = "\u30ed\u30dc\u30c3\u30c8\u3092\u6bb4\u308b2";
inline constexpr const char* kCannon = "\u5927\u78321";
inline constexpr const char* kCannonX2 = "\u5927\u78321x2";
inline constexpr const char* kCannonX4 = "\u5927\u78321x4";
inline constexpr const char* kCannonX8 = "\u5927\u78321x8";

inline constexpr const char* kGameClips[] = {kSceneChange, kNewsTitle,   kMetalLogo,  kExplosion2,
                                             kFirework,    kStrongPunch, kExplosion4, kPunch,
                                             kCannon,      kCannonX2,    kCannonX4,   kCannonX8};

}  // namespace sound_test
