#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineRows.h"
#include "framework/core/PointRect.h"

class CImNav;
class CImNav8;
class CKV3Renderer;
class CWidget;
class OutlineKept;

// The shapes of the outline cursor, each as an invalidation (what the refresh repaints) and a
// drawing (what the view's repaint paints). Positions are view pixels; a pixel is tested at its
// integer coordinates.

// Where and how the drawing paints: the view image, the pixels it may touch (the clip cut to
// the image), and the lighting the groove is shaded with.
struct OutlinePaint {
  CImNav* image = nullptr;
  IRect area;
  const CKV3Renderer* renderer = nullptr;
  const CImNav8* lightMap = nullptr;
  // Band pixels wait here to be lit together (their angles and the lights' sums four at a
  // time); each drawing flushes them before it returns. A flush's own cost is spread over
  // this many.
  static constexpr int32_t kBatch = 128;
  int32_t pendingX[kBatch];
  int32_t pendingY[kBatch];
  int32_t pendingCoverage[kBatch];  // 1 to 255
  float pendingD[kBatch];
  float pendingUx[kBatch];
  float pendingUy[kBatch];
  int32_t pendingCount = 0;
  // Pairs of band pixels mirrored across the shape's centre row, (x, y) and (x, pairMirror),
  // whose distances and coverage are alike and whose directions differ only in the sign of
  // uy (the second's turned over): the groove's angle and the lights' shared products are
  // worked out once for both.
  int32_t pairX[kBatch];
  int32_t pairY[kBatch];
  int32_t pairMirror[kBatch];
  int32_t pairCoverage[kBatch];
  float pairD[kBatch];
  float pairUx[kBatch];
  float pairUy[kBatch];
  int32_t pairCount = 0;
  // The lit band of the shape last drawn, kept between repaints (null: none kept); while
  // `keeping` is set the flushes light the band into it and write nothing.
  OutlineKept* kept = nullptr;
  OutlineKept* keeping = nullptr;
  // Which repaint of the view this drawing belongs to: the clips of one repaint share it.
  uint32_t frame = 0;
};
// Lights and writes the band pixels that wait.
void FlushOutlinePixels(OutlinePaint& paint);
// The same of the first whole groups of eight that wait; the rest (fewer than eight) wait on.
void FlushOutlineGroups(OutlinePaint& paint);
// Lights and writes the mirrored pairs that wait (the rows' pixels may follow in any order).
void FlushOutlinePairs(OutlinePaint& paint);
// The same of the first whole groups of eight pairs; the rest wait on.
void FlushOutlinePairGroups(OutlinePaint& paint);
// The paint's lights, or the canvas's two standard ones without a renderer.
const CKV3Renderer& OutlineLights(const OutlinePaint& paint);
// n band pixels lightened, lit with their lights' sums and blended by their coverage into the
// image; no two of them the same pixel.
void StyleLitOutlinePixels(CImNav& image, const int32_t* xs, const int32_t* ys,
                           const int32_t* coverage, const int64_t* diffuse, const int64_t* spec,
                           int32_t n);
// The groove across the band: 2 pi / 9 per pixel, +-pi/2 at its edges, lit at a middle shine
// without metal.
inline constexpr float kGrooveTurn = 0.69813174f;
inline constexpr float kGrooveFullTurn = 6.2831855f;
inline constexpr uint32_t kGrooveShine = 128u;
inline constexpr uint32_t kGrooveMetal1 = 1u;
// The first pixels of the n that wait lit and written eight at a time where the processor has
// AVX2, as the narrow way lights them; returns how many it took (a multiple of eight), leaving
// the rest, from the first group a lane's range refuses, to the narrow way.
int32_t FlushOutlinePixelsWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights);
// The two halves of it: the lights' sums alone of the first pixels of the n that wait, and the
// style of n lit pixels from their sums; each returns how many it took (a multiple of eight).
int32_t SumOutlinePixelsWide(const OutlinePaint& paint, int32_t n, const CKV3Renderer& lights,
                             int64_t* diffuse, int64_t* spec);
int32_t StyleLitOutlinePixelsWide(CImNav& image, const int32_t* xs, const int32_t* ys,
                                  const int32_t* coverage, const int64_t* diffuse,
                                  const int64_t* spec, int32_t n);
// One row of the ring's band (its squared bounds and radius) or of the ellipse's (semi-axes
// and turn), dy from the centre row.
struct OutlineRingRow {
  int32_t y = 0;
  float dy = 0.0f, cx = 0.0f, lo2 = 0.0f, hi2 = 0.0f, radius = 0.0f;
};
struct OutlineEllipseRow {
  int32_t y = 0;
  float dy = 0.0f, cx = 0.0f, a = 0.0f, b = 0.0f, angle = 0.0f;
};
// The band pixels among columns [x, to) of the row queued eight columns at a time where the
// processor has AVX2, each as QueueOutlinePixel queues it; the columns up to `limit` are
// tested. Returns where the columns left to the narrower ways start (x itself without lanes).
int32_t QueueEllipseColumnsWide(OutlinePaint& paint, const OutlineEllipseRow& row, int32_t x,
                                int32_t to, int32_t limit);
// The first of the n pairs that wait lit and written eight pairs at a time; returns how many it
// took (a multiple of eight), leaving the rest, from the first eight a lane's range refuses.
int32_t FlushOutlinePairsWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights);
// a1 / b and a2 / b as the ring's eight-lane way takes them (one division for both); false,
// nothing written, where the processor cannot take that way.
bool OutlineQuotientsWide(const float* a1, const float* a2, const float* b, float* q1, float* q2,
                          int32_t n);
// A band pixel at signed distance d waits to be lit (none outside the band).
inline void QueueOutlinePixel(OutlinePaint& paint, int32_t x, int32_t y, float d, FPoint u) {
  const float rest = kOutlineHalfBand - std::fabs(d);
  const int32_t coverage = std::min(OutlineRound(rest * 255.0f), 255);
  if (coverage <= 0) return;
  const int32_t i = paint.pendingCount++;
  paint.pendingX[i] = x;
  paint.pendingY[i] = y;
  paint.pendingCoverage[i] = coverage;
  paint.pendingD[i] = d;
  paint.pendingUx[i] = u.x;
  paint.pendingUy[i] = u.y;
  if (paint.pendingCount == OutlinePaint::kBatch) FlushOutlinePixels(paint);
}

#if defined(__SSE2__)
// QueueOutlinePixel of the lanes of `bits` among columns x to x + 3 of row y, their coverage
// taken four at a time: OutlineRound's truncation gives INT32_MIN out of range and for
// not-a-number, as the vector truncation does.
inline void QueueOutlinePixels4(OutlinePaint& paint, int32_t x, int32_t y, __m128 d, __m128 ux,
                                __m128 uy, int bits) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 rest =
      _mm_sub_ps(_mm_set1_ps(kOutlineHalfBand), _mm_andnot_ps(_mm_set1_ps(-0.0f), d));
  const __m128 v = _mm_mul_ps(rest, _mm_set1_ps(255.0f));
  const __m128 up = _mm_cmpgt_ps(v, zero);
  const __m128 t = _mm_add_ps(
      v, _mm_or_ps(_mm_and_ps(up, _mm_set1_ps(0.5f)), _mm_andnot_ps(up, _mm_set1_ps(-0.5f))));
  const __m128i rounded = _mm_cvttps_epi32(t);
  const __m128i most = _mm_set1_epi32(255);
  const __m128i over = _mm_cmpgt_epi32(rounded, most);
  const __m128i coverage = _mm_or_si128(_mm_and_si128(over, most), _mm_andnot_si128(over, rounded));
  bits &= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(coverage, _mm_setzero_si128())));
  alignas(16) int32_t c4[4];
  alignas(16) float d4[4], ux4[4], uy4[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(c4), coverage);
  _mm_store_ps(d4, d);
  _mm_store_ps(ux4, ux);
  _mm_store_ps(uy4, uy);
  for (int32_t j = 0; bits != 0; ++j, bits >>= 1) {
    if ((bits & 1) == 0) continue;
    const int32_t i = paint.pendingCount++;
    paint.pendingX[i] = x + j;
    paint.pendingY[i] = y;
    paint.pendingCoverage[i] = c4[j];
    paint.pendingD[i] = d4[j];
    paint.pendingUx[i] = ux4[j];
    paint.pendingUy[i] = uy4[j];
    if (paint.pendingCount == OutlinePaint::kBatch) FlushOutlinePixels(paint);
  }
}
#endif

// The tools whose outline is a ring of 0.9 x the radius, and the airbrush family.
bool IsOutlineRingTool(int32_t toolId);
bool IsOutlineSprayTool(int32_t toolId);

// TestEllipse of four pixels of one row at dx[0..3], bit for bit: the mask of those in the
// band, their signed distances from the rim and from the centre; -1 (nothing written) when an
// angle falls outside the lookup's quick range, or without vector registers.
int32_t TestEllipseBand4(const float dx[4], float dy, float a, float b, float angle, float halfBand,
                         float d[4], float dist[4]);

// The view widget as the invalidations' receiver: a float rectangle covers every pixel whose
// integer coordinates it holds; nothing is updated.
class ViewOutlineInvalidator final : public OutlineInvalidator {
 public:
  explicit ViewOutlineInvalidator(CWidget* view) : view_(view) {}
  void InvalidateRectF(const FRect& rect) override;

 private:
  CWidget* view_;
};

// A local point (x, y) turned by `angle` about c.
FPoint TurnAbout(FPoint c, float x, float y, float angle);
// The ring's radius of a record: the full radius for the knife and the roller, else 0.9 r.
float RingRadiusOf(const CursorOutlineRecord& record);
// The ellipse's semi-axes: a = 0.9 r, b = 0.9 r2, b at least a tenth of a with `minimum`.
void EllipseAxes(const CursorOutlineRecord& record, bool minimum, float* a, float* b);

// ---- Invalidation; the shape points get what the drawing reuses ----
void InvalidateRectOutline(const CursorOutlineRecord& record, FPoint shape[4],
                           OutlineInvalidator& out);
void InvalidateKnifeMark(const CursorOutlineRecord& record, float factor, FPoint shape[4],
                         OutlineInvalidator& out);
void InvalidateAirbrushOutline(const CursorOutlineRecord& record, FPoint shape[4],
                               OutlineInvalidator& out);
void InvalidateEllipseRing(const CursorOutlineRecord& record, bool minimum, FPoint shape[4],
                           OutlineInvalidator& out);
// The whole box an ellipse's invalidation starts from (shape points as above).
IRect EllipseBox(const CursorOutlineRecord& record, bool minimum, FPoint shape[4]);

// ---- Drawing ----
// One band pixel at signed distance d, u across the band toward positive d.
void PaintOutlinePixel(OutlinePaint& paint, int32_t x, int32_t y, float d, FPoint u);
void DrawRing(OutlinePaint& paint, FPoint c, float ringRadius);
void DrawEllipseRing(OutlinePaint& paint, const CursorOutlineRecord& record, bool minimum);
void DrawAirbrushOutline(OutlinePaint& paint, const CursorOutlineRecord& record,
                         const FPoint shape[4]);
void DrawThickSegment(OutlinePaint& paint, FPoint p, FPoint q);
void DrawRectOutline(OutlinePaint& paint, const FPoint shape[4]);
