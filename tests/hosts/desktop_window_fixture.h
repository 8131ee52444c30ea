#pragma once
// Real matches drawn by the desktop host in an offscreen window (Mesa's software GL ES, no
// display needed), and the PNGs it writes read back pixel by pixel.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop/desktop_host.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/render_world.h"
#include "platform/settings/settings.h"
#include "support/match_fixture.h"

namespace desktop_testing {

using platform::Color32;
using platform::Vec2;
using platform::Vec3;
using testing_support::TempDir;

// Content colours of level 1: the player's paint and the clean floor.
constexpr Color32 kPlayerPaint{33, 118, 255, 255};
constexpr Color32 kFloor{236, 232, 222, 255};

/// A PNG read back: RGBA, the top row first.
struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  bool Near(int x, int y, Color32 c, int tolerance) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
  }
  /// Pixels of colour `c` in the box of half-size `r` around screen pixel `at` (y up).
  int CountNear(Vec2 at, int r, Color32 c, int tolerance) const {
    return CountIf(at, r, [&](int x, int y) { return Near(x, y, c, tolerance); });
  }
  /// Pixels of the box of half-size `r` around screen pixel `at` (y up) that `test` accepts.
  template <typename Test>
  int CountIf(Vec2 at, int r, Test test) const {
    const int cx = static_cast<int>(at.x), cy = height - 1 - static_cast<int>(at.y);
    int n = 0;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, height - 1); ++y)
      for (int x = std::max(cx - r, 0); x <= std::min(cx + r, width - 1); ++x) n += test(x, y);
    return n;
  }
  /// Whether the pixel is `c` in some light: the same hue, not much darker nor brighter.
  bool SameHue(int x, int y, Color32 c) const {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    const float a[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    const float b[3] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
    float dot = 0, na = 0, nb = 0;
    for (int k = 0; k < 3; ++k) {
      dot += a[k] * b[k];
      na += a[k] * a[k];
      nb += b[k] * b[k];
    }
    if (na < 1 || nb < 1) return false;
    const float ratio = std::sqrt(na / nb);
    return dot / std::sqrt(na * nb) > 0.995f && ratio > 0.45f && ratio < 1.15f;
  }
  /// The player's blue in any light: its shaded sides, its paint under a shadow.
  bool Bluish(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return p[2] > 140 && p[2] > p[0] + 90 && p[2] > p[1] + 50;
  }
};

/// The left mouse button pressed, released (SDL_MOUSEBUTTONDOWN/UP) or dragged
/// (SDL_MOUSEMOTION) at window coordinates from the top-left [pixels], as SDL reports a hand.
inline void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

inline Png ReadPng(const std::string& path) {
  Png png;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
  if (!data) return png;
  png.rgba.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 4);
  stbi_image_free(data);
  return png;
}

class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offscreen driver needs no X server; it is named before SDL starts.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    KeepGlDriverLoaded();
  }

  // Each host starts and stops SDL with its window, and Mesa's driver, unloaded each time,
  // leaves behind memory the sanitizer build's leak checker would blame on the tests. Holding
  // SDL and its GL library open for the whole run keeps the driver and what it holds in reach.
  static void KeepGlDriverLoaded() {
    static const bool loaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)loaded;
  }

  /// A host on the game's content with its window open, or nullptr when this machine cannot
  /// give an offscreen GL ES context (`problem_` says why). Without a script the window's own
  /// pointer steers.
  std::unique_ptr<hosts::DesktopHost> Open(std::optional<hosts::InputScript> input) {
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_);
    o.session.input = std::move(input);
    // Drawn as a screenshot run draws, edges smoothed.
    o.screenshotFile = ShotPath();
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    return host;
  }

  /// A host whose autopilot plays `level` from `seed`, window open and the scene loaded, or
  /// nullptr as Open() gives it.
  std::unique_ptr<hosts::DesktopHost> OpenAutopilot(int level, std::uint64_t seed = 1) {
    platform::Settings(data_.path()).SetInt("level", level);
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_, seed);
    o.session.autopilot = true;
    o.screenshotFile = ShotPath();
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    return host;
  }

  /// Where a world point shows in the window [pixels, y up].
  static Vec2 OnScreen(hosts::DesktopHost& host, Vec3 world, const Png& png) {
    const platform::Camera* camera = host.engine().render().mainCamera();
    const Vec3 s = camera->WorldToScreen(world, png.width, png.height);
    return {s.x, s.y};
  }

  std::string ShotPath() const { return (data_.path() / "shot.png").string(); }

  /// What the window shows now. With BRUSHCLASH_TEST_SHOTS set to a folder, every shot is kept
  /// there too, named after the test, to be looked at.
  Png Screenshot(hosts::DesktopHost& host) {
    host.WriteScreenshot(ShotPath());
    if (const char* keep = std::getenv("BRUSHCLASH_TEST_SHOTS")) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      const std::string name = std::string(test->name()) + "-" + std::to_string(shots_++) + ".png";
      host.WriteScreenshot((std::filesystem::path(keep) / name).string());
    }
    return ReadPng(ShotPath());
  }

  TempDir data_;
  std::string problem_;
  int shots_ = 0;
};

/// A tap that starts the match at frame 5, then a finger held and dragged down the screen: the
/// player turns toward the camera and the south wall, away from every rival, painting.
inline hosts::InputScript TapThenRunSouth() {
  hosts::InputScript s;
  s.steps = {{5, true, {540, 900}}, {6, false, {540, 900}}, {20, true, {540, 900}}, {24, true, {540, 700}}};
  return s;
}

}  // namespace desktop_testing
