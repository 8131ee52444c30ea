/*
 * Exercises the rendering layer through its public calls: float and 8-bit colour conversion,
 * frustum visibility, world bounds, camera projection, pixel read-back and the change tracking of
 * render textures. Tests that need objects hand the engine a builder lambda, which stores pointers
 * to the new components in locals of the test. Those pointers stay null until LoadSceneNow(0) has
 * run the builder, so the load comes before any use of them. The visibility tests then run a frame
 * and ask the renderer itself, while the texture tests work on small textures whose expected
 * texels are worked out independently, one by one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/bounds.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"

namespace {

using platform::Bounds;
using platform::Camera;
using platform::Color32;
using platform::ColorF;
using platform::Engine;
using platform::Object;
using platform::Renderer;
using platform::Vec2;
using platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// Compares axis by axis, so the tolerance bounds the error of each component and not the distance
// between the points. A failure is reported at the lines in here, so the values in the message are
// the clue to which call it was.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// --- Colours -----------------------------------------------------------------------------

TEST(ColorConversion, EveryEightBitValueSurvivesTheTripThroughFloats) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int v = 0; v < 256; ++v) {
    const auto c = static_cast<std::uint8_t>(v);
    // The channels run at different rates, v = 30 giving {30, 225, 10, 30}, so a mix-up between
    // red, green and blue changes the result.
    const Color32 original{c, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 3),
                           c};
    EXPECT_EQ(platform::ToColor32(platform::ToFloat(original)), original) << "value " << v;
  }
}

TEST(ColorConversion, ExactHalvesRoundToTheEvenNeighbour) {
  // Stops at 254, whose half of 254.5 is the last one between two channel values; 255.5 would
  // already be out of range.
  for (int k = 0; k < 255; ++k) {
    const float v = (static_cast<float>(k) + 0.5f) / 255.0f;
    // The case only means something if v × 255 lands exactly on the half in single precision.
    ASSERT_EQ(v * 255.0f, static_cast<float>(k) + 0.5f) << "k " << k;
    // k = 2 stands for 2.5 and must give 2, while k = 3 stands for 3.5 and must give 4. Adding a
    // half and cutting off the fraction would turn 2.5 into 3 and fail on the even values of k.
    const int even = k % 2 == 0 ? k : k + 1;
    EXPECT_EQ(platform::ToChannel8(v), even) << "k " << k;
  }
}

TEST(ColorConversion, OutOfRangeChannelsClampAndNaNReadsAsZero) {
  struct Case {
    float value;
    int expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // NaN compares false with everything, so a clamp built from plain comparisons can let it through
  // to the integer cast; it is expected to come out as 0. The 0.5 entry is an exact half once
  // more: 127.5 goes to the even 128.
  const Case cases[] = {{-0.25f, 0},    {1.75f, 255}, {std::nanf(""), 0},
                        {inf, 255},     {-inf, 0},    {0.5f, 128},
                        {1.0f, 255},    {0.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(platform::ToChannel8(c.value), c.expected) << c.value;
  // The whole-colour conversion has to follow the same channel rules: 0.5 becomes 128, 1.2 clamps
  // to 255 and -0.1 to 0.
  EXPECT_EQ(platform::ToColor32(ColorF{0.5f, 1.2f, -0.1f, 1.0f}), (Color32{128, 255, 0, 255}));
}

// --- Visibility --------------------------------------------------------------------------

struct VisibilityCase {
  // Also becomes the last part of the test's name, so it must be unique within the list and made
  // of letters and digits only.
  std::string name;
  Vec3 rendererAt;
  // Full edge lengths, so a box reaches half of this to each side. At z = 101 a unit box begins at
  // 100.5 and is past the far plane; at z = 100.4 it begins at 99.9 and still reaches in.
  Vec3 rendererSize = Vec3(1.0f);
  // Width over height. The default is a portrait view; 16/9 widens the half-width at depth 10 from
  // 3.25 to about 10.3, which brings a renderer at x = 6 into view.
  float aspect = 9.0f / 16.0f;
  bool rendererEnabled = true;
  bool rendererActive = true;
  bool cameraEnabled = true;
  bool cameraActive = true;
  // False unless a case says otherwise, so the cases that leave it out expect the renderer to be
  // culled.
  bool visible = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's own
// namespace. Without it a failing case would be printed as raw bytes.
void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class RenderVisibility : public ::testing::TestWithParam<VisibilityCase> {};

// The camera stands at the origin looking along +z: 60° vertically, so at depth 10 the view
// reaches 5.77 up and down and, at 9/16, 3.25 left and right.
TEST_P(RenderVisibility, FollowsTheCameraFrustum) {
  const VisibilityCase& c = GetParam();
  Engine engine;
  Renderer* renderer = nullptr;
  Camera* camera = nullptr;
  // Captures by reference, so that the builder can fill in the two pointers declared above.
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& eye = e.CreateObject("Camera");
    camera = &eye.AddComponent<Camera>();
    camera->aspect = c.aspect;
    // Component and object have separate switches on both sides. The last four cases turn off one
    // of them each, with the renderer straight ahead at depth 10, where the InFront case shows it
    // is otherwise seen.
    camera->SetEnabled(c.cameraEnabled);
    eye.SetActive(c.cameraActive);
    Object& thing = e.CreateObject("Thing");
    thing.transform().localPosition = c.rendererAt;
    renderer = &thing.AddComponent<Renderer>();
    renderer->size = c.rendererSize;
    renderer->SetEnabled(c.rendererEnabled);
    thing.SetActive(c.rendererActive);
  });
  engine.LoadSceneNow(0);
  engine.RunFrame(kFrame);
  EXPECT_EQ(renderer->IsVisible(), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    RenderVisibility, RenderVisibility,
    ::testing::Values(
        VisibilityCase{.name = "InFront", .rendererAt = {0, 0, 10}, .visible = true},
        VisibilityCase{.name = "Behind", .rendererAt = {0, 0, -10}},
        VisibilityCase{.name = "BesideOutOfView", .rendererAt = {6, 0, 10}},
        VisibilityCase{.name = "StraddlingTheSideEdge", .rendererAt = {3.6f, 0, 10}, .visible = true},
        VisibilityCase{.name = "AboveOutOfView", .rendererAt = {0, 7, 10}},
        VisibilityCase{.name = "LandscapeAspectSeesFurtherSideways",
                       .rendererAt = {6, 0, 10},
                       .aspect = 16.0f / 9.0f,
                       .visible = true},
        VisibilityCase{.name = "BeyondTheFarPlane", .rendererAt = {0, 0, 101}},
        VisibilityCase{.name = "ReachingIntoTheFarPlane", .rendererAt = {0, 0, 100.4f}, .visible = true},
        VisibilityCase{.name = "NearerThanTheNearPlane",
                       .rendererAt = {0, 0, 0.1f},
                       .rendererSize = Vec3(0.1f)},
        VisibilityCase{.name = "LargeBoxAroundTheCamera",
                       .rendererAt = {0, 0, -3},
                       .rendererSize = Vec3(8.0f),
                       .visible = true},
        VisibilityCase{.name = "DisabledRenderer", .rendererAt = {0, 0, 10}, .rendererEnabled = false},
        VisibilityCase{.name = "InactiveRendererObject", .rendererAt = {0, 0, 10}, .rendererActive = false},
        VisibilityCase{.name = "DisabledCamera", .rendererAt = {0, 0, 10}, .cameraEnabled = false},
        VisibilityCase{.name = "InactiveCameraObject", .rendererAt = {0, 0, 10}, .cameraActive = false}),
    [](const ::testing::TestParamInfo<VisibilityCase>& info) { return info.param.name; });

TEST(RenderWorldTest, AnyOfSeveralCamerasMakesARendererVisible) {
  Engine engine;
  Renderer* east = nullptr;
  Renderer* north = nullptr;
  Object* turning = nullptr;
  Camera* second = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    // Left in its default pose looking along +z, this camera sees North at z = 10 but not East,
    // which lies beside it at depth 0.
    e.CreateObject("Camera").AddComponent<Camera>();
    turning = &e.CreateObject("Turning camera");
    // A quarter turn about +y carries the forward axis from +z to +x, straight at East.
    turning->transform().localRotation = platform::EulerDegrees(0, 90, 0);
    second = &turning->AddComponent<Camera>();
    Object& a = e.CreateObject("East");
    a.transform().localPosition = {10, 0, 0};
    east = &a.AddComponent<Renderer>();
    Object& b = e.CreateObject("North");
    b.transform().localPosition = {0, 0, 10};
    north = &b.AddComponent<Renderer>();
  });
  engine.LoadSceneNow(0);
  engine.RunFrame(kFrame);
  EXPECT_TRUE(north->IsVisible());
  EXPECT_TRUE(east->IsVisible()) << "the second camera, turned to +x, sees it";

  // No frame runs between these changes and the checks: IsVisible has to answer for the cameras as
  // they are now, not for what the last frame saw.
  turning->SetActive(false);
  EXPECT_FALSE(east->IsVisible());
  turning->SetActive(true);
  turning->transform().localRotation = platform::EulerDegrees(0, -90, 0);
  EXPECT_FALSE(east->IsVisible()) << "turned to -x, it looks away";

  // Removes the component alone; its object stays in the scene. The counts are read after another
  // frame, so they hold whether the removal happens at once or is put off until that frame.
  engine.DestroyComponent(*second);
  engine.RunFrame(kFrame);
  EXPECT_EQ(engine.render().cameras().size(), 1u);
  EXPECT_EQ(engine.render().mainCamera(), engine.render().cameras().front());
}

TEST(RenderWorldTest, RenderersLeaveTheRegistryWhenDestroyed) {
  Engine engine;
  Object* thing = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    thing = &e.CreateObject("Thing");
    thing->AddComponent<Renderer>();
    e.CreateObject("Other").AddComponent<Renderer>();
  });
  engine.LoadSceneNow(0);
  ASSERT_EQ(engine.render().renderers().size(), 2u);
  engine.Destroy(*thing);
  engine.RunFrame(kFrame);
  // Has to be an ASSERT, because front() on an empty list in the next check would be undefined
  // behaviour.
  ASSERT_EQ(engine.render().renderers().size(), 1u);
  EXPECT_EQ(engine.render().renderers().front()->object().name(), "Other");
}

TEST(RenderWorldTest, WorldBoundsFollowRotationScaleAndParents) {
  Engine engine;
  Renderer* rotated = nullptr;
  Renderer* diagonal = nullptr;
  engine.SetSceneBuilder([&](Engine& e, int) {
    Object& parent = e.CreateObject("Parent");
    parent.transform().localPosition = {5, 0, 0};
    parent.transform().localScale = Vec3(2.0f);
    Object& child = e.CreateObject("Child", &parent);
    child.transform().localRotation = platform::EulerDegrees(0, 90, 0);
    rotated = &child.AddComponent<Renderer>();
    rotated->size = {2, 1, 1};
    rotated->center = {1, 0, 0};
    Object& turned = e.CreateObject("Turned");
    turned.transform().localRotation = platform::EulerDegrees(0, 45, 0);
    diagonal = &turned.AddComponent<Renderer>();
  });
  // No frame is run here, so the bounds must come out right from the transforms as the builder
  // left them.
  engine.LoadSceneNow(0);
  // Local +x turns to world -z under a quarter turn about +y, then doubles.
  const Bounds a = rotated->WorldBounds();
  // The local centre (1, 0, 0) turns to (0, 0, -1), the parent's scale makes it (0, 0, -2), and
  // the parent's position adds 5 on x.
  ExpectNear(a.center, {5, 0, -2}, 1e-5f);
  // Extents are half sizes: (1, 0.5, 0.5) trades x and z under the quarter turn, giving (0.5, 0.5,
  // 1), and then doubles.
  ExpectNear(a.extents, {1, 1, 2}, 1e-5f);
  const Bounds b = diagonal->WorldBounds();
  // A unit box turned by 45° reaches 0.5·cos 45° + 0.5·sin 45° ≈ 0.707 along x and z, so the
  // axis-aligned bounds grow around it, while y keeps its 0.5.
  const float half = std::sqrt(2.0f) / 2.0f;
  ExpectNear(b.extents, {half, 0.5f, half}, 1e-5f);
}

// --- Camera projections ------------------------------------------------------------------

class RenderCameraProjection : public ::testing::Test {
 protected:
  // The camera is both moved and pitched, so a projection that drops the position or the rotation
  // cannot pass as it could with a camera at the origin.
  void SetUp() override {
    engine_.SetSceneBuilder([&](Engine& e, int) {
      Object& eye = e.CreateObject("Camera");
      eye.transform().localPosition = {2, 10, -10};
      eye.transform().localRotation = platform::EulerDegrees(45, 0, 0);
      camera_ = &eye.AddComponent<Camera>();
    });
    engine_.LoadSceneNow(0);
  }

  // 1080 over 1920 is 9/16, the same ratio the side edge is worked out with below.
  static constexpr int kWidth = 1080;
  static constexpr int kHeight = 1920;
  Engine engine_;
  // Points into the scene held by engine_ and is filled in by the builder; the fixture does not
  // delete it.
  Camera* camera_ = nullptr;
};

TEST_F(RenderCameraProjection, TheViewAxisLandsInTheScreenCentreAndTheTopEdgeAtTheTop) {
  const platform::Transform& t = camera_->object().transform();
  // A point on the view axis must land in the middle of the screen, and the z that comes back is
  // the distance along that axis, 12, rather than a depth scaled to 0..1.
  const Vec3 ahead = t.Position() + t.Forward() * 12.0f;
  ExpectNear(camera_->WorldToScreen(ahead, kWidth, kHeight), {540, 960, 12}, 1e-2f);
  // Half of the 60° vertical angle gives 12 × tan 30° ≈ 6.93 units up to the top edge. That edge
  // is y = 1920, so screen y grows upwards from the bottom.
  const Vec3 top = ahead + t.Up() * (12.0f * std::tan(glm::radians(30.0f)));
  ExpectNear(camera_->WorldToScreen(top, kWidth, kHeight), {540, 1920, 12}, 1e-2f);
  // The half-width is the half-height times the aspect, 6.93 × 9/16 ≈ 3.90, and the left edge is x
  // = 0.
  const Vec3 left = ahead - t.Right() * (12.0f * std::tan(glm::radians(30.0f)) * 9.0f / 16.0f);
  ExpectNear(camera_->WorldToScreen(left, kWidth, kHeight), {0, 960, 12}, 1e-2f);
}

TEST_F(RenderCameraProjection, ScreenRaysStartOnTheNearPlaneAndProjectBackToTheirPixel) {
  const platform::Transform& t = camera_->object().transform();
  for (const Vec2 pixel : {Vec2(540, 960), Vec2(0, 0), Vec2(100, 1700), Vec2(1080, 300)}) {
    const platform::Ray ray = camera_->ScreenToRay(pixel, kWidth, kHeight);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // Measured along the forward axis and not as plain distance: the ray of a corner pixel starts
    // further from the camera than nearPlane, yet still on the plane.
    EXPECT_NEAR(glm::dot(ray.origin - t.Position(), t.Forward()), camera_->nearPlane, 1e-4f);
    // Every point of a ray covers the same pixel, so the distance of 9 is arbitrary as long as it
    // lies in front of the camera.
    const Vec3 back = camera_->WorldToScreen(ray.GetPoint(9.0f), kWidth, kHeight);
    EXPECT_NEAR(back.x, pixel.x, 0.05f);
    EXPECT_NEAR(back.y, pixel.y, 0.05f);
  }
  // The centre ray looks straight along the camera's forward axis.
  ExpectNear(camera_->ScreenToRay({540, 960}, kWidth, kHeight).direction, t.Forward(), 1e-5f);
}

// --- Read-back ---------------------------------------------------------------------------

Color32 Pattern(int x, int y) {
  // Stores the coordinates in the texel itself, (3, 2) giving {3, 2, 7, 255}, so a misplaced texel
  // tells where it came from. Coordinates must stay below 256 to survive the casts.
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255};
}

struct ReadCase {
  std::string name;
  platform::RectInt rect;
  int destX = 0, destY = 0;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RenderReadPixels : public ::testing::TestWithParam<ReadCase> {};

// An 8 × 6 source read into a 5 × 5 texture: whatever falls outside either one is left out,
// and the rest lands exactly where the offsets put it.
TEST_P(RenderReadPixels, CopiesTheOverlapOfBothTexturesAndNothingElse) {
  const ReadCase& c = GetParam();
  platform::RenderTexture source(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) source.pixels()[static_cast<std::size_t>(y * 8 + x)] = Pattern(x, y);
  platform::Texture2D dest(5, 5);
  dest.ReadPixels(source, c.rect, c.destX, c.destY);
  for (int dy = 0; dy < 5; ++dy) {
    for (int dx = 0; dx < 5; ++dx) {
      // Works backwards from the destination: first the place within the rectangle, then the
      // source texel. With rect {1, 1, 3, 2} put at (2, 3), destination (4, 4) is place (2, 1) and
      // must hold source (3, 2).
      const int rx = dx - c.destX, ry = dy - c.destY;
      const int sx = c.rect.x + rx, sy = c.rect.y + ry;
      // The texel must lie in the rectangle and in the source; the loops already keep it in the
      // destination. With the source corner at (-2, -1), destination (0, 0) would come from
      // outside, and the first texel copied is (2, 1), from source (0, 0).
      const bool copied = rx >= 0 && rx < c.rect.width && ry >= 0 && ry < c.rect.height &&
                          sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
      // Texels that are left out must keep the value a new Texture2D starts with.
      const Color32 expected = copied ? Pattern(sx, sy) : Color32{};
      EXPECT_EQ(dest.GetPixels32()[static_cast<std::size_t>(dy * 5 + dx)], expected)
          << "texel " << dx << "," << dy;
    }
  }
}

// Clipping on the low side of the destination must also move the start in the source: with the
// offset (-3, -2), destination (0, 0) receives source (3, 2). The rectangle at (4, 3) runs off the
// source instead, leaving 4 × 3 texels to copy.
INSTANTIATE_TEST_SUITE_P(
    RenderReadPixels, RenderReadPixels,
    ::testing::Values(ReadCase{"WholeDestinationFromTheCorner", {0, 0, 5, 5}},
                      ReadCase{"LargerThanBoth", {0, 0, 20, 20}},
                      ReadCase{"OffsetSourceCorner", {4, 3, 5, 5}},
                      ReadCase{"OffsetDestination", {1, 1, 3, 2}, 2, 3},
                      ReadCase{"NegativeSourceCorner", {-2, -1, 5, 5}},
                      ReadCase{"NegativeDestination", {0, 0, 5, 5}, -3, -2},
                      ReadCase{"EntirelyOutside", {10, 10, 3, 3}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(RenderReadBack, ReadsTheActiveTargetAndRefusesWithoutOne) {
  Engine engine;
  engine.SetSceneBuilder([](Engine&, int) {});
  engine.LoadSceneNow(0);
  platform::RenderTexture target(4, 3, Color32{9, 8, 7, 255});
  platform::Texture2D readback(4, 3);
  // This overload reads from the render world's active target. None has been set yet, so it must
  // throw rather than leave the texture quietly unfilled.
  EXPECT_THROW(readback.ReadPixels(engine.render(), {0, 0, 4, 3}, 0, 0), std::logic_error);

  engine.render().SetActiveTarget(&target);
  readback.ReadPixels(engine.render(), {0, 0, 4, 3}, 0, 0);
  // Reading and applying are separate steps: applied() stays false after the read until Apply is
  // called.
  EXPECT_FALSE(readback.applied());
  readback.Apply();
  EXPECT_TRUE(readback.applied());
  EXPECT_EQ(readback.GetPixels32(), target.pixels());
}

TEST(RenderTextureTest, ResizeRecreatesClearedAndMarksEveryRowChanged) {
  platform::RenderTexture target(4, 4, Color32{1, 2, 3, 4});
  // A new texture counts as changed everywhere, so that has to be cleared before the range marked
  // next can be seen by itself.
  target.ClearChangedRows();
  target.MarkRowsChanged(1, 2);
  EXPECT_EQ(target.changedRowBegin(), 1);
  // The end is exclusive: 1 to 2 means row 1 alone.
  EXPECT_EQ(target.changedRowEnd(), 2);
  target.Resize(6, 2);
  EXPECT_EQ(target.width(), 6);
  EXPECT_EQ(target.height(), 2);
  // 6 × 2 gives 12 texels, in the default colour and not in the fill colour given to the
  // constructor.
  EXPECT_EQ(target.pixels(), std::vector<Color32>(12, Color32{}));
  EXPECT_EQ(target.changedRowBegin(), 0);
  EXPECT_EQ(target.changedRowEnd(), 2);
  EXPECT_THROW(target.Resize(0, 4), std::invalid_argument);
}

// The columns a host uploads: each row keeps the union of the boxes marked over it, clipped to
// the texture, until the host forgets them; whole rows when rows alone are marked.
TEST(RenderTextureTest, EachRowKeepsTheColumnsMarkedOverItUntilForgotten) {
  platform::RenderTexture target(10, 6);
  // Folds the result and the two out parameters into one value. (-1, -1) stands for an unchanged
  // row and cannot be mistaken for a range, since ranges are clipped to begin at 0 or later.
  const auto columns = [&](int row) {
    int begin = -1, end = -1;
    return target.ChangedColumns(row, &begin, &end) ? std::pair(begin, end) : std::pair(-1, -1);
  };
  EXPECT_EQ(columns(0), std::pair(0, 10)) << "a new texture is changed everywhere";
  target.ClearChangedRows();
  for (int row = 0; row < 6; ++row) EXPECT_EQ(columns(row), std::pair(-1, -1)) << row;

  const std::uint64_t revision = target.revision();
  // The arguments are row begin, row end, column begin and column end, with both ends exclusive.
  target.MarkChanged(1, 3, 2, 4);
  target.MarkChanged(2, 4, 6, 7);
  target.MarkChanged(5, 9, -3, 1);   // clipped to the texture
  target.MarkChanged(0, 1, 5, 5);    // no columns: nothing
  target.MarkChanged(0, 6, 12, 14);  // right of the texture: nothing
  // Of the five calls only the first three touch a texel; the empty box and the one beyond column
  // 10 must leave the revision alone.
  EXPECT_EQ(target.revision(), revision + 3);
  // The row range is a single span around the changes, 1 to 6, and so takes in row 4, which the
  // per-row columns report as unchanged.
  EXPECT_EQ(target.changedRowBegin(), 1);
  EXPECT_EQ(target.changedRowEnd(), 6);
  // Row 2 was marked with 2 to 4 and with 6 to 7. It keeps one span from 2 to 7, so columns 4 and
  // 5 are included although nothing marked them.
  const std::pair<int, int> expected[] = {{-1, -1}, {2, 4}, {2, 7}, {6, 7}, {-1, -1}, {0, 1}};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(columns(row), expected[row]) << row;

  target.ClearChangedRows();
  target.MarkRowsChanged(4, 5);
  EXPECT_EQ(columns(2), std::pair(-1, -1)) << "forgotten";
  EXPECT_EQ(columns(4), std::pair(0, 10));
  // After a resize the whole new area counts as changed, including rows 6 and 7, which did not
  // exist before.
  target.Resize(3, 8);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(columns(row), std::pair(0, 3)) << row;
}

}  // namespace
