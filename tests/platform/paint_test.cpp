/*
 * Checks that painters colour a floor's surface texel by texel and that readers report the colour
 * beneath them. The fixture builds a floor with its texture disabled, so a case sets positions and
 * sizes first, enables the texture to get a surface, and then runs frames to let decals paint and
 * readers sample. Results are judged on the surface's own pixels, against exact colours, a
 * distance computed independently here, or a second surface filled by the same capsule routine.
 * Positions are changed between frames, so one frame corresponds to one step of a stroke.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/paint/capsule_fill.h"
#include "platform/paint/color_reader.h"
#include "platform/paint/paint_decal.h"
#include "platform/paint/paint_kit.h"
#include "platform/paint/paintable_texture.h"
#include "platform/render/color.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"

namespace {

using platform::Color32;
using platform::ColorF;
using platform::ColorReader;
using platform::Engine;
using platform::Object;
using platform::PaintableTexture;
using platform::PaintDecal;
using platform::Renderer;
using platform::RenderTexture;
using platform::Vec2;
using platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
// The three colours differ from each other, so an exact count of one cannot take in texels of
// another.
constexpr Color32 kFloor{200, 200, 200, 255};
constexpr Color32 kBlue{37, 90, 201, 255};
constexpr Color32 kOrange{250, 120, 17, 255};

// Projects p onto the line through a and b, clamps the result to the segment and measures from
// there. With a = (0,0), b = (2,0) and p = (3,0), t is 6/4 = 1.5, clamped to 1, and the distance
// is 1. When a equals b the division is skipped and the distance is to that single point.
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float l2 = glm::dot(ab, ab);
  const float t = l2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// The path must hold at least one point, because front() is read unconditionally. Starting from a
// zero-length segment gives a one-point path the distance to that point, and the loop then does
// not run.
float DistanceToPath(Vec2 p, const std::vector<Vec2>& path) {
  float best = DistanceToSegment(p, path.front(), path.front());
  for (std::size_t i = 1; i < path.size(); ++i)
    best = std::min(best, DistanceToSegment(p, path[i - 1], path[i]));
  return best;
}

std::size_t CountOf(const RenderTexture& surface, Color32 color) {
  return static_cast<std::size_t>(
      std::count(surface.pixels().begin(), surface.pixels().end(), color));
}

// A floor of `floorSize` world units centred at `floorAt`, its paintable texture disabled as in
// the game's content; `more` adds the painters and readers of the case.
class PaintScene : public ::testing::Test {
 protected:
  // The builder copies Load's parameters, but references captured inside `more` still point at the
  // test's locals, so those must be alive whenever the scene is built. The raw pointers to the
  // floor's components are filled in by the builder and are usable once Load returns.
  void Load(std::function<void(Engine&)> more, Vec2 floorSize = {30, 30}, int width = 1024,
            int height = 1024, Vec3 floorAt = Vec3(0.0f)) {
    engine_.SetSceneBuilder([=, this](Engine& e, int) {
      Object& floor = e.CreateObject("Floor");
      floor.transform().localPosition = floorAt;
      floorRenderer_ = &floor.AddComponent<Renderer>();
      floorRenderer_->shape = Renderer::Shape::Plane;
      // The second component of a floor size is its extent along world z, not its height.
      floorRenderer_->size = {floorSize.x, 0.0f, floorSize.y};
      paintable_ = &floor.AddComponent<PaintableTexture>();
      paintable_->floorColor = kFloor;
      paintable_->SetSize(width, height);
      // Switched off before play so that a test can change the size or watch the state before the
      // surface exists. Tests that paint must enable it themselves.
      paintable_->SetEnabled(false);
      // Tests that need only the floor pass nullptr, and calling an empty std::function would
      // throw.
      if (more) more(e);
    });
    engine_.LoadSceneNow(0);
  }

  static PaintDecal& AddDecal(Engine& e, const std::string& name, Vec3 at, Color32 color,
                              float radius = 0.6f, Object* parent = nullptr) {
    // The position is local to the parent. Tests compare it with world positions, which holds as
    // long as the parent stays untransformed.
    Object& o = e.CreateObject(name, parent);
    o.transform().localPosition = at;
    PaintDecal& decal = o.AddComponent<PaintDecal>();
    decal.SetColor(platform::ToFloat(color));
    decal.radius = radius;
    return decal;
  }

  // Needs an existing surface. The expectation records a failure but does not stop the helper, so
  // a position off the floor still goes on to read a texel, and the coordinates in the message
  // tell which call was wrong.
  Color32 ColorAt(Vec3 world) const {
    int x = 0, y = 0;
    EXPECT_TRUE(paintable_->WorldToTexel(world, &x, &y)) << world.x << "," << world.z;
    return paintable_->surface()->GetPixel(x, y);
  }

  // Looks the surface up on each call, since resizing or enabling can replace it. Calling it
  // before the texture has been enabled would dereference null.
  RenderTexture& Surface() const { return *paintable_->surface(); }

  Engine engine_;
  Renderer* floorRenderer_ = nullptr;
  PaintableTexture* paintable_ = nullptr;
};

// --- The floor surface ---------------------------------------------------------------------

TEST_F(PaintScene, TheFloorIsPaintedOnlyOnceItsTextureIsEnabled) {
  Load([](Engine& e) { AddDecal(e, "Brush", {0, 0, 0}, kBlue); });
  engine_.RunFrame(kFrame);
  // The decal has already had a frame at the centre of the floor, so the missing surface shows
  // that a painter alone does not bring one about.
  EXPECT_EQ(paintable_->surface(), nullptr);
  EXPECT_EQ(floorRenderer_->material().mainTexture, nullptr);

  paintable_->SetEnabled(true);
  ASSERT_NE(paintable_->surface(), nullptr);
  EXPECT_EQ(Surface().width(), 1024);
  EXPECT_EQ(Surface().height(), 1024);
  EXPECT_EQ(CountOf(Surface(), kFloor), 1024u * 1024u) << "a new surface is bare floor";
  EXPECT_EQ(floorRenderer_->material().mainTexture, paintable_->surface());

  engine_.RunFrame(kFrame);
  EXPECT_EQ(ColorAt({0, 0, 0}), kBlue);
}

// Builds its own engine instead of using the fixture, whose Load disables the texture. Here the
// component stays enabled through the scene load.
TEST(PaintFloor, AFloorLeftEnabledInContentHasItsSurfaceFromTheStart) {
  Engine engine;
  PaintableTexture* paintable = nullptr;
  Renderer* renderer = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& floor = e.CreateObject("Floor");
    renderer = &floor.AddComponent<Renderer>();
    renderer->size = {30, 0, 30};
    paintable = &floor.AddComponent<PaintableTexture>();
    paintable->floorColor = kFloor;
    paintable->SetSize(64, 32);
  });
  engine.LoadSceneNow(0);
  ASSERT_NE(paintable->surface(), nullptr);
  EXPECT_EQ(paintable->surface()->width(), 64);
  EXPECT_EQ(CountOf(*paintable->surface(), kFloor), 64u * 32u);
  EXPECT_EQ(renderer->material().mainTexture, paintable->surface());
  // Taken after the load and before the first frame, so a surface cleared or recreated late would
  // show up as a changed generation even though its pixels would look the same.
  const int generation = paintable->generation();
  engine.RunFrame(kFrame);
  EXPECT_EQ(paintable->generation(), generation) << "the first frame does not clear it again";
}

TEST_F(PaintScene, TexelsMapFromTheFloorRenderersWorldBox) {
  Load(nullptr, {30, 20}, 300, 100, {100, 0, 50});
  paintable_->SetEnabled(true);
  struct Case {
    Vec3 world;
    bool onFloor;
    int x, y;
  };
  // The floor spans x 85..115 and z 40..60: ten texels per unit across, five along.
  const Case cases[] = {{{85, 0, 40}, true, 0, 0},        {{115, 3, 60}, true, 299, 99},
                        {{114.95f, 0, 40.1f}, true, 299, 0}, {{100.05f, -2, 50.3f}, true, 150, 51},
                        {{84.9f, 0, 50}, false, 0, 0},      {{100, 0, 60.5f}, false, 0, 0}};
  for (const Case& c : cases) {
    // Minus one is no valid texel, so a call that reports success without writing its outputs
    // fails the comparison below.
    int x = -1, y = -1;
    EXPECT_EQ(paintable_->WorldToTexel(c.world, &x, &y), c.onFloor) << c.world.x << "," << c.world.z;
    // The zeros in the off-floor rows are only fillers; what the outputs hold after a miss is not
    // checked.
    if (!c.onFloor) continue;
    EXPECT_EQ(x, c.x) << c.world.x;
    EXPECT_EQ(y, c.y) << c.world.z;
  }
  // The density reported here is the one across x, 300 / 30, not the 5 texels per unit along z.
  EXPECT_FLOAT_EQ(paintable_->TexelsPerUnit(), 10.0f);
}

TEST_F(PaintScene, ResizingRecreatesTheSurfaceClearedAtTheNewSize) {
  PaintDecal* brush = nullptr;
  Load([&](Engine& e) { brush = &AddDecal(e, "Brush", {-5, 0, -5}, kBlue); });
  paintable_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  ASSERT_EQ(ColorAt({-5, 0, -5}), kBlue);

  // As a slow first frame of play does: the floor drops to 512 × 512.
  paintable_->SetSize(512, 256);
  // Read before another frame runs, so the resize has to take effect at once and not at the next
  // paint.
  EXPECT_EQ(Surface().width(), 512);
  EXPECT_EQ(Surface().height(), 256);
  EXPECT_EQ(CountOf(Surface(), kFloor), 512u * 256u);
  EXPECT_EQ(floorRenderer_->material().mainTexture, paintable_->surface());

  brush->object().transform().localPosition = {7, 0, 3};
  engine_.RunFrame(kFrame);
  EXPECT_EQ(ColorAt({7, 0, 3}), kBlue);
  EXPECT_EQ(ColorAt({-5, 0, -5}), kFloor) << "the old paint went with the old surface";
  // A disc of 0.6 units at 512/30 by 256/30 texels per unit: about 0.6² π × 145.6 texels.
  const double expected = 0.36 * 3.14159265 * (512.0 / 30.0) * (256.0 / 30.0);
  // The expected count is about 165 texels, so the margin is about 16 for texels cut by the disc's
  // edge. A stroke joined to the old position would add a band 14.4 units long and 1.2 wide, some
  // 2,500 texels, and fail clearly.
  EXPECT_NEAR(static_cast<double>(CountOf(Surface(), kBlue)), expected, expected * 0.1);

  // Changing only the width must keep the height of 256 from the previous resize.
  paintable_->SetWidth(64);
  EXPECT_EQ(Surface().width(), 64);
  EXPECT_EQ(Surface().height(), 256);
}

TEST_F(PaintScene, ASizeSetBeforePlayIsTheSizeTheSurfaceStartsAt) {
  Load(nullptr);
  paintable_->SetSize(512, 512);
  // Setting a size on a disabled texture only stores it; the surface comes with the enable, at 512
  // and not at the 1024 given by Load.
  EXPECT_EQ(paintable_->surface(), nullptr);
  paintable_->SetEnabled(true);
  EXPECT_EQ(Surface().width(), 512);
  EXPECT_EQ(Surface().height(), 512);
}

TEST_F(PaintScene, ReadBackCopiesThePaintedSurfaceExactly) {
  Load([](Engine& e) {
    AddDecal(e, "Blue", {-3, 0, 2}, kBlue, 1.5f);
    AddDecal(e, "Orange", {4, 0, -6}, kOrange, 0.8f);
  });
  paintable_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  // Both colours have to be present, otherwise the comparison at the end could pass on a uniform
  // floor.
  ASSERT_GT(CountOf(Surface(), kBlue), 0u);
  ASSERT_GT(CountOf(Surface(), kOrange), 0u);

  auto* target = dynamic_cast<RenderTexture*>(floorRenderer_->material().mainTexture);
  ASSERT_NE(target, nullptr);
  platform::Texture2D readback(target->width(), target->height());
  // The target has to be active before ReadPixels, which is handed the renderer and not the
  // texture. It is reset afterwards so that the renderer does not keep pointing at the floor's
  // surface.
  engine_.render().SetActiveTarget(target);
  readback.ReadPixels(engine_.render(), {0, 0, target->width(), target->height()}, 0, 0);
  readback.Apply();
  engine_.render().SetActiveTarget(nullptr);
  EXPECT_EQ(readback.GetPixels32(), Surface().pixels());
}

// --- Decals ----------------------------------------------------------------------------------

struct TrailCase {
  std::string name;
  Vec2 start;
  Vec2 step;  // per frame [world units]
  int frames;
  ColorF color;
  Color32 painted;
  Vec2 floorSize = {30, 30};
  int width = 1024, height = 1024;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const TrailCase& c, std::ostream* os) { *os << c.name; }

class PaintTrail : public PaintScene, public ::testing::WithParamInterface<TrailCase> {};

// Two units per frame is more than a disc's width: only the sweep from the last stamp keeps the
// trail whole. Each texel centre within the radius of the path must hold exactly the painter's
// colour, and everything clearly beyond it must still be bare floor.
TEST_P(PaintTrail, AFastDecalLeavesAnUnbrokenTrailOfExactlyItsColour) {
  const TrailCase& c = GetParam();
  const float radius = 0.6f;
  PaintDecal* brush = nullptr;
  Load(
      [&](Engine& e) {
        // The colour passed here is a placeholder. AddDecal takes 8-bit colours, so the case's
        // float colour is set directly, without being rounded beforehand.
        brush = &AddDecal(e, "Brush", {c.start.x, 0, c.start.y}, Color32{}, radius);
        brush->SetColor(c.color);
      },
      c.floorSize, c.width, c.height);
  paintable_->SetEnabled(true);
  std::vector<Vec2> path;
  for (int i = 0; i < c.frames; ++i) {
    // Frame 0 stands at the start itself, so the path holds exactly the positions at which frames
    // were run. The height of 0.3 shows that a decal need not lie in the floor's plane to paint.
    const Vec2 at = c.start + c.step * static_cast<float>(i);
    brush->object().transform().localPosition = {at.x, 0.3f, at.y};
    path.push_back(at);
    engine_.RunFrame(kFrame);
  }

  const RenderTexture& surface = Surface();
  const float texelX = c.floorSize.x / static_cast<float>(c.width);
  const float texelZ = c.floorSize.y / static_cast<float>(c.height);
  // A quarter texel of slack for the rounding of texel centres on the very edge.
  const float slack = 0.25f * std::min(texelX, texelZ);
  int inside = 0, missed = 0, strayed = 0, foreign = 0;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      // Half a texel is added to get the centre, and half the floor is subtracted because the
      // floor is centred on the origin. On a 30-unit floor with 1024 texels, column 0 lies at
      // about -14.985.
      const Vec2 centre{-c.floorSize.x / 2 + (static_cast<float>(x) + 0.5f) * texelX,
                        -c.floorSize.y / 2 + (static_cast<float>(y) + 0.5f) * texelZ};
      const Color32 texel = surface.GetPixel(x, y);
      // Checked for the whole surface, including the thin ring around the edge that the distance
      // tests leave undecided, so blended edge texels are caught too.
      if (texel != c.painted && texel != kFloor) ++foreign;
      const float d = DistanceToPath(centre, path);
      // Texels within the slack on either side of the radius count as neither inside nor strayed.
      // For the 30 by 20 floor the slack is a quarter of 30/1024, about 0.007 units.
      if (d <= radius - slack) {
        ++inside;
        if (texel != c.painted) ++missed;
      } else if (d > radius + slack && texel != kFloor) {
        ++strayed;
      }
    }
  }
  // Guards against a vacuous pass: with hardly any texel inside the trail, zero misses would prove
  // nothing.
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(missed, 0) << "gaps in the trail";
  EXPECT_EQ(strayed, 0) << "paint away from the trail";
  EXPECT_EQ(foreign, 0) << "texels of neither the floor nor the painter";
}

// In the rounding case 1.3 and -0.2 lie outside the colour range and must clamp to 255 and 0. The
// edge case runs from x = -18 to 20 over a floor that spans -15 to 15, so the stroke enters and
// leaves the surface. The case names become part of the test names and must therefore be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    PaintTrail, PaintTrail,
    ::testing::Values(TrailCase{"AlongX", {-12, 1}, {2, 0}, 13, platform::ToFloat(kBlue), kBlue},
                      TrailCase{"AlongZ", {-4, -13}, {0, 2}, 14, platform::ToFloat(kOrange), kOrange},
                      TrailCase{"Diagonal", {-10, -11}, {1.414f, 1.414f}, 15,
                                platform::ToFloat(kBlue), kBlue},
                      // 0.5 × 255 is exactly 127.5, which goes to the even 128.
                      TrailCase{"FloatColourRoundsHalvesToEven", {10, 10}, {-1.2f, -1.6f}, 12,
                                ColorF{0.5f, 1.3f, -0.2f, 1.0f}, Color32{128, 255, 0, 255}},
                      TrailCase{"OffTheFloorEdgeOnANonSquareFloor", {-18, -2}, {2, 0.5f}, 20,
                                platform::ToFloat(kOrange), kOrange, {30, 20}, 1024, 512}),
    [](const ::testing::TestParamInfo<TrailCase>& info) { return info.param.name; });

// The discs cover x from -1 to 1 and from -0.2 to 1.8. The three probes thus lie in the first
// alone, in both, and in the second alone; the decal created later wins the overlap.
TEST_F(PaintScene, ALaterDecalOverwritesAnEarlierOneInTheSameFrame) {
  Load([](Engine& e) {
    AddDecal(e, "First", {0, 0, 0}, kBlue, 1.0f);
    AddDecal(e, "Second", {0.8f, 0, 0}, kOrange, 1.0f);
  });
  paintable_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  EXPECT_EQ(ColorAt({-0.7f, 0, 0}), kBlue);
  EXPECT_EQ(ColorAt({0.4f, 0, 0}), kOrange) << "where both paint, the second wins";
  EXPECT_EQ(ColorAt({1.5f, 0, 0}), kOrange);
}

// A stroke goes on from the disc its last capsule ended on, which it leaves as it is while
// nothing has painted over it since: decals crossing each other's ends, one standing still in
// another's path, and a write to the surface from outside the kit between two frames must all
// leave exactly the floor that painting every whole capsule again leaves.
TEST_F(PaintScene, StrokesThatCrossEachOtherLeaveExactlyTheFloorOfEveryWholeCapsule) {
  struct Walk {
    PaintDecal* decal;
    Vec2 from, step;
  };
  // East and North both reach (0, 0.2) at frame 20, and West passes over the still decal at frame
  // 10, so strokes overwrite each other's latest discs. The list follows creation order, which the
  // reference fill relies on.
  std::vector<Walk> walks;
  Load([&walks](Engine& e) {
    walks.push_back({&AddDecal(e, "East", {-3, 0, 0}, kBlue, 0.6f), {-3, 0}, {0.15f, 0.01f}});
    walks.push_back({&AddDecal(e, "North", {0, 0, -3}, kOrange, 0.5f), {0, -3}, {0.0f, 0.16f}});
    walks.push_back({&AddDecal(e, "Still", {1, 0, 1}, Color32{9, 9, 9, 255}, 0.7f), {1, 1}, {0, 0}});
    walks.push_back({&AddDecal(e, "West", {3, 0, 1.1f}, kBlue, 0.6f), {3, 1.1f}, {-0.2f, 0.0f}});
  });
  paintable_->SetEnabled(true);
  // Taken from the enabled texture so that the reference uses the same mapping from world to
  // texels as the surface under test.
  const platform::FloorArea area = *paintable_->Area();
  RenderTexture reference(Surface().width(), Surface().height(), kFloor);
  std::vector<Vec2> last(walks.size());
  for (int frame = 0; frame < 40; ++frame) {
    for (std::size_t i = 0; i < walks.size(); ++i) {
      Walk& w = walks[i];
      const Vec2 here = w.from + w.step * static_cast<float>(frame);
      w.decal->object().transform().localPosition = Vec3(here.x, 0.0f, here.y);
      // Filling in list order makes the same decal win each overlap as on the real surface. In
      // frame 0 there is no previous position, so the capsule shrinks to a disc at the current
      // one.
      platform::FillCapsule(reference, area, frame == 0 ? here : last[i], here, w.decal->radius,
                            w.decal->color32());
      last[i] = here;
    }
    engine_.RunFrame(kFrame);
    // Compared after each frame, because a later stroke could cover an earlier difference. The
    // assertion stops at the first frame that deviates.
    ASSERT_TRUE(Surface().pixels() == reference.pixels()) << "frame " << frame;
    if (frame == 36) {
      // With every other decal past it, the floor is cleared from outside the kit: the still
      // decal's next stamp must fill its disc again.
      for (RenderTexture* surface : {&Surface(), &reference}) {
        // Both surfaces are cleared, so frames 37 to 39 still compare like with like. A stroke
        // that took its last disc to be still there would leave bare floor where the reference is
        // painted.
        surface->Clear(kFloor);
      }
    }
  }
  // North goes on moving after the clear, so orange texels here show that painting resumed and
  // that the surfaces did not merely match while empty.
  EXPECT_GT(CountOf(Surface(), kOrange), 0u);
}

// `set` switches a decal off or on in one particular way, so the same test body serves all the
// ways of pausing.
struct PauseCase {
  std::string name;
  std::function<void(PaintDecal&, bool on)> set;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PaintPause : public PaintScene, public ::testing::WithParamInterface<PauseCase> {};

// The player's front decal goes off while it dives and comes back where it surfaces: nothing
// is painted meanwhile, and the new stroke does not join the old one.
TEST_P(PaintPause, AnInactiveDecalPaintsNothingAndRestartsWhereItIsReactivated) {
  PaintDecal* brush = nullptr;
  Load([&](Engine& e) {
    // The parent is there for the case that deactivates it; the other cases leave it alone.
    Object& holder = e.CreateObject("Holder");
    brush = &AddDecal(e, "Brush", {-10, 0, 0}, kBlue, 0.6f, &holder);
  });
  paintable_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  ASSERT_EQ(ColorAt({-10, 0, 0}), kBlue);
  // The count of a single stamp is the yardstick for both later checks: unchanged during the
  // pause, about doubled after it.
  const std::size_t oneDisc = CountOf(Surface(), kBlue);

  GetParam().set(*brush, false);
  // The brush crosses the floor while inactive, so painting at any of these stops would raise the
  // blue count.
  for (const float x : {-5.0f, 0.0f, 5.0f}) {
    brush->object().transform().localPosition = {x, 0, 0};
    engine_.RunFrame(kFrame);
  }
  EXPECT_EQ(CountOf(Surface(), kBlue), oneDisc) << "nothing painted while inactive";

  brush->object().transform().localPosition = {10, 0, 0};
  GetParam().set(*brush, true);
  engine_.RunFrame(kFrame);
  EXPECT_EQ(ColorAt({10, 0, 0}), kBlue);
  // The origin lies midway between the old disc at x = -10 and the new one at x = 10, so a joined
  // stroke would have covered it.
  EXPECT_EQ(ColorAt({0, 0, 0}), kFloor) << "no sweep from the old position";
  // Two discs' worth and no more (they sit differently on the texel grid: a few texels apart).
  EXPECT_NEAR(static_cast<double>(CountOf(Surface(), kBlue)), 2.0 * static_cast<double>(oneDisc), 8.0);
}

// The three cases switch off the decal's object, the component alone, and the parent object. The
// last does not touch the decal or its own object, so the decal has to respect the state of its
// ancestors.
INSTANTIATE_TEST_SUITE_P(
    PaintPause, PaintPause,
    ::testing::Values(
        PauseCase{"ObjectDeactivated", [](PaintDecal& d, bool on) { d.object().SetActive(on); }},
        PauseCase{"ComponentDisabled", [](PaintDecal& d, bool on) { d.SetEnabled(on); }},
        PauseCase{"ParentDeactivated",
                  [](PaintDecal& d, bool on) { d.object().parent()->SetActive(on); }}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });

TEST_F(PaintScene, DisablingTheFloorStopsPaintingAndEndsTheStroke) {
  PaintDecal* brush = nullptr;
  Load([&](Engine& e) { brush = &AddDecal(e, "Brush", {-10, 0, 0}, kBlue); });
  paintable_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  paintable_->SetEnabled(false);
  brush->object().transform().localPosition = {0, 0, 0};
  engine_.RunFrame(kFrame);
  // The surface outlives the disable, which is why it can still be read here.
  EXPECT_EQ(ColorAt({0, 0, 0}), kFloor);
  EXPECT_EQ(ColorAt({-10, 0, 0}), kBlue) << "the paint stays on the floor";

  paintable_->SetEnabled(true);
  // Checked before a frame runs, so it is the enable itself that clears the old paint.
  EXPECT_EQ(ColorAt({-10, 0, 0}), kFloor) << "a new enable starts a clean floor";
  brush->object().transform().localPosition = {10, 0, 0};
  engine_.RunFrame(kFrame);
  EXPECT_EQ(ColorAt({10, 0, 0}), kBlue);
  // This point lies between the brush's last position, x = 0, and its new one, x = 10. Bare floor
  // here means that neither that position nor the older one at x = -10 was joined to the new
  // stroke.
  EXPECT_EQ(ColorAt({5, 0, 0}), kFloor);
}

// --- Colour readers --------------------------------------------------------------------------

TEST_F(PaintScene, AReaderNotifiesOnlyWhenTheColourUnderItChanges) {
  PaintDecal* blue = nullptr;
  PaintDecal* orange = nullptr;
  ColorReader* reader = nullptr;
  std::vector<ColorF> heard;
  Load([&](Engine& e) {
    blue = &AddDecal(e, "Blue", {-8, 0, 4}, kBlue);
    orange = &AddDecal(e, "Orange", {8, 0, 4}, kOrange);
    Object& eye = e.CreateObject("Reader");
    eye.transform().localPosition = {2, 0, 4};
    reader = &eye.AddComponent<ColorReader>();
    // The listener asks the reader for its colour, so the reader must have stored the new value
    // before it notifies. The captured locals have to outlive the frames that may call it.
    reader->SetListener([&] { heard.push_back(reader->color()); });
  });
  engine_.RunFrame(kFrame);
  EXPECT_TRUE(heard.empty()) << "no surface yet";
  EXPECT_EQ(reader->color(), (ColorF{}));

  paintable_->SetEnabled(true);
  // The first reading of bare floor counts as a change from the reader's initial colour; the
  // second frame reads the same value and stays silent.
  engine_.RunFrame(kFrame);
  engine_.RunFrame(kFrame);
  ASSERT_EQ(heard.size(), 1u) << "bare floor twice is one notification";
  EXPECT_EQ(heard.back(), platform::ToFloat(kFloor));

  blue->object().transform().localPosition = {2, 0, 4};
  // Blue is painted and read in three frames, yet only the first of them brings a new colour.
  for (int i = 0; i < 3; ++i) engine_.RunFrame(kFrame);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), platform::ToFloat(kBlue));

  // Blue still stands on the same spot, but orange was created later and covers it. Exactly one
  // more notification shows that the reader does not sample between the two decals.
  orange->object().transform().localPosition = {2, 0, 4};
  engine_.RunFrame(kFrame);
  ASSERT_EQ(heard.size(), 3u) << "a later decal over the reader wins, and that is news";
  EXPECT_EQ(heard.back(), platform::ToFloat(kOrange));

  // x = 40 is beyond the floor's edge at 15. The reader keeps its last colour and does not fall
  // back to a default or notify.
  reader->object().transform().localPosition = {40, 0, 4};
  engine_.RunFrame(kFrame);
  EXPECT_EQ(heard.size(), 3u) << "off the floor nothing is read";
  EXPECT_EQ(reader->color(), platform::ToFloat(kOrange));
}

TEST_F(PaintScene, AReaderSeesTheDecalsOfTheSameFrame) {
  ColorReader* reader = nullptr;
  std::vector<Color32> heard;
  Load([&](Engine& e) {
    // The reader is created before the brush on purpose for this check: if creation order alone
    // decided, it would sample bare floor first. It sits 0.3 units from the centre of a disc of
    // radius 0.6, well inside the paint.
    Object& eye = e.CreateObject("Reader");
    eye.transform().localPosition = {0, 0, 0.3f};
    reader = &eye.AddComponent<ColorReader>();
    reader->SetListener([&] { heard.push_back(reader->color32()); });
    AddDecal(e, "Brush", {0, 0, 0}, kBlue);
  });
  paintable_->SetEnabled(true);
  engine_.RunFrame(kFrame);
  // One entry rules out a first notification for bare floor followed by a second for blue.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front(), kBlue) << "the decal painted before the reader sampled";
}

}  // namespace
