// The game's clip set under content/Sounds: every name the game plays is there, byte for byte, and
// each sounds like what it is named (by measurement: length, level, spectrum).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/audio/AudioLoaders.h"
#include "engine/resources/Resources.h"
#include "tests/kit/sound/ClipMeasure.h"
#include "tests/kit/sound/GameClipNames.h"

using namespace sound_test;

namespace {

class GameClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        resources = new engine::Resources(BRAWNFIRE_CONTENT_DIR);
        engine::RegisterAudioLoaders(*resources);
    }
    static void TearDownTestSuite() {
        delete resources;
        resources = nullptr;
    }
    static std::shared_ptr<engine::AudioClip> Clip(const char* name) {
        return resources->Load<engine::AudioClip>(std::string("Sounds/") + name,
                                                  engine::Resources::IfMissing::LogError);
    }
    static engine::Resources* resources;
};
engine::Resources* GameClips::resources = nullptr;

TEST_F(GameClips, EveryNameIsAWellFormedShortClipThatEndsInSilence) {
    for (const char* name : kGameClips) {
        SCOPED_TRACE(name);
        auto clip = Clip(name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->frequency, 22050);
        EXPECT_GE(clip->Length(), 0.1f);
        EXPECT_LE(clip->Length(), 3.0f);
        EXPECT_LE(std::filesystem::file_size(std::filesystem::path(BRAWNFIRE_CONTENT_DIR) / "Sounds" /
                                             (std::string(name) + ".wav")),
                  200u * 1024);
        EXPECT_LE(Db(Peak(*clip)), -0.8);                                       // never clipped
        EXPECT_GT(Db(Rms(*clip, 0, clip->Length())) - Db(Peak(*clip)), -24);    // not a lone click
        EXPECT_LT(Db(Rms(*clip, clip->Length() - 0.01, clip->Length())), -50);  // faded out, no click
    }
}

TEST_F(GameClips, DecomposedNamesAreTheOnlySpelling) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(BRAWNFIRE_CONTENT_DIR) / "Sounds";
    EXPECT_NE(std::string(kMetalLogo).find("\xE3\x82\xB3\xE3\x82\x99"), std::string::npos);    // コ + U+3099
    EXPECT_NE(std::string(kStrongPunch).find("\xE3\x83\x9B\xE3\x82\x99"), std::string::npos);  // ホ + U+3099
    EXPECT_TRUE(fs::exists(dir / (std::string(kMetalLogo) + ".wav")));
    EXPECT_FALSE(fs::exists(dir / "\u91d1\u5c5e\u30ed\u30b4\u8868\u793a1.wav"));  // precomposed ゴ
    EXPECT_FALSE(
        fs::exists(dir / "\u30ed\u30dc\u30c3\u30c8\u3092\u5f37\u304f\u6bb4\u308b1.wav"));  // precomposed ボ
}

// The game asks for each shot louder than for almost any blast, and for robot impacts by the
// hundred: the clips carry the mix's balance, a blast well over a shot and the impacts between.
TEST_F(GameClips, BlastsOutweighShotsAndImpactsSitBetween) {
    const double blast = Db(Peak(*Clip(kExplosion4)));
    EXPECT_NEAR(blast, -1, 0.2);
    EXPECT_NEAR(Db(Peak(*Clip(kExplosion2))), -1, 0.2);
    for (const char* shot : {kCannon, kCannonX2, kCannonX4, kCannonX8}) {
        SCOPED_TRACE(shot);
        EXPECT_LT(Db(Peak(*Clip(shot))), blast - 12);
    }
    for (const char* hit : {kPunch, kStrongPunch}) {
        SCOPED_TRACE(hit);
        EXPECT_LT(Db(Peak(*Clip(hit))), blast - 6);
        EXPECT_GT(Db(Peak(*Clip(hit))), Db(Peak(*Clip(kCannon))));
    }
}

TEST_F(GameClips, BoomsAndShotsCarryTheirWeightLow) {
    for (const char* name : {kExplosion2, kExplosion4, kCannon, kCannonX2, kCannonX4, kCannonX8}) {
        SCOPED_TRACE(name);
        auto clip = Clip(name);
        ASSERT_TRUE(clip);
        // The faster shots are the base one higher up: at 8x its 65 Hz thump is near 500 Hz.
        const bool faster = name == kCannonX2 || name == kCannonX4 || name == kCannonX8;
        EXPECT_GT(ShareBelow(*clip, faster ? 1200 : 400), 0.3);
        EXPECT_LT(Tonality(*clip, 0, clip->Length()), 20);  // noise and a falling thump, no notes
        // The blast opens bright and closes down as it dies.
        EXPECT_GT(Centroid(*clip, 0, 0.05), 1.5 * Centroid(*clip, clip->Length() * 0.5, clip->Length()));
    }
    // The bigger explosion is longer and deeper.
    auto small = Clip(kExplosion2), big = Clip(kExplosion4);
    EXPECT_GT(big->Length(), small->Length());
    EXPECT_LT(Centroid(*big, 0, big->Length()), Centroid(*small, 0, small->Length()));
}

// Spectral centroid of what lies below maxHz.
double CentroidBelow(const engine::AudioClip& c, double maxHz) {
    const auto p = Spectrum(c, 0, c.Length());
    double w = 0, t = 0;
    for (size_t k = 0; k < p.size() && BinHz(c, k) < maxHz; ++k) w += p[k] * BinHz(c, k), t += p[k];
    return t > 0 ? w / t : 0;
}

// The game plays "x N" at pitch p / N where it would play the base at pitch p (p can exceed what a
// source's pitch allows), so each must be the base shot N times faster: 1/N as long, every part of
// its spectrum N times higher, and so the tiers meet without a jump (x4 at pitch 2 is x8 at pitch 1).
TEST_F(GameClips, FasterCannonShotsAreTheBaseAtTheirRate) {
    auto base = Clip(kCannon);
    ASSERT_TRUE(base);
    const std::pair<const char*, float> faster[] = {{kCannonX2, 2}, {kCannonX4, 4}, {kCannonX8, 8}};
    for (auto [name, rate] : faster) {
        SCOPED_TRACE(name);
        auto clip = Clip(name);
        ASSERT_TRUE(clip);
        EXPECT_NEAR(clip->Length(), base->Length() / rate, 0.002f);
        // What the base holds below 10 kHz / rate is what this file holds below 10 kHz, scaled. The
        // analysis windows weigh a short clip's bright attack less, so it reads a little low.
        const double ratio = CentroidBelow(*clip, 10000) / CentroidBelow(*base, 10000 / rate);
        EXPECT_GT(ratio, 0.8 * rate);
        EXPECT_LT(ratio, 1.1 * rate);
        // The same envelope on a time scale 1/rate: loudness over matching stretches of the shot.
        for (double from : {0.0, 0.1, 0.3}) {
            const double to = from + 0.1;
            EXPECT_NEAR(Db(Rms(*clip, from / rate, to / rate)) - Db(Rms(*base, from, to)), 0, 3) << from;
        }
    }
}

TEST_F(GameClips, PunchesRingLikeMetal) {
    for (const char* name : {kPunch, kStrongPunch}) {
        SCOPED_TRACE(name);
        auto clip = Clip(name);
        ASSERT_TRUE(clip);
        EXPECT_GT(Db(Rms(*clip, 0, 0.05)), Db(Rms(*clip, 0.2, 0.25)) + 6);  // a hit, then a ring
        EXPECT_GT(Tonality(*clip, 0.1, clip->Length()), 30);                // partials, not noise
    }
    EXPECT_GT(Clip(kStrongPunch)->Length(), Clip(kPunch)->Length());
}

TEST_F(GameClips, FireworkWhistlesUpThenPopsAndCrackles) {
    auto clip = Clip(kFirework);
    ASSERT_TRUE(clip);
    EXPECT_GT(Centroid(*clip, 0.45, 0.55), 1.5 * Centroid(*clip, 0.05, 0.15));  // rising whistle
    EXPECT_GT(Db(Rms(*clip, 0.6, 0.7)), Db(Rms(*clip, 0.3, 0.4)) + 6);          // the pop
    EXPECT_GT(Db(Rms(*clip, 1.2, 1.8)), -45);                                   // crackle in the tail
    // Crackle is sparse clicks: peaks stand far above the average, more than in steady noise.
    int peak = 0;
    for (int64_t i = static_cast<int64_t>(1.2 * clip->frequency);
         i < static_cast<int64_t>(1.8 * clip->frequency); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(clip->samples[static_cast<size_t>(i)])));
    EXPECT_GT(Db(peak / 32768.0) - Db(Rms(*clip, 1.2, 1.8)), 17);
}

TEST_F(GameClips, JinglesAreTonalAndBright) {
    auto swoosh = Clip(kSceneChange), sting = Clip(kNewsTitle), logo = Clip(kMetalLogo);
    ASSERT_TRUE(swoosh && sting && logo);
    // The swoosh: a band of air rising through the middle, then chimes.
    EXPECT_GT(Centroid(*swoosh, 0.3, 0.4), 2 * Centroid(*swoosh, 0.05, 0.12));
    EXPECT_GT(Tonality(*swoosh, 0.8, 1.2), 30);
    // The sting: two short pickup notes with a gap, then the chord.
    EXPECT_GT(Db(Rms(*sting, 0.02, 0.06)), Db(Rms(*sting, 0.095, 0.115)) + 10);
    EXPECT_GT(Tonality(*sting, 0.3, 1.0), 30);
    // The logo: a struck bell with a shimmer over it.
    EXPECT_GT(Tonality(*logo, 0.2, 1.5), 30);
    EXPECT_GT(Centroid(*logo, 0, logo->Length()), 700);
}

}  // namespace
