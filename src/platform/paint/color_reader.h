#pragma once
// Reads the floor's colour under its object and tells a listener each time it changes. The
// painting kit samples every reader once per frame, right after the decals have painted.
#include <functional>
#include <utility>

#include "platform/core/component.h"
#include "platform/render/color.h"

namespace platform {

class ColorReader : public Component {
 public:
  /// The latest sample as floats (8-bit / 255, alpha as stored); zero before the first.
  ColorF color() const { return ToFloat(sample_); }
  /// The latest sample in 8 bits.
  Color32 color32() const { return sample_; }
  /// Whether the reader has sampled the floor at least once.
  bool hasSample() const { return hasSample_; }
  /// Called after each sample that differs from the one before (the first one included).
  void SetListener(std::function<void()> onChange) { listener_ = std::move(onChange); }

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  friend class PaintKit;
  /// Takes a sample; notifies the listener when it is new.
  void Receive(Color32 sample);

  Color32 sample_{};
  bool hasSample_ = false;
  std::function<void()> listener_;
};

}  // namespace platform
