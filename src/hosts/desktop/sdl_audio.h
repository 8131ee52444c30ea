#pragma once
// The desktop's sound output: SDL's audio device, fed from the game's mixer on the main thread
// once a frame (SDL queues the samples; no audio callback, so nothing runs on another thread).
#include <memory>
#include <string>

namespace platform {
class Mixer;
}

namespace hosts {

class SdlAudio {
 public:
  SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio();

  /// Opens the default output for stereo floats at `sampleRate` [frames per second]; false,
  /// with the reason in `problem`, when there is none (the game then plays silent).
  bool Open(int sampleRate, std::string* problem);
  void Close();
  bool open() const;
  /// Tops SDL's queue up from `mixer` to a few frames' worth of sound.
  void Feed(platform::Mixer& mixer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hosts
