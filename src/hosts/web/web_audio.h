#pragma once
// The page's sound: the game's mixer played through Web Audio. Once a frame the host hands the
// mixer's next samples to the page's stream (src/hosts/web/web_audio.js), which an AudioWorklet
// plays on the browser's audio thread; the frame only renders and copies, it never waits for
// the sound. Until a first touch or key has unlocked the page's sound, and while the page is
// hidden, nothing plays and the sounds of those moments are dropped, not saved up.
#include <vector>

namespace platform {
class Mixer;
}

namespace hosts {

class WebAudio {
 public:
  /// Listens for the gesture that unlocks the page's sound; the stream plays `sampleRate`
  /// [frames per second] stereo frames (the mixer's rate).
  explicit WebAudio(int sampleRate);
  /// Tops the page's stream up from `mixer`.
  void Feed(platform::Mixer& mixer);

 private:
  std::vector<float> buffer_;
  int sampleRate_;
};

}  // namespace hosts
