// The text layer's object, its frame geometry and the relayout that keeps the frame's aligned
// edge and first baseline in place while the text changes.
#include "content/stickers/textlayer/CTextLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/widgets/CRegion.h"

namespace {

constexpr double kFrameTwoPi = 6.283185307179586;

// Needs at least one point, as the first one seeds the box; a box started at zero would always
// take in the origin.
FRect Bounds(const FPoint* p, int32_t n) {
  FRect r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int32_t i = 1; i < n; ++i) {
    r.left = std::min(r.left, p[i].x);
    r.top = std::min(r.top, p[i].y);
    r.right = std::max(r.right, p[i].x);
    r.bottom = std::max(r.bottom, p[i].y);
  }
  return r;
}

}  // namespace

// Turns are fractions of a full circle, and the minus makes positive ones run counter-clockwise
// with y pointing down: 0.25 takes {1, 0} to {0, -1}.
FPoint TurnFrameVector(FPoint v, float turns) {
  const double t = -kFrameTwoPi * double(turns);
  const double c = std::cos(t), s = std::sin(t);
  return {float(c * v.x - s * v.y), float(s * v.x + c * v.y)};
}

FPoint FRectSize(const FRect& r) { return {r.right - r.left, r.bottom - r.top}; }
FRect FRectInflate(const FRect& r, const FRect& m) {
  return {r.left - m.left, r.top - m.top, r.right + m.right, r.bottom + m.bottom};
}
FRect FRectUnion(const FRect& a, const FRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}
// Rounds to the nearest pixel, not outward, so an edge can move inward by up to half a pixel.
IRect RoundFRect(const FRect& r) {
  return {RoundHalfAway(r.left), RoundHalfAway(r.top), RoundHalfAway(r.right),
          RoundHalfAway(r.bottom)};
}

CCanvas* TextLayerCanvas() { return GetLayerEngineHost()->GetDocumentCanvas(); }

// ---- The editing widget ----

CTextLayer::CTextLayerRichTextWidget::CTextLayerRichTextWidget() {
  // Sized to its text, an extras image beside each line's colour image, no shadow image and
  // no margins, so the first line starts at the frame's top edge.
  SetAutoSize(1);
  (void)SetSecondaryImages(1, 0);
  (void)SetShadowEnabled(0, 0);
  (void)SetMargins(0.0f, 0.0f, 0.0f, 0.0f, 0);
  SetVisible(1, 0);
}

CTextLayer::CTextLayerRichTextWidget::~CTextLayerRichTextWidget() = default;

bool CTextLayer::CTextLayerRichTextWidget::IsEmptyText() const {
  const char16_t* text = GetTextBuffer();
  return !text || text[0] == 0;
}

// The first paragraph speaks for the whole frame. With no paragraphs the answer is 0, which
// Relayout treats as holding the left edge.
uint32_t CTextLayer::CTextLayerRichTextWidget::FirstAlignment() {
  const RichTextParagraph* first =
      GetRichText().ParagraphCount() > 0 ? &GetRichText().ParagraphRecords()[0] : nullptr;
  return first ? first->alignment : 0;
}

// ---- The layer ----

CTextLayer::CTextLayer() {
  SetType(kLayerText);
  editor.owner = this;
}

CTextLayer::~CTextLayer() {
  delete importedImage;
  importedImage = nullptr;
  GetLayerEngineHost()->EndTransformOf(this);
}

// A layer with neither width nor height borrows the canvas size; if the host has none to give, the
// centre is {0, 0}.
FPoint CTextLayer::LayerCentre() const {
  int32_t w = GetWidth(), h = GetHeight();
  if (w == 0 && h == 0) {
    IPoint size;
    if (GetLayerEngineHost()->GetCanvasSize(&size)) {
      w = size.x;
      h = size.y;
    }
  }
  return {float(w) * 0.5f, float(h) * 0.5f};
}

// The editor's location is an offset from the layer's centre, not from a corner, so {0, 0} centres
// the frame.
FPoint CTextLayer::FrameCentre() const { return FPointAdd(LayerCentre(), editor.location); }

IPoint CTextLayer::FrameSize() const { return {editor.GetWidth(), editor.GetHeight()}; }

FPoint CTextLayer::TextToCanvas(FPoint p) const {
  const IPoint size = FrameSize();
  // The halving is in whole numbers, so a frame 101 wide turns about 50. CanvasToText must use the
  // same pivot, or the two would no longer undo each other.
  const FPoint h{float(size.x / 2), float(size.y / 2)};
  return FPointAdd(FrameCentre(), TurnFrameVector(FPointSubtract(p, h), editor.rotation));
}

FPoint CTextLayer::CanvasToText(FPoint c) const {
  const IPoint size = FrameSize();
  const FPoint h{float(size.x / 2), float(size.y / 2)};
  return FPointAdd(h, TurnFrameVector(FPointSubtract(c, FrameCentre()), -editor.rotation));
}

// Converts in place; without a canvas the point keeps its view coordinates.
void CTextLayer::ViewToTextF(FPoint& p) const {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas) return;
  p = CanvasToText(canvas->ViewToCanvas(p));
}

void CTextLayer::ViewToText(IPoint& p) const {
  FPoint f{float(p.x), float(p.y)};
  ViewToTextF(f);
  p = {RoundHalfAway(f.x), RoundHalfAway(f.y)};
}

void CTextLayer::TextToViewF(FPoint& p) const {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas) return;
  p = canvas->CanvasToView(TextToCanvas(p));
}

void CTextLayer::TextToView(IPoint& p) const {
  FPoint f{float(p.x), float(p.y)};
  TextToViewF(f);
  p = {RoundHalfAway(f.x), RoundHalfAway(f.y)};
}

// All four corners are needed because a turn can make any of them the outermost: a 100 by 20 frame
// turned by 0.25 covers 20 by 100.
FRect CTextLayer::GetRectBounds(const IRect& local) const {
  const FPoint corners[4] = {
      TextToCanvas({float(local.left), float(local.top)}),
      TextToCanvas({float(local.right), float(local.top)}),
      TextToCanvas({float(local.right), float(local.bottom)}),
      TextToCanvas({float(local.left), float(local.bottom)}),
  };
  return Bounds(corners, 4);
}

FRect CTextLayer::GetFrameBounds() const {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return {};
  const IPoint size = FrameSize();
  return GetRectBounds({0, 0, size.x, size.y});
}

// The margin of one makes up for RoundFRect, which could otherwise cut up to half a pixel off the
// frame.
FRect CTextLayer::FrameArea() const {
  return FRectInflate(GetFrameBounds(), {1.0f, 1.0f, 1.0f, 1.0f});
}

// The test runs in text space, so a turned frame is hit along its own edges, and the slack of 12
// is in text units.
bool CTextLayer::HitTestFrame(IPoint view) const {
  if (editor.IsEmptyText()) return false;
  FPoint p{float(view.x), float(view.y)};
  ViewToTextF(p);
  const IPoint size = FrameSize();
  return p.x >= -12.0f && p.x <= float(size.x) + 12.0f && p.y >= -12.0f &&
         p.y <= float(size.y) + 12.0f;
}

// Call this after the text has changed, with the frame's size and area from before. The location
// fixes the frame's centre, so a change of size would move every edge unless the centre shifts
// too.
gCStatus CTextLayer::Relayout(IPoint oldSize, FRect oldArea, uint32_t notify) {
  const IPoint size = FrameSize();
  const FPoint d{float(size.x - oldSize.x), float(size.y - oldSize.y)};
  const uint32_t alignment = editor.FirstAlignment();
  // Half the growth holds the left edge. Going from 100 to 140 wide, the centre moves by 20 and
  // the left edge stays; alignment 1 leaves the centre alone, and 2 or 4 move it by -20 to hold
  // the right edge.
  float s = d.x * 0.5f;
  if (alignment == 1) s = 0.0f;
  if (alignment == 2 || alignment == 4) s = -d.x * 0.5f;
  float t = d.y * 0.5f;
  const float baseline = editor.GetFirstBaseline();
  // Half the height growth holds the top edge, and the baseline difference then holds the first
  // line: a baseline going from 20 to 26 lifts the frame by 6. A last baseline of zero counts as
  // none to compare with.
  if (lastBaseline != 0.0f) t += lastBaseline - baseline;
  lastBaseline = baseline;
  // The shift is measured along the frame's own axes, so it is turned before it joins the
  // location, which is in canvas axes.
  editor.location = FPointAdd(editor.location, TurnFrameVector({s, t}, editor.rotation));

  // Measured only now, as the bounds depend on the location just set.
  const FRect newArea = FrameArea();
  IRect area = RoundFRect(FRectUnion(newArea, oldArea));
  // The first relayout after an import also covers the layer's existing tiles, which may reach
  // beyond both frame areas. The flag is cleared even when no tiles are found, so this happens
  // once.
  if (importedAreaPending) {
    CRegion tiles;
    if (GetTileBounds(&tiles) == kStatusOk && !tiles.IsEmpty())
      area = RectUnion(area, tiles.Bounds());
    importedAreaPending = 0;
  }
  InvalidateFrameArea(newArea, 0);
  InvalidateFrameArea(oldArea, 0);
  return RenderIntoCells(area, 1, notify);
}

gCStatus CTextLayer::RenderAreas(FRect a, FRect b, uint32_t invalidate, uint32_t notify) {
  if (invalidate) {
    InvalidateFrameArea(a, 0);
    InvalidateFrameArea(b, 0);
  }
  // One pass over the union also redraws the ground between the two areas. It runs even when the
  // caller asked for no invalidation.
  IRect area = RoundFRect(FRectUnion(a, b));
  return RenderIntoCells(area, invalidate, notify);
}

void CTextLayer::InvalidateFrameArea(FRect area, uint32_t updateNow) {
  InvalidateCanvasRect(RoundFRect(area), updateNow);
}
