// The camera renders a depth texture from the scene's start, whatever else it was asked for.
#include <gtest/gtest.h>

#include <cstdint>

#include "arena/fix_mobile_depth.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace {

using platform::Camera;

struct DepthCase {
  std::uint32_t authored;
  std::uint32_t after;
};

class FixMobileDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(FixMobileDepthTest, AddsTheDepthFlagAndKeepsTheOthers) {
  const DepthCase c = GetParam();
  platform::Engine engine(1);
  // Filled in by the builder when the scene loads; the scene's object holds the camera, so the
  // pointer is good only while that scene lives.
  Camera* camera = nullptr;
  engine.SetSceneBuilder([&](platform::Engine& e, int) {
    platform::Object& o = e.CreateObject("camera");
    camera = &o.AddComponent<Camera>();
    // Written before the component is added, so the component meets the authored flags and not the
    // camera's defaults.
    camera->depthTextureMode = c.authored;
    o.AddComponent<game::FixMobileDepth>();
  });
  engine.LoadSceneNow(0);
  EXPECT_EQ(camera->depthTextureMode, c.after);
}

// Starts from no flags, from Depth already set, which must stay set, and from one and two other
// flags, which must survive.
INSTANTIATE_TEST_SUITE_P(
    Modes, FixMobileDepthTest,
    ::testing::Values(DepthCase{0, Camera::Depth}, DepthCase{Camera::Depth, Camera::Depth},
                      DepthCase{Camera::Normals, Camera::Normals | Camera::Depth},
                      DepthCase{Camera::Normals | Camera::MotionVectors,
                                Camera::Normals | Camera::MotionVectors | Camera::Depth}));

}  // namespace
