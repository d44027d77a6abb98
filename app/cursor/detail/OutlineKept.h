#pragma once
#include <cstdint>

#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"

struct OutlinePaint;

// What makes one drawing of a band the same as another: the shape's kind and numbers, and the
// size of the image it lies over.
struct OutlineKeptShape {
  int32_t kind = 0;  // 0: nothing kept
  float values[6] = {};
  int32_t width = 0, height = 0;
};
inline constexpr int32_t kKeptRing = 1, kKeptEllipse = 2;

// A shape's band pixels lit once, row by row and left to right in a row, with their coverage
// and the lights' sums, which depend on nothing under the outline. The repaints of the same
// outline (the clip rectangles of one update, a stroke's refreshes under it) style the pixels
// under each clip from here instead of finding and lighting the band again.
class OutlineKept {
 public:
  OutlineKept() = default;
  ~OutlineKept();
  OutlineKept(const OutlineKept&) = delete;
  OutlineKept& operator=(const OutlineKept&) = delete;

  // The pixels kept are those of `shape` lit by these lights.
  bool Holds(const OutlineKeptShape& shape, const CKV3Renderer& lights) const;
  // True when `shape` was asked for already in an earlier repaint (`frame`) and nothing else
  // since; remembers it as asked.
  bool AskedAgain(const OutlineKeptShape& shape, uint32_t frame);
  // Lights the band of `shape` over the whole image through `draw` (one of the shapes'
  // drawings, with the paint's flushes sent here); false, and nothing kept, when memory ran
  // out.
  bool Make(const OutlineKeptShape& shape, const OutlinePaint& paint,
            void (*draw)(OutlinePaint& paint, const void* context), const void* context);
  // Styles the kept pixels inside paint.area into paint.image.
  void Paint(OutlinePaint& paint) const;
  void Forget();
  // How many band pixels are kept.
  int32_t Count() const { return count_; }

  // A flush's lit pixels, in the drawing's order.
  void Add(const int32_t* xs, const int32_t* ys, const int32_t* coverage, const int64_t* diffuse,
           const int64_t* spec, int32_t n);

 private:
  bool SameLights(const CKV3Renderer& lights) const;

  // Room for `capacity` pixels, those kept moved over; false (nothing changed) without memory.
  bool Grow(int32_t capacity);

  OutlineKeptShape shape_;
  OutlineKeptShape asked_;
  uint32_t askedFrame_ = 0;
  gCArray<CKV3Renderer::Light> lights_;
  // One block holding each pixel's sums, place and coverage, side by side by kind.
  void* block_ = nullptr;
  int64_t* diffuse_ = nullptr;
  int64_t* spec_ = nullptr;
  int32_t* xs_ = nullptr;
  int32_t* ys_ = nullptr;
  int32_t* coverage_ = nullptr;
  int32_t count_ = 0, capacity_ = 0;
  // Index of each row's first pixel from the first row's, and one past the last row's.
  int32_t* rows_ = nullptr;
  int32_t rowCount_ = 0, rowCapacity_ = 0;
  int32_t top_ = 0;
  bool failed_ = false;
};
