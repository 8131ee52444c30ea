#include "platform/render/render_texture.h"

#include <algorithm>

namespace platform {

RenderTexture::RenderTexture(int width, int height, Color32 fill) : Texture(width, height, fill) {
  MarkRowsChanged(0, height);
}

void RenderTexture::Resize(int width, int height) {
  Recreate(width, height, Color32{});
  ClearChangedRows();
  MarkRowsChanged(0, height);
}

void RenderTexture::Clear(Color32 color) {
  std::fill(texels_.begin(), texels_.end(), color);
  MarkRowsChanged(0, height());
}

void RenderTexture::MarkRowsChanged(int begin, int end) {
  begin = std::max(begin, 0);
  end = std::min(end, height());
  if (begin >= end) return;
  if (changedBegin_ >= changedEnd_) {
    changedBegin_ = begin;
    changedEnd_ = end;
  } else {
    changedBegin_ = std::min(changedBegin_, begin);
    changedEnd_ = std::max(changedEnd_, end);
  }
  ++revision_;
}

void RenderTexture::ClearChangedRows() {
  changedBegin_ = 0;
  changedEnd_ = 0;
}

}  // namespace platform
