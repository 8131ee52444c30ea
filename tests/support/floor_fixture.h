#pragma once
// A match whose floor the test paints itself: the surface is held at a chosen picture until the
// next measurement, so the standings, bars and boards can be checked against known counts.
// Also a copy of the game's content with edited levels, for levels the real content lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/enemy_counter.h"
#include "platform/core/trace.h"
#include "platform/paint/paintable_texture.h"
#include "platform/render/color.h"
#include "platform/render/render_texture.h"
#include "rivals/enemy.h"
#include "support/match_fixture.h"
#include "territory/pixel_counter.h"

namespace testing_support {

/// So many texels of one colour.
struct Patch {
  platform::Color32 color;
  int pixels = 0;
};

/// Writes the patches one after another from the floor's first texel; the rest is unpainted.
inline void PaintFloor(platform::PaintableTexture& floor, const std::vector<Patch>& patches) {
  platform::RenderTexture& surface = *floor.surface();
  std::vector<platform::Color32>& texels = surface.pixels();
  auto at = texels.begin();
  for (const Patch& p : patches) {
    const auto n = std::min<std::ptrdiff_t>(p.pixels, texels.end() - at);
    at = std::fill_n(at, n, p.color);
  }
  std::fill(at, texels.end(), floor.floorColor);
  surface.MarkRowsChanged(0, surface.height());
}

/// The game's content copied into `dir`, with levels.json passed through `edit` first.
inline std::string EditedContent(const TempDir& dir, const std::function<void(nlohmann::json&)>& edit) {
  namespace fs = std::filesystem;
  const fs::path target = dir.path() / "content";
  fs::create_directories(target);
  fs::copy(BRUSHCLASH_CONTENT_DIR, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  nlohmann::json levels;
  std::ifstream(target / "levels.json") >> levels;
  edit(levels);
  std::ofstream(target / "levels.json") << levels.dump(2);
  return target.string();
}

/// A copy of the game's content in `dir` whose scene.json went through `edit`; returns its folder.
inline std::string EditedScene(const TempDir& dir, const std::function<void(nlohmann::json&)>& edit) {
  const std::string target = EditedContent(dir, [](nlohmann::json&) {});
  nlohmann::json scene;
  std::ifstream(target + "/scene.json") >> scene;
  edit(scene);
  std::ofstream(target + "/scene.json") << scene.dump(2);
  return target;
}

/// An 8-bit colour from a levels.json entry.
inline platform::Color32 ColorOf(const nlohmann::json& rgba) {
  return {rgba[0].get<std::uint8_t>(), rgba[1].get<std::uint8_t>(), rgba[2].get<std::uint8_t>(),
          rgba[3].get<std::uint8_t>()};
}

/// A started match whose floor the test paints.
class FloorTest : public MatchTest {
 protected:
  platform::PaintableTexture& floor() { return *match().paintableTexture; }
  game::PixelCounter& counter() { return *game::PixelCounter::Instance; }
  int floorPixels() { return floor().surface()->width() * floor().surface()->height(); }

  /// Pressed at frame 0, with every rival out of play; after this the match is in play.
  void StartPlaying(int fps = 60) {
    StartMatch(TapAt(0), 1, fps);
    Frames(1);
    ASSERT_EQ(screens().gameState(), game::GameState::Play);
    QuietArena();
  }

  /// Takes every rival out of play without knocking it out: it neither moves, paints nor
  /// touches, and the match goes on to its time-out. These tests are about what the floor
  /// shows, not about who wins a fight.
  void QuietArena() {
    for (game::Enemy* rival : match().enemies) rival->object().SetActive(false);
  }

  /// Standings published so far in this host's trace.
  std::size_t Publications() {
    // Counted as the trace grows: a whole match is thousands of lines, looked at every frame.
    if (countedHost_ != host_.get()) {
      countedHost_ = host_.get();
      countedLines_ = publications_ = 0;
    }
    const std::vector<platform::TraceFields>& lines = host().trace().lines();
    for (; countedLines_ < lines.size(); ++countedLines_)
      if (lines[countedLines_]["event"] == "standings") ++publications_;
    return publications_;
  }

  /// Holds the floor at `patches` frame after frame until the next measurement, and returns
  /// that publication's trace line (null after `maxSeconds` without one, a test failure).
  platform::TraceFields MeasureFloor(const std::vector<Patch>& patches, double maxSeconds = 2.5) {
    // The paint kit stamps after the measurement in a frame: painting before each frame
    // means the measurement sees exactly this picture.
    return NextPublication(maxSeconds, [&] { PaintFloor(floor(), patches); });
  }

  /// Plays on until the next measurement and returns its trace line (null after `maxSeconds`
  /// without one, a test failure); `beforeFrame` runs before every frame.
  platform::TraceFields NextPublication(double maxSeconds = 2.5,
                                        const std::function<void()>& beforeFrame = {}) {
    const std::size_t before = Publications();
    const int frames = static_cast<int>(maxSeconds / host().frameSeconds() + 0.5);
    for (int i = 0; i < frames; ++i) {
      if (beforeFrame) beforeFrame();
      Frames(1);
      if (Publications() > before) return LastStandings();
    }
    ADD_FAILURE() << "no standings within " << maxSeconds << " s";
    return nullptr;
  }

  /// The latest standings line of the trace.
  platform::TraceFields LastStandings() {
    const std::vector<platform::TraceFields>& lines = host().trace().lines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
      if ((*line)["event"] == "standings") return *line;
    return nullptr;
  }

  /// Names in `leaderBoard` order.
  std::vector<std::string> BoardNames() {
    std::vector<std::string> names;
    for (const game::EnemyCounterRef& e : match().leaderBoard) names.push_back(e->name);
    return names;
  }
  /// Names in the counter's rival order.
  std::vector<std::string> RivalOrder() {
    std::vector<std::string> names;
    for (const game::EnemyCounterRef& e : counter().rivalCounters) names.push_back(e->name);
    return names;
  }
  /// The three rival bars' texts.
  std::vector<std::string> BarTexts() {
    std::vector<std::string> texts;
    for (const platform::Text* t : screens().slidersText) texts.push_back(t->text());
    return texts;
  }
  /// The three rival bars' colours in 8-bit.
  std::vector<platform::Color32> BarColors() {
    std::vector<platform::Color32> colors;
    for (const platform::Image* i : screens().slidersColors) colors.push_back(platform::ToColor32(i->color()));
    return colors;
  }

 private:
  const hosts::HeadlessHost* countedHost_ = nullptr;
  std::size_t countedLines_ = 0, publications_ = 0;
};

}  // namespace testing_support
