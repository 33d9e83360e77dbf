#pragma once
// An effect player for a place with sounds but no hit effects (the showroom): effects are dropped,
// sounds go to the sound manager given, if any.
#include "game/rules/EffectPlayer.h"
#include "kit/sound/SoundManager.h"

class SoundOnlyEffectPlayer final : public IEffectPlayer {
public:
    explicit SoundOnlyEffectPlayer(Orvell::SoundManager* sounds = nullptr) : sounds_(sounds) {}

    void PlayEffect(LevelEffectType, engine::Vector3, float) override {}
    bool SoundOn() const override { return sounds_ != nullptr; }
    void PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                float delay) override {
        if (sounds_) sounds_->PlaySe(name, volume, loop, stopSame, pitch, delay);
    }

private:
    Orvell::SoundManager* sounds_;
};
