/*
 * Keeps the current script recorder and outline host behind two pointers. Each starts at a
 * built-in default and goes back to it when set to null, so the getters have an object to return
 * from the start. The default recorder reports state 0 and drops what it is given. The default
 * outline host edits one shared vector, which KeptOutlinePoints hands out by reference, so its
 * reader sees each edit directly. Installing a host neither frees the old one nor clears the kept
 * points.
 */
#include "content/stickers/selection/SelectionToolHosts.h"

#include <cmath>

namespace {

class NoRecorder final : public ContentScriptRecorder {
 public:
  uint32_t State() override { return 0; }
  void RecordSelectionQuad(const FPoint[4], uint32_t) override {}
  void RecordSelectionEllipse(const FPoint&, float, float, float, uint32_t) override {}
  void RecordSelectionPolygon(const gCArray<FPoint>&, uint32_t) override {}
  void RecordSelectionMagicWand(const FPoint&, uint32_t) override {}
  void RecordSelectionPan(const FPoint&) override {}
};

std::vector<FPoint> gKept;

// The outline kept in memory: the selection's view overlay draws it.
class KeptOutline final : public SelectionOutlineHost {
 public:
  int32_t OutlinePointCount() override { return static_cast<int32_t>(gKept.size()); }
  FPoint GetOutlinePoint(int32_t index) override {
    if (gKept.empty()) return FPoint{0.0f, 0.0f};
    if (index < 0) index = 0;
    if (index >= static_cast<int32_t>(gKept.size())) index = static_cast<int32_t>(gKept.size()) - 1;
    return gKept[static_cast<size_t>(index)];
  }
  void AppendOutlinePoint(const FPoint& point, uint32_t) override { gKept.push_back(point); }
  void SetLastOutlinePoint(const FPoint& point) override {
    if (gKept.empty()) {
      gKept.push_back(point);
      return;
    }
    // The first point is the anchor and must survive a drag: a lone A becomes A, P, and the next
    // move makes it A, Q.
    if (gKept.size() == 1) gKept.push_back(gKept.front());
    gKept.back() = point;
  }
  void SetOutlineEllipse(const FPoint& a, const FPoint& b) override {
    EllipseOutlinePoints(a, b, &gKept);
  }
  void FinishOutlineEllipse() override { gKept.clear(); }
  void ClearOutline(uint32_t) override { gKept.clear(); }
  void UpdateCursor() override {}
};

NoRecorder gNoRecorder;
KeptOutline gKeptOutline;
ContentScriptRecorder* gRecorder = &gNoRecorder;
SelectionOutlineHost* gOutline = &gKeptOutline;

}  // namespace

ContentScriptRecorder* DefaultContentScriptRecorder() { return &gNoRecorder; }
void SetContentScriptRecorder(ContentScriptRecorder* recorder) {
  gRecorder = recorder != nullptr ? recorder : &gNoRecorder;
}
ContentScriptRecorder* GetContentScriptRecorder() { return gRecorder; }

SelectionOutlineHost* DefaultSelectionOutlineHost() { return &gKeptOutline; }
void SetSelectionOutlineHost(SelectionOutlineHost* host) {
  gOutline = host != nullptr ? host : &gKeptOutline;
}
SelectionOutlineHost* GetSelectionOutlineHost() { return gOutline; }

const std::vector<FPoint>& KeptOutlinePoints() { return gKept; }

// Walks the ellipse by angle from its rightmost point. The corners may come in any order, since
// the radii use absolute differences. They are read after the clear, so neither may refer to an
// element of the output vector.
void EllipseOutlinePoints(const FPoint& a, const FPoint& b, std::vector<FPoint>* out) {
  out->clear();
  const double cx = (static_cast<double>(a.x) + b.x) * 0.5,
               cy = (static_cast<double>(a.y) + b.y) * 0.5;
  const double rx = std::fabs(static_cast<double>(b.x) - a.x) * 0.5;
  const double ry = std::fabs(static_cast<double>(b.y) - a.y) * 0.5;
  // Enough corners that no chord strays a pixel from the curve.
  const double around = 2.0 * M_PI * std::max(rx, ry);
  // One segment for about every 3 pixels of the larger radius's circle, held between 8 and 720.
  // Radii 100 and 50 give 628.3 / 3, rounded up to 210 segments.
  const int32_t n = std::max(8, std::min(720, static_cast<int32_t>(std::ceil(around / 3.0))));
  // The end is inclusive, so n segments yield n + 1 points and the last falls back on the first,
  // closing the curve.
  for (int32_t i = 0; i <= n; ++i) {
    const double t = 2.0 * M_PI * i / n;
    out->push_back(FPoint{static_cast<float>(cx + rx * std::cos(t)),
                          static_cast<float>(cy + ry * std::sin(t))});
  }
}
