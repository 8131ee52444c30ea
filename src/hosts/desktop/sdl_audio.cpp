/*
 * Keeps a short stretch of rendered sound waiting in SDL's queue. Open starts SDL's audio
 * subsystem and an output device, Feed measures what is still queued and has the mixer render just
 * the shortfall, and Close undoes whatever Open got done. A device id of zero means closed, and
 * Feed then does nothing.
 */
#include "hosts/desktop/sdl_audio.h"

#include <SDL2/SDL.h>

#include <vector>

#include "platform/audio/mixer.h"

namespace hosts {

namespace {
// Sound queued ahead of what plays: enough to ride over a slow frame, short enough that a
// knock-out is heard with the flash [seconds].
constexpr double kAhead = 0.06;
}  // namespace

struct SdlAudio::Impl {
  bool started = false;
  SDL_AudioDeviceID device = 0;
  int rate = 48000;
  std::vector<float> buffer;
};

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {}

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Open(int sampleRate, std::string* problem) {
  Impl& a = *impl_;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *problem = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  a.started = true;
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (a.device == 0) {
    *problem = std::string("no audio device: ") + SDL_GetError();
    // The subsystem is already running here, so Close has to stop it again; the error text was
    // copied first because further SDL calls may replace it.
    Close();
    return false;
  }
  a.rate = have.freq;
  // SDL opens devices paused, so without this the queue would fill and never play.
  SDL_PauseAudioDevice(a.device, 0);
  return true;
}

void SdlAudio::Close() {
  Impl& a = *impl_;
  if (a.device) SDL_CloseAudioDevice(a.device);
  if (a.started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  a.device = 0;
  a.started = false;
}

bool SdlAudio::open() const { return impl_->device != 0; }

void SdlAudio::Feed(platform::Mixer& mixer) {
  Impl& a = *impl_;
  if (!a.device) return;
  const auto frameBytes = static_cast<Uint32>(2 * sizeof(float));
  // At 48000 frames a second this is 2880 frames, or 23040 bytes; with 8000 bytes still queued,
  // Feed renders the missing 1880 frames.
  const auto wanted = static_cast<Uint32>(kAhead * a.rate) * frameBytes;
  const Uint32 queued = SDL_GetQueuedAudioSize(a.device);
  if (queued >= wanted) return;
  const int frames = static_cast<int>((wanted - queued) / frameBytes);
  a.buffer.resize(static_cast<std::size_t>(frames) * 2);
  mixer.Render(a.buffer.data(), frames);
  SDL_QueueAudio(a.device, a.buffer.data(), static_cast<Uint32>(frames) * frameBytes);
}

}  // namespace hosts
