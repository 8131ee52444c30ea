#pragma once
// What a screen reader hears of the game on the page, in the game's own words, through the
// page's polite live region: the start screen's level and hint, the countdown as play starts,
// every ten seconds and in its last five, the pause, and the result ("You win!", or "You lose"
// and who knocked the player out). It hears the match's events as the sounds do and changes
// nothing in the game.
#include <string>
#include <string_view>

#include "platform/core/trace.h"

namespace scene {
struct UiContent;
}

namespace hosts {

class PageAnnouncer {
 public:
  /// The texts come from the content's screens (`ui` must outlive the announcer).
  explicit PageAnnouncer(const scene::UiContent& ui) : ui_(ui) {}

  /// Hears one event of the match as the trace emits it.
  void OnEvent(std::string_view event, const platform::TraceFields& fields);
  /// Once a frame, after it: whether the pause panel is open.
  void Follow(bool paused);

 private:
  void Say(const std::string& line);
  void OnCountdown(const std::string& text);

  const scene::UiContent& ui_;
  std::string level_;
  std::string knockedOutBy_;
  bool playing_ = false;
  bool countdownSaid_ = false;
  bool startPending_ = false;
  bool paused_ = false;
};

}  // namespace hosts
