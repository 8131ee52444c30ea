#pragma once
// The window's feedback on what happens in a match: a burst of paint and a "KO" pop where the
// player knocks a rival out, a shake and a burst when the player is knocked out, a ring in the
// paint where the player dives and surfaces, confetti on the win screen, the pulse of the last
// seconds, the rotating tips of the start screen. It hears the match through the trace's events
// and follows a MatchSnapshot once a frame; its moves come from its own generator and the
// window's own time, so it changes nothing in the game. With reduced motion (the snapshot's
// appearance) the view never shakes, no confetti falls and the knocked-out player does not flash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "look/match_snapshot.h"
#include "platform/core/math.h"
#include "platform/core/trace_fields.h"
#include "platform/render/color.h"

namespace presentation {

class MatchLook {
 public:
  /// A drop of paint flying from a burst [world units, seconds].
  struct Drop {
    platform::Vec3 position{0.0f}, velocity{0.0f};
    platform::ColorF color;
    float size = 0.2f, age = 0.0f, life = 1.0f;
  };
  /// A ring spreading on the floor.
  struct Ring {
    platform::Vec3 centre{0.0f};
    platform::ColorF color;
    float from = 0.2f, to = 1.5f, width = 0.12f, age = 0.0f, life = 0.5f;
    /// Where it has got to: radius [world units] and how much of it still shows, 0..1.
    float Radius() const;
    float Strength() const;
  };
  /// A word that pops up over a spot in the arena and floats away.
  struct Pop {
    std::string text;
    platform::Vec3 at{0.0f};
    platform::ColorF color;
    float age = 0.0f, life = 0.9f;
    /// Its size against the text's resting size, and how opaque it is, 0..1.
    float Scale() const;
    float Opacity() const;
  };
  /// A flake of confetti: where it is and how it moves in shares of the screen's width and
  /// height from the bottom-left [per second], its size in shares of the height.
  struct Flake {
    platform::Vec2 position{0.0f}, velocity{0.0f};
    platform::ColorF color;
    float angle = 0.0f, spin = 0.0f, size = 0.01f;
  };

  MatchLook();

  /// Hears one event of the match as the trace emits it; it takes effect at the next Advance.
  void OnEvent(std::string_view event, const platform::TraceFields& fields);
  /// Moves every effect on by `seconds` of the window's time, the match standing as `now` says.
  void Advance(const MatchSnapshot& now, float seconds);

  const std::vector<Drop>& drops() const { return drops_; }
  const std::vector<Ring>& rings() const { return rings_; }
  const std::vector<Pop>& pops() const { return pops_; }
  const std::vector<Flake>& confetti() const { return confetti_; }
  /// How far the view is thrown off its place now, along the screen's right and up [world units].
  platform::Vec2 Shake() const;
  /// The countdown's size against its resting size: a beat at each of the last seconds.
  float TimerPulse() const { return timerPulse_; }
  /// Whether the countdown is in its last seconds (drawn in a warning colour).
  bool TimerUrgent() const { return timerUrgent_; }
  /// A white flash over the player's body just knocked out, 0..1.
  float PlayerFlash() const;
  /// How far the knocked-out player has fallen over, 0 (standing) to 1 (flat on its back).
  float PlayerFall() const;
  /// Seconds of window time since this scene was loaded: the clock of looping animations.
  float clock() const { return clock_; }

  /// The countdown beats from this many seconds left.
  static constexpr float kUrgentSeconds = 5.0f;

 private:
  struct Pending {
    std::string event, by, name;
  };

  void Handle(const Pending& e, const MatchSnapshot& now);
  void Burst(platform::Vec3 at, platform::ColorF color, int count, float speed);
  void StartConfetti(const MatchSnapshot& now);
  float Unit();  // 0..1 from the look's own generator

  std::vector<Pending> pending_;
  std::vector<Drop> drops_;
  std::vector<Ring> rings_;
  std::vector<Pop> pops_;
  std::vector<Flake> confetti_;
  float clock_ = 0.0f;
  float shakeAge_ = -1.0f;
  float flashAge_ = -1.0f;
  float fallAge_ = -1.0f;
  float timerPulse_ = 1.0f;
  bool timerUrgent_ = false;
  float sinceRipple_ = 0.0f;
  std::uint32_t random_ = 0x2545F491u;
  bool reducedMotion_ = false;
};

}  // namespace presentation
