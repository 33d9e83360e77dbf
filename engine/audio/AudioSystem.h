#pragma once
// Puts the app's AudioDevice within reach of a scene's AudioSources:
//   scene->AddSystem<engine::AudioSystem>(device);
// The device is not owned and should outlive every scene; if it goes first, sources fall silent.
#include "engine/audio/AudioDevice.h"
#include "engine/scene/Scene.h"

namespace engine {

class AudioSystem final : public SceneSystem {
public:
    explicit AudioSystem(AudioDevice& device) : device_(&device), alive_(device.Watch()) {}
    // Null once the device is gone.
    AudioDevice* Device() const { return alive_.Alive() ? device_ : nullptr; }

private:
    AudioDevice* device_;
    LifetimeWatch alive_;
};

}  // namespace engine
