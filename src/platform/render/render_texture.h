#pragma once
// A texture that is drawn into (the painted floor). The CPU copy is the truth; it remembers
// which rows changed, and which columns of each, so a drawing host can upload only those.
#include <cstdint>
#include <vector>

#include "platform/render/texture.h"

namespace platform {

class RenderTexture : public Texture {
 public:
  /// A target of `width` × `height` texels (each at least 1), all `fill`.
  RenderTexture(int width, int height, Color32 fill = {});

  /// Re-creates the target at a new size, cleared to transparent black.
  void Resize(int width, int height);
  /// Sets every texel to `color`.
  void Clear(Color32 color);

  /// Every texel, row-major from the bottom row; writers mark the rows they touch.
  std::vector<Color32>& pixels() { return texels_; }
  const std::vector<Color32>& pixels() const { return texels_; }

  /// Records that rows [begin, end) were written since the last ClearChangedRows.
  void MarkRowsChanged(int begin, int end);
  /// Records that texels [columnBegin, columnEnd) of rows [rowBegin, rowEnd) were written
  /// since the last ClearChangedRows (a stroke marks the box round it).
  void MarkChanged(int rowBegin, int rowEnd, int columnBegin, int columnEnd);
  /// First changed row; no row changed when changedRowBegin() >= changedRowEnd().
  int changedRowBegin() const { return changedBegin_; }
  /// One past the last changed row.
  int changedRowEnd() const { return changedEnd_; }
  /// The columns [*begin, *end) of `row` written since the last ClearChangedRows, every
  /// change marked on that row within them; false, with nothing set, when none was.
  bool ChangedColumns(int row, int* begin, int* end) const;
  /// Forgets the changed rows (a host calls it after uploading them).
  void ClearChangedRows();
  /// Grows with every change of size or contents marked; a host compares it to its own copy.
  std::uint64_t revision() const { return revision_; }

 private:
  // Every row's changed columns as [begin, end); an unchanged row holds an empty span.
  struct Columns {
    int begin, end;
  };
  void ForgetChanges();

  int changedBegin_ = 0;
  int changedEnd_ = 0;
  std::vector<Columns> changedColumns_;
  std::uint64_t revision_ = 0;
};

}  // namespace platform
