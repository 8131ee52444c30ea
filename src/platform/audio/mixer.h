#pragma once
// The game's sound: voices made from SoundPatches, mixed quietly into stereo and passed
// through a limiter, so that however many sounds meet nothing ever clips. It knows no audio
// device: a host asks it for the next samples (as floats or 16-bit integers) and hands them to
// whatever plays them (SDL's audio on the desktop, Web Audio or OpenAL in a browser). Not
// thread-safe: feed it from the thread that plays the sounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/sound_patch.h"

namespace platform {

class Mixer {
 public:
  /// A mixer producing `sampleRate` [frames per second] stereo frames.
  explicit Mixer(int sampleRate = 48000);

  int sampleRate() const { return sampleRate_; }

  /// Starts `patch` now at `gain` (0..1) over its own volume.
  void Play(const SoundPatch& patch, float gain = 1.0f);
  /// Adds a sound that plays on and on, silent until SetLoopLevel raises it; returns its id.
  int AddLoop(const SoundPatch& patch);
  /// The level of loop `id`, 0..1; the loop eases to it in a few hundredths of a second, so
  /// changing it never clicks.
  void SetLoopLevel(int id, float level);

  /// A muted mixer renders silence and drops the sounds playing; loops keep their levels.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  /// Ends the sounds playing once, at once (nobody hears them: an output that has not started
  /// or is paused); loops keep their levels.
  void StopSounds() { voices_.clear(); }
  /// Sounds playing once that have not finished yet.
  int playing() const { return static_cast<int>(voices_.size()); }

  /// Fills `frames` stereo frames (left, right, left, ...) in -1..1 and moves time on.
  void Render(float* out, int frames);
  /// Fills `frames` stereo frames as 16-bit integers.
  void Render(std::int16_t* out, int frames);

  /// The level below which the limiter leaves the mix alone; nothing leaves the mixer louder
  /// than kCeiling.
  static constexpr float kThreshold = 0.7f;
  static constexpr float kCeiling = 0.95f;
  /// Sounds playing at once, at most; a new one ends the oldest.
  static constexpr std::size_t kMaxVoices = 32;

 private:
  struct Voice {
    SoundPatch patch;
    double age = 0.0;      // [seconds]
    double phase = 0.0;    // 0..1 of the oscillator's cycle
    float gain = 1.0f;
    float level = 0.0f;    // a loop's eased level
    float target = 0.0f;   // a loop's level to reach
    float filtered = 0.0f; // the low-pass filter's state
    bool loop = false;
  };

  float NextNoise();
  float Sample(Voice& v);
  float Envelope(const Voice& v) const;
  void Limit(float* left, float* right);

  int sampleRate_;
  float master_ = 0.5f;
  bool muted_ = false;
  std::vector<Voice> voices_;
  std::vector<Voice> loops_;
  std::uint32_t noise_ = 0x9E3779B9u;
  float limiterGain_ = 1.0f;
};

}  // namespace platform
