#include "hosts/web/haptics.h"

#include <emscripten/emscripten.h>

#include "platform/settings/settings.h"

namespace hosts {

namespace {

constexpr const char* kChoiceFile = "haptics.json";
// [milliseconds on, off, on...]: a tap for a rival knocked out, a thud for the player knocked
// out, a little fanfare for a win.
const std::vector<int> kRivalKnockedOut{35};
const std::vector<int> kPlayerKnockedOut{220};
const std::vector<int> kWin{60, 70, 60, 70, 180};
// The most patterns kept for the page's tests to read.
constexpr std::size_t kKeptPatterns = 64;

EM_JS(int, BrowserVibrates, (), { return typeof navigator.vibrate === "function" ? 1 : 0; });

EM_JS(void, BrowserVibrate, (const int* pattern, int length), {
  // The browser may refuse (no touch on the page yet): vibration is only a bonus.
  try {
    navigator.vibrate(Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + length)));
  } catch (e) {
  }
});

}  // namespace

Haptics::Haptics(const std::string& dataDir)
    : choice_(std::make_unique<platform::Settings>(dataDir, platform::Settings::Ranges{}, kChoiceFile)) {
  warning_ = choice_->Warning();
  on_ = choice_->GetInt("off", 0) == 0;
}

Haptics::~Haptics() = default;

bool Haptics::Available() {
  // The browser's own, asked once: the host asks every frame.
  static const bool vibrates = BrowserVibrates() != 0;
  return vibrates;
}

void Haptics::OnEvent(std::string_view event, const platform::TraceFields& fields) {
  if (event == "knockout")
    Vibrate(fields.value("by", "") == "player" ? kRivalKnockedOut : kPlayerKnockedOut);
  else if (event == "state" && fields.value("state", "") == "Win")
    Vibrate(kWin);
}

void Haptics::Toggle() {
  on_ = !on_;
  if (!choice_->SetInt("off", on_ ? 0 : 1)) warning_ = choice_->SaveProblem();
}

void Haptics::Vibrate(std::vector<int> pattern) {
  if (!on_ || !Available()) return;
  BrowserVibrate(pattern.data(), static_cast<int>(pattern.size()));
  if (played_.size() >= kKeptPatterns) played_.erase(played_.begin());
  played_.push_back(std::move(pattern));
}

}  // namespace hosts
