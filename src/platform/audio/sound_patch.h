#pragma once
// A sound made in code: one oscillator (or noise) with a pitch glide, an envelope, an optional
// run of notes, and a little colour (noise, low-pass, vibrato, tremolo). Short sounds play out
// once; a looped patch plays on at the level its owner sets.
#include <vector>

namespace platform {

struct SoundPatch {
  enum class Wave { Sine, Triangle, Square, Saw, Noise };

  Wave wave = Wave::Sine;
  /// Pitch at the start [Hz].
  float frequency = 440.0f;
  /// Pitch reached at the end, gliding evenly in octaves [Hz]; 0 keeps `frequency`.
  float endFrequency = 0.0f;
  /// Length of a sound that plays once [seconds]; a looped patch ignores it.
  float seconds = 0.2f;
  /// Rise from silence at the start (and at each note) [seconds].
  float attack = 0.005f;
  /// Time for the level to fall to about a third after the attack [seconds]; 0 holds it.
  float decay = 0.0f;
  /// Fade to silence at the end [seconds].
  float release = 0.05f;
  /// Peak level, 0..1, before the mixer's master level.
  float volume = 0.3f;
  /// Share of noise mixed into a tone, 0..1.
  float noise = 0.0f;
  /// One-pole low-pass cutoff [Hz]; 0 leaves the sound open.
  float lowPass = 0.0f;
  /// Pitch wobble: rate [Hz] and depth [semitones].
  float vibratoRate = 0.0f, vibratoDepth = 0.0f;
  /// Level wobble: rate [Hz] and depth (share of the level, 0..1).
  float tremoloRate = 0.0f, tremoloDepth = 0.0f;
  /// A run of notes, in semitones above `frequency`, each `noteSeconds` long, each with its own
  /// attack and decay; empty plays one note for the whole sound.
  std::vector<float> notes;
  float noteSeconds = 0.1f;
  /// Place between the speakers, -1 (left) to 1 (right).
  float pan = 0.0f;
};

}  // namespace platform
