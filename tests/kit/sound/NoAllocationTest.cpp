// Effects are played from the fixed step and the frame: once a clip is cached, a request and the
// manager's update must not touch the heap.
#include "tests/kit/sound/SoundTestScene.h"
#include "tests/support/AllocationCounter.h"

namespace {

class SoundNoAllocation : public sound_test::SoundScene {};

TEST_F(SoundNoAllocation, PlaySeOnceTheClipIsCached) {
    sound->seChannelCount = 8;
    Start();
    const char* names[] = {"a", "b", "c", "100ms", "200ms", "500ms", "loop", "3000ms"};
    for (const char* n : names) sound->Preload(n);
    Frame(0);
    // Warm up: every channel has taken its voice.
    for (const char* n : names) sound->PlaySe(n, 0, false, false);
    Frames(2, 1.0f / 60);
    long count;
    int played = 0;
    {
        test_support::AllocationCounter counter;
        for (int i = 0; i < 3000; ++i) {
            const char* name = names[i % 8];
            const int32_t got =
                sound->PlaySe(name, -static_cast<float>(i % 40), i % 11 == 0, i % 2 == 0,
                              0.5f + 0.25f * static_cast<float>(i % 6), 0.02f * static_cast<float>(i % 3));
            played += got != Orvell::SoundManager::NoChannel;
            if (i % 50 == 7) sound->StopSe(names[(i / 50) % 8], 0.1f);
            if (i % 97 == 5) sound->StopAllLoopSe();
            if (i % 3 == 0) {
                sound->ManualUpdate(1.0f / 60);
                device->Update(1.0f / 60);
            }
        }
        count = counter.Count();
    }
    EXPECT_EQ(played, 3000);
    EXPECT_EQ(count, 0);
}

// The zero above means something only if this counter sees the manager allocate when it must.
TEST_F(SoundNoAllocation, AFirstRequestDoesAllocateItsCacheEntry) {
    Start();
    long count;
    {
        test_support::AllocationCounter counter;
        sound->PlaySe("a");
        count = counter.Count();
    }
    EXPECT_GT(count, 0);
}

}  // namespace
