#pragma once
// 64-bit FNV-1a over bytes: a small fingerprint, the same on every machine and in every build.
#include <cstdint>
#include <string_view>

namespace platform {

/// FNV-1a 64 of `bytes`, continued from `hash` (the offset basis starts a fresh one).
constexpr std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace platform
