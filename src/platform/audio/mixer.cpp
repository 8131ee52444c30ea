#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A loop eases to a new level with this time constant [seconds]: quick, and never a click.
constexpr float kLoopEase = 0.03f;
// The limiter lets the level back up with this time constant [seconds] once a peak has passed.
constexpr float kLimiterRelease = 0.25f;
// Above this share of the ceiling the last stage bends the wave smoothly instead of cutting it.
constexpr float kKnee = 0.8f;
// Harmonics that make up a sawtooth: bright, without the hiss of a bare ramp.
constexpr int kSawHarmonics = 8;

float Semitones(float semitones) { return std::exp2(semitones / 12.0f); }

// Bends anything above the knee toward the ceiling, which it never reaches.
float SoftCeiling(float x) {
  const float knee = Mixer::kCeiling * kKnee;
  const float a = std::abs(x);
  if (a <= knee) return x;
  const float room = Mixer::kCeiling - knee;
  return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

}  // namespace

Mixer::Mixer(int sampleRate) : sampleRate_(std::max(sampleRate, 8000)) {}

void Mixer::Play(const SoundPatch& patch, float gain) {
  if (muted_) return;
  // Nobody may be listening (no device pulls the samples): the oldest sound makes room.
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  Voice v;
  v.patch = patch;
  v.gain = std::clamp(gain, 0.0f, 1.0f);
  voices_.push_back(std::move(v));
}

int Mixer::AddLoop(const SoundPatch& patch) {
  Voice v;
  v.patch = patch;
  v.loop = true;
  loops_.push_back(std::move(v));
  return static_cast<int>(loops_.size()) - 1;
}

void Mixer::SetLoopLevel(int id, float level) {
  if (id < 0 || id >= static_cast<int>(loops_.size())) return;
  loops_[static_cast<std::size_t>(id)].target = std::clamp(level, 0.0f, 1.0f);
}

void Mixer::SetMuted(bool muted) {
  muted_ = muted;
  if (!muted) return;
  voices_.clear();
  for (Voice& loop : loops_) loop.level = 0.0f;
}

float Mixer::NextNoise() {
  // xorshift32: the mixer's own generator, apart from the game's.
  noise_ ^= noise_ << 13;
  noise_ ^= noise_ >> 17;
  noise_ ^= noise_ << 5;
  return static_cast<float>(noise_) / 2147483648.0f - 1.0f;
}

float Mixer::Envelope(const Voice& v) const {
  const SoundPatch& p = v.patch;
  const double t = v.age;
  double noteTime = t;
  if (!p.notes.empty() && p.noteSeconds > 0.0f) {
    const double k = std::min(std::floor(t / p.noteSeconds), static_cast<double>(p.notes.size() - 1));
    noteTime = t - k * p.noteSeconds;
  }
  float level = p.attack > 0.0f ? static_cast<float>(std::min(noteTime / p.attack, 1.0)) : 1.0f;
  if (p.decay > 0.0f && noteTime > p.attack)
    level *= static_cast<float>(std::exp(-(noteTime - p.attack) / p.decay));
  if (!v.loop && p.release > 0.0f) {
    const double left = p.seconds - t;
    if (left < p.release) level *= static_cast<float>(std::max(left / p.release, 0.0));
  }
  if (p.tremoloDepth > 0.0f)
    level *= 1.0f - p.tremoloDepth * 0.5f * static_cast<float>(1.0 + std::sin(kTwoPi * p.tremoloRate * t));
  return level;
}

float Mixer::Sample(Voice& v) {
  const SoundPatch& p = v.patch;
  const double t = v.age;
  float frequency = p.frequency;
  if (!v.loop && p.endFrequency > 0.0f && p.seconds > 0.0f)
    frequency *= std::pow(p.endFrequency / p.frequency, static_cast<float>(std::min(t / p.seconds, 1.0)));
  if (!p.notes.empty() && p.noteSeconds > 0.0f) {
    const auto k = static_cast<std::size_t>(std::min(std::floor(t / p.noteSeconds), static_cast<double>(p.notes.size() - 1)));
    frequency *= Semitones(p.notes[k]);
  }
  if (p.vibratoDepth > 0.0f)
    frequency *= Semitones(p.vibratoDepth * static_cast<float>(std::sin(kTwoPi * p.vibratoRate * t)));

  v.phase += static_cast<double>(frequency) / sampleRate_;
  v.phase -= std::floor(v.phase);
  const double phase = v.phase;
  float tone = 0.0f;
  switch (p.wave) {
    case SoundPatch::Wave::Sine:
      tone = static_cast<float>(std::sin(kTwoPi * phase));
      break;
    case SoundPatch::Wave::Triangle:
      tone = static_cast<float>(1.0 - 4.0 * std::abs(phase - 0.5));
      break;
    case SoundPatch::Wave::Square:
      // A rounded square: hollow like the real thing, without its harsh edges.
      tone = static_cast<float>(std::tanh(4.0 * std::sin(kTwoPi * phase)) / std::tanh(4.0));
      break;
    case SoundPatch::Wave::Saw:
      for (int k = 1; k <= kSawHarmonics; ++k)
        tone += static_cast<float>(std::sin(kTwoPi * k * phase) / k);
      tone *= 0.55f;
      break;
    case SoundPatch::Wave::Noise:
      tone = NextNoise();
      break;
  }
  if (p.noise > 0.0f) tone = tone * (1.0f - p.noise) + NextNoise() * p.noise;
  if (p.lowPass > 0.0f) {
    const float alpha = 1.0f - std::exp(-static_cast<float>(kTwoPi) * p.lowPass / static_cast<float>(sampleRate_));
    v.filtered += alpha * (tone - v.filtered);
    tone = v.filtered;
  }
  v.age += 1.0 / sampleRate_;
  return tone * Envelope(v) * p.volume * v.gain;
}

void Mixer::Limit(float* left, float* right) {
  // Gain comes down at once for a peak and rises back slowly; the soft ceiling takes whatever
  // a sudden peak still carries over.
  const float peak = std::max(std::abs(*left), std::abs(*right));
  const float wanted = peak > kThreshold ? kThreshold / peak : 1.0f;
  if (wanted < limiterGain_)
    limiterGain_ = wanted;
  else
    limiterGain_ += (wanted - limiterGain_) * (1.0f - std::exp(-1.0f / (kLimiterRelease * static_cast<float>(sampleRate_))));
  *left = SoftCeiling(*left * limiterGain_);
  *right = SoftCeiling(*right * limiterGain_);
}

void Mixer::Render(float* out, int frames) {
  if (muted_) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    return;
  }
  const float ease = 1.0f - std::exp(-1.0f / (kLoopEase * static_cast<float>(sampleRate_)));
  for (int i = 0; i < frames; ++i) {
    float left = 0.0f, right = 0.0f;
    auto add = [&](float x, float pan) {
      left += x * std::min(1.0f, 1.0f - pan);
      right += x * std::min(1.0f, 1.0f + pan);
    };
    for (Voice& v : voices_) add(Sample(v), v.patch.pan);
    for (Voice& loop : loops_) {
      loop.level += (loop.target - loop.level) * ease;
      if (loop.level < 1e-4f && loop.target == 0.0f) continue;
      loop.gain = loop.level;
      add(Sample(loop), loop.patch.pan);
    }
    left *= master_;
    right *= master_;
    Limit(&left, &right);
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
  // A voice past its end only adds silence until here.
  std::erase_if(voices_, [](const Voice& v) { return v.age >= v.patch.seconds; });
}

void Mixer::Render(std::int16_t* out, int frames) {
  constexpr int kChunk = 512;
  float buffer[kChunk * 2];
  for (int done = 0; done < frames;) {
    const int n = std::min(kChunk, frames - done);
    Render(buffer, n);
    for (int i = 0; i < n * 2; ++i)
      out[static_cast<std::ptrdiff_t>(done) * 2 + i] = static_cast<std::int16_t>(std::lround(buffer[i] * 32767.0f));
    done += n;
  }
}

}  // namespace platform
