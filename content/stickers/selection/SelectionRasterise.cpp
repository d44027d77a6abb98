#include <algorithm>
#include <cmath>
#include <vector>

#include "content/stickers/selection/CoverageWriter.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "framework/core/Geometry.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"

namespace {

CoverageWriter WriterFor(CSelectionTool* tool, CCanvas* canvas, uint32_t direct, bool pooled) {
  CoverageWriter w;
  w.canvas = canvas;
  w.mode = tool->GetCombineMode();
  w.direct = direct;
  w.pooled = pooled;
  return w;
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// |dx / dy| of an edge; 0 for a level one.
double Slope(const FPoint& a, const FPoint& b) {
  const double dy = static_cast<double>(b.y) - a.y;
  if (dy == 0.0) return 0.0;
  return std::fabs((static_cast<double>(b.x) - a.x) / dy);
}

bool Crosses(float x) { return x != kNoPoint; }

}  // namespace

float SelectionQuadClass(float turns, bool* swapped) {
  double t = 1.0 - std::fmod(static_cast<double>(turns), 1.0);
  if (t < 0.0) t += 1.0;
  if (t >= 0.99999 || t < 0.00001) t = 0.0;
  double a = std::fmod(t, 0.5);
  if (a >= 0.49999 || a < 0.00001) a = 0.0;
  if (swapped) *swapped = t >= 0.5;
  return static_cast<float>(a);
}

uint32_t RasteriseSelectionQuad(CSelectionTool* tool, CCanvas* canvas, const FPoint corners[4],
                                CImNav16* target, uint32_t direct) {
  FPoint p[4] = {corners[0], corners[1], corners[2], corners[3]};
  double xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
  for (const FPoint& q : p) {
    xmin = std::min<double>(xmin, q.x);
    xmax = std::max<double>(xmax, q.x);
    ymin = std::min<double>(ymin, q.y);
    ymax = std::max<double>(ymax, q.y);
  }
  ContentScriptRecorder* recorder = GetContentScriptRecorder();
  if (recorder->State() == 1) recorder->RecordSelectionQuad(p, tool->GetCombineMode());

  bool swapped = false;
  const float a = SelectionQuadClass(canvas != nullptr ? canvas->GetRotation() : 0.0f, &swapped);
  if (swapped) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
  const double sA = Slope(p[0], p[1]), sC = Slope(p[0], p[2]);
  const bool axisAligned = a == 0.0f || a == 0.25f;
  const CoverageWriter writer = WriterFor(tool, canvas, direct, false);
  const int32_t w = target->GetWidth(), h = target->GetHeight();
  const double rowTop = std::trunc(ymin), rowBottom = std::trunc(ymax);
  const double colLeft = std::trunc(xmin), colRight = std::trunc(xmax);
  uint32_t result = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* row = target->Row(y);
    const double fy = std::min<double>(ymax, y + 1.0) - std::max<double>(ymin, y);
    const bool inRows = y >= rowTop && y <= rowBottom;
    double left = 0.0, right = -1.0, sL = 0.0, sR = 0.0;
    if (inRows && !axisAligned) {
      const float fy32 = static_cast<float>(y);
      const float xA = SegmentXAtY(p[0], p[1], fy32), xB = SegmentXAtY(p[1], p[3], fy32);
      const float xC = SegmentXAtY(p[0], p[2], fy32), xD = SegmentXAtY(p[2], p[3], fy32);
      bool hasLeft = false, hasRight = false;
      if (a >= 0.25f) {
        if (Crosses(xB))
          left = xB, sL = sC, hasLeft = true;
        else if (Crosses(xD))
          left = xD, sL = sA, hasLeft = true;
        if (Crosses(xC)) right = xC, sR = sC, hasRight = true;
      } else {
        if (Crosses(xC))
          left = xC, sL = sC, hasLeft = true;
        else if (Crosses(xD))
          left = xD, sL = sA, hasLeft = true;
        if (Crosses(xB)) right = xB, sR = sC, hasRight = true;
      }
      if (Crosses(xA)) right = xA, sR = sA, hasRight = true;
      if (!hasLeft || !hasRight) right = left - 1.0;  // no span on this row
    }
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c16 = 0;
      if (inRows && axisAligned) {
        if (x >= colLeft && x <= colRight) {
          const double fl = Clamp01(xmin - x), fr = Clamp01(xmax - x);
          c16 = RoundCoverage((1.0 - fl) * fy * fr);
        }
      } else if (inRows && x >= std::trunc(left) && x <= std::trunc(right)) {
        c16 = RoundCoverage(Clamp01((right - x) / (sR + 1.0)) * Clamp01((x - left) / (sL + 1.0)));
      }
      if (writer.Put(&row[x], x, y, c16)) result = 1;
    }
  }
  return result;
}

uint32_t RasteriseSelectionEllipse(CSelectionTool* tool, CCanvas* canvas, FPoint centre,
                                   float longRadius, float shortRadius, float rotation,
                                   CImNav16* target, uint32_t direct) {
  ContentScriptRecorder* recorder = GetContentScriptRecorder();
  if (recorder->State() == 1)
    recorder->RecordSelectionEllipse(centre, longRadius, shortRadius, rotation,
                                     tool->GetCombineMode());
  // An ellipse a pixel across or less covers nothing; it is still combined as an empty shape,
  // so that the selection's flag agrees with what the mask is left with.
  const bool empty = !(longRadius > 1.0f) || !(shortRadius >= 0.0f);
  const double L = longRadius, S = shortRadius, cx = centre.x, cy = centre.y;
  const double L2 = L * L, S2 = S * S, LS = L2 * S2;
  const double L5 = (L + 5.0) * (L + 5.0), S5 = (S + 5.0) * (S + 5.0), LS5 = L5 * S5;
  const double outer = (L + 1.0) * (L + 1.0);
  const double cosRho = std::cos(static_cast<double>(rotation));
  const double sinRho = std::sin(static_cast<double>(rotation));
  const CoverageWriter writer = WriterFor(tool, canvas, direct, false);
  const int32_t w = target->GetWidth(), h = target->GetHeight();
  uint32_t result = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* row = target->Row(y);
    const double dy = y - cy;
    // A scratch starts all zero: only the columns within L + 1 of the centre are written.
    int32_t x0 = 0, x1 = w;
    if (direct != 0) {
      const double reach = outer - dy * dy;
      if (empty || reach <= 0.0) continue;
      const double r = std::sqrt(reach);
      x0 = static_cast<int32_t>(std::max(0.0, std::floor(cx - r)));
      x1 = static_cast<int32_t>(std::min(static_cast<double>(w), std::ceil(cx + r) + 1.0));
    }
    for (int32_t x = x0; x < x1; ++x) {
      const double dx = x - cx;
      const double d2 = dx * dx + dy * dy;
      uint32_t c16 = 0;
      // Every point nearer than the short radius lies inside at any angle.
      if (!empty && d2 < S2) {
        c16 = 65535;
      } else if (!empty && d2 < outer) {
        // The boundary angle psi = atan2(cx - x, y - cy) + rotation, taken by its cosine and
        // sine: the pixel's own direction turned by the rotation.
        const double d = std::sqrt(d2);
        const double cosTheta = dy / d, sinTheta = -dx / d;
        const double c = cosTheta * cosRho - sinTheta * sinRho;
        const double sn = sinTheta * cosRho + cosTheta * sinRho;
        const double R2 = LS / (L2 * c * c + S2 * sn * sn);
        if (d2 < R2) {
          c16 = 65535;
        } else if (d2 < LS5 / (L5 * c * c + S5 * sn * sn)) {
          const double t = Clamp01(d - std::sqrt(R2));
          c16 = static_cast<uint32_t>(std::lround(65535.0 - t * 65535.0));
        }
      }
      if (writer.Put(&row[x], x, y, c16)) result = 1;
    }
  }
  return result;
}

namespace {

// The edges and corners of the closed list that can meet a row, found once per row.
struct RowCandidates {
  std::vector<int32_t> edges;    // edge i runs from point i to point i + 1
  std::vector<int32_t> corners;  // points with their height inside the row
};

void FindCandidates(const gCArray<FPoint>& pts, int32_t y, RowCandidates* out) {
  out->edges.clear();
  out->corners.clear();
  const float lo = static_cast<float>(y), hi = static_cast<float>(y + 1);
  const int32_t n = pts.Count() - 1;
  for (int32_t i = 0; i < n; ++i) {
    const FPoint& a = pts[i];
    const FPoint& b = pts[i + 1];
    if (std::max(a.y, b.y) > lo && std::min(a.y, b.y) < hi && a.y != b.y) out->edges.push_back(i);
    if (a.y >= lo && a.y < hi) out->corners.push_back(i);
  }
  // In the order they cross the row's middle: the sub-rows' crossings then come nearly sorted.
  const double mid = y + 0.5;
  const auto at = [&](int32_t i) {
    const FPoint& a = pts[i];
    const FPoint& b = pts[i + 1];
    const double ym = std::clamp(mid, static_cast<double>(std::min(a.y, b.y)),
                                 static_cast<double>(std::max(a.y, b.y)));
    return a.x + (ym - a.y) / (static_cast<double>(b.y) - a.y) * (static_cast<double>(b.x) - a.x);
  };
  std::sort(out->edges.begin(), out->edges.end(),
            [&](int32_t l, int32_t r) { return at(l) < at(r); });
}

// Sorts what is nearly in order already in about one pass.
void InsertionSort(std::vector<float>* v) {
  float* d = v->data();
  for (size_t i = 1; i < v->size(); ++i) {
    const float x = d[i];
    size_t j = i;
    while (j > 0 && d[j - 1] > x) {
      d[j] = d[j - 1];
      --j;
    }
    d[j] = x;
  }
}

// ceil(v) for the sample positions, without a library call in the inner loop.
int64_t CeilToInt(double v) {
  const int64_t f = static_cast<int64_t>(v);
  return static_cast<double>(f) < v ? f + 1 : f;
}

// The crossings of one sub-row with the closed list, sorted. An edge crosses inside its height
// range; a vertex on the sub-row counts once, and not at all at a local top or bottom.
void SubRowCrossings(const gCArray<FPoint>& pts, const RowCandidates& near, float ys,
                     std::vector<float>* out) {
  out->clear();
  const int32_t n = pts.Count() - 1;  // distinct points; the last repeats the first
  for (int32_t i : near.edges) {
    const FPoint& a = pts[i];
    const FPoint& b = pts[i + 1];
    const float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (!(ys > lo && ys < hi)) continue;
    const double t = (static_cast<double>(ys) - a.y) / (static_cast<double>(b.y) - a.y);
    out->push_back(static_cast<float>(a.x + t * (static_cast<double>(b.x) - a.x)));
  }
  for (int32_t i : near.corners) {
    if (pts[i].y != ys) continue;
    // A level run on the sub-row counts at its first vertex only.
    if (pts[(i + n - 1) % n].y == ys) continue;
    int32_t back = (i + n - 1) % n, ahead = (i + 1) % n;
    int32_t guard = 0;
    while (pts[back].y == ys && guard++ < n) back = (back + n - 1) % n;
    guard = 0;
    while (pts[ahead].y == ys && guard++ < n) ahead = (ahead + 1) % n;
    if (pts[back].y == ys || pts[ahead].y == ys) continue;  // every point on the line
    const bool backAbove = pts[back].y < ys, aheadAbove = pts[ahead].y < ys;
    if (backAbove == aheadAbove) continue;  // a local top or bottom
    out->push_back(pts[i].x);
  }
  InsertionSort(out);
}

}  // namespace

uint32_t RasteriseSelectionPolygonRows(CSelectionTool* tool, CCanvas* canvas,
                                       const gCArray<FPoint>& points, CImNav16* target,
                                       uint32_t direct, int32_t firstRow, int32_t endRow,
                                       bool pooled) {
  const CoverageWriter writer = WriterFor(tool, canvas, direct, pooled);
  const int32_t w = target->GetWidth();
  const int64_t samples = static_cast<int64_t>(w) * 16;
  std::vector<int32_t> counts(static_cast<size_t>(w) + 1);
  std::vector<int32_t> full(static_cast<size_t>(w) + 1);
  std::vector<float> crossings;
  RowCandidates near;
  // Each sub-row's spans of inside samples, and the pixel ranges that all 16 sub-rows cover
  // (one per span index; empty where they do not meet).
  std::vector<std::pair<int64_t, int64_t>> spans[16];
  std::vector<std::pair<int64_t, int64_t>> common;
  uint32_t result = 0;
  for (int32_t y = firstRow; y < endRow; ++y) {
    // The columns this row's samples touch; the rest of the row is outside. The arrays are all
    // zero outside them.
    int64_t touchedLo = w, touchedHi = -1;
    const auto addSamples = [&](int64_t s0, int64_t s1) {
      if (s0 >= s1) return;
      const int64_t p0 = s0 >> 4, p1 = (s1 - 1) >> 4;
      touchedLo = std::min(touchedLo, p0);
      touchedHi = std::max(touchedHi, p1);
      if (p0 == p1) {
        counts[static_cast<size_t>(p0)] += static_cast<int32_t>(s1 - s0);
        return;
      }
      counts[static_cast<size_t>(p0)] += static_cast<int32_t>(((p0 + 1) << 4) - s0);
      counts[static_cast<size_t>(p1)] += static_cast<int32_t>(s1 - (p1 << 4));
      // Whole pixels between: 16 samples each, summed once the row is done.
      full[static_cast<size_t>(p0 + 1)] += 16;
      full[static_cast<size_t>(p1)] -= 16;
    };
    if (points.Count() >= 4) FindCandidates(points, y, &near);
    const bool inside = points.Count() >= 4 && !near.edges.empty();
    for (int32_t j = 0; j < 16; ++j) {
      spans[j].clear();
      if (!inside) continue;
      const float ys = static_cast<float>(y) + static_cast<float>(j) / 16.0f;
      SubRowCrossings(points, near, ys, &crossings);
      // A sample x + k/16 is inside between an even crossing (at or left of it) and the next.
      for (size_t c = 0; c + 1 < crossings.size(); c += 2) {
        const int64_t s0 = std::max<int64_t>(CeilToInt(crossings[c] * 16.0), 0);
        const int64_t s1 = std::min<int64_t>(CeilToInt(crossings[c + 1] * 16.0), samples);
        if (s0 < s1) spans[j].emplace_back(s0, s1);
      }
    }
    // Into a scratch the pixels every sub-row covers are written whole; only the rest is
    // counted sample by sample.
    common.clear();
    bool same = direct != 0 && inside && !spans[0].empty();
    for (int32_t j = 1; same && j < 16; ++j) same = spans[j].size() == spans[0].size();
    for (size_t k = 0; same && k < spans[0].size(); ++k) {
      int64_t lo = 0, hi = w;
      for (int32_t j = 0; j < 16; ++j) {
        lo = std::max(lo, (spans[j][k].first + 15) >> 4);
        hi = std::min(hi, spans[j][k].second >> 4);
      }
      common.emplace_back(lo, lo < hi ? hi : lo);
      if (lo < hi) {
        touchedLo = std::min(touchedLo, lo);
        touchedHi = std::max(touchedHi, hi - 1);
      }
    }
    for (int32_t j = 0; j < 16; ++j)
      for (size_t k = 0; k < spans[j].size(); ++k) {
        const auto [s0, s1] = spans[j][k];
        if (k < common.size() && common[k].first < common[k].second) {
          addSamples(s0, common[k].first << 4);
          addSamples(common[k].second << 4, s1);
        } else {
          addSamples(s0, s1);
        }
      }
    uint16_t* row = target->Row(y);
    if (direct != 0) {
      // A scratch starts all zero: only the touched columns are written into it.
      int32_t run = 0, any = 0;
      const int32_t* count = counts.data();
      const int32_t* whole = full.data();
      size_t next = 0;
      for (int64_t x = touchedLo; x <= touchedHi; ++x) {
        while (next < common.size() && common[next].second <= x) ++next;
        if (next < common.size() && common[next].first <= x) {
          // No span's count or run reaches into a range that every sub-row covers.
          std::fill(row + x, row + common[next].second, uint16_t{65535});
          any = 1;
          x = common[next].second - 1;
          continue;
        }
        run += whole[x];
        const int32_t n = count[x] + run;
        any |= n;
        row[x] = static_cast<uint16_t>(n >= 256 ? 65535 : (n * 65535 + 128) / 256);
      }
      if (any != 0) result = 1;
    } else {
      int32_t run = 0;
      for (int32_t x = 0; x < w; ++x) {
        const bool touched = x >= touchedLo && x <= touchedHi;
        if (touched) run += full[static_cast<size_t>(x)];
        const int32_t n = touched ? counts[static_cast<size_t>(x)] + run : 0;
        const uint32_t c16 = n >= 256 ? 65535u : static_cast<uint32_t>((n * 65535 + 128) / 256);
        if (writer.Put(&row[x], x, y, c16)) result = 1;
      }
    }
    // Both arrays are all zero again for the next row.
    if (touchedLo <= touchedHi) {
      const size_t lo = static_cast<size_t>(touchedLo), hi = static_cast<size_t>(touchedHi);
      std::fill(counts.data() + lo, counts.data() + hi + 1, 0);
      std::fill(full.data() + lo, full.data() + hi + 2, 0);
    }
  }
  return result;
}

namespace {

uint32_t RunPolygonBand(void*, uint64_t argument) {
  auto* job = reinterpret_cast<PolygonBandJob*>(static_cast<uintptr_t>(argument));
  if (RasteriseSelectionPolygonRows(job->tool, job->canvas, *job->points, job->target, job->direct,
                                    job->firstRow, job->endRow, true) != 0)
    __atomic_store_n(job->result, 1u, __ATOMIC_RELAXED);
  return 0;
}

}  // namespace

gCStatus RasteriseSelectionPolygon(CSelectionTool* tool, CCanvas* canvas,
                                   const gCArray<FPoint>& points, CImNav16* target, uint32_t direct,
                                   uint32_t* result) {
  ContentScriptRecorder* recorder = GetContentScriptRecorder();
  if (recorder->State() == 1) recorder->RecordSelectionPolygon(points, tool->GetCombineMode());
  const int32_t rows = target->GetHeight();
  *result = 0;
  if (WorkerJob::Threading() == 0 || WorkerJob::WorkerCount() < 2 || rows < 12) {
    *result = RasteriseSelectionPolygonRows(tool, canvas, points, target, direct, 0, rows, false);
    return kStatusOk;
  }
  // Always the most slots, so the bands do not depend on the worker count.
  const int32_t slots = static_cast<int32_t>(WorkerJob::kMaxBands);
  const int32_t height = std::max(rows / (slots - 1) + 1, 12);
  const int32_t bands = (rows + height - 1) / height;
  gCArray<PolygonBandJob>& jobs = tool->PolygonBands();
  while (jobs.Count() < bands) {
    if (jobs.Add(PolygonBandJob{}) != kStatusOk) return kStatusNoMemory;
  }
  uint32_t shared = 0;
  WorkerJob group;
  group.Init();
  for (int32_t b = 0; b < bands; ++b) {
    PolygonBandJob& job = jobs[b];
    job = PolygonBandJob{&shared, b * height, std::min(rows, (b + 1) * height),
                         &points, target,     direct,
                         tool,    canvas};
    if (group.Queue(&RunPolygonBand, nullptr, reinterpret_cast<uintptr_t>(&job)) != kStatusOk)
      (void)RunPolygonBand(nullptr, reinterpret_cast<uintptr_t>(&job));  // runs here instead
  }
  group.Wait();
  group.Destroy();
  *result = shared;
  return kStatusOk;
}
