/*
 * Turns queued match events and one snapshot a frame into short-lived drops, rings, pops and
 * flakes, plus a few timers that the drawing reads. OnEvent only filters and queues; Advance then
 * runs Handle on the queue in order, and after that moves and ages the effects. The shake, flash
 * and fall each keep an age in which a negative value means not running, and their getters compute
 * the result from that age without changing state. Burst and StartConfetti draw from one
 * generator, so each shifts the numbers the other gets.
 */
#include "look/match_look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "match/trace_event.h"

namespace presentation {

using game::trace::kDive;
using game::trace::kKnockout;
using game::trace::kPanel;
using game::trace::kPushback;
using game::trace::kScene;
using game::trace::kSurface;
using platform::ColorF;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kGravity = 12.0f;          // drops fall a little slower than things do [units/s²]
constexpr float kShakeSeconds = 0.45f;
constexpr float kShakeReach = 0.35f;       // [world units] at the start of a shake
constexpr float kFlashSeconds = 0.5f;
constexpr float kFallSeconds = 0.42f;
constexpr float kRippleEvery = 0.55f;      // rings spread from a diving player this often [s]
constexpr int kKnockOutDrops = 36;
constexpr int kConfettiFlakes = 120;
const ColorF kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Confetti in the game's bright colours.
const ColorF kConfettiColors[] = {{1.0f, 0.82f, 0.2f, 1.0f}, {0.98f, 0.36f, 0.45f, 1.0f}, {0.3f, 0.8f, 0.45f, 1.0f},
                                  {0.25f, 0.6f, 1.0f, 1.0f},  {0.7f, 0.45f, 0.95f, 1.0f},  {1.0f, 0.6f, 0.2f, 1.0f}};

// Fast at first, slowing to a stop: half the time gives 0.75 of the way.
float Ease(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

// With `player` set the name is ignored. The result points into `s.painters`, so it must not
// outlive the snapshot; nullptr when nobody matches.
const PainterLook* Find(const MatchSnapshot& s, const std::string& name, bool player) {
  for (const PainterLook& p : s.painters)
    if (player ? p.player : (!p.player && p.name == name)) return &p;
  return nullptr;
}

// Works for types with `age` and `life`. Flakes have neither, so Advance removes them by position.
template <typename T>
void Age(std::vector<T>& items, float seconds) {
  for (T& item : items) item.age += seconds;
  std::erase_if(items, [](const T& item) { return item.age >= item.life; });
}

}  // namespace

float MatchLook::Ring::Radius() const { return from + (to - from) * Ease(std::min(age / life, 1.0f)); }

float MatchLook::Ring::Strength() const { return std::clamp(1.0f - age / life, 0.0f, 1.0f); }

float MatchLook::Pop::Scale() const {
  // Overshoots as it appears, then settles: the bounce of a cartoon word.
  const float t = age / 0.25f;
  if (t >= 1.0f) return 1.0f;
  // Halfway, at t = 0.5, this is 0.3 + 0.35 + 0.45 = 1.1. At t = 1 the sine is gone and it meets
  // the resting size without a jump.
  return 0.3f + 0.7f * t + 0.45f * std::sin(t * kPi);
}

// Opaque until the last 0.3 s: a pop with a life of 0.9 starts to fade at 0.6.
float MatchLook::Pop::Opacity() const { return std::clamp((life - age) / 0.3f, 0.0f, 1.0f); }

MatchLook::MatchLook() = default;

// An xorshift step; the state must never be zero, or it would stay zero. The upper 24 bits fit a
// float exactly, so the result can be 0 but never 1.
float MatchLook::Unit() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return static_cast<float>(random_ >> 8) / static_cast<float>(1u << 24);
}

void MatchLook::OnEvent(std::string_view event, const platform::TraceFields& fields) {
  if (event != kKnockout.name && event != kDive.name && event != kSurface.name && event != kPushback.name &&
      event != kPanel.name && event != kScene.name)
    return;
  Pending p;
  p.event = std::string(event);
  if (fields.is_object()) {
    // A missing field reads as "", and fields that are no object leave both strings empty.
    p.by = fields.value(std::string(kKnockout.Field("by")), "");
    const std::string_view name = event == kPanel.name ? kPanel.Field("panel") : kKnockout.Field("name");
    p.name = fields.value(std::string(name), "");
  }
  pending_.push_back(std::move(p));
}

void MatchLook::Burst(Vec3 at, ColorF color, int count, float speed) {
  for (int i = 0; i < count; ++i) {
    // `up` runs from 0.35 to 0.95 and the sideways part is what it leaves of 1, so steeper drops
    // spread less.
    const float around = Unit() * 2.0f * kPi, up = 0.35f + 0.6f * Unit();
    const float s = speed * (0.5f + 0.5f * Unit());
    Drop d;
    d.position = at;
    d.velocity = Vec3(std::cos(around) * (1.0f - up), up * 1.6f, std::sin(around) * (1.0f - up)) * s;
    d.color = color;
    d.size = 0.16f + 0.14f * Unit();
    d.life = 0.6f + 0.4f * Unit();
    drops_.push_back(d);
  }
}

void MatchLook::StartConfetti(const MatchSnapshot&) {
  // A shower from above the top edge across the whole screen, each flake a moment later than
  // the last, so it keeps coming for a couple of seconds.
  confetti_.clear();
  for (int i = 0; i < kConfettiFlakes; ++i) {
    Flake f;
    // The random start height spreads out the arrivals: a flake at 1.46 falling 0.23 a second
    // reaches the top edge after 2 s.
    f.position = Vec2(Unit(), 1.02f + Unit() * 0.9f);
    f.velocity = Vec2((Unit() - 0.5f) * 0.1f, -0.22f - 0.16f * Unit());
    f.color = kConfettiColors[i % std::size(kConfettiColors)];
    f.angle = Unit() * 2.0f * kPi;
    f.spin = (Unit() - 0.5f) * 10.0f;
    f.size = 0.007f + 0.006f * Unit();
    confetti_.push_back(f);
  }
}

void MatchLook::Handle(const Pending& e, const MatchSnapshot& now) {
  // Events queued before the scene change lose their effects here, while later ones in the same
  // queue start afresh. The ripple timer and the generator carry on.
  if (e.event == kScene.name) {
    drops_.clear();
    rings_.clear();
    pops_.clear();
    confetti_.clear();
    shakeAge_ = flashAge_ = fallAge_ = -1.0f;
    clock_ = 0.0f;
    return;
  }
  const PainterLook* player = Find(now, "", true);
  if (e.event == kKnockout.name && e.by == game::trace::kByPlayer) {
    if (const PainterLook* rival = Find(now, e.name, false)) {
      const Vec3 middle = (rival->feet + rival->head) * 0.5f;
      Burst(middle, rival->color, kKnockOutDrops, 6.0f);
      rings_.push_back({rival->feet + Vec3(0, 0.02f, 0), rival->color, 0.3f, 2.4f, 0.22f, 0.0f, 0.5f});
      pops_.push_back({"KO!", rival->head + Vec3(0, 0.3f, 0), rival->color, 0.0f, 0.9f});
    }
  } else if (e.event == kKnockout.name) {
    // Any knockout not credited to the player counts as the player's own. Reduced motion skips the
    // shake and flash, but the fall still starts.
    if (!reducedMotion_) shakeAge_ = flashAge_ = 0.0f;
    fallAge_ = 0.0f;
    if (player) {
      Burst((player->feet + player->head) * 0.5f, player->color, kKnockOutDrops, 5.0f);
      rings_.push_back({player->feet + Vec3(0, 0.02f, 0), kWhite, 0.3f, 2.8f, 0.25f, 0.0f, 0.6f});
    }
  } else if ((e.event == kDive.name || e.event == kSurface.name) && player) {
    rings_.push_back({player->feet + Vec3(0, 0.02f, 0), kWhite, 0.25f, 1.6f, 0.14f, 0.0f, 0.45f});
    Burst(player->feet + Vec3(0, 0.1f, 0), player->color, 10, 3.0f);
  } else if (e.event == kPushback.name && player) {
    rings_.push_back({player->feet + Vec3(0, 0.02f, 0), kWhite, 0.4f, 1.4f, 0.1f, 0.0f, 0.35f});
  } else if (e.event == kPanel.name && e.name == game::trace::kWinPanel && !reducedMotion_) {
    StartConfetti(now);
  }
}

void MatchLook::Advance(const MatchSnapshot& now, float seconds) {
  // After a 2 s stall the effects move on by only 0.1 s, and a negative step counts as none.
  seconds = std::clamp(seconds, 0.0f, 0.1f);
  reducedMotion_ = now.appearance.reducedMotion;
  if (reducedMotion_) {
    // Chosen in the middle of an effect: it stops at once.
    confetti_.clear();
    shakeAge_ = flashAge_ = -1.0f;
  }
  // Runs after reducedMotion_ is refreshed, since Handle reads it, and before the ageing, so new
  // effects already move in this frame.
  for (const Pending& e : pending_) Handle(e, now);
  pending_.clear();
  clock_ += seconds;

  for (Drop& d : drops_) {
    d.velocity.y -= kGravity * seconds;
    d.position += d.velocity * seconds;
    // Drops land on the floor and stay there a moment.
    if (d.position.y < 0.05f) {
      d.position.y = 0.05f;
      d.velocity = Vec3(0.0f);
    }
  }
  Age(drops_, seconds);
  Age(rings_, seconds);
  for (Pop& p : pops_) p.at.y += seconds * 0.8f;
  Age(pops_, seconds);
  for (Flake& f : confetti_) {
    // They flutter down, swaying from side to side.
    f.position += (f.velocity + Vec2(std::sin(clock_ * 2.5f + f.angle) * 0.06f, 0.0f)) * seconds;
    // The angle is also the phase of the sway above, which keeps the flakes from swaying in step.
    f.angle += f.spin * seconds;
  }
  std::erase_if(confetti_, [](const Flake& f) { return f.position.y < -0.05f && f.velocity.y < 0.0f; });

  // Falls back to -1 at the end, so the fade in Shake never goes below zero.
  if (shakeAge_ >= 0.0f) shakeAge_ = shakeAge_ + seconds < kShakeSeconds ? shakeAge_ + seconds : -1.0f;
  if (flashAge_ >= 0.0f) flashAge_ = flashAge_ + seconds < kFlashSeconds ? flashAge_ + seconds : -1.0f;
  // Has no end: the player stays down until a scene event resets it.
  if (fallAge_ >= 0.0f) fallAge_ += seconds;

  // A diving player leaves rings spreading in the paint where it hides.
  const PainterLook* player = Find(now, "", true);
  // Counts outside dives too, so a dive begun after a long enough gap gets its first ripple at
  // once.
  sinceRipple_ += seconds;
  if (player && player->diving && sinceRipple_ >= kRippleEvery) {
    sinceRipple_ = 0.0f;
    rings_.push_back({player->feet + Vec3(0, 0.02f, 0), kWhite, 0.35f, 1.3f, 0.09f, 0.0f, 0.8f});
  }

  timerUrgent_ = now.screen == MatchSnapshot::Screen::Play && now.timeLeft <= kUrgentSeconds + 0.5f &&
                 now.timeLeft > -0.5f;
  if (timerUrgent_) {
    // The shown number changes as the time passes each half second; the beat starts there.
    const float sinceChange = 1.0f - (now.timeLeft + 0.5f - std::floor(now.timeLeft + 0.5f));
    // The beat jumps to 1.4 and dies away in 0.35 s. With 3.4 s left, sinceChange is 0.1 and the
    // pulse about 1.29.
    timerPulse_ = 1.0f + 0.4f * std::max(0.0f, 1.0f - sinceChange / 0.35f);
  } else {
    timerPulse_ = 1.0f;
  }
}

Vec2 MatchLook::Shake() const {
  if (shakeAge_ < 0.0f) return Vec2(0.0f);
  const float fade = 1.0f - shakeAge_ / kShakeSeconds;
  // The squared fade calms the view quickly: halfway through, the reach is 0.35 * 0.25, about
  // 0.09.
  const float reach = kShakeReach * fade * fade;
  return Vec2(std::sin(shakeAge_ * 71.0f), std::cos(shakeAge_ * 53.0f)) * reach;
}

float MatchLook::PlayerFlash() const { return flashAge_ < 0.0f ? 0.0f : 1.0f - flashAge_ / kFlashSeconds; }

float MatchLook::PlayerFall() const {
  if (fallAge_ < 0.0f) return 0.0f;
  // Down in a little under half a second, with one small bounce as it lands.
  const float t = fallAge_ / kFallSeconds;
  if (t < 1.0f) return t * t;
  // The bounce lasts a quarter of the fall time and lifts the body to 0.88 at its middle before it
  // settles at 1.
  const float bounce = (t - 1.0f) * 4.0f;
  return bounce < 1.0f ? 1.0f - 0.12f * std::sin(bounce * kPi) : 1.0f;
}

}  // namespace presentation
