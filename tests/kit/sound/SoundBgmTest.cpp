// Background music: cross-fades, same-name requests, reservation, overlap timing and StopAll.
#include "tests/kit/sound/SoundTestScene.h"

using Orvell::SoundManager;

namespace {

class SoundBgm : public sound_test::SoundScene {
protected:
    engine::AudioSource& Bgm(int i) { return Source(("BgmChannel" + std::to_string(i)).c_str()); }
    float BgmLevel(int i) { return SoundManager::ToDecibel(Bgm(i).Volume()); }
};

TEST_F(SoundBgm, CrossFadeFadesTheOldOutThenStartsTheNew) {
    Start();
    Preloaded({"3000ms", "2000ms"});
    sound->PlayBgm("3000ms");
    EXPECT_TRUE(Bgm(0).IsPlaying());  // nothing was playing: at once
    EXPECT_EQ(sound->BgmName(), "3000ms");
    Frame(0.125f);
    sound->PlayBgm("2000ms", -10, true, 1.0f);  // fade-out 1 s, no overlap: the new one waits 1 s
    EXPECT_EQ(sound->BgmName(), "2000ms");
    EXPECT_EQ(Access::NextBgm(*sound), 0);
    for (int k = 1; k <= 4; ++k) Frame(0.125f);
    EXPECT_NEAR(BgmLevel(0), -40, 1e-3f);  // -80 dB per second from 0 dB
    EXPECT_FALSE(Bgm(1).IsPlaying());
    for (int k = 5; k <= 8; ++k) Frame(0.125f);
    EXPECT_FALSE(Bgm(0).IsPlaying());
    EXPECT_FALSE(Bgm(1).IsPlaying());  // its delay ran out in this step
    Frame(0.125f);
    EXPECT_TRUE(Bgm(1).IsPlaying());
    EXPECT_NEAR(BgmLevel(1), -10, 1e-3f);
    EXPECT_TRUE(sound->BgmPlaying());
    EXPECT_TRUE(sound->BgmLooping());
}

TEST_F(SoundBgm, OverlapTiming) {
    struct Case {
        const char* what;
        bool somethingPlaying;
        float fadeOut, overlap;
        int framesBeforeStart;  // 0.125 s frames
    };
    const Case cases[] = {
        {"overlap equal to the fade-out starts at once", true, 0.5f, 0.5f, 0},
        {"overlap shorter than the fade-out waits for the difference", true, 0.5f, 0.25f, 3},
        {"nothing playing, positive overlap: at once", false, 0.5f, 0.5f, 0},
        {"nothing playing, negative overlap -d waits d", false, 0.5f, -0.25f, 3},
    };
    Start();
    Preloaded({"3000ms", "2000ms", "1000ms"});
    for (const Case& c : cases) {
        sound->StopBgm(0);
        Frames(5, 0.125f);  // also lets the previous case's fade-out finish
        ASSERT_FALSE(sound->BgmPlaying()) << c.what;
        if (c.somethingPlaying) sound->PlayBgm("3000ms");
        const int next = Access::NextBgm(*sound);
        sound->PlayBgm("1000ms", 0, true, c.fadeOut, 0, c.overlap);
        for (int f = 0; f < c.framesBeforeStart; ++f) {
            EXPECT_FALSE(Bgm(next).IsPlaying()) << c.what << " frame " << f;
            Frame(0.125f);
        }
        EXPECT_TRUE(Bgm(next).IsPlaying()) << c.what;
        EXPECT_EQ(SourceClip(Bgm(next)), "Sounds/1000ms.wav") << c.what;
    }
}

TEST_F(SoundBgm, SameNameIsIgnoredUnlessAskedToRestart) {
    Start();
    Preloaded({"3000ms"});
    sound->PlayBgm("3000ms");
    Frames(2, 0.125f);
    sound->PlayBgm("3000ms");
    EXPECT_EQ(Access::NextBgm(*sound), 1);
    Frame(0.125f);
    EXPECT_NEAR(Bgm(0).Time(), 0.375f, 1e-4f);  // never restarted
    EXPECT_FALSE(Access::Bgm(*sound, 1).Busy());
    sound->PlayBgm("3000ms", 0, true, 0.5f, 0, 0.5f, false);  // a second copy on the other channel
    EXPECT_EQ(Access::NextBgm(*sound), 0);
    EXPECT_TRUE(Bgm(1).IsPlaying());
    EXPECT_TRUE(Bgm(0).IsPlaying());
    EXPECT_EQ(Access::References(*sound, "3000ms"), 2);
    Frames(4, 0.125f);
    EXPECT_FALSE(Bgm(0).IsPlaying());
    EXPECT_EQ(Access::References(*sound, "3000ms"), 1);
}

TEST_F(SoundBgm, ReservedTrackStartsTheUpdateAfterTheOldOneEnded) {
    Start();
    Preloaded({"500ms", "1000ms"});
    sound->PlayBgm("500ms", 0, false);
    sound->ReserveBgm("1000ms");
    EXPECT_EQ(sound->BgmName(), "1000ms");
    EXPECT_TRUE(Bgm(0).IsPlaying());  // the current one is left to play
    EXPECT_TRUE(Access::Bgm(*sound, 1).Busy());
    Frames(4, 0.125f);  // the device ends the old track in the 4th step
    EXPECT_TRUE(Access::Bgm(*sound, 0).Busy());
    Frame(0.125f);  // the manager sees the end, and lets the reserved track go
    EXPECT_FALSE(Access::Bgm(*sound, 0).Busy());
    EXPECT_FALSE(Bgm(1).IsPlaying());
    Frame(0.125f);
    EXPECT_TRUE(Bgm(1).IsPlaying());
    EXPECT_NEAR(Bgm(1).Time(), 0.125f, 1e-6f);  // started in this frame
    EXPECT_TRUE(sound->BgmLooping());
}

TEST_F(SoundBgm, FadeInRisesAtItsRateAllTheWayToZeroDecibels) {
    Start();
    Preloaded({"3000ms"});
    sound->PlayBgm("3000ms", -20, true, 0.5f, 2.0f);  // (-20 - -80) / 2 s = 30 dB per second
    EXPECT_NEAR(BgmLevel(0), -80, 1e-3f);
    Frames(8, 0.125f);
    EXPECT_NEAR(BgmLevel(0), -50, 1e-3f);
    Frames(16, 0.125f);
    EXPECT_NEAR(BgmLevel(0), 0, 1e-3f);  // past the base volume of -20 dB, up to 0 dB
}

// A fade-in that is not a positive time is no fade: the track plays at its volume, never stops.
TEST_F(SoundBgm, FadeInOfNoTimeStartsAtTheVolume) {
    Start();
    Preloaded({"3000ms"});
    for (float fadeIn : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(fadeIn);
        sound->PlayBgm("3000ms", -20, true, 0, fadeIn, 0, false);
        Frames(2, 0.125f);
        EXPECT_TRUE(sound->BgmPlaying());
        EXPECT_NEAR(BgmLevel(1 - Access::NextBgm(*sound)), -20, 1e-3f);
    }
}

TEST_F(SoundBgm, QuietRequestsLeaveTheCurrentMusicAlone) {
    Start();
    Preloaded({"3000ms", "2000ms"});
    sound->PlayBgm("3000ms");
    sound->bgmVolume = -70;
    sound->PlayBgm("2000ms", -10);
    sound->ReserveBgm("2000ms", -10);
    sound->PlayBgm("2000ms", NAN);
    EXPECT_EQ(sound->BgmName(), "3000ms");
    EXPECT_TRUE(Bgm(0).IsPlaying());
    Frame(0.125f);
    EXPECT_NEAR(BgmLevel(0), -70, 1e-3f);  // the group volume applies to what plays
}

TEST_F(SoundBgm, StopAllStopsEffectsAtOnceAndFadesTheMusic) {
    for (bool immediately : {false, true}) {
        SCOPED_TRACE(immediately);
        Start();
        Preloaded({"3000ms", "loop"});
        sound->PlayBgm("3000ms");
        sound->PlaySe("loop", 0, true);
        sound->PlaySe("3000ms");
        sound->StopAll(immediately);
        EXPECT_FALSE(SePlaying(0));
        EXPECT_FALSE(SePlaying(1));
        EXPECT_TRUE(sound->BgmPlaying());
        Frame(0.25f);
        EXPECT_EQ(sound->BgmPlaying(), !immediately);
        Frame(0.25f);
        EXPECT_FALSE(sound->BgmPlaying());
        EXPECT_EQ(sound->BgmName(), "");
        sound->Dispose();
        scenes.EndOfFrame();
    }
}

}  // namespace
