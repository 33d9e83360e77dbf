#include "engine/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
// The output limiter is an extension of the desktop sound library; the browser's has no alext.h.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/QuietStderr.h"

namespace engine {

namespace {
ALCdevice* Dev(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* Ctx(void* c) {
    return static_cast<ALCcontext*>(c);
}
// OpenAL Soft names its null output "No Output"; depending on the version the name shows under
// either specifier.
bool IsNullOutput(ALCdevice* device) {
    for (ALCenum which : {ALC_ALL_DEVICES_SPECIFIER, ALC_DEVICE_SPECIFIER}) {
        // This specifier is only defined when the extension is present, so it must not be queried
        // without it.
        if (which == ALC_ALL_DEVICES_SPECIFIER && !alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT"))
            continue;
        // With a device given, the query returns that device's own name rather than the list of
        // devices.
        const ALCchar* name = alcGetString(device, which);
        if (name && std::strcmp(name, "No Output") == 0) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(int voiceCount, bool acceptNullOutput) {
    ALCdevice* device = nullptr;
    {
        // Without a sound card the sound libraries print a page of their probing; the device's
        // caller says in one line that the game plays silent.
        QuietStderr quiet;
        device = alcOpenDevice(nullptr);
    }
    if (!device) return nullptr;
    if (!acceptNullOutput && IsNullOutput(device)) {  // plays to nowhere, in real time
        alcCloseDevice(device);
        return nullptr;
    }
    // The device's own limiter keeps a crowded mix from clipping, as the file mix does.
#ifdef ALC_OUTPUT_LIMITER_SOFT
    const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
#else
    const ALCint* attributes = nullptr;
#endif
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Log::Warning("AudioDevice: OpenAL context could not be created");
        return nullptr;
    }
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(device, context, voiceCount));
}

OpenAlBackend::OpenAlBackend(void* device, void* context, int voiceCount)
    : device_(device), context_(context), voiceLimit_(std::max(voiceCount, 1)) {
    // Reserving the full limit means push_back in AcquireVoice never reallocates, so Voice
    // pointers from Get stay valid. A voiceCount of 0 still gives a limit of 1.
    voices_.reserve(static_cast<size_t>(voiceLimit_));
    buffers_.reserve(64);
}

// The order matters: a buffer attached to a source cannot be deleted, so sources are detached and
// deleted first. AL calls need the current context, so that is released only afterwards, and the
// device closes last.
OpenAlBackend::~OpenAlBackend() {
    for (Voice& v : voices_) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
    }
    for (Buffer& b : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
    alcCloseDevice(Dev(device_));
}

OpenAlBackend::Voice* OpenAlBackend::Get(VoiceId v) {
    if (v < 0 || static_cast<size_t>(v) >= voices_.size() || !voices_[static_cast<size_t>(v)].inUse)
        return nullptr;
    return &voices_[static_cast<size_t>(v)];
}
const OpenAlBackend::Voice* OpenAlBackend::Get(VoiceId v) const {
    return const_cast<OpenAlBackend*>(this)->Get(v);
}

VoiceId OpenAlBackend::AcquireVoice() {
    // Released slots are reused, lowest index first, before a new source is generated. Slots are
    // never erased while the backend lives, so an index stays a valid id.
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].inUse) {
            voices_[i].inUse = true;
            return static_cast<VoiceId>(i);
        }
    }
    if (static_cast<int>(voices_.size()) >= voiceLimit_) return kNoVoice;
    ALuint source = 0;
    // Clears any earlier error, so the check below reports on alGenSources alone.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return kNoVoice;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);  // sounds are not placed in the world
    alSource3f(source, AL_POSITION, 0, 0, 0);
    voices_.push_back(Voice{source, nullptr, true, false});
    return static_cast<VoiceId>(voices_.size() - 1);
}

// Gain, pitch and looping go back to their defaults because AcquireVoice hands out a reused source
// as it is. The buffer is detached before the clip is dropped, since dropping it may make that
// buffer ready for sweeping.
void OpenAlBackend::ReleaseVoice(VoiceId v) {
    Voice* voice = Get(v);
    if (!voice) return;
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    alSourcef(voice->source, AL_GAIN, 1);
    alSourcef(voice->source, AL_PITCH, 1);
    alSourcei(voice->source, AL_LOOPING, AL_FALSE);
    voice->clip.reset();
    voice->inUse = false;
    voice->started = false;
}

unsigned OpenAlBackend::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    for (Buffer& b : buffers_)
        if (b.key == clip.get() && !b.clip.expired()) return b.buffer;
    // Sweeping happens only here, before an upload, so a dead clip's buffer stays allocated until
    // another clip needs a new one.
    SweepBuffers();
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    const ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip->samples.data(),
                 static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->frequency);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        Log::Error("AudioDevice: cannot upload clip " + clip->name);
        return 0;
    }
    buffers_.push_back(Buffer{clip, clip.get(), buffer});
    return buffer;
}

// Buffers of clips nobody holds any more (no voice can be using them: voices hold their clip).
void OpenAlBackend::SweepBuffers() {
    auto dead = std::remove_if(buffers_.begin(), buffers_.end(), [](Buffer& b) {
        if (!b.clip.expired()) return false;
        alDeleteBuffers(1, &b.buffer);
        return true;
    });
    buffers_.erase(dead, buffers_.end());
}

void OpenAlBackend::SetClip(VoiceId v, std::shared_ptr<const AudioClip> clip) {
    Voice* voice = Get(v);
    if (!voice) return;
    alSourceStop(voice->source);
    voice->started = false;
    // Setting the same clip again stops the voice but keeps the attached buffer.
    if (voice->clip == clip) return;
    // BufferFor may sweep, so it runs while the voice still holds its old clip; otherwise the
    // buffer still attached to this source could be picked for deletion. A null or empty clip
    // gives 0, which detaches.
    const ALuint buffer = clip && !clip->samples.empty() ? BufferFor(clip) : 0;
    alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
    voice->clip = std::move(clip);
}

void OpenAlBackend::SetGain(VoiceId v, float g) {
    if (Voice* voice = Get(v)) alSourcef(voice->source, AL_GAIN, std::max(g, 0.0f));
}
void OpenAlBackend::SetPitch(VoiceId v, float p) {
    if (Voice* voice = Get(v)) alSourcef(voice->source, AL_PITCH, p);
}
void OpenAlBackend::SetLoop(VoiceId v, bool loop) {
    if (Voice* voice = Get(v)) alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::Play(VoiceId v) {
    Voice* voice = Get(v);
    if (!voice || !voice->clip) return;
    alSourcePlay(voice->source);
    voice->started = true;
}

void OpenAlBackend::Stop(VoiceId v) {
    Voice* voice = Get(v);
    if (!voice) return;
    alSourceStop(voice->source);
    // Rewinding returns the source to its initial state with the offset at the start.
    alSourceRewind(voice->source);
    voice->started = false;
}

bool OpenAlBackend::IsPlaying(VoiceId v) const {
    const Voice* voice = Get(v);
    if (!voice) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool OpenAlBackend::HasEnded(VoiceId v) const {
    const Voice* voice = Get(v);
    // The started flag survives a natural end, so this stays true until the voice is played again,
    // stopped, released or given a clip. A voice that was never played, or was stopped by Stop,
    // has not ended.
    return voice && voice->started && !IsPlaying(v);
}

double OpenAlBackend::GetTime(VoiceId v) const {
    const Voice* voice = Get(v);
    if (!voice) return 0;
    ALfloat seconds = 0;
    alGetSourcef(voice->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenAlBackend::SetTime(VoiceId v, double seconds) {
    if (Voice* voice = Get(v))
        alSourcef(voice->source, AL_SEC_OFFSET, static_cast<ALfloat>(std::max(seconds, 0.0)));
}

// Nothing to advance here, as OpenAL plays its sources without being stepped.
void OpenAlBackend::Update(double) {}

}  // namespace engine
