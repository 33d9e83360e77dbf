#pragma once
// WAV and OGG Vorbis files into AudioClips. A file that cannot be read logs an error and gives null.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Picks the format from the bytes ("RIFF....WAVE" or "OggS"), not from the name.
std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& bytes, const std::string& nameForErrors);

// PCM 8/16/24/32-bit or 32-bit float, mono or stereo, plain or extensible format header.
std::shared_ptr<AudioClip> DecodeWav(const std::string& bytes, const std::string& nameForErrors);
std::shared_ptr<AudioClip> DecodeOgg(const std::string& bytes, const std::string& nameForErrors);

}  // namespace engine
