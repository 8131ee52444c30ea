// The painting kit's share of a frame in a match with seven rivals: eight painters (the player
// and seven rivals) each stamp one decal, swept from the last frame, while the player's back
// decal waits inactive and its colour reader samples the floor in front of it. Painters run at
// 9 units per second at 60 frames per second on the 30 × 30 arena, bouncing off its walls.
// Also: the read-back of the whole floor that the measuring cycle makes every two seconds.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/paint/color_reader.h"
#include "platform/paint/paint_decal.h"
#include "platform/paint/paint_kit.h"
#include "platform/paint/paintable_texture.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"

namespace {

using platform::Engine;
using platform::Object;
using platform::Vec3;

constexpr float kArena = 30.0f;
constexpr float kSpeed = 9.0f;         // [world units per second]
constexpr float kFrame = 1.0f / 60.0f;  // [seconds]
constexpr float kRadius = 0.6f;        // [world units]
constexpr int kPainters = 8;

struct Painter {
  Object* object;
  Vec3 heading;
};

class Match {
 public:
  explicit Match(int texels) {
    engine_.SetSceneBuilder([this, texels](Engine& e, int) { Build(e, texels); });
    engine_.LoadSceneNow(0);
    floor_->SetEnabled(true);
  }

  // One frame of running: every painter steps ahead, then the kit paints and readers read.
  void Frame() {
    for (Painter& p : painters_) Step(p);
    engine_.paint().Update();
  }

  platform::RenderTexture& surface() { return *floor_->surface(); }
  Engine& engine() { return engine_; }

 private:
  void Build(Engine& e, int texels) {
    Object& floor = e.CreateObject("Floor");
    auto& renderer = floor.AddComponent<platform::Renderer>();
    renderer.shape = platform::Renderer::Shape::Plane;
    renderer.size = {kArena, 0.0f, kArena};
    floor_ = &floor.AddComponent<platform::PaintableTexture>();
    floor_->floorColor = {200, 200, 200, 255};
    floor_->SetSize(texels, texels);
    floor_->SetEnabled(false);
    for (int i = 0; i < kPainters; ++i) {
      Object& body = e.CreateObject(i == 0 ? "Player" : "Rival");
      // Spread round the arena, each heading its own way.
      const float angle = 0.7f + 2.39996f * static_cast<float>(i);
      body.transform().localPosition = {std::cos(angle) * 9.0f, 0.0f, std::sin(angle) * 9.0f};
      Object& front = e.CreateObject("Front paint", &body);
      auto& decal = front.AddComponent<platform::PaintDecal>();
      decal.radius = kRadius;
      decal.SetColor({0.1f * static_cast<float>(i), 0.5f, 1.0f - 0.1f * static_cast<float>(i), 1});
      if (i == 0) {
        Object& back = e.CreateObject("Back paint", &body);
        back.AddComponent<platform::PaintDecal>().radius = kRadius;
        back.SetActive(false);
        Object& eye = e.CreateObject("Colour reader", &body);
        eye.transform().localPosition = {0.0f, 0.0f, 0.8f};
        eye.AddComponent<platform::ColorReader>().SetListener([this] { ++heard_; });
      }
      painters_.push_back({&body, {std::cos(angle * 3.1f), 0.0f, std::sin(angle * 3.1f)}});
    }
  }

  static void Step(Painter& p) {
    Vec3 at = p.object->transform().localPosition + p.heading * (kSpeed * kFrame);
    const float wall = kArena * 0.5f - 1.0f;
    if (std::abs(at.x) > wall) p.heading.x = -p.heading.x;
    if (std::abs(at.z) > wall) p.heading.z = -p.heading.z;
    at = glm::clamp(at, Vec3(-wall), Vec3(wall));
    p.object->transform().localPosition = at;
  }

  Engine engine_;
  platform::PaintableTexture* floor_ = nullptr;
  std::vector<Painter> painters_;
  int heard_ = 0;
};

void BM_PaintFrame(benchmark::State& state) {
  Match match(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i) match.Frame();  // strokes under way
  for (auto _ : state) {
    match.Frame();
    benchmark::DoNotOptimize(match.surface().pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kPainters);
  state.counters["texels/unit"] = static_cast<double>(state.range(0)) / kArena;
}
BENCHMARK(BM_PaintFrame)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_ReadBack(benchmark::State& state) {
  Match match(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i) match.Frame();
  platform::RenderTexture& surface = match.surface();
  platform::Texture2D readback(surface.width(), surface.height());
  std::vector<platform::Color32> colors;
  for (auto _ : state) {
    match.engine().render().SetActiveTarget(&surface);
    readback.ReadPixels(match.engine().render(), {0, 0, surface.width(), surface.height()}, 0, 0);
    readback.Apply();
    match.engine().render().SetActiveTarget(nullptr);
    colors = readback.GetPixels32();
    benchmark::DoNotOptimize(colors.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(surface.pixels().size()) *
                          static_cast<std::int64_t>(sizeof(platform::Color32)));
}
BENCHMARK(BM_ReadBack)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
