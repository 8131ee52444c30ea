#pragma once
// A point in the GL command stream: whether the driver has carried out every command issued
// before it, asked without waiting. A browser's GPU side compiles shaders and makes buffers on
// its own while the page goes on; asking it for a result before it is done (a link status, a
// target's completeness) holds the page until it is, so the page asks this first.
namespace presentation {

class GpuFence {
 public:
  /// Puts the fence after every command issued so far (needs a current GL context).
  GpuFence();
  GpuFence(const GpuFence&) = delete;
  GpuFence& operator=(const GpuFence&) = delete;
  ~GpuFence();

  /// Whether the driver has got through every command before the fence (never waits; true
  /// where the driver gave no fence).
  bool Passed();

 private:
  void* sync_ = nullptr;
  bool passed_ = false;
};

}  // namespace presentation
