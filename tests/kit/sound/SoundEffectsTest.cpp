// Sound effects: the silence threshold, which channel a request gets, delays, fades and failures.
#include <cfloat>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "tests/kit/sound/SoundTestScene.h"

using Orvell::SoundManager;

namespace {

// Levels convert as amplitudes, 10^(dB/20), so -20 dB is 0.1 and -6 dB about 0.501. Zero and
// negative amplitudes have no logarithm and map to the lowest finite float, which keeps infinities
// and NaN out of later sums and comparisons.
TEST(SoundDecibel, ConvertsBothWays) {
    EXPECT_NEAR(SoundManager::FromDecibel(-6), 0.501f, 1e-3f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(-20), 0.1f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(0), 1.0f);
    EXPECT_EQ(SoundManager::ToDecibel(0), -3.4028235e38f);
    EXPECT_EQ(SoundManager::ToDecibel(-0.5f), -3.4028235e38f);
    EXPECT_NEAR(SoundManager::ToDecibel(0.1f), -20.0f, 1e-4f);
}

// Other tests lean on these values: they address effect channels 0 to 3 without setting a count,
// and their fade rates are worked out towards -80 dB. The component is built directly here because
// the fixture overrides the auto flags and the root path.
TEST(SoundSettings, ANewComponentHasTheSceneDefaults) {
    const SoundManager m;
    EXPECT_EQ(m.seChannelCount, 4);
    EXPECT_EQ(m.masterVolume, 0);
    EXPECT_EQ(m.bgmVolume, 0);
    EXPECT_EQ(m.seVolume, 0);
    EXPECT_EQ(m.assetRootPath, "");
    EXPECT_EQ(m.silenceDb, -80);
    EXPECT_EQ(m.clipCacheSize, 32);
    EXPECT_TRUE(m.autoStart);
    EXPECT_TRUE(m.autoUpdate);
}

class SoundEffects : public sound_test::SoundScene {};

// An empty root adds no "/": names are resource paths as they stand.
TEST_F(SoundEffects, EmptyRootPathTakesNamesAsTheyAre) {
    sound->assetRootPath = "";
    Start();
    EXPECT_EQ(sound->PlaySe("Sounds/a"), 0);
    Frame(0.125f);
    EXPECT_TRUE(SePlaying(0));
    EXPECT_EQ(SourceClip(SeSource(0)), "Sounds/a.wav");
}

TEST_F(SoundEffects, StartMakesTheChannelNodesOnce) {
    // The count has to be set before the start, since that is when the channel nodes are made: two
    // for music first, then one per effect channel, so 2 + 3 = 5 children.
    sound->seChannelCount = 3;
    Start();
    const char* names[] = {"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1", "SeChannel2"};
    ASSERT_EQ(managerNode->ChildCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(managerNode->Child(i)->name, names[i]);
        EXPECT_NE(managerNode->Child(i)->GetComponent<engine::AudioSource>(), nullptr);
    }
    engine::LogCapture log;
    // A second start must only warn. Making the nodes again would give ten children, and lookups
    // by node name would become ambiguous.
    Start();
    EXPECT_EQ(managerNode->ChildCount(), 5u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "already started"));
}

TEST_F(SoundEffects, RequestsAtOrBelowTheSilenceThresholdAreIgnored) {
    struct Case {
        float volume, master, se, silence;
        bool plays;
    };
    // The request's volume, the master volume and the effect volume are summed, and the sum must
    // be strictly above the threshold. 0 - 40 - 40 = -80 is refused, 0 - 40 - 39.9 = -79.9 plays,
    // and -95 + 0 + 20 = -75 plays although the request alone is below the threshold. A NaN in the
    // sum must count as silence too.
    const Case cases[] = {
        {-80, 0, 0, -80, false},     {-79.9f, 0, 0, -80, true}, {0, -40, -40, -80, false},
        {0, -40, -39.9f, -80, true}, {-95, 0, 20, -80, true},   {-50, 0, 0, -50, false},
        {-49, 0, 0, -50, true},      {NAN, 0, 0, -80, false},   {0, NAN, 0, -80, false},
    };
    Start();
    Preloaded({"a"});
    for (const Case& c : cases) {
        sound->masterVolume = c.master;
        sound->seVolume = c.se;
        sound->silenceDb = c.silence;
        const int32_t got = sound->PlaySe("a", c.volume);
        if (c.plays) {
            EXPECT_EQ(got, 0) << c.volume << " " << c.master << " " << c.se;
            EXPECT_TRUE(SePlaying(0));
        } else {
            EXPECT_EQ(got, SoundManager::NoChannel) << c.volume << " " << c.master << " " << c.se;
            EXPECT_FALSE(Access::Se(*sound, 0).Busy());
        }
        // Frees channel 0 at once, with no frame in between, so the next case can expect index 0
        // again or find that channel idle.
        sound->StopAllSe();
    }
}

// Which channel a new request takes when others are busy. All plays below start at the same moment
// (clips already loaded), so a clip's length is its remaining time, unless `wait` runs frames first.
TEST_F(SoundEffects, ChannelChoiceTable) {
    struct Play {
        const char* clip;
        float volume;
        bool loop = false;
    };
    struct Case {
        const char* what;
        std::vector<Play> plays;
        float waitAfterFirst;
        int32_t want;
    };
    // A busy one-shot scores its volume plus 10 for each second it has left, and the lowest score
    // is taken. In the second case that gives -6 + 20 = 14, -20 + 5 = -15, -12 + 10 = -2 and -3 +
    // 1 = -2, so channel 1 goes. In the first tie the scores are 30, 20, 0 and 0, and index 2 wins
    // over 3. Loops stay out of this comparison while a one-shot can be taken: of 30 and -3 + 20 =
    // 17, channel 3 goes.
    const Case cases[] = {
        {"free channel", {{"a", 0}, {"b", 0}, {"c", 0}}, 0, 3},
        {"quietest with 10 dB per second left: 14, -15, -2, -2",
         {{"2000ms", -6}, {"500ms", -20}, {"1000ms", -12}, {"100ms", -3}},
         0,
         1},
        {"tie goes to the lowest index",
         {{"3000ms", 0}, {"2000ms", 0}, {"1000ms", -10}, {"500ms", -5}},
         0,
         2},
        {"tie at the first channel", {{"1000ms", -10}, {"500ms", -5}, {"2000ms", -10}, {"3000ms", 0}}, 0, 0},
        {"loops are stolen last, however quiet",
         {{"loop", -60, true}, {"3000ms", 0}, {"loop", -70, true}, {"2000ms", -3}},
         0,
         3},
        {"among loops the quietest",
         {{"loop", -10, true}, {"loop", -30, true}, {"loop", -20, true}, {"loop", -30, true}},
         0,
         1},
        {"remaining time counts from now",
         {{"3000ms", 0}, {"2000ms", 0}, {"2000ms", 0}, {"2000ms", 0}},
         2.5f,
         0},
        {"a fading louder sound still scores its level",
         {{"2000ms", -40}, {"1000ms", -20}, {"a", -19}, {"b", -18}},
         0,
         0},
    };
    Start();
    Preloaded({"a", "b", "c", "z", "loop", "100ms", "500ms", "1000ms", "2000ms", "3000ms"});
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.plays.size(); ++i) {
            const Play& p = c.plays[i];
            // Stop-same is off because several cases repeat a clip: with it on, the second
            // "2000ms" would restart the first one's channel instead of filling the next. The
            // assertion also proves that free channels are handed out from the lowest index up.
            ASSERT_EQ(sound->PlaySe(p.clip, p.volume, p.loop, false), static_cast<int32_t>(i)) << c.what;
            // Only the first sound ages. After 2.5 s the 3 s clip has 0.5 s left and scores 5,
            // against 20 for each 2 s clip started afterwards, so channel 0 is taken although its
            // clip is the longest.
            if (i == 0 && c.waitAfterFirst > 0) Frame(c.waitAfterFirst);
        }
        // No case plays "z" beforehand, so the default stop-same finds no match and the choice
        // rests on free channels and scores alone.
        EXPECT_EQ(sound->PlaySe("z", 0), c.want) << c.what;
        EXPECT_EQ(SourceClip(SeSource(c.want)), "Sounds/z.wav") << c.what;
        sound->StopAllSe();
    }
}

TEST_F(SoundEffects, StopSameReusesTheChannelThatPlaysTheClip) {
    Start();
    Preloaded({"a", "b", "c"});
    sound->PlaySe("b");
    sound->PlaySe("c");
    sound->PlaySe("a");
    Frame(0.25f);
    sound->StopSe(0);
    Frame(0.125f);  // a stop of 0 s ends the channel at the next step
    ASSERT_FALSE(Access::Se(*sound, 0).Busy());
    // Channel 2 has run for 0.25 + 0.125 = 0.375 s by now, so the time of 0 read further down can
    // only come from a restart.
    EXPECT_GT(SeSource(2).Time(), 0.3f);
    // Channel 0 is free, but channel 2 plays "a": it is restarted there.
    EXPECT_EQ(sound->PlaySe("a"), 2);
    EXPECT_TRUE(SePlaying(2));
    EXPECT_EQ(SeSource(2).Time(), 0.0f);
    // The restart gives back the reference of the play it replaces. If it didn't, the count would
    // be 2 with just one channel using the clip.
    EXPECT_EQ(Access::References(*sound, "a"), 1);
    // Without stop-same a second copy takes the free channel.
    EXPECT_EQ(sound->PlaySe("a", 0, false, false), 0);
    EXPECT_EQ(Access::References(*sound, "a"), 2);
    EXPECT_TRUE(SePlaying(2));
}

// With no channel to take, not even by stealing, the request must return NoChannel rather than
// index an empty list.
TEST_F(SoundEffects, NoChannelsMeansNothingPlays) {
    sound->seChannelCount = 0;
    Start();
    EXPECT_EQ(sound->PlaySe("a"), SoundManager::NoChannel);
}

TEST_F(SoundEffects, DelayedRequestHoldsItsChannelAndStartsAfterTheDelay) {
    Start();
    Preloaded({"a", "b"});
    ASSERT_EQ(sound->PlaySe("a", 0, false, true, 1, 0.25f), 0);
    EXPECT_TRUE(Access::Se(*sound, 0).Busy());
    EXPECT_EQ(sound->PlaySe("b"), 1);  // channel 0 is taken by the waiting request
    // The delay of 0.25 s is used up by two steps of 0.125 s, and the sound is heard from the
    // third.
    Frame(0.125f);
    EXPECT_FALSE(SePlaying(0));
    Frame(0.125f);
    EXPECT_FALSE(SePlaying(0));  // the delay ran out during this step: it starts at the next one
    Frame(0.125f);
    EXPECT_TRUE(SePlaying(0));
}

TEST_F(SoundEffects, RequestForALoadingClipStartsWhenItArrives) {
    Start();
    // The clip wasn't preloaded, so the request gets its channel number straight away and holds
    // that channel while the load runs. Callers can't take a valid index as proof that the sound
    // is audible yet.
    EXPECT_EQ(sound->PlaySe("a"), 0);
    EXPECT_TRUE(sound->IsClipLoading("a"));
    EXPECT_FALSE(SePlaying(0));
    EXPECT_TRUE(Access::Se(*sound, 0).Busy());
    Frame(0.125f);  // the load is published and the request starts in the same update
    EXPECT_FALSE(sound->IsClipLoading("a"));
    EXPECT_TRUE(SePlaying(0));
}

TEST_F(SoundEffects, FadeOutFallsAtItsRateAndStops) {
    // The master volume is added on top of the fade and doesn't change its rate. After the first
    // step the channel's own level is -10 - 8.75 = -18.75 dB, and the source is set to -24.75 dB.
    sound->masterVolume = -6;
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms", -10);
    Frame(0.125f);
    EXPECT_NEAR(SeLevel(0), -16, 1e-3f);
    sound->StopSe(0, 1.0f);  // (-80 - -10) / 1 s = -70 dB per second
    for (int k = 1; k <= 7; ++k) {
        Frame(0.125f);
        ASSERT_TRUE(SePlaying(0)) << k;
        EXPECT_NEAR(SeLevel(0), -10 - 70 * 0.125f * k - 6, 1e-3f) << k;
    }
    Frame(0.125f);  // 1 s: -80 dB reached
    EXPECT_FALSE(SePlaying(0));
    EXPECT_FALSE(Access::Se(*sound, 0).Busy());
    // Zero means the clip is still cached but no channel uses it; the helper returns -1 for a name
    // that isn't in the cache.
    EXPECT_EQ(Access::References(*sound, "3000ms"), 0);
}

TEST_F(SoundEffects, InstantStopWaitsForAStepWithTime) {
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms", -10);
    sound->StopSe(0);
    // The stop has to survive a step of no time: it stays pending with the level untouched, and
    // the 0.01 s step that follows carries it out.
    Frame(0);
    EXPECT_TRUE(SePlaying(0));
    EXPECT_NEAR(SeLevel(0), -10, 1e-3f);  // no NaN from an infinitely fast fade times 0
    Frame(0.01f);
    EXPECT_FALSE(SePlaying(0));
}

// A base volume already at silence (a loud group volume let it through) still stops when told.
TEST_F(SoundEffects, StopNeverFadesUpwards) {
    // -90 + 20 = -70 dB is above the threshold, so the request is accepted. A fade from -90 to -80
    // dB over 1 s would have a rate of +10 dB per second and grow louder; the channel has to end
    // at the first step instead.
    sound->seVolume = 20;
    Start();
    Preloaded({"3000ms"});
    ASSERT_EQ(sound->PlaySe("3000ms", -90), 0);
    sound->StopSe(0, 1.0f);
    Frame(0.125f);
    EXPECT_FALSE(SePlaying(0));
}

TEST_F(SoundEffects, StopByNameFadesEveryChannelOfThatClip) {
    Start();
    Preloaded({"3000ms", "a"});
    // Stop-same is off so that two copies exist, on channels 0 and 2. The fade runs at -80 / 0.5 =
    // -160 dB per second, which puts both at -40 dB after 0.25 s, while "a" between them keeps its
    // level.
    sound->PlaySe("3000ms", 0, false, false);
    sound->PlaySe("a");
    sound->PlaySe("3000ms", 0, false, false);
    sound->StopSe("3000ms", 0.5f);
    Frame(0.25f);
    EXPECT_NEAR(SeLevel(0), -40, 1e-3f);
    EXPECT_NEAR(SeLevel(2), -40, 1e-3f);
    EXPECT_NEAR(SeLevel(1), 0, 1e-3f);
    Frame(0.25f);
    EXPECT_FALSE(SePlaying(0));
    EXPECT_FALSE(SePlaying(2));
    EXPECT_TRUE(SePlaying(1));
}

TEST_F(SoundEffects, ChannelSettersIgnoreIndicesOutOfRange) {
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms", -10);
    // The default count is 4, so 4 is the first index past the end; -1 and 100 cover the other
    // side and a far miss. The stop is included because a clamped index would silence channel 0 or
    // 3 rather than do nothing.
    for (int32_t bad : {-1, 4, 100}) {
        sound->SetSePitch(bad, 3);
        sound->SetSeVolume(bad, -50);
        sound->StopSe(bad, 0);
    }
    Frame(0.125f);
    EXPECT_TRUE(SePlaying(0));
    EXPECT_NEAR(SeLevel(0), -10, 1e-3f);
    EXPECT_EQ(SeSource(0).Pitch(), 1.0f);
    sound->SetSePitch(0, 2);
    sound->SetSeVolume(0, -30);
    Frame(0.125f);
    EXPECT_EQ(SeSource(0).Pitch(), 2.0f);
    EXPECT_NEAR(SeLevel(0), -30, 1e-3f);
}

TEST_F(SoundEffects, StopAllLoopSeLeavesOneShotsAlone) {
    Start();
    Preloaded({"loop", "3000ms"});
    sound->PlaySe("loop", 0, true);
    sound->PlaySe("3000ms");
    // The loop clip lasts 0.3 s, so a one-shot would have ended within this step.
    Frame(0.5f);  // the loop has wrapped
    EXPECT_TRUE(SePlaying(0));
    // This stop and the one for all effects act at once, unlike a stop by channel, which needs a
    // later step with time in it.
    sound->StopAllLoopSe();
    EXPECT_FALSE(SePlaying(0));
    EXPECT_TRUE(SePlaying(1));
    sound->StopAllSe();
    EXPECT_FALSE(SePlaying(1));
    EXPECT_EQ(Access::References(*sound, "3000ms"), 0);
}

TEST_F(SoundEffects, FinishedSoundFreesItsChannelEvenWhenShorterThanAFrame) {
    Start();
    Preloaded({"500ms", "100ms"});
    sound->PlaySe("500ms");
    sound->PlaySe("100ms");
    // The manager runs before the device in each frame, so it notices an end one frame late. The
    // 0.1 s clip ends in the first device step and its channel is freed in the second frame; the
    // 0.5 s clip ends in the fourth device step and is freed in the fifth frame.
    Frames(4, 0.125f);                           // 0.5 s
    EXPECT_FALSE(Access::Se(*sound, 1).Busy());  // ended inside the first step, never seen past 0
    EXPECT_TRUE(Access::Se(*sound, 0).Busy());   // the device ended it in the last step
    Frame(0.125f);
    EXPECT_FALSE(Access::Se(*sound, 0).Busy());
    EXPECT_EQ(Access::References(*sound, "500ms"), 0);
}

TEST_F(SoundEffects, MissingClipLogsOncePlaysNothingAndDisturbsNoOne) {
    Start();
    Preloaded({"3000ms", "a", "b", "c"});
    ASSERT_EQ(sound->PlaySe("3000ms"), 0);
    engine::LogCapture log;
    // The failure isn't known yet, so the request takes free channel 1 like any other. The next
    // frame reports the failed load and frees the channel.
    EXPECT_EQ(sound->PlaySe("nope"), 1);
    Frame(0.125f);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "can't load asset name=nope"));
    EXPECT_FALSE(Access::Se(*sound, 1).Busy());
    EXPECT_FALSE(SePlaying(1));
    EXPECT_TRUE(SePlaying(0));
    EXPECT_NEAR(SeSource(0).Time(), 0.125f, 1e-4f);
    // With every channel busy the request would steal one; a known failure steals nothing.
    sound->PlaySe("a");
    sound->PlaySe("b");
    sound->PlaySe("c");
    const int32_t got = sound->PlaySe("nope");
    EXPECT_NE(got, SoundManager::NoChannel);
    Frame(0.125f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SePlaying(i)) << i;
    // Which channel the failed request names is left open; what matters is that its clip is
    // unchanged. Channel 0 holds "3000ms" and channels 1 to 3 hold "a", "b" and "c", so a result
    // of 2 must still show "b".
    EXPECT_EQ(SourceClip(SeSource(got)),
              got == 0 ? "Sounds/3000ms.wav" : std::string("Sounds/") + "abc"[got - 1] + ".wav");
    // The failure is remembered, so the second request for the same name doesn't log again.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
}

// Names no resource path can have fail like missing clips: logged, and the channel is free again.
TEST_F(SoundEffects, MalformedNamesFailLikeMissingOnes) {
    Start();
    for (const char* name : {"", "../a", "/a", "a/../../b", "a\\b"}) {
        SCOPED_TRACE(name);
        // A fresh capture for each name keeps an earlier name's message from satisfying this
        // check. Getting channel 0 every time shows that the previous failure released it.
        engine::LogCapture log;
        EXPECT_EQ(sound->PlaySe(name), 0);
        Frame(0.125f);
        EXPECT_TRUE(log.Contains(engine::LogType::Exception, std::string("can't load asset name=") + name));
        EXPECT_FALSE(Access::Se(*sound, 0).Busy());
    }
}

TEST_F(SoundEffects, NoResourcesMeansEveryClipFailsWithoutCrashing) {
    sound->SetResources(nullptr);
    engine::LogCapture log;
    // Starting without Resources reports an error but still makes the channels, which is why the
    // request below gets index 0 and then fails the way a missing clip does.
    Start();
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no Resources"));
    EXPECT_EQ(sound->PlaySe("a"), 0);
    Frame(0.125f);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "can't load asset name=a"));
    EXPECT_FALSE(Access::Se(*sound, 0).Busy());
}

// Started and stepped by the scene when its auto flags are on, with the unscaled frame time.
TEST_F(SoundEffects, AutoFlagsLetTheSceneDriveIt) {
    sound->autoStart = true;
    sound->autoUpdate = true;
    engine::Time::Reset();
    engine::Time::State().unscaledDeltaTime = 0.125f;
    engine::Time::State().deltaTime = 0;  // a paused game: sound still runs on real time
    scenes.Update();
    // Two music channels and the default four effect channels: the scene update alone has started
    // the manager.
    ASSERT_EQ(managerNode->ChildCount(), 6u);
    // Two scene updates of 0.125 s use up the delay and the third starts the sound. Fed with the
    // scaled time of 0, the delay would never run out.
    sound->PlaySe("a", 0, false, true, 1, 0.25f);
    for (int i = 0; i < 2; ++i) {
        resources->Poll();
        scenes.Update();
        EXPECT_FALSE(SePlaying(0)) << i;
    }
    resources->Poll();
    scenes.Update();
    EXPECT_TRUE(SePlaying(0));
    // The time state is shared by the whole process, so it's reset to keep these values from
    // reaching later tests.
    engine::Time::Reset();
}

TEST_F(SoundEffects, CopiesCarrySettingsAndStartClean) {
    sound->seChannelCount = 2;
    sound->masterVolume = -3;
    sound->assetRootPath = "Other";
    Start();
    Preloaded({"a"});
    sound->PlaySe("a");
    // The original is started and playing when it's copied, so this shows that settings travel to
    // the new component while channels and running sounds stay behind.
    SoundManager* copy = engine::Instantiate(*sound, scene->CreateNode("Elsewhere"));
    EXPECT_EQ(copy->seChannelCount, 2);
    EXPECT_EQ(copy->MasterVolume(), -3);
    EXPECT_EQ(copy->assetRootPath, "Other");
    EXPECT_EQ(copy->PlaySe("a"), SoundManager::NoChannel);  // not started: no channels
}

TEST_F(SoundEffects, DisposeReleasesEverythingAndRemovesTheChannels) {
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms");
    sound->PlayBgm("3000ms");
    // A weak pointer watches the samples without keeping them alive. An effect and a music channel
    // both use the clip, so it expires only once both channels, the cache and the Resources have
    // let go.
    std::weak_ptr<const engine::AudioClip> samples = SeSource(0).Clip();
    ASSERT_FALSE(samples.expired());
    sound->Dispose();
    scenes.EndOfFrame();
    EXPECT_EQ(managerNode->ChildCount(), 0u);
    EXPECT_TRUE(samples.expired());  // the Resources forgot it too
    EXPECT_EQ(sound->PlaySe("3000ms"), SoundManager::NoChannel);
    EXPECT_FALSE(sound->BgmPlaying());
    Frame(0.125f);  // harmless after disposal
}

TEST_F(SoundEffects, DestroyingTheManagerMidSoundIsSafe) {
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms");
    managerNode->AddChild("Kept");
    engine::Destroy(sound);  // the component only: it takes its channel nodes along, nothing else
    scenes.EndOfFrame();
    EXPECT_EQ(managerNode->GetComponent<SoundManager>(), nullptr);
    ASSERT_EQ(managerNode->ChildCount(), 1u);
    EXPECT_EQ(managerNode->Child(0)->name, "Kept");
    // The sound was playing when its source was destroyed. Stepping the device afterwards shows
    // that it no longer reaches for that source.
    device->Update(0.125f);
    sound = managerNode->AddComponent<SoundManager>();
    // A new component starts with its auto flags on and an empty root path, so the fixture's setup
    // has to be repeated before it can be stepped by hand.
    sound->autoStart = false;
    sound->autoUpdate = false;
    sound->assetRootPath = "Sounds";
    sound->SetResources(resources.get());
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms");
    engine::Destroy(managerNode);  // the whole node, channels and all, in one go
    scenes.EndOfFrame();
    device->Update(0.125f);
    // The component died with its node, so the fixture's pointer is cleared rather than left
    // dangling. Teardown works through the scene and doesn't need it.
    sound = nullptr;
}

}  // namespace
