#pragma once
// What the match sounds like: a soft brush loop while the player runs, and a short sound for
// each thing that happens (a dive and the surfacing, a splash, a knock-out either way, a
// push-back, the ticks of the last seconds, the win and the lose). It hears the match through
// the trace's events and is told once a frame whether the brush is on the floor; it plays into
// a Mixer (the engine's, platform/audio) and changes nothing in the game.
#include <array>
#include <string_view>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_patch.h"
#include "platform/core/trace_fields.h"

namespace presentation {

class MatchSounds {
 public:
  enum class Effect {
    Dive,
    Surface,
    Splash,
    RivalKnockedOut,
    PlayerKnockedOut,
    PushBack,
    Tick,
    Win,
    Lose,
  };
  static constexpr std::array<Effect, 9> kEffects{
      Effect::Dive,     Effect::Surface, Effect::Splash, Effect::RivalKnockedOut, Effect::PlayerKnockedOut,
      Effect::PushBack, Effect::Tick,    Effect::Win,    Effect::Lose};
  static const char* NameOf(Effect effect);
  /// How each effect is made.
  static const platform::SoundPatch& PatchOf(Effect effect);
  /// The brush on the floor, looped while the player runs.
  static const platform::SoundPatch& PaintLoop();

  /// Sounds played into `mixer`, which must outlive this.
  explicit MatchSounds(platform::Mixer& mixer);

  /// Hears one event of the match as the trace emits it.
  void OnEvent(std::string_view event, const platform::TraceFields& fields);
  /// Once a drawn frame of `seconds`: the brush loop plays while `brushOnFloor` (the player
  /// running and painting, the game not paused).
  void Follow(bool brushOnFloor, float seconds);

 private:
  void Play(Effect effect, float gain = 1.0f, float semitones = 0.0f);

  platform::Mixer& mixer_;
  int paintLoop_ = -1;
  // Feet splash several times a second: a new splash waits this long after the last [s].
  float sinceSplash_ = 1.0f;
  int splashes_ = 0;
  // The ticks count down only in play.
  bool playing_ = false;
};

}  // namespace presentation
