#pragma once
// A scene with a silent audio device, a content folder of test clips and a started SoundManager,
// stepped frame by frame like the game: publish loads, then the manager, then the device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioLoaders.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavWriter.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "kit/sound/SoundManager.h"

namespace Orvell {

// Reads the manager's private state for checks that its public face cannot show.
struct SoundManagerTestAccess {
    static const SoundManager::Channel& Se(const SoundManager& m, int i) { return m.run_->seChannels.at(i); }
    static const SoundManager::Channel& Bgm(const SoundManager& m, int i) {
        return m.run_->bgmChannels.at(i);
    }
    static int NextBgm(const SoundManager& m) { return m.run_->nextBgmChannelIndex; }
    static bool Cached(const SoundManager& m, const std::string& name) {
        return m.run_->clipManager && m.run_->clipManager->clips.count(name) > 0;
    }
    static int CacheCount(const SoundManager& m) {
        return m.run_->clipManager ? m.run_->clipManager->Count() : 0;
    }
    static int References(const SoundManager& m, const std::string& name) {
        auto it = m.run_->clipManager->clips.find(name);
        return it == m.run_->clipManager->clips.end() ? -1 : it->second->referenceCount;
    }
    // Most recently requested first.
    static std::vector<std::string> Ranked(const SoundManager& m) {
        std::vector<std::string> out;
        for (auto* c : m.run_->clipManager->rankedClips) out.push_back(c->Name);
        return out;
    }
    static void TryUnload(SoundManager& m, const std::string& name) { m.run_->clipManager->TryUnload(name); }
    static float ClipLength(const SoundManager& m, const std::string& name) {
        return m.run_->clipManager->GetClipLength(name);
    }
};

}  // namespace Orvell

namespace sound_test {

namespace fs = std::filesystem;

// A quiet sine clip of the given length as a WAV file.
inline std::string ToneWav(double seconds, int rate = 8000) {
    engine::AudioClip clip;
    clip.frequency = rate;
    const auto n = static_cast<size_t>(std::lround(seconds * rate));
    for (size_t i = 0; i < n; ++i)
        clip.samples.push_back(
            static_cast<int16_t>(8000 * std::sin(2 * M_PI * 300 * static_cast<double>(i) / rate)));
    return engine::EncodeWav(clip);
}

class SoundScene : public ::testing::Test {
protected:
    using Access = Orvell::SoundManagerTestAccess;

    // Clips named "<millis>ms" ("500ms"), one second "a".."z" and a looping-friendly "loop".
    void SetUp() override {
        static std::atomic<int> serial{0};
        root = fs::temp_directory_path() /
               ("brawnfire_sound_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::create_directories(root / "Sounds");
        for (int ms : {100, 200, 500, 1000, 2000, 3000}) AddClip(std::to_string(ms) + "ms", ms / 1000.0);
        for (char c = 'a'; c <= 'z'; ++c) AddClip(std::string(1, c), 1.0);
        AddClip("loop", 0.3);
        resources = std::make_unique<engine::Resources>(root);
        engine::RegisterAudioLoaders(*resources);
        engine::AudioDeviceSettings settings;
        settings.backend = engine::AudioBackendKind::Silent;
        device = std::make_unique<engine::AudioDevice>(settings);
        scene = scenes.CreateScene("Main");
        scene->AddSystem<engine::AudioSystem>(*device);
        managerNode = scene->CreateNode("SoundManager");
        sound = managerNode->AddComponent<Orvell::SoundManager>();
        sound->autoStart = false;
        sound->autoUpdate = false;
        sound->assetRootPath = "Sounds";
        sound->SetResources(resources.get());
    }
    void TearDown() override {
        scenes.UnloadScene(scene);
        scenes.EndOfFrame();
        resources.reset();
        fs::remove_all(root);
    }

    void AddClip(const std::string& name, double seconds) {
        std::ofstream(root / "Sounds" / (name + ".wav"), std::ios::binary) << ToneWav(seconds);
    }
    void Start() { sound->ManualStart(); }
    // One game frame.
    void Frame(float dt = 0.1f) {
        resources->Poll();
        sound->ManualUpdate(dt);
        device->Update(dt);
    }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Requests the clips and lets one frame publish them, so plays start at once.
    void Preloaded(std::initializer_list<const char*> names) {
        for (const char* n : names) sound->Preload(n);
        Frame(0);
    }

    engine::AudioSource& Source(const char* channelNode) {
        engine::Node* n = managerNode->Find(channelNode);
        EXPECT_NE(n, nullptr) << channelNode;
        return *n->GetComponent<engine::AudioSource>();
    }
    engine::AudioSource& SeSource(int i) { return Source(("SeChannel" + std::to_string(i)).c_str()); }
    // The level the channel's source is set to, in dB.
    float SeLevel(int i) { return Orvell::SoundManager::ToDecibel(SeSource(i).Volume()); }
    bool SePlaying(int i) { return SeSource(i).IsPlaying(); }
    // The clip a source holds, by file ("Sounds/a.wav"), or "".
    std::string SourceClip(engine::AudioSource& s) { return s.Clip() ? s.Clip()->name : std::string(); }

    fs::path root;
    std::unique_ptr<engine::Resources> resources;
    std::unique_ptr<engine::AudioDevice> device;
    engine::SceneManager scenes;
    engine::Scene* scene = nullptr;
    engine::Node* managerNode = nullptr;
    Orvell::SoundManager* sound = nullptr;
};

}  // namespace sound_test
