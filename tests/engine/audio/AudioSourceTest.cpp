#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Builds a mono clip whose peak is amplitude * 32767. The sample count is cut to a whole number,
// so 0.05 s at 22050 Hz gives 1102 samples, not 1102.5. Phase starts at zero, and the rate only
// sets how finely the wave is sampled, not its pitch.
std::shared_ptr<AudioClip> Sine(double seconds, double freq, int rate = 8000, float amplitude = 0.5f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "sine";
    clip->frequency = rate;
    const auto n = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < n; ++i)
        clip->samples.push_back(
            static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * freq * i / rate))));
    return clip;
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioDeviceSettings s;
        s.backend = AudioBackendKind::Silent;
        device = std::make_unique<AudioDevice>(s);
        scene = manager.CreateScene("Audio");
        scene->AddSystem<AudioSystem>(*device);
        source = scene->CreateNode("Speaker")->AddComponent<AudioSource>();
    }
    // Steps the device in slices of dt, the way a game loop would. The step count is rounded, not
    // cut: 0.7f / 0.01f may land just under 70, and losing that step would shift the expected time
    // by 0.01 s, ten times the tolerance used below.
    void Run(float seconds, float dt = 0.01f) {
        for (long i = std::lround(seconds / dt); i > 0; --i) device->Update(dt);
    }

    // Members are destroyed in reverse order, so the manager with its scenes and sources goes
    // before the device they play on. Keep device declared first. The two raw pointers below refer
    // to objects the manager's scene owns and must not be deleted here.
    std::unique_ptr<AudioDevice> device;
    SceneManager manager;
    Scene* scene = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, SilentDevicePlaysInTimeAndEnds) {
    EXPECT_STREQ(device->BackendName(), "silent");
    source->SetClip(Sine(1.0, 440));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0.0f);
    Run(0.25f);
    EXPECT_NEAR(source->Time(), 0.25f, 1e-3f);
    source->SetPitch(2);  // twice as fast from here on
    // Pitch scales how fast the position moves: 0.25 s at pitch 1 plus 0.25 s at pitch 2 gives
    // 0.25 + 0.5 = 0.75.
    Run(0.25f);
    EXPECT_NEAR(source->Time(), 0.75f, 1e-3f);
    EXPECT_FALSE(source->HasEnded());
    // Another 0.15 s at pitch 2 adds 0.3, which would reach 1.05 in a clip of 1.0 s, so the source
    // ends and its time goes back to zero.
    Run(0.15f);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->HasEnded());
    EXPECT_EQ(source->Time(), 0.0f);
    source->Play();  // from the start again
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(source->HasEnded());
}

TEST_F(AudioSourceTest, LoopWrapsStopRewindsAndSeekStartsThere) {
    source->SetClip(Sine(0.5, 440));
    source->SetLoop(true);
    source->Play();
    Run(0.7f);
    EXPECT_TRUE(source->IsPlaying());
    // 0.7 s into a 0.5 s loop is 0.2 s into the second pass.
    EXPECT_NEAR(source->Time(), 0.2f, 1e-3f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->HasEnded());  // stopped is not ended
    EXPECT_EQ(source->Time(), 0.0f);
    // A time set while stopped is where the next Play begins: 0.3 + 0.1 = 0.4. Calling Play on a
    // source that already plays ignores that and goes back to zero.
    source->SetTime(0.3f);
    source->Play();
    Run(0.1f);
    EXPECT_NEAR(source->Time(), 0.4f, 1e-3f);
    source->Play();  // playing: restarts
    EXPECT_EQ(source->Time(), 0.0f);
}

TEST_F(AudioSourceTest, SettingsGivenBeforeTheVoiceApplyAndNonsenseIsTamed) {
    source->SetVolume(-1);
    EXPECT_EQ(source->Volume(), 0.0f);
    source->SetPitch(NAN);
    EXPECT_EQ(source->Pitch(), 1.0f);
    // Zero would freeze the clip so that it never ended; the setter must turn it into something
    // positive.
    source->SetPitch(0);
    EXPECT_GT(source->Pitch(), 0.0f);
    source->SetPitch(4);
    source->SetClip(Sine(1.0, 440));
    source->Play();
    Run(0.1f);
    // Pitch 4 was set before there was a clip or a voice, yet 0.1 s of device time must move the
    // clip by 0.4 s.
    EXPECT_NEAR(source->Time(), 0.4f, 1e-3f);
    source->SetClip(Sine(1.0, 220));  // a new clip stops the old one
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, WithoutAnAudioSystemNothingPlaysAndItSaysSo) {
    Scene* bare = manager.CreateScene("Bare");
    auto* lonely = bare->CreateNode("Lonely")->AddComponent<AudioSource>();
    lonely->SetClip(Sine(1.0, 440));
    LogCapture log;
    lonely->Play();
    // The second call checks that the warning is given once per source and not on every Play,
    // hence the count of 1 below.
    lonely->Play();
    EXPECT_FALSE(lonely->IsPlaying());
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_TRUE(log.Contains("no AudioSystem"));
}

TEST_F(AudioSourceTest, VoicesAreReusedAndADeviceGoneFirstIsHarmless) {
    AudioDeviceSettings s;
    s.backend = AudioBackendKind::Silent;
    // With a single voice, the second source to play has to find the device full.
    s.voiceCount = 1;
    auto small = std::make_unique<AudioDevice>(s);
    Scene* other = manager.CreateScene("Small");
    other->AddSystem<AudioSystem>(*small);
    auto* a = other->CreateNode("A")->AddComponent<AudioSource>();
    auto* b = other->CreateNode("B")->AddComponent<AudioSource>();
    a->SetClip(Sine(1.0, 440));
    b->SetClip(Sine(1.0, 440));
    a->Play();
    {
        LogCapture log;
        b->Play();  // the only voice is a's
        EXPECT_FALSE(b->IsPlaying());
        EXPECT_TRUE(log.Contains("every voice is in use"));
    }
    Destroy(a->GetNode());
    // Destroy alone is not relied on to release the voice; the end of the frame does that, and
    // only then can b play.
    manager.EndOfFrame();  // frees a and its voice
    b->Play();
    EXPECT_TRUE(b->IsPlaying());
    // The device goes while its scene, its AudioSystem and the playing source b all live on, the
    // reverse of the fixture's order. From here on b must report that it is not playing and accept
    // calls without reaching for the lost device.
    small.reset();
    EXPECT_FALSE(b->IsPlaying());
    b->Play();  // no crash, nothing plays
    b->SetVolume(0.5f);
    EXPECT_FALSE(b->IsPlaying());
}

TEST_F(AudioSourceTest, ACopyKeepsSettingsButNotPlayback) {
    source->SetClip(Sine(1.0, 440));
    source->SetVolume(0.25f);
    source->SetLoop(true);
    source->Play();
    // The original is playing when it is copied, so this shows that volume, loop and clip carry
    // over while the voice does not. Stopping the original later must leave the twin's own voice
    // running.
    Node* copy = Instantiate(*source->GetNode(), scene);
    auto* twin = copy->GetComponent<AudioSource>();
    ASSERT_NE(twin, source);
    EXPECT_FALSE(twin->IsPlaying());
    EXPECT_EQ(twin->Volume(), 0.25f);
    EXPECT_TRUE(twin->Loop());
    EXPECT_EQ(twin->Clip(), source->Clip());
    twin->Play();
    Run(0.1f);
    source->Stop();
    EXPECT_TRUE(twin->IsPlaying());
}

// Reads the whole file in binary, so no byte of a wave is altered. A file that can't be opened
// gives an empty string rather than an error, which then shows up as a failed decode in the
// caller.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Root mean square of one channel over the seconds [from, to), with full scale as 1. Samples are
// interleaved, so at 16000 Hz in stereo the time 0.05 on channel 1 starts at sample 800 * 2 + 1 =
// 1601. The window must lie inside the clip; an empty one gives 0.
double Rms(const AudioClip& clip, double from, double to, int channel) {
    double sum = 0;
    int64_t n = 0;
    for (auto i = static_cast<int64_t>(from * clip.frequency); i < static_cast<int64_t>(to * clip.frequency);
         ++i) {
        const double v = clip.samples[static_cast<size_t>(i * clip.channels + channel)] / 32768.0;
        sum += v * v;
        ++n;
    }
    return n ? std::sqrt(sum / n) : 0;
}

// Counts steps from below zero to zero or above, one per cycle of a sine, so the count divided by
// the seconds is the frequency. The stride of 2 reads the left channel of a stereo clip; a mono
// clip would be read wrongly.
int RisingCrossings(const AudioClip& clip, double from, double to) {
    int count = 0;
    for (auto i = static_cast<int64_t>(from * clip.frequency);
         i + 1 < static_cast<int64_t>(to * clip.frequency); ++i)
        if (clip.samples[static_cast<size_t>(i * 2)] < 0 &&
            clip.samples[static_cast<size_t>((i + 1) * 2)] >= 0)
            ++count;
    return count;
}

// The offline mix: gain scales, pitch resamples, sources sum, and the file is exactly as long as the
// time the frames advanced.
TEST(AudioWavOutput, MixesGainAndPitchIntoAFileOfTheRunsLength) {
    const auto path =
        std::filesystem::temp_directory_path() / ("brawnfire_mix_" + std::to_string(::getpid()) + ".wav");
    {
        // The block ends the device's life before the file is read back, so the file is complete
        // by then. Setting wavPath is enough to select the wav backend.
        AudioDeviceSettings s;
        s.wavPath = path.string();
        // Twice the clips' 8000 Hz, so even a source at pitch 1 has to be resampled.
        s.mixRate = 16000;
        AudioDevice device(s);
        EXPECT_STREQ(device.BackendName(), "wav");
        SceneManager manager;
        Scene* scene = manager.CreateScene("Mix");
        scene->AddSystem<AudioSystem>(device);
        auto* low = scene->CreateNode("Low")->AddComponent<AudioSource>();
        auto* high = scene->CreateNode("High")->AddComponent<AudioSource>();
        low->SetClip(Sine(0.5, 200, 8000, 0.8f));
        low->SetVolume(0.5f);
        high->SetClip(Sine(1.0, 200, 8000, 0.8f));
        high->SetPitch(2);  // 400 Hz, over in 0.5 s
        // 0.0-0.5: low alone; 0.5-0.75: silence; 0.75-1.25: high alone; then silence to 1.5.
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) device.Update(1.0f / 60);
        };
        low->Play();
        frames(30);
        EXPECT_FALSE(low->IsPlaying());
        frames(15);
        high->Play();
        frames(30);
        EXPECT_FALSE(high->IsPlaying());
        frames(15);
    }
    auto mix = DecodeAudioClip(ReadFile(path), path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->channels, 2);
    EXPECT_EQ(mix->frequency, 16000);
    // 90 frames of 1/60 s are 1.5 s, or 24000 sample frames at 16000 Hz. One step is 266.67 sample
    // frames, so the fraction has to be carried over: cutting each step to 266 would give only
    // 23940.
    EXPECT_NEAR(mix->SampleFrames(), 24000, 1);
    // A sine of peak A has an RMS of A / sqrt(2), here about 0.566, and half of that for low at
    // volume 0.5. The windows keep clear of the starts and ends so that an edge can't blur the
    // result.
    const double sineRms = 0.8 / std::sqrt(2.0);
    EXPECT_NEAR(Rms(*mix, 0.05, 0.45, 0), sineRms * 0.5, 0.01);
    EXPECT_NEAR(Rms(*mix, 0.05, 0.45, 1), sineRms * 0.5, 0.01);
    EXPECT_LT(Rms(*mix, 0.52, 0.74, 0), 1e-4);
    EXPECT_NEAR(Rms(*mix, 0.8, 1.2, 0), sineRms, 0.01);
    EXPECT_LT(Rms(*mix, 1.27, 1.5, 0), 1e-4);
    // 0.4 s at 200 Hz holds about 80 crossings, and 160 at 400 Hz. The tolerance of 5 Hz allows
    // for two crossings lost or gained at the window's edges.
    EXPECT_NEAR(RisingCrossings(*mix, 0.05, 0.45) / 0.4, 200, 5);
    EXPECT_NEAR(RisingCrossings(*mix, 0.8, 1.2) / 0.4, 400, 5);
}

// Overlapping sources add up; where the sum would pass full scale the mix is turned down to the
// limiter's ceiling instead of clipping, and comes back up once the crowd thins out.
TEST(AudioWavOutput, SumsOverlappingSourcesAndLimitsThemBelowFullScale) {
    const auto path =
        std::filesystem::temp_directory_path() / ("brawnfire_sum_" + std::to_string(::getpid()) + ".wav");
    {
        AudioDeviceSettings s;
        s.wavPath = path.string();
        s.mixRate = 8000;
        AudioDevice device(s);
        SceneManager manager;
        Scene* scene = manager.CreateScene("Sum");
        scene->AddSystem<AudioSystem>(device);
        auto dc = std::make_shared<AudioClip>();
        dc->frequency = 8000;
        dc->samples.assign(8000, 16384);  // +0.5 for one second
        for (int i = 0; i < 3; ++i) {
            auto* s3 = scene->CreateNode("S")->AddComponent<AudioSource>();
            s3->SetClip(dc);
            s3->Play();
            device.Update(0.25f);  // one more source every quarter second
        }
        device.Update(0.25f);
        device.Update(0.5f);  // the first two end; the third plays alone until 1.5 s
    }
    auto mix = DecodeAudioClip(ReadFile(path), path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(mix);
    auto at = [&](double t) { return mix->samples[static_cast<size_t>(t * 8000) * 2] / 32767.0; };
    int16_t loudest = 0;
    for (int16_t v : mix->samples) loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(v)));
    EXPECT_LT(loudest, 32767 * 0.9);
    EXPECT_NEAR(at(0.1), 0.5, 1e-3);    // alone: untouched
    EXPECT_NEAR(at(0.35), 0.89, 0.01);  // 1.0 held at the ceiling
    EXPECT_NEAR(at(0.6), 0.89, 0.01);   // 1.5 as well
    EXPECT_NEAR(at(0.9), 0.89, 0.01);
    EXPECT_NEAR(at(1.45), 0.5, 0.02);  // recovered
}

// A headless run that is killed never closes its file: what it mixed so far must still read back.
TEST(AudioWavOutput, FileIsReadableWhileTheRunGoesOn) {
    const auto path =
        std::filesystem::temp_directory_path() / ("brawnfire_live_" + std::to_string(::getpid()) + ".wav");
    {
        AudioDeviceSettings s;
        s.wavPath = path.string();
        s.mixRate = 8000;
        AudioDevice device(s);
        SceneManager manager;
        Scene* scene = manager.CreateScene("Live");
        scene->AddSystem<AudioSystem>(device);
        auto* speaker = scene->CreateNode("S")->AddComponent<AudioSource>();
        speaker->SetClip(Sine(3.0, 300, 8000, 0.5f));
        speaker->Play();
        for (int i = 0; i < 150; ++i) device.Update(1.0f / 60);  // 2.5 s
        // Read while the device is still alive and the clip of 3 s still plays. Of the 2.5 s
        // mixed, the last half second may be missing from the file, so the level is measured only
        // up to 1.9 s.
        auto sofar = DecodeAudioClip(ReadFile(path), path.string());
        ASSERT_TRUE(sofar);
        EXPECT_GE(sofar->Length(), 2.0f);
        EXPECT_LE(sofar->Length(), 2.5f);
        EXPECT_NEAR(Rms(*sofar, 0.1, 1.9, 0), 0.5 / std::sqrt(2.0), 0.01);
    }
    std::filesystem::remove(path);
}

TEST(AudioDeviceSettings, EnvironmentPicksTheWavFileAndTheBackend) {
    ::setenv("BRAWNFIRE_AUDIO_WAV", "/tmp/x.wav", 1);
    ::setenv("BRAWNFIRE_AUDIO", "silent", 1);
    // Environment variables belong to the whole process, so they are removed again before the test
    // ends. An unknown backend name must leave the default Auto in place and be named in a
    // warning.
    AudioDeviceSettings s = AudioDeviceSettings{}.WithEnvironment();
    EXPECT_EQ(s.wavPath, "/tmp/x.wav");
    EXPECT_EQ(s.backend, AudioBackendKind::Silent);
    ::setenv("BRAWNFIRE_AUDIO", "loud", 1);
    {
        LogCapture log;
        EXPECT_EQ(AudioDeviceSettings{}.WithEnvironment().backend, AudioBackendKind::Auto);
        EXPECT_TRUE(log.Contains(LogType::Warning, "BRAWNFIRE_AUDIO=loud"));
    }
    ::unsetenv("BRAWNFIRE_AUDIO_WAV");
    ::unsetenv("BRAWNFIRE_AUDIO");
    EXPECT_TRUE(AudioDeviceSettings{}.WithEnvironment().wavPath.empty());
}

}  // namespace

namespace {

// The OpenAL path, on OpenAL's own null output (no sound card needed): it plays in real time, so
// this waits for the end instead of stepping the device.
TEST(OpenAlOutput, PlaysStopsAndEndsOnTheNullDevice) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // ALSOFT_DRIVERS has to be set before the device is constructed, as that is when OpenAL Soft
    // gets opened, and is cleared right after so that later tests are not affected.
    AudioDeviceSettings s;
    s.backend = AudioBackendKind::OpenAl;
    s.acceptNullOutput = true;
    AudioDevice device(s);
    ::unsetenv("ALSOFT_DRIVERS");
    if (std::string(device.BackendName()) != "openal") GTEST_SKIP() << "OpenAL null output not available";
    SceneManager manager;
    Scene* scene = manager.CreateScene("Al");
    scene->AddSystem<AudioSystem>(device);
    auto* source = scene->CreateNode("Speaker")->AddComponent<AudioSource>();
    source->SetClip(Sine(0.05, 440, 22050));
    source->SetVolume(0.5f);
    source->SetPitch(1.5f);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(source->HasEnded());
    // At pitch 1.5 the clip lasts about 33 ms. The loop waits up to 200 * 10 ms = 2 s to tolerate
    // a slow machine, but leaves as soon as the source ends. No Update is called, so IsPlaying has
    // to notice the end without it.
    for (int i = 0; i < 200 && source->IsPlaying(); ++i) ::usleep(10000);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->HasEnded());
    source->SetLoop(true);
    // From 0.02 the first pass takes about 20 ms and each later one 33 ms, so the 100 ms wait
    // covers several wraps.
    source->SetTime(0.02f);
    source->Play();
    ::usleep(100000);
    EXPECT_TRUE(source->IsPlaying());  // looping past its end
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->HasEnded());
    EXPECT_EQ(source->Time(), 0.0f);
    source->SetClip(Sine(0.5, 220, 22050));  // a second clip gets its own buffer
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
}

// Asked for OpenAL where there is none, the device still works, silently.
TEST(OpenAlOutput, NoDeviceFallsBackToSilent) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // Capturing starts before the device is built because the fallback warning comes from its
    // construction.
    LogCapture log;
    AudioDeviceSettings s;
    s.backend = AudioBackendKind::OpenAl;  // the null output alone counts as no device
    AudioDevice device(s);
    ::unsetenv("ALSOFT_DRIVERS");
    EXPECT_STREQ(device.BackendName(), "silent");
    EXPECT_TRUE(device.IsSilent());
    EXPECT_TRUE(log.Contains(LogType::Warning, "no audio output device"));
}

}  // namespace
