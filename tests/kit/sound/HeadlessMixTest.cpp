// A headless run with the mix written to a WAV file: the game's clips are heard where they were
// played and nowhere else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioLoaders.h"
#include "engine/audio/AudioSystem.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "kit/sound/SoundManager.h"
#include "tests/kit/sound/ClipMeasure.h"
#include "tests/kit/sound/GameClipNames.h"

using namespace sound_test;

namespace {

TEST(HeadlessMix, PlayedClipsAreAudibleExactlyWhereTheyWerePlayed) {
    namespace fs = std::filesystem;
    const fs::path wav =
        fs::temp_directory_path() / ("brawnfire_headless_" + std::to_string(::getpid()) + ".wav");
    constexpr float dt = 1.0f / 60;
    constexpr int frames = 360;  // 6 s
    {
        engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
        engine::RegisterAudioLoaders(resources);
        engine::AudioDeviceSettings settings;
        settings.wavPath = wav.string();
        settings.mixRate = 22050;
        engine::AudioDevice device(settings);
        engine::SceneManager scenes;
        engine::Scene* scene = scenes.CreateScene("Main");
        scene->AddSystem<engine::AudioSystem>(device);
        auto* sound = scene->CreateNode("SoundManager")->AddComponent<Orvell::SoundManager>();
        sound->autoStart = false;
        sound->autoUpdate = false;
        sound->assetRootPath = "Sounds";
        sound->SetResources(&resources);
        sound->ManualStart();
        sound->Preload({kExplosion2, kCannon, kPunch, kNewsTitle, kMetalLogo});
        for (int f = 0; f < frames; ++f) {
            resources.Poll();  // start of the frame
            switch (f) {       // the game's work
                case 30:
                    sound->PlaySe(kExplosion2, -9, false, true, 1.0f);
                    break;
                case 180:
                    sound->PlaySe(kCannon, -6, false, false, 1.25f);
                    break;
                case 240:
                    sound->PlaySe(kPunch, -3, false, true, 0.7f);
                    break;
                case 300:  // the level-complete pair, at once
                    sound->PlaySe(kNewsTitle, -12, false, false);
                    sound->PlaySe(kMetalLogo, -6, false, false);
                    break;
                default:
                    break;
            }
            sound->ManualUpdate(dt);
            device.Update(dt);
        }
    }
    std::ifstream in(wav, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    fs::remove(wav);
    auto mix = engine::DecodeWav(bytes.str(), wav.string());
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->channels, 2);
    EXPECT_NEAR(mix->Length(), frames * dt, 1.0f / 22050);
    // Where nothing plays the file is digital silence; where something plays it is well above it.
    struct Window {
        double from, to;
        bool sound;
    };
    const Window windows[] = {
        {0.0, 0.5, false},  {0.52, 1.0, true}, {1.0, 2.0, true},  // 爆発2 from 0.5 s for 1.6 s
        {2.2, 3.0, false},  {3.02, 3.6, true},                    // 大砲1 at pitch 1.25: 0.8 s
        {3.85, 4.0, false}, {4.02, 4.5, true},                    // the punch at pitch 0.7: 0.71 s
        {4.75, 5.0, false}, {5.02, 6.0, true},                    // sting and logo together
    };
    for (const Window& w : windows) {
        for (int ch = 0; ch < 2; ++ch) {
            const double level = Db(Rms(*mix, w.from, w.to, ch));
            if (w.sound)
                EXPECT_GT(level, -45) << w.from << "-" << w.to << " channel " << ch;
            else
                EXPECT_LT(level, -90) << w.from << "-" << w.to << " channel " << ch;
        }
    }
    // The explosion was played at -9 dB: its loudest moment stays well under full scale.
    EXPECT_LT(Db(Rms(*mix, 0.5, 0.7)), -9);
}

}  // namespace
