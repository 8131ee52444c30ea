#pragma once
// The phone's vibration on the page: a short pulse when the player knocks a rival out, a longer
// one when a rival knocks the player out, and a pattern for a win. It hears the match's events
// as the sounds do and changes nothing in the game. Its switch sits beside the sound button and
// its choice is kept in the data folder as `haptics.json` ({"off": 0 or 1}), as the sound's is
// in `sound.json`. Where the browser cannot vibrate, nothing of it shows.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/trace.h"

namespace platform {
class Settings;
}

namespace hosts {

class Haptics {
 public:
  /// Reads the stored choice from `dataDir`.
  explicit Haptics(const std::string& dataDir);
  ~Haptics();

  /// Whether the browser can vibrate at all.
  static bool Available();
  /// Hears one event of the match as the trace emits it.
  void OnEvent(std::string_view event, const platform::TraceFields& fields);
  bool on() const { return on_; }
  /// Switches the vibration on or off and keeps the choice on file.
  void Toggle();
  /// The patterns played, [milliseconds on, off, on...], oldest first (the page's tests read
  /// them: a browser keeps no record of its own).
  const std::vector<std::vector<int>>& played() const { return played_; }
  /// A problem with the stored choice (damaged, or it cannot be saved), or empty.
  const std::string& warning() const { return warning_; }

 private:
  void Vibrate(std::vector<int> pattern);

  std::unique_ptr<platform::Settings> choice_;
  bool on_ = true;
  std::vector<std::vector<int>> played_;
  std::string warning_;
};

}  // namespace hosts
