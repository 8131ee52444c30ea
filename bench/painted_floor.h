#pragma once
// The painted floors the floor-measurement benchmarks classify, shared by the native benchmark
// (bench/territory.cpp) and the browser build's (bench/web/territory.cpp), so both time the same
// pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "platform/render/color.h"

namespace bench {

using platform::Color32;

constexpr Color32 kBareFloor{200, 200, 200, 255};
constexpr Color32 kPlayerMap{255, 40, 0, 255};
// Seven rivals, the most a level has; the greens differ from the red-blue identity on purpose,
// as the painted texture's shading does.
constexpr std::array<Color32, 7> kRivalMaps{{{0, 90, 255, 255},
                                             {255, 10, 255, 255},
                                             {0, 200, 0, 255},
                                             {128, 128, 0, 255},
                                             {0, 30, 128, 255},
                                             {128, 250, 255, 255},
                                             {64, 64, 64, 255}}};
// The busiest level's colours (content/levels.json): unlike the set above, the low four bits of
// their blue already tell them apart, which the measurement uses.
constexpr Color32 kLevelPlayerMap{33, 118, 255, 255};
constexpr std::array<Color32, 7> kLevelRivalMaps{{{230, 57, 70, 255},
                                                  {255, 146, 0, 255},
                                                  {76, 201, 62, 255},
                                                  {142, 68, 173, 255},
                                                  {250, 205, 20, 255},
                                                  {255, 99, 178, 255},
                                                  {18, 170, 156, 255}}};
constexpr std::array<int, 3> kFloorSizes{512, 1024, 2048};

// A swept brush: each painter walks the floor with a disc a thirty-second of the floor wide,
// turning a little at every step, until about half the floor carries paint.
inline std::vector<Color32> PaintedFloor(int size, Color32 playerMap,
                                         const std::array<Color32, 7>& rivalMaps) {
  std::vector<Color32> floor(static_cast<std::size_t>(size) * size, kBareFloor);
  std::mt19937 random(20240611u + static_cast<unsigned>(size));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double radius = size / 64.0;
  const double step = radius * 0.5;

  struct Brush {
    Color32 map;
    double x, y, heading;
  };
  std::vector<Brush> brushes;
  brushes.push_back({playerMap, unit(random) * size, unit(random) * size, unit(random) * 6.28});
  for (const Color32 map : rivalMaps) {
    brushes.push_back({map, unit(random) * size, unit(random) * size, unit(random) * 6.28});
  }

  std::size_t painted = 0;
  const std::size_t target = floor.size() / 2;
  while (painted < target) {
    for (Brush& b : brushes) {
      b.heading += (unit(random) - 0.5) * 0.6;
      b.x += std::cos(b.heading) * step;
      b.y += std::sin(b.heading) * step;
      // Brushes turn back at the arena's walls.
      if (b.x < 0 || b.x >= size) b.heading = std::numbers::pi - b.heading;
      if (b.y < 0 || b.y >= size) b.heading = -b.heading;
      b.x = std::clamp(b.x, 0.0, size - 1.0);
      b.y = std::clamp(b.y, 0.0, size - 1.0);

      const int x0 = std::max(0, static_cast<int>(b.x - radius));
      const int x1 = std::min(size - 1, static_cast<int>(b.x + radius));
      const int y0 = std::max(0, static_cast<int>(b.y - radius));
      const int y1 = std::min(size - 1, static_cast<int>(b.y + radius));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const double dx = x - b.x, dy = y - b.y;
          if (dx * dx + dy * dy > radius * radius) continue;
          Color32& texel = floor[static_cast<std::size_t>(y) * size + x];
          if (texel == kBareFloor) ++painted;
          texel = b.map;
        }
      }
    }
  }
  return floor;
}

inline const std::vector<Color32>& Floor(int size) {
  static std::map<int, std::vector<Color32>> floors;
  auto it = floors.find(size);
  if (it == floors.end()) it = floors.emplace(size, PaintedFloor(size, kPlayerMap, kRivalMaps)).first;
  return it->second;
}

// The same brushes' walks in the busiest level's colours.
inline const std::vector<Color32>& LevelFloor(int size) {
  static std::map<int, std::vector<Color32>> floors;
  auto it = floors.find(size);
  if (it == floors.end()) {
    it = floors.emplace(size, PaintedFloor(size, kLevelPlayerMap, kLevelRivalMaps)).first;
  }
  return it->second;
}

// Share of the floor that carries paint [0..1].
inline double PaintedShare(const std::vector<Color32>& floor) {
  const auto bare = std::count(floor.begin(), floor.end(), kBareFloor);
  return 1.0 - static_cast<double>(bare) / static_cast<double>(floor.size());
}

// The floor summed as 32-bit words, one word after the other, as the compiler builds the loop.
inline std::uint32_t ReadLoop(std::span<const Color32> pixels) {
  std::uint32_t total = 0;
  for (const Color32 c : pixels) {
    std::uint32_t word;
    std::memcpy(&word, &c, sizeof word);
    total += word;
  }
  return total;
}

}  // namespace bench
