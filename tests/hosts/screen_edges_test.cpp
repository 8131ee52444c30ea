// The layout on a screen with edges (a phone's notch, rounded corners, home bar): the reference
// screen fits inside the safe area, the window's controls keep inside it and never shrink
// below the smallest control a finger presses well, and a screen without edges lays out as
// it always did.
#include <gtest/gtest.h>

#include <vector>

#include "look/overlay.h"
#include "look/ui_canvas.h"

namespace {

using presentation::Overlay;
using presentation::OverlayState;
using presentation::PixelRect;
using presentation::UiCanvas;
using Control = Overlay::Control;

constexpr Control kControls[] = {Control::Sound,     Control::Pause,     Control::Resume,       Control::Quit,
                                 Control::Settings,  Control::PanelSettings, Control::SoundRow, Control::ColorsRow,
                                 Control::MotionRow, Control::TextRow,   Control::VibrationRow, Control::Done};

bool Inside(const PixelRect& r, const PixelRect& area) {
  constexpr float e = 1e-3f;
  return r.left >= area.left - e && r.bottom >= area.bottom - e && r.left + r.width <= area.left + area.width + e &&
         r.bottom + r.height <= area.bottom + area.height + e;
}

TEST(ScreenEdges, WithoutEdgesTheReferenceScreenFillsTheScreenAsLaidOut) {
  UiCanvas canvas(1080, 1920);
  canvas.SetScreen(540, 960);
  EXPECT_FLOAT_EQ(canvas.scale(), 0.5f);
  EXPECT_FLOAT_EQ(canvas.ToScreen({0, 0}).x, 270.0f);
  EXPECT_FLOAT_EQ(canvas.ToScreen({0, 0}).y, 480.0f);
  const PixelRect pause = Overlay::RectOf(Control::Pause, canvas);
  EXPECT_FLOAT_EQ(pause.width, 55.0f);
  EXPECT_NEAR(pause.left, 270.0f - 470.0f * 0.5f - 27.5f, 1e-3f);
  const PixelRect quit = Overlay::RectOf(Control::Quit, canvas);
  EXPECT_NEAR(quit.bottom + quit.height * 0.5f, 480.0f - 150.0f * 0.5f, 1e-3f);
}

TEST(ScreenEdges, TheReferenceScreenAndTheControlsKeepInsideTheSafeArea) {
  // A 16:9 phone's screen [pixels] with a notch above and a home bar below.
  UiCanvas canvas(1080, 1920);
  canvas.SetScreen(720, 1280);
  canvas.SetEdges(48, 0, 30, 0);
  const PixelRect safe = canvas.safeArea();
  EXPECT_FLOAT_EQ(safe.bottom, 30.0f);
  EXPECT_FLOAT_EQ(safe.height, 1280.0f - 78.0f);
  const platform::Vec2 topLeft = canvas.ToScreen({-540, 960}), bottomRight = canvas.ToScreen({540, -960});
  EXPECT_LE(topLeft.y, 1280.0f - 48.0f + 1e-3f);
  EXPECT_GE(bottomRight.y, 30.0f - 1e-3f);
  EXPECT_GE(topLeft.x, 0.0f);
  EXPECT_LE(bottomRight.x, 720.0f);
  for (const Control c : kControls) EXPECT_TRUE(Inside(Overlay::RectOf(c, canvas), safe)) << static_cast<int>(c);
  // A tap lands where the control is drawn.
  const PixelRect pause = Overlay::RectOf(Control::Pause, canvas);
  OverlayState playing;
  playing.playing = true;
  EXPECT_EQ(Overlay::At({pause.left + 1, pause.bottom + pause.height - 1}, playing, canvas), Control::Pause);
}

TEST(ScreenEdges, ControlsNeverShrinkBelowTheSmallestAndStayApartAndInside) {
  // A phone held sideways: the portrait game framed in 438 × 780 pixels, controls of 88 at least.
  UiCanvas canvas(1080, 1920);
  canvas.SetScreen(438, 780);
  canvas.SetEdges(0, 0, 42, 0);
  canvas.SetSmallestControl(88);
  for (const Control c : kControls) {
    const PixelRect r = Overlay::RectOf(c, canvas);
    EXPECT_GE(r.width, 88.0f) << static_cast<int>(c);
    EXPECT_GE(r.height, 88.0f) << static_cast<int>(c);
    EXPECT_TRUE(Inside(r, canvas.safeArea())) << static_cast<int>(c);
  }
  const PixelRect resume = Overlay::RectOf(Control::Resume, canvas), quit = Overlay::RectOf(Control::Quit, canvas);
  EXPECT_GT(resume.bottom, quit.bottom + quit.height) << "Quit stands below Resume, apart";
  const PixelRect sound = Overlay::RectOf(Control::Sound, canvas), pause = Overlay::RectOf(Control::Pause, canvas);
  EXPECT_GT(sound.left, pause.left + pause.width) << "the corner buttons stay apart";
}

TEST(ScreenEdges, ControlsShownTogetherNeverOverlap) {
  // Upright, and a phone held sideways with controls of 88 pixels at least.
  struct Shape {
    int width, height;
    float smallest;
  };
  OverlayState start, paused, settings;
  start.start = true;
  paused.paused = paused.playing = true;
  settings = paused;
  settings.settingsOpen = settings.vibration = true;
  for (const Shape shape : {Shape{1080, 1920, 0.0f}, Shape{438, 780, 88.0f}}) {
    UiCanvas canvas(1080, 1920);
    canvas.SetScreen(shape.width, shape.height);
    canvas.SetSmallestControl(shape.smallest);
    for (const OverlayState& state : {start, paused, settings}) {
      std::vector<PixelRect> shown;
      for (const Control c : kControls)
        if (Overlay::Shown(c, state)) shown.push_back(Overlay::RectOf(c, canvas));
      EXPECT_GE(shown.size(), 2u);
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          const PixelRect& a = shown[i];
          const PixelRect& b = shown[j];
          const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                             a.bottom + a.height <= b.bottom || b.bottom + b.height <= a.bottom;
          EXPECT_TRUE(apart) << shape.width << " x " << shape.height << ": controls " << i << " and " << j;
        }
    }
  }
}

}  // namespace
