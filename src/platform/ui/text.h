#pragma once
// A text widget. Whoever needs to hear of its changes (the match trace) listens for them.
#include <functional>
#include <string>

#include "platform/core/component.h"

namespace platform {

enum class TextAlign { Default, Center };

class Text : public Component {
 public:
  TextAlign align = TextAlign::Default;
  /// Font size [pixels of the reference screen].
  float fontSize = 48.0f;
  /// Called after each change of the text by SetText.
  std::function<void(const Text&)> onChanged;

  const std::string& text() const { return text_; }
  /// Sets the text; a change is told to onChanged.
  void SetText(std::string text);
  /// Authored starting text: set without telling anyone.
  void SetInitialText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

}  // namespace platform
