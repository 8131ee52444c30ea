#pragma once
// A real match on the real content, driven through the headless host with scripted input and
// fixed frame times, in a fresh data folder that is removed afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/core/trace_fields.h"
#include "match/game_manager.h"
#include "player/player.h"
#include "screens/ui_manager.h"
#include "support/temp_dir.h"

namespace testing_support {

/// A tap at `frame` (down for one frame) in the middle of the screen.
inline hosts::InputScript TapAt(long frame, float x = 540, float y = 960) {
  hosts::InputScript s;
  s.steps = {{frame, true, {x, y}}, {frame + 1, false, {x, y}}};
  return s;
}

/// Options for a host on the game's own content in `data`.
inline hosts::HeadlessOptions MatchOptions(const TempDir& data, std::uint64_t seed = 1, int fps = 60) {
  hosts::HeadlessOptions o;
  o.contentDir = BRUSHCLASH_CONTENT_DIR;
  o.dataDir = data.str();
  o.seed = seed;
  o.fps = fps;
  o.keepTrace = true;
  return o;
}

/// The trace lines of one event kind (a test that reads them includes platform/core/trace.h).
std::vector<platform::TraceFields> Events(const platform::Trace& trace, const std::string& event);

/// A started match: the scene is loaded, frame 0 not yet run.
class MatchTest : public ::testing::Test {
 protected:
  void StartMatch(hosts::HeadlessOptions options) {
    host_ = std::make_unique<hosts::HeadlessHost>(std::move(options));
    host_->Start();
  }
  void StartMatch(std::optional<hosts::InputScript> input = TapAt(0), std::uint64_t seed = 1, int fps = 60) {
    hosts::HeadlessOptions o = MatchOptions(data_, seed, fps);
    o.input = std::move(input);
    StartMatch(std::move(o));
  }
  hosts::HeadlessHost& host() { return *host_; }
  void Frames(int n) { host_->StepFrames(n); }
  /// Frames of `seconds` at the host's frame rate, rounded to whole frames.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / host_->frameSeconds() + 0.5)); }
  std::vector<platform::TraceFields> Events(const std::string& event) const;
  game::GameManager& match() { return *game::GameManager::Instance; }
  game::UIManager& screens() { return *game::UIManager::Instance; }
  game::Player& player() { return *game::Player::Instance; }

  TempDir data_;
  std::unique_ptr<hosts::HeadlessHost> host_;
};

}  // namespace testing_support
