/*
 * Tracks what was written since the last clearing: one row span for the whole texture and a column
 * span for each row. Writers widen both through MarkChanged, readers ask ChangedColumns row by
 * row, and ClearChangedRows empties the record without touching the revision.
 */
#include "platform/render/render_texture.h"

#include <algorithm>

namespace platform {

RenderTexture::RenderTexture(int width, int height, Color32 fill) : Texture(width, height, fill) {
  ForgetChanges();
  MarkRowsChanged(0, height);
}

void RenderTexture::Resize(int width, int height) {
  Recreate(width, height, Color32{});
  // The column list has one entry per row, so it must match the new height before rows are marked.
  ForgetChanges();
  MarkRowsChanged(0, height);
}

void RenderTexture::Clear(Color32 color) {
  std::fill(texels_.begin(), texels_.end(), color);
  MarkRowsChanged(0, height());
}

void RenderTexture::MarkRowsChanged(int begin, int end) { MarkChanged(begin, end, 0, width()); }

void RenderTexture::MarkChanged(int rowBegin, int rowEnd, int columnBegin, int columnEnd) {
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, height());
  columnBegin = std::max(columnBegin, 0);
  columnEnd = std::min(columnEnd, width());
  if (rowBegin >= rowEnd || columnBegin >= columnEnd) return;
  if (changedBegin_ >= changedEnd_) {
    changedBegin_ = rowBegin;
    changedEnd_ = rowEnd;
  } else {
    // The span also covers rows between separate marks: [2, 4) and [10, 12) give [2, 12), where
    // rows 4 to 9 keep empty columns.
    changedBegin_ = std::min(changedBegin_, rowBegin);
    changedEnd_ = std::max(changedEnd_, rowEnd);
  }
  for (int y = rowBegin; y < rowEnd; ++y) {
    Columns& c = changedColumns_[static_cast<std::size_t>(y)];
    c.begin = std::min(c.begin, columnBegin);
    c.end = std::max(c.end, columnEnd);
  }
  ++revision_;
}

bool RenderTexture::ChangedColumns(int row, int* begin, int* end) const {
  if (row < changedBegin_ || row >= changedEnd_) return false;
  const Columns& c = changedColumns_[static_cast<std::size_t>(row)];
  if (c.begin >= c.end) return false;
  *begin = c.begin;
  *end = c.end;
  return true;
}

void RenderTexture::ClearChangedRows() {
  for (int y = changedBegin_; y < changedEnd_; ++y) changedColumns_[static_cast<std::size_t>(y)] = {width(), 0};
  changedBegin_ = 0;
  changedEnd_ = 0;
}

void RenderTexture::ForgetChanges() {
  // An empty span is begin = width, end = 0, so the first min and max take on the marked columns
  // exactly.
  changedColumns_.assign(static_cast<std::size_t>(height()), Columns{width(), 0});
  changedBegin_ = 0;
  changedEnd_ = 0;
}

}  // namespace platform
