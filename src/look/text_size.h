#pragma once

namespace presentation {

// How large the HUD's and the screens' texts are drawn.
enum class TextSize { Normal, Large };

}  // namespace presentation
