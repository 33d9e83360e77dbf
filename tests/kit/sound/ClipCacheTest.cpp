// The clip cache: least recently requested clips go first once the cache is over its size, but never
// one that a channel holds or that is still loading.
#include "engine/core/Log.h"
#include "tests/kit/sound/SoundTestScene.h"

using Orvell::SoundManager;

namespace {

class ClipCache : public sound_test::SoundScene {
protected:
    using Names = std::vector<std::string>;
    // Updates the manager without publishing loads: everything requested stays loading.
    void UpdateWithoutPoll() { sound->ManualUpdate(0.125f); }
    Names Ranked() { return Access::Ranked(*sound); }
};

TEST_F(ClipCache, EvictsLeastRecentlyRequestedFirstOnceLoaded) {
    sound->clipCacheSize = 3;
    Start();
    for (const char* n : {"a", "b", "c", "d", "e"}) sound->Preload(n);
    sound->Preload("a");  // asked again: now the most recent
    EXPECT_EQ(Ranked(), (Names{"a", "e", "d", "c", "b"}));
    UpdateWithoutPoll();
    EXPECT_EQ(Access::CacheCount(*sound), 5);  // all loading: none may go
    EXPECT_TRUE(sound->IsAnyClipLoading({"x", "c"}));
    Frame(0.125f);
    EXPECT_EQ(Ranked(), (Names{"a", "e", "d"}));
    EXPECT_FALSE(sound->IsAnyClipLoading({"a", "e", "d"}));
}

TEST_F(ClipCache, AReferencedClipIsSkippedAndTheNextOneGoes) {
    sound->clipCacheSize = 3;
    Start();
    Preloaded({"3000ms"});
    sound->PlaySe("3000ms");  // held by channel 0, and the least recent from now on
    for (const char* n : {"b", "c", "d", "e"}) sound->Preload(n);
    Frame(0.125f);
    EXPECT_EQ(Ranked(), (Names{"e", "d", "3000ms"}));
    EXPECT_TRUE(SePlaying(0));
    sound->StopAllSe();
    Frame(0.125f);  // no longer held, but the cache is at its size
    EXPECT_TRUE(Access::Cached(*sound, "3000ms"));
    sound->Preload("f");
    Frame(0.125f);
    EXPECT_EQ(Ranked(), (Names{"f", "e", "d"}));
}

// The case of a cache of 32 with 33 clips: exactly one goes, the least recent one that can.
TEST_F(ClipCache, ThirtyThreeInACacheOfThirtyTwo) {
    Start();
    ASSERT_EQ(sound->clipCacheSize, 32);
    Preloaded({"a"});
    sound->PlaySe("a");
    Names requested;
    for (char c = 'b'; c <= 'z'; ++c) requested.push_back(std::string(1, c));
    for (const char* n : {"100ms", "200ms", "500ms", "1000ms", "2000ms", "3000ms", "loop"})
        requested.push_back(n);
    sound->Preload(requested);
    ASSERT_EQ(Access::CacheCount(*sound), 33);
    Frame(0.125f);
    EXPECT_EQ(Access::CacheCount(*sound), 32);
    EXPECT_TRUE(Access::Cached(*sound, "a"));
    EXPECT_FALSE(Access::Cached(*sound, "b"));
    EXPECT_TRUE(Access::Cached(*sound, "c"));
}

TEST_F(ClipCache, LoadingClipsStayEvenAboveTheSize) {
    sound->clipCacheSize = 1;
    Start();
    Preloaded({"a"});
    sound->Preload("b");
    UpdateWithoutPoll();
    EXPECT_EQ(Ranked(), (Names{"b"}));  // a was loaded and free; b is loading
    sound->Preload("c");
    UpdateWithoutPoll();
    EXPECT_EQ(Ranked(), (Names{"c", "b"}));  // both loading: above the size for now
    Frame(0.125f);
    EXPECT_EQ(Ranked(), (Names{"c"}));
}

TEST_F(ClipCache, FailedClipsStayUntilEvictedAndDoNotLogAgain) {
    sound->clipCacheSize = 2;
    Start();
    engine::LogCapture log;
    sound->Preload("nope");
    Frame(0.125f);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    EXPECT_TRUE(Access::Cached(*sound, "nope"));
    EXPECT_FALSE(sound->IsClipLoading("nope"));
    sound->PlaySe("nope");
    Frame(0.125f);
    EXPECT_FALSE(Access::Se(*sound, 0).Busy());
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    sound->Preload("a");
    sound->Preload("b");
    Frame(0.125f);
    EXPECT_FALSE(Access::Cached(*sound, "nope"));  // a failure is evictable like any loaded clip
    EXPECT_EQ(Ranked(), (Names{"b", "a"}));
}

TEST_F(ClipCache, UnloadUnusedKeepsWhatIsHeldOrLoading) {
    Start();
    Preloaded({"3000ms", "a", "b"});
    sound->PlaySe("3000ms");
    sound->Preload("c");
    sound->UnloadUnused();
    EXPECT_EQ(Ranked(), (Names{"c", "3000ms"}));
    EXPECT_TRUE(SePlaying(0));
}

TEST_F(ClipCache, ReferencesFollowTheChannels) {
    Start();
    Preloaded({"500ms"});
    sound->PlaySe("500ms", 0, false, false);
    sound->PlaySe("500ms", 0, false, false);
    EXPECT_EQ(Access::References(*sound, "500ms"), 2);
    sound->StopSe(1);
    Frame(0.125f);
    EXPECT_EQ(Access::References(*sound, "500ms"), 1);
    Frames(4, 0.125f);  // the other one ends
    EXPECT_EQ(Access::References(*sound, "500ms"), 0);
    EXPECT_NEAR(Access::ClipLength(*sound, "500ms"), 0.5f, 1e-6f);
    EXPECT_EQ(Access::ClipLength(*sound, "zzz"), 0.0f);
}

// TryUnload drops a reference itself, so it can unload a clip a channel still holds: the channel
// keeps what it plays and lets go safely later.
TEST_F(ClipCache, TryUnloadOfAHeldClipLeavesTheChannelSafe) {
    Start();
    Preloaded({"1000ms"});
    sound->PlaySe("1000ms", 0, false, true, 1, 0.25f);  // waiting for its delay
    sound->PlaySe("1000ms", 0, false, false);           // playing
    Access::TryUnload(*sound, "1000ms");
    Access::TryUnload(*sound, "1000ms");
    EXPECT_FALSE(Access::Cached(*sound, "1000ms"));
    Frames(4, 0.125f);
    EXPECT_TRUE(SePlaying(1));
    EXPECT_FALSE(Access::Se(*sound, 0).Busy());  // the unloaded clip never starts
    sound->StopAllSe();
    Preloaded({"1000ms"});  // a fresh copy loads again
    EXPECT_EQ(sound->PlaySe("1000ms"), 0);
    EXPECT_TRUE(SePlaying(0));
}

}  // namespace
