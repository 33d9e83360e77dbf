/*
 * Checks that audio clips load through Resources once RegisterAudioLoaders has been called on it.
 * The fixture builds a small content tree in a temporary directory, with a good clip per format,
 * one name present in both formats, a broken wave and a JSON file. The tests ask for clips by path
 * without extension, either at once or through an operation that Poll completes, and compare
 * length and channel count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioLoaders.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class AudioLoadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        root = fs::temp_directory_path() / ("brawnfire_loaders_" + std::to_string(::getpid()));
        fs::create_directories(root / "Sounds");
        AudioClip clip;
        clip.frequency = 8000;
        // 2000 samples at 8000 per second last 0.25 s, the length the first test expects back.
        clip.samples.assign(2000, 1000);
        Write("Sounds/quarter.wav", EncodeWav(clip));
        fs::copy_file(fs::path(BRAWNFIRE_CONTENT_DIR).parent_path() / "tests/engine/audio/data/tone440.ogg",
                      root / "Sounds" / "tone.ogg");
        Write("Sounds/both.wav", EncodeWav(clip));
        fs::copy_file(fs::path(BRAWNFIRE_CONTENT_DIR).parent_path() / "tests/engine/audio/data/tone440.ogg",
                      root / "Sounds" / "both.ogg");
        Write("Sounds/fake.wav", "this is no wave");
        Write("Sounds/table.json", "{}");
        resources = std::make_unique<Resources>(root);
        RegisterAudioLoaders(*resources);
    }
    void TearDown() override {
        // Resources was built on this directory, so it goes before the directory is deleted.
        resources.reset();
        fs::remove_all(root);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }

    fs::path root;
    std::unique_ptr<Resources> resources;
};

TEST_F(AudioLoadersTest, FindsWavThenOggByPathWithoutExtension) {
    auto wav = resources->Load<AudioClip>("Sounds/quarter");
    ASSERT_TRUE(wav);
    EXPECT_FLOAT_EQ(wav->Length(), 0.25f);
    auto ogg = resources->Load<AudioClip>("Sounds/tone");
    ASSERT_TRUE(ogg);
    EXPECT_EQ(ogg->channels, 2);
    auto both = resources->Load<AudioClip>("Sounds/both");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->channels, 1);  // .wav is tried first
}

TEST_F(AudioLoadersTest, AsyncLoadsArriveAtTheNextPoll) {
    auto op = resources->LoadAsync<AudioClip>("Sounds/tone");
    // The operation must stay unfinished until the caller polls, and one Poll must then be enough.
    EXPECT_FALSE(op->IsDone());
    resources->Poll();
    ASSERT_TRUE(op->IsDone());
    ASSERT_TRUE(op->Result());
    EXPECT_NEAR(op->Result()->Length(), 0.5f, 0.01f);
}

TEST_F(AudioLoadersTest, BrokenMissingAndForeignFilesGiveNothing) {
    LogCapture log;
    EXPECT_FALSE(resources->Load<AudioClip>("Sounds/fake"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Sounds/fake.wav"));
    EXPECT_FALSE(resources->Load<AudioClip>("Sounds/none"));
    EXPECT_FALSE(resources->Load<AudioClip>("Sounds/table"));  // a JSON file is no clip
}

}  // namespace
