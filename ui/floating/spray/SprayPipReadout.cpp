// A pip's pie and drag, and the hover read-out: a ring round the pip with the row, the column
// and the value in boxes beside it, fading out after the pointer leaves the pips.
#include <cmath>
#include <cstdlib>

#include "content/stickers/stickers/StickerGun.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "ui/controls/SkinRoutines.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"

namespace {

namespace pv = spray_panel_ids;

// Pointer travel in pixels that must be exceeded before a press becomes a drag: (2, 2) is 2.8 and
// does nothing, (2, 3) is 3.6 and starts it.
constexpr float kPipDeadZone = 3.0f;
constexpr uint32_t kReadoutGrey = 0xFF343434u;
constexpr gCStatus kReadoutNotBox = 22;
constexpr gCStatus kReadoutNotMade = 24;

int32_t PipRoundHalfAway(float v) {
  return static_cast<int32_t>(v >= 0.0f ? std::floor(v + 0.5f) : -std::floor(-v + 0.5f));
}

uint8_t PipMix(uint32_t from, uint32_t to, int shift, float weight) {
  const float a = static_cast<float>(from >> shift & 0xFFu);
  const float b = static_cast<float>(to >> shift & 0xFFu);
  return static_cast<uint8_t>(PipRoundHalfAway(a + (b - a) * weight));
}

uint32_t PipBlend(uint32_t from, uint32_t to, float weight) {
  return static_cast<uint32_t>(PipMix(from, to, 24, weight)) << 24 |
         static_cast<uint32_t>(PipMix(from, to, 16, weight)) << 16 |
         static_cast<uint32_t>(PipMix(from, to, 8, weight)) << 8 | PipMix(from, to, 0, weight);
}

// One channel times the mask's grey; a colour below full alpha is pulled back toward the grey.
uint32_t PipShade(uint32_t channel, uint32_t alpha, uint32_t grey) {
  uint32_t c = channel * grey / 256u;
  if (alpha < 255u) c = (c * alpha + grey * (255u - alpha)) / 255u;
  return c > 255u ? 255u : c;
}

void PipShadow(CWidget* widget) {
  auto* effect = new CWidgetEffectShadow();
  effect->SetRadius(4.0f);
  (void)effect->SetOffset({2, 2}, 0);
  (void)effect->SetOpacity(120, 0);
  if (widget->SetEffectBehind(effect, 0, 0) != 0) delete effect;
}

// State of one pip drag, kept on TrackDrag's stack and reached by Step through the context
// pointer. last moves on with each applied step, so Step works with differences and not with the
// total way from the press.
struct PipDrag {
  CKV3SprayVariantPanel::CPipControl* pip;
  CKV3SprayVariantPanel* panel;
  IPoint pressed;
  IPoint last;
  bool started = false;

  static IPoint PointerIn(const CWidget* widget) {
    IPoint point{};
    if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
    widget->WindowToLocal(point);
    return point;
  }
  static bool Step(void* context) {
    auto& d = *static_cast<PipDrag*>(context);
    CWidget* widget = d.pip->GetWidget();
    if (widget == nullptr) return false;
    const IPoint at = PointerIn(widget);
    if (at.x == d.last.x && at.y == d.last.y) return true;
    if (!d.started) {
      const float dx = static_cast<float>(at.x - d.pressed.x);
      const float dy = static_cast<float>(at.y - d.pressed.y);
      // last is left alone here, so the way covered inside the dead zone still counts: pressed at
      // y 50, a move to 46 passes the limit and the first step takes all 4 pixels.
      if (std::sqrt(dx * dx + dy * dy) <= kPipDeadZone) return true;
      d.started = true;
    }
    const float old = d.panel->GetToolValue(d.pip->row, d.pip->column);
    // Up is positive and 100 pixels make 1.0: from 0.25, a move of 10 pixels up gives 0.35. The
    // old value is read from the tool at each step, so a change made elsewhere during the drag is
    // built upon.
    float next = old - static_cast<float>(at.y - d.last.y) / 100.0f;
    next = next < -1.0f ? -1.0f : (next > 1.0f ? 1.0f : next);
    // SetToolValue names the panel as sender and OnWidgetEvent skips the panel's own changes, so
    // the pip has to be redrawn here.
    d.panel->SetToolValue(d.pip->row, d.pip->column, next, 1);
    (void)d.pip->DrawValue(d.panel->GetToolValue(d.pip->row, d.pip->column));
    d.last = at;
    return true;
  }
};

}  // namespace

CKV3SprayVariantPanel::CPipControl::CPipControl() { SetRestValue(128.0f); }

// Recolours the pie in place: a share of |value| runs clockwise from the top in the bright colour,
// the rest in the dark one, both shaded by the mask. Positive values are green, others red. The
// mask is read at the pie's own x and y, so the two sizes must match.
void CKV3SprayVariantPanel::PaintPie(CImage* pie, const CImage8* mask, float value) {
  if (pie == nullptr || mask == nullptr) return;
  const int32_t w = pie->GetWidth(), h = pie->GetHeight();
  if (w != mask->GetWidth() || h != mask->GetHeight()) return;
  uint8_t* pixels = nullptr;
  if (pie->LockAll(&pixels) != 0 || pixels == nullptr) return;
  const uint8_t* grey = mask->GetPixels();
  if (grey == nullptr) return;
  const float v = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
  const uint32_t bright = v > 0.0f ? 0xFFD3FF4Eu : 0xFFFF8888u;
  const uint32_t dark = v > 0.0f ? 0xFF7F992Fu : 0xFF9C4848u;
  const float a = std::fabs(v);
  const float radius = static_cast<float>(w < h ? w : h) / 2.0f - 2.0f;
  const int64_t stride = pie->GetStride();
  const int64_t maskStride = mask->GetStride();
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + stride * y);
    const uint8_t* maskRow = grey + maskStride * y;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t colour = bright;
      // A full pie skips the angle test, which would otherwise leave a blurred seam at the top,
      // where t jumps from 1 to 0.
      if (a < 1.0f) {
        const float dx = static_cast<float>(w) / 2.0f - static_cast<float>(x);
        const float dy = static_cast<float>(h) / 2.0f - static_cast<float>(y);
        const float d = std::sqrt(dx * dx + dy * dy);
        // The angle as a share of a turn, clockwise from the top: right of the centre dx < 0 and
        // dy = 0 give -pi/2 and so 0.25, straight below gives 0.5, left gives 0.75.
        const float t = std::atan2(dx, -dy) / (2.0f * 3.14159265358979f) + 0.5f;
        // Half the width of the blurred edge, also in turns: close to 0.008 near the centre, about
        // 0.003 at radius. At the centre itself it is 0; one of the two tests below then holds, so
        // the division by 2 * e is not reached.
        const float e = d == 0.0f ? 0.0f : 0.008f / std::exp(d / radius);
        if (t <= a - e)
          colour = bright;
        else if (t >= a + e)
          colour = dark;
        else
          colour = PipBlend(dark, bright, (a + e - t) / (2.0f * e));
      }
      const uint32_t g = maskRow[x];
      const uint32_t alpha = colour >> 24;
      const uint32_t r = PipShade(colour >> 16 & 0xFFu, alpha, g);
      const uint32_t gr = PipShade(colour >> 8 & 0xFFu, alpha, g);
      const uint32_t b = PipShade(colour & 0xFFu, alpha, g);
      // The alpha already in the pie stays, so its outline still comes from the art after any
      // number of repaints.
      row[x] = (row[x] & 0xFF000000u) | r << 16 | gr << 8 | b;
    }
  }
  (void)pie->UnlockAll();
}

// Repaints this pip's own pie. The mask comes from the owning panel; without a panel PaintPie gets
// null and leaves the image alone. Under half a percent, where the read-out would say 0% too, the
// pie is hidden and not painted.
gCStatus CKV3SprayVariantPanel::CPipControl::DrawValue(float value) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusBadParameter;
  auto* pie = dynamic_cast<CImWidget*>(widget->FindChildById(pv::kPie));
  if (pie == nullptr) return kStatusOk;
  if (std::fabs(value) < 0.005f) {
    pie->SetVisible(0, 0);
    pie->Invalidate(0);
    return kStatusOk;
  }
  pie->SetVisible(1, 0);
  auto* panel = dynamic_cast<CKV3SprayVariantPanel*>(GetOwner());
  PaintPie(pie->GetImage(), panel != nullptr ? panel->GetShadingMask() : nullptr, value);
  pie->InvalidateContent(0);
  return kStatusOk;
}

// Runs the drag through RunHeldPress with Step as its callback. drag and press are locals, so
// their addresses are good only until this method returns.
gCStatus CKV3SprayVariantPanel::CPipControl::TrackDrag(IPoint pressed) {
  auto* panel = dynamic_cast<CKV3SprayVariantPanel*>(GetOwner());
  CWidget* widget = GetWidget();
  if (panel == nullptr || widget == nullptr) return kStatusBadParameter;
  PipDrag drag{this, panel, pressed, pressed};
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kCapture;
  press.owner = &Life();
  press.step = &PipDrag::Step;
  press.context = &drag;
  (void)RunHeldPress(press);
  return kStatusOk;
}

// Builds the read-out hidden: a ring with strokes and three boxes. It takes its size from grid_
// and the ring's from pipH_, so BuildGrid must have run first. BuildContents puts the finished
// overlay into its holder.
gCStatus CKV3SprayVariantPanel::BuildOverlay() {
  const int32_t h = pipH_;
  auto* overlay = new CWidget();
  (void)overlay->SetSize(grid_->GetWidth(), grid_->GetHeight() / 2, 0);
  overlay->SetActive(0);
  overlay->SetVisible(0, 0);
  auto* ring = new CMaskWidget();
  ring->SetId(pv::kTagRing);
  (void)ring->SetColour(kReadoutGrey, 0);
  auto* ringMask = new CImage8(4 * h, 4 * h);
  const float side = static_cast<float>(4 * h - 1);
  (void)RenderRingMask(ringMask, (2.0f * static_cast<float>(h) + 1.5f) / side,
                       (2.0f * static_cast<float>(h) - 1.5f) / side);
  // The two strokes above and below the ring.
  if (uint8_t* m = ringMask->GetPixels()) {
    const int64_t stride = ringMask->GetStride();
    const int32_t W = 4 * h, H = 4 * h;
    const auto stroke = [&](int32_t from, int32_t to) {
      for (int32_t y = from; y <= to; ++y) {
        if (y < 0 || y >= H) continue;
        m[stride * y + W / 2 - 1] = 255;
        m[stride * y + W / 2] = 255;
      }
    };
    // With h = 20 the mask is 80 square: the strokes cover rows 10 to 19 and 60 to 69, at columns
    // 39 and 40.
    stroke(H / 2 - h - h / 2, H / 2 - h - 1);
    stroke(H / 2 + h, H / 2 + h + h / 2 - 1);
  }
  (void)ring->SetImage(ringMask, 1, 0);
  (void)ring->SetUserData(0, static_cast<uint64_t>(h));
  (void)ring->SetPosition(overlay->GetWidth() / 2 - 2 * h, overlay->GetHeight() / 2 - 2 * h, 0);
  ring->SetActive(0);
  ring->SetVisible(1, 0);
  PipShadow(ring);
  if (overlay->AddChild(ring, 0) != 0) {
    delete ring;
    delete overlay;
    return kReadoutNotMade;
  }
  // Set before SetReadoutSide, which draws nothing while overlay_ is null. That call also needs
  // the h stored in the ring's user data 0.
  overlay_ = overlay;
  (void)SetReadoutSide(1, pipW_ / 2);
  const uint32_t tags[] = {pv::kTagRowBox, pv::kTagColumnBox, pv::kTagValueBox};
  for (int32_t i = 0; i < 3; ++i) {
    auto* box = new CRoRectWidget();
    box->SetId(tags[i]);
    box->SetActive(0);
    (void)box->SetColour(kReadoutGrey, 0);
    (void)box->SetBorderColour(kReadoutGrey, 0, 0);
    (void)box->SetBorderWidth(0.0f, 0, 0);
    (void)box->SetRadius(10.0f, 0, 0);
    (void)box->SetSize(75, 20, 0);
    (void)box->SetPosition(20, 32 * i, 0);
    box->SetVisible(1, 0);
    auto* shading = new CWidgetEffectGradient();
    shading->Gradient().SetStopColour(0, 0xFF000000u);
    shading->Gradient().SetStopColour(1, 0xFFFFFFFFu);
    (void)shading->SetOpacity(25, 0);
    if (box->SetEffect(shading, 0, 0) != kStatusOk && box->GetEffect(0) != shading) delete shading;
    PipShadow(box);
    if (CWidget* made = MakeWidget(pv::kReadoutText)) {
      if (auto* text = dynamic_cast<CTxWidget*>(made)) {
        (void)text->SetColour(0xFFFFFFFFu, 0);
        text->SetOpacity(255, 0);
        (void)text->SetPixelSize(12, 0, 0);
        (void)text->SetText(gCString(u"Wibble"), 1, 0);
      }
      if (box->AddChild(made, 0) != 0) delete made;
    }
    if (overlay->AddChild(box, 0) != 0) {
      delete box;
      return kReadoutNotMade;
    }
  }
  fade_ = new CTimeStep(0.0f, 1.0f, 40.0f, 0.1f, 1);
  fade_->SetNow(0.0f);
  return kStatusOk;
}

// Draws the bars that lead from the ring's strokes to the boxes, to the left for side 1 and
// otherwise to the right. The side is stored even without an overlay.
gCStatus CKV3SprayVariantPanel::SetReadoutSide(int32_t side, int32_t gap) {
  readoutSide_ = side;
  if (overlay_ == nullptr) return kStatusOk;
  auto* ring = dynamic_cast<CMaskWidget*>(overlay_->FindChildById(pv::kTagRing));
  CImage8* mask = ring != nullptr ? ring->GetImage() : nullptr;
  uint8_t* m = mask != nullptr ? mask->GetPixels() : nullptr;
  if (m == nullptr) return kStatusOk;
  const int32_t W = mask->GetWidth(), H = mask->GetHeight();
  const auto h = static_cast<int32_t>(ring->GetUserData(0));
  const int64_t stride = mask->GetStride();
  const int32_t rows[] = {H / 2 - h - h / 2 - 1, H / 2 - h - h / 2, H / 2 + h + h / 2 - 1,
                          H / 2 + h + h / 2};
  // With W = 80 and gap = 15, side 1 fills columns 24 to 40, the other side 39 to 55. Both ranges
  // hold the stroke's columns 39 and 40, so rewriting the whole row wipes the old bar but not the
  // stroke.
  const int32_t from = side == 1 ? W / 2 - gap - 1 : W / 2 - 1;
  const int32_t to = side == 1 ? W / 2 : W / 2 + gap;
  for (int32_t y : rows) {
    if (y < 0 || y >= H) continue;
    for (int32_t x = 0; x < W; ++x) m[stride * y + x] = x >= from && x <= to ? 255 : 0;
  }
  (void)ring->Refresh(0);
  return kStatusOk;
}

// Fits a box to its text and then places it, in that order because a box on the left is set by its
// right edge. With W = 400, gap = 15 and a label 46 wide, the box is 60 wide and sits at x 125 on
// the left or 215 on the right.
gCStatus CKV3SprayVariantPanel::SetReadoutText(uint32_t tag, const gCString& text, int32_t gap,
                                               int32_t offset) {
  if (overlay_ == nullptr) return kReadoutNotBox;
  auto* box = dynamic_cast<CRoRectWidget*>(overlay_->FindChildById(tag));
  if (box == nullptr || box->GetChildCount() < 1) return kReadoutNotBox;
  auto* label = dynamic_cast<CTxWidget*>(box->GetChild(0));
  if (label == nullptr) return kReadoutNotBox;
  (void)label->SetText(text, 1, 0);
  (void)box->SetSize(label->GetWidth() + 14, box->GetHeight(), 0);
  // The rounded shape is drawn for the new width.
  (void)box->RenderImage();
  const int32_t W = overlay_->GetWidth(), H = overlay_->GetHeight();
  const int32_t x = readoutSide_ == 1 ? W / 2 - gap - box->GetWidth() : W / 2 + gap;
  const int32_t y = H / 2 - box->GetHeight() / 2 + offset;
  (void)box->SetPosition(x, y, 0);
  return kStatusOk;
}

// Puts the read-out round one pip, fills in its texts and starts a new fade. The side is settled
// before the texts, as SetReadoutText places the boxes by it. Calls come from the heartbeat and
// from value messages of other senders.
gCStatus CKV3SprayVariantPanel::ShowReadout(int32_t row, int32_t column) {
  if (overlay_ == nullptr || gridArea_ == nullptr || rows_ == nullptr || columns_ == nullptr)
    return kReadoutNotBox;
  const IRect area = gridArea_->GetContentBounds();
  const int32_t innerW = (area.right - 2) - (area.left + 2);
  const int32_t innerH = (area.bottom - 2) - (area.top + 2);
  const int32_t cw = innerW / (columns_->Count() + 1);
  const int32_t ch = innerH / (rows_->Count() + 1);
  // Follows BuildGrid's spacing, a pip plus one pixel: pips 30 wide put the centre of column 2 at
  // 31 * 2 + 15 = 77. The two must change together.
  IPoint centre{(pipW_ + 1) * column + pipW_ / 2, (pipH_ + 1) * row + pipH_ / 2};
  const int32_t gridX = centre.x;
  // Into the coordinates of the overlay's parent, by way of the window.
  IPoint inWindow = centre;
  grid_->LocalToWindow(inWindow);
  IPoint inParent = inWindow;
  if (CWidget* parent = overlay_->GetParent()) parent->WindowToLocal(inParent);
  (void)overlay_->SetPosition(inParent.x + 1 - overlay_->GetWidth() / 2,
                              inParent.y + 1 - overlay_->GetHeight() / 2, 0);
  // Near the left edge the boxes go right, near the right edge left; in between the side stays as
  // it was, so it does not flip to and fro. With innerW = 400, x 77 goes right, 310 goes left and
  // 200 changes nothing.
  if (gridX < 100 && readoutSide_ == 1)
    (void)SetReadoutSide(0, cw / 2);
  else if (gridX > innerW - 100 && readoutSide_ == 0)
    (void)SetReadoutSide(1, cw / 2);
  const float value = GetToolValue(row, column);
  gCString rowText, columnText;
  rows_->GetEntryText(&rowText, row);
  columns_->GetEntryText(&columnText, column);
  const gCString valueText =
      gCString::FromInt(PipRoundHalfAway(value * 100.0f)).Concat(gCString(u"%"));
  (void)SetReadoutText(pv::kTagRowBox, rowText, cw / 2, 0);
  (void)SetReadoutText(pv::kTagColumnBox, columnText, cw / 2, -(3 * ch) / 2);
  (void)SetReadoutText(pv::kTagValueBox, valueText, cw / 2, (3 * ch) / 2);
  // From 255 to 0 in 20 steps of 40 ms: gone 800 ms after the pointer left the pips.
  delete fade_;
  // A new timer on each call keeps the read-out up while the pointer rests on a pip; the fade gets
  // its time once the calls stop.
  fade_ = new CTimeStep(255.0f, 0.0f, 40.0f, 255.0f / 20.0f, 1);
  fade_->SetEaseMode(static_cast<uint32_t>(EaseMode::kLinear));
  overlay_->SetVisible(1, 0);
  overlay_->SetOpacity(255, 0);
  overlay_->Invalidate(1);
  return kStatusOk;
}

// A finished timer is read and not advanced, so the overlay keeps its end value. The opacity is
// set just when it differs from the current one.
void CKV3SprayVariantPanel::UpdateOverlayOpacity() {
  if (overlay_ == nullptr || fade_ == nullptr) return;
  const float now = fade_->IsRunning() != 0 ? fade_->Update() : fade_->GetCurrent();
  int32_t opacity = PipRoundHalfAway(now);
  opacity = opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
  overlay_->SetVisible(opacity >= 1 ? 1u : 0u, 0);
  if (static_cast<uint32_t>(opacity) != overlay_->GetOpacity())
    overlay_->SetOpacity(static_cast<uint32_t>(opacity), 1);
}

// The grid's heartbeat, with the panel as context. A pointer over a pip renews the read-out; the
// opacity step runs in either case, or the overlay would never fade once the pointer had left.
gCStatus CKV3SprayVariantPanel::OnGridHeartbeat(void* context, CWidget* grid) {
  auto* panel = static_cast<CKV3SprayVariantPanel*>(context);
  if (panel == nullptr || grid == nullptr) return kStatusOk;
  if (auto* backdrop = dynamic_cast<CBackdrop*>(grid->GetBackdrop())) {
    CWidget* under = backdrop->GetWidgetUnderPointer();
    // The pointer may be on a child such as the pie, so the search climbs to the first widget that
    // carries a pip control and stops at the grid.
    for (CWidget* w = under; w != nullptr && w != grid; w = w->GetParent()) {
      if (auto* pip = dynamic_cast<CPipControl*>(w->GetAttachment(1))) {
        (void)panel->ShowReadout(pip->row, pip->column);
        break;
      }
    }
  }
  panel->UpdateOverlayOpacity();
  return kStatusOk;
}
