// The layer panel's rows brought up to date in place: names, the opacity dial, the state icons,
// the blend badge, thumbnails, the current row and scrolling.
#include <algorithm>
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"

namespace {

namespace lpr = layer_pane_ids;

// Each updater finds a row, asks the engine for the state it should show, and changes the row's
// widgets. Callers may hand in the row or badge themselves, which skips the search, and pass
// redraw as 0 to put off painting. The layer index is held twice, as the control id and in slot 2
// of the row widget's user data, and both must stay in step with the engine's numbering. Tinting,
// scrolling and the search for a drop position work on the same rows and list.
uint64_t RowsPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Gives null if the row, the box or the button is missing, so callers need one test.
CWidget* BoxButton(CWidget* row, uint32_t box) {
  CWidget* container = row != nullptr ? row->FindChildById(box) : nullptr;
  return container != nullptr ? container->FindChildById(lpr::kBoxButton) : nullptr;
}

// A state icon: frame 1 and full opacity while the state differs from the default.
void ShowStateFrame(CWidget* row, uint32_t box, bool marked) {
  CWidget* container = row->FindChildById(box);
  CWidget* button = BoxButton(row, box);
  if (container == nullptr || button == nullptr) return;
  if (auto* icon = dynamic_cast<CImWidget*>(button)) (void)icon->ShowFrame(marked ? 1 : 0, 0, 0);
  // An unmarked state leaves the container's opacity as it was; just the frame and slot 0 go back.
  if (marked) container->SetOpacity(255, 0);
  (void)button->SetUserData(0, marked ? 1u : 0u);
}

}  // namespace

// Gives the highest alpha a dial pixel may have when the pie is filled clockwise from the top up
// to opacity: 255 inside, 0 outside, and a ramp along the edge.
uint8_t DialPieLimit(int32_t x, int32_t y, int32_t w, int32_t h, float opacity) {
  const double dx = w / 2.0 - x;
  const double dy = h / 2.0 - y;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double big = std::min(w, h) / 2.0 - 2.0;
  const double pi = 3.14159265358979323846;
  // The turn as a fraction: just right of the top is near 0, right is 0.25, bottom 0.5, left 0.75,
  // and straight up is 1. An opacity of 0.25 therefore fills the top right quarter.
  const double f = std::atan2(dx, -dy) / (2.0 * pi) + 0.5;
  // Half the width of the soft edge, as a fraction of the turn. It shrinks from nearly 0.008 at
  // the centre to about 0.003 at r = big, because the same angle covers more pixels further out.
  // At the exact centre it is 0; one of the next two tests then holds, so the division by 2e is
  // not reached.
  const double e = r > 0.0 && big > 0.0 ? 0.008 / std::exp(r / big) : 0.0;
  if (f <= opacity - e) return 255;
  if (f >= opacity + e) return 0;
  // Falls in a straight line across the edge: f equal to opacity lies halfway and gives about 128.
  return static_cast<uint8_t>(std::lround(255.0 * (opacity + e - f) / (2.0 * e)));
}

void CKV3LayerPane::FitGroupLabel(CTxWidget* label, int32_t rowWidth) {
  if (label == nullptr) return;
  float size = label->GetPointSize();
  // Eight steps of 0.05 take off at most 0.4 points, so a label at 11.0 stops near 10.6 even if it
  // is still too wide. A size of 9.0 or less is left alone.
  for (int step = 0; step < 8 && label->GetWidth() > rowWidth - 36 && size > 9.0f; ++step) {
    size -= 0.05f;
    (void)label->SetPointSize(size, 1, 0);
  }
  const long whole = std::lround(size);
  // Smaller text sits lower in the row: 10.6 rounds to 11 and gives y = 5. Sizes outside 9 to 12
  // keep the y they have.
  const int32_t y = whole == 9 || whole == 10 ? 6 : whole == 11 ? 5 : whole == 12 ? 4 : -1;
  if (y >= 0) (void)label->SetY(y, 0);
}

// Sets the name and, on layer rows, the height that goes with it. End markers (type 3) have no
// name and are left out.
void CKV3LayerPane::UpdateRowName(int32_t index, const gCString& name, uint32_t redraw,
                                  CWidget* row) {
  const int32_t hb = RowHeight();
  LayerInfoRecord info;
  if (!AskInfo(index, info) || info.type == 3) return;
  if (row == nullptr) row = FindRow(index);
  if (row == nullptr) return;
  const bool layerRow = info.type == 0 || info.type == 4 || info.type == 5;
  auto* label =
      dynamic_cast<CTxWidget*>(row->FindChildById(layerRow ? lpr::kNameLabel : lpr::kGroupName));
  if (label == nullptr) return;
  if (name.IsEmpty()) {
    label->SetVisible(0, 0);
    if (layerRow) (void)row->SetHeight(hb, 0);
  } else {
    (void)label->SetText(name, 1, 0);
    label->SetVisible(1, 0);
    if (layerRow) {
      (void)row->SetHeight(hb + 14, 0);
    } else {
      FitGroupLabel(label, row->GetWidth());
    }
  }
  if (redraw == 0) return;
  if (layerRow)
    LayoutRows(index, redraw);
  else
    row->Update();
}

// Updates the percentage label and redraws the dial as a pie cut from the art. The art must load
// and the row must have a dial, or nothing changes, the label included.
void CKV3LayerPane::UpdateOpacityDial(int32_t index, float opacity, uint32_t redraw, CWidget* row) {
  CImage* art = CImage::Get(lpr::kDialImage, nullptr, nullptr);
  if (art == nullptr) return;
  if (row == nullptr) row = FindRow(index);
  CWidget* container = row != nullptr ? row->FindChildById(lpr::kOpacityBox) : nullptr;
  auto* dial = container != nullptr ? dynamic_cast<CImWidget*>(container->FindChildById(lpr::kDial))
                                    : nullptr;
  if (dial == nullptr) return;
  // -1.0 is the mark for an opacity the caller does not know. It must be replaced before the
  // clamp, which would turn it into 0.
  if (opacity == -1.0f) opacity = AskLayerNumber(kMsgLayerOpacity, index, 1.0f);
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  if (auto* button = dynamic_cast<CKV2Button*>(row->GetAttachment(2))) {
    gCString text;
    GetAppString(&text, lpr::kOpacityText, 0);
    // Rounds to the nearest whole percent, halves upwards: 0.125 shows as 13%.
    const int32_t percent = static_cast<int32_t>(std::lround(opacity * 100.0f));
    button->SetLabel(text.Concat(gCString::FromInt(percent)).Concat(gCString(u"%")));
  }
  if (opacity != 1.0f) container->SetOpacity(255, 0);
  if (CWidget* button = container->FindChildById(lpr::kBoxButton))
    (void)button->SetUserData(0, opacity != 1.0f ? 1u : 0u);
  CImage* image = dial->GetImage();
  if (image == nullptr || image->GetWidth() != art->GetWidth() ||
      image->GetHeight() != art->GetHeight()) {
    // The art is pooled and shared: the dial draws into a picture of its own.
    auto* own = new CImage(art->GetWidth(), art->GetHeight());
    if (own == nullptr || !own->IsAllocated() || dial->SetImage(own, 0, 0) != 0) {
      // The picture is deleted here just when the dial did not take it; after a successful
      // SetImage it must not be.
      delete own;
      return;
    }
    image = own;
  }
  if (image != nullptr && image->GetPixels() != nullptr) {
    const int32_t w = image->GetWidth();
    const int32_t h = image->GetHeight();
    // Rows are stepped by pixels per row, not by width, and the dial's picture and the art each
    // use their own figure.
    const int32_t stride = image->GetPixelsPerRow();
    auto* out = reinterpret_cast<uint32_t*>(image->GetPixels());
    const auto* in = reinterpret_cast<const uint32_t*>(art->GetPixels());
    const bool same = art->GetWidth() == w && art->GetHeight() == h;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t pixel = 0;
        // At opacity 0 the pixels stay fully transparent; at 1 the art is copied as it is, without
        // the pie.
        if (opacity > 0.0f && same) pixel = in[y * art->GetPixelsPerRow() + x];
        if (opacity > 0.0f && opacity < 1.0f) {
          const uint32_t limit = DialPieLimit(x, y, w, h, opacity);
          // Taking the smaller alpha keeps the art's own soft edges: an art alpha of 128 inside
          // the pie stays 128, and outside it drops to 0.
          const uint32_t alpha = std::min(pixel >> 24, limit);
          pixel = (pixel & 0x00FFFFFFu) | (alpha << 24);
        }
        out[y * stride + x] = pixel;
      }
    }
  }
  dial->InvalidateContent(redraw);
}

// A given row is updated alone. Otherwise index picks the matching row, or all rows when it is -1.
void CKV3LayerPane::UpdateVisibilityIcons(int32_t index, uint32_t redraw, CWidget* row) {
  const auto one = [&](CWidget* r) {
    const int32_t layer = static_cast<int32_t>(static_cast<uint32_t>(r->GetUserData(2)));
    const bool hidden = AskLayerNumber(kMsgLayerVisibility, layer, 1.0f) != 1.0f;
    ShowStateFrame(r, lpr::kVisibilityBox, hidden);
  };
  if (row != nullptr) {
    one(row);
  } else {
    for (int32_t i = 0; i < rowControls_.Count(); ++i) {
      CWidget* r = rowControls_.GetAtChecked(i)->GetWidget();
      // The index goes through uint32_t so that widening it to 64 bits does not extend the sign.
      if (index == -1 || r->GetUserData(2) == static_cast<uint64_t>(static_cast<uint32_t>(index))) {
        one(r);
        if (index != -1) break;
      }
    }
  }
  if (redraw != 0 && GetContentWidget() != nullptr) GetContentWidget()->Update();
}

void CKV3LayerPane::UpdateLockIcons(int32_t index, uint32_t redraw, CWidget* row) {
  const auto one = [&](CWidget* r) {
    CWidget* button = BoxButton(r, lpr::kLockBox);
    // A non-zero slot 1 means the button opens a text or sticker menu instead of the lock menu, as
    // OnControlChanged reads it, so its picture must not be changed to a lock state.
    if (button == nullptr || button->GetUserData(1) != 0) return;
    const int32_t layer = static_cast<int32_t>(static_cast<uint32_t>(r->GetUserData(2)));
    LayerProp prop;
    prop.index = layer;
    (void)ForwardToEngineNoFlag(kMsgAnyLock, RowsPtr(this), RowsPtr(&prop));
    // Either field being non-zero counts as locked.
    ShowStateFrame(r, lpr::kLockBox, prop.number != 0.0f || prop.value != 0);
  };
  if (row != nullptr) {
    one(row);
  } else {
    for (int32_t i = 0; i < rowControls_.Count(); ++i) {
      CWidget* r = rowControls_.GetAtChecked(i)->GetWidget();
      if (index == -1 || r->GetUserData(2) == static_cast<uint64_t>(static_cast<uint32_t>(index)))
        one(r);
    }
  }
  if (redraw != 0 && GetContentWidget() != nullptr) GetContentWidget()->Update();
}

// The index is needed even when the badge is given, because the engine is asked for the mode by
// index. The given badge then serves to find the row by climbing to the nearest kLayerRow.
void CKV3LayerPane::UpdateBlendButton(int32_t index, uint32_t redraw, CWidget* badge) {
  CWidget* row = nullptr;
  if (badge == nullptr) {
    row = FindRow(index);
    badge = row != nullptr ? row->FindChildById(lpr::kBadge) : nullptr;
  } else {
    row = badge->GetParent();
    while (row != nullptr && row->GetId() != lpr::kLayerRow) row = row->GetParent();
  }
  CWidget* button = badge != nullptr ? badge->FindChildById(lpr::kBadgeButton) : nullptr;
  auto* frames = badge != nullptr
                     ? dynamic_cast<CImWidget*>(badge->FindChildById(lpr::kBadgeFrames))
                     : nullptr;
  if (button == nullptr || frames == nullptr) return;
  LayerProp prop;
  prop.index = index;
  (void)ForwardToEngineNoFlag(kMsgBlendMode, RowsPtr(this), RowsPtr(&prop));
  const auto mode = static_cast<uint32_t>(prop.value);
  if (mode == lpr::kNormalBlend || mode == 0) {
    badge->SetVisible(0, 0);
    (void)button->SetUserData(0, 0);
  } else {
    // Three modes have a frame of their own; the rest share frame 3.
    int32_t frame = 3;
    if (mode == 3000000192u) frame = 0;
    if (mode == 3000000193u) frame = 1;
    if (mode == 3000000194u) frame = 2;
    (void)frames->ShowFrame(frame, 0, 0);
    badge->SetVisible(1, 0);
    (void)button->SetUserData(0, 1);
  }
  if (row != nullptr)
    if (auto* control = dynamic_cast<CKV2Button*>(row->GetAttachment(4))) {
      gCString name;
      // The mode's number doubles as the id of its display name.
      GetAppString(&name, mode, 0);
      control->SetLabel(name);
    }
  if (redraw != 0 && row != nullptr) row->Update();
}

void CKV3LayerPane::RefreshThumbnail(int32_t index) {
  if (index == -1) {
    int32_t current = -1;
    (void)ForwardToEngineNoFlag(kMsgCurrentLayer, RowsPtr(this), RowsPtr(&current));
    index = current;
  }
  CWidget* row = FindRow(index);
  auto* thumb =
      row != nullptr ? dynamic_cast<CImWidget*>(row->FindChildById(lpr::kThumbnail)) : nullptr;
  if (thumb == nullptr) return;
  // The request names the thumbnail widget, so the engine must have handled it before the widget
  // is refreshed and the row repainted.
  LayerThumbnailRequest render;
  render.index = index;
  render.request.widget = thumb;
  (void)ForwardToEngine(kMsgUpdateThumbnail, RowsPtr(this), RowsPtr(&render));
  (void)thumb->Refresh(0);
  row->Update();
}

// Tints the current layer's row and turns the others white. ApplyValueToControls relies on this
// white to tell which row is not current.
void CKV3LayerPane::OnCurrentLayerChanged(int32_t index) {
  if (!RootShown()) return;
  const uint32_t tint = Tint(nullptr);
  for (int32_t i = 0; i < rowControls_.Count(); ++i) {
    CKV2Button* button = rowControls_.GetAtChecked(i);
    if (auto* row = dynamic_cast<CCoWidget*>(button->GetWidget()))
      (void)row->SetColour(
          button->GetControlId() == static_cast<uint32_t>(index) ? tint : 0xFFFFFFFFu, 0);
  }
  ScrollToLayer(index, 0, 1);
  if (GetContentWidget() != nullptr) GetContentWidget()->Update();
}

// With reveal at 0, a layer inside a closed group is stood in for by its header's row. Otherwise
// the engine is asked to reveal it, and the rows are laid out again before the search, because
// their positions may have changed.
void CKV3LayerPane::ScrollToLayer(int32_t index, uint32_t redraw, uint32_t reveal) {
  if (viewport_ == nullptr || list_ == nullptr) return;
  LayerInfoRecord info;
  const bool known = AskInfo(index, info);
  int32_t target = index;
  if (reveal == 0) {
    if (known && info.expanded == 0) target = info.header;
  } else if (!known || info.header >= 0) {
    int32_t at = index;
    if (ForwardToEngine(kMsgRevealLayer, RowsPtr(this), RowsPtr(&at)) == 0) LayoutRows(-1, 0);
  }
  CWidget* row = nullptr;
  for (int32_t i = 0; i < rowControls_.Count(); ++i)
    if (rowControls_.GetAtChecked(i)->GetControlId() == static_cast<uint32_t>(target))
      row = rowControls_.GetAtChecked(i)->GetWidget();
  if (row == nullptr) return;
  // Row bounds are relative to the list and the list's to the viewport, so the sum is the place in
  // view. A list top of -100 and a row top of 80 give -20, and the list moves down by 20.
  const int32_t top = row->GetContentBounds().top + list_->GetContentBounds().top;
  const int32_t bottom = row->GetContentBounds().bottom + list_->GetContentBounds().top;
  const int32_t height = viewport_->GetHeight();
  if (top < 0) {
    (void)list_->MoveBy(0, -top, 0);
  } else if (bottom > height) {
    (void)list_->MoveBy(0, height - bottom, 0);
  }
  // Must follow the move, so that the scroll bar takes up the list's new position.
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  if (redraw != 0 && GetContentWidget() != nullptr) GetContentWidget()->Update();
}

gCStatus CKV3LayerPane::ApplyValueToControls(uint32_t colour) {
  uint32_t blend = 0;
  const uint32_t tint = LayerPaneTint(colour, &blend);
  for (int32_t i = 0; i < rowControls_.Count(); ++i) {
    CWidget* row = rowControls_.GetAtChecked(i)->GetWidget();
    if (auto* coloured = dynamic_cast<CCoWidget*>(row)) {
      uint32_t now = 0;
      // White marks a row that is not current, so just the tinted row takes the new tint.
      if (coloured->GetColour(now) != 0xFFFFFFFFu) (void)coloured->SetColour(tint, 0);
    }
    for (uint32_t slot = 0; slot < 5; ++slot) {
      // An empty slot casts to null and is skipped, so rows need not fill all five.
      auto* control = dynamic_cast<CKV2Control*>(row->GetAttachment(slot));
      auto* widget = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
      if (widget == nullptr) continue;
      (void)widget->SetColour(tint, 0);
      (void)widget->SetBlendMode(blend, 0);
    }
  }
  for (int32_t i = 0; i < groupWidgets_.Count(); ++i) {
    CWidget* row = groupWidgets_.GetAtChecked(i);
    if (auto* strip = dynamic_cast<CCoWidget*>(row->FindChildById(lpr::kGroupStrip)))
      (void)strip->SetColour(tint, 0);
    if (auto* strip = dynamic_cast<CCoWidget*>(row->FindChildById(lpr::kGroupEndStrip)))
      (void)strip->SetColour(colour, 0);
  }
  if (scrollBar_ != nullptr) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}

// Turns a height in the list into the index at which a dragged layer would land, and reports the
// row hit when row is not null. With no row hit it returns 0 and sets *row to null.
int32_t CKV3LayerPane::DropIndexAt(int32_t y, const CWidget* dragImage, CWidget** row) const {
  if (dragImage != nullptr && viewport_ != nullptr && list_ != nullptr) {
    // A drag image touching the top or bottom of the viewport aims at that end of the list,
    // wherever the pointer is. If it touches both, the bottom wins.
    if (dragImage->GetContentBounds().top <= 0) y = 0;
    if (dragImage->GetContentBounds().bottom >= viewport_->GetHeight()) y = list_->GetHeight();
    y = std::max(y, 1);
  }
  CWidget* found = nullptr;
  for (int32_t i = 0; list_ != nullptr && i < list_->GetChildCount(); ++i) {
    CWidget* child = list_->GetChild(i);
    // The drop marker is itself a child of the list and would otherwise be found as the row under
    // the pointer.
    if (child == nullptr || child->GetId() == lpr::kDropMarker || child->IsVisible() == 0) continue;
    const IRect& r = child->GetContentBounds();
    if (r.top <= y && y <= r.bottom) {
      found = child;
      break;
    }
  }
  if (row != nullptr) *row = found;
  if (found == nullptr) return 0;
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(found->GetUserData(2)));
  const IRect& r = found->GetContentBounds();
  // Higher indexes lie further up. For layer 5 between 40 and 80, y = 55 is in the upper half and
  // gives 6, above it, while y = 70 gives 5.
  return y <= (r.top + r.bottom) / 2 ? index + 1 : index;
}
