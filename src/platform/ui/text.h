#pragma once
// A text widget. When it has a trace name, every change of its text goes to the trace.
#include <string>

#include "platform/core/component.h"

namespace platform {

enum class TextAlign { Default, Center };

class Text : public Component {
 public:
  /// Name under which changes are traced ("" for none).
  std::string traceName;
  TextAlign align = TextAlign::Default;
  /// Font size [pixels at the reference 1080 x 1920 screen].
  float fontSize = 48.0f;

  const std::string& text() const { return text_; }
  /// Sets the text; a change is traced.
  void SetText(std::string text);
  /// Authored starting text: set without a trace line.
  void SetInitialText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

}  // namespace platform
