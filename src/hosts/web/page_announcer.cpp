#include "hosts/web/page_announcer.h"

#include <cstdlib>

#include "scene/content.h"

// The page's side, in page_announcer.js.
extern "C" void page_announce(const char* line);

namespace hosts {

namespace {
// The countdown is said every this many seconds, and each second of its last ones (where the
// HUD beats it red).
constexpr long kCountdownEvery = 10;
constexpr long kCountdownLastSeconds = 5;
}  // namespace

void PageAnnouncer::OnEvent(std::string_view event, const platform::TraceFields& fields) {
  if (event == "text") {
    const std::string widget = fields.value("widget", "");
    if (widget == "levelText") level_ = fields.value("text", "");
    if (widget == "timeText" && playing_) OnCountdown(fields.value("text", ""));
  } else if (event == "knockout") {
    if (fields.value("by", "") == "rival") knockedOutBy_ = fields.value("name", "");
  } else if (event == "state") {
    const std::string state = fields.value("state", "");
    playing_ = state == "Play";
    countdownSaid_ = false;
    if (state == "Start") {
      knockedOutBy_.clear();
      // The scene's texts come after its state: said once the frame is over.
      startPending_ = true;
    } else if (state == "Win") {
      Say(ui_.winTitle);
    } else if (state == "Lose") {
      Say(knockedOutBy_.empty() ? ui_.loseTitle : ui_.loseTitle + ". " + ui_.knockedOutBy + " " + knockedOutBy_);
    }
  }
}

void PageAnnouncer::OnCountdown(const std::string& text) {
  const long seconds = std::strtol(text.c_str(), nullptr, 10);
  if (seconds <= 0) return;
  const bool first = !countdownSaid_;
  countdownSaid_ = true;
  if (first || seconds % kCountdownEvery == 0 || seconds <= kCountdownLastSeconds) Say(std::to_string(seconds));
}

void PageAnnouncer::Follow(bool paused) {
  if (startPending_) {
    startPending_ = false;
    Say(level_.empty() ? ui_.startHint : level_ + ". " + ui_.startHint);
  }
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) Say(ui_.pausedTitle);
}

void PageAnnouncer::Say(const std::string& line) {
  if (!line.empty()) page_announce(line.c_str());
}

}  // namespace hosts
