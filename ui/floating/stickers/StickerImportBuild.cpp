// The sticker importer's widget tree, built in code in its table's order, its shiny buttons,
// and the two held-press loops: dragging the panel and a button's pressed look.
#include <algorithm>
#include <cmath>

#include "framework/core/FractalNoise.h"
#include "framework/core/SpecialFolders.h"
#include "framework/core/gCFolderRef.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CShinyWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"
#include "ui/panes/ItemNames.h"

namespace {

namespace sib = sticker_import_ids;

constexpr char16_t kImportFont[] = u"DejaVu Sans";
constexpr uint32_t kNoiseSeed[1] = {0x5EEDu};

gCString ImportText(uint32_t id) { return AppStringPart(id, 0); }

// Adds the child in front, or deletes it: kStatusNoMemory for a widget that could not be made
// or added, so the building stops and the half-built panel goes.
gCStatus AddTo(CWidget* parent, CWidget* child) {
  if (child == nullptr) return kStatusNoMemory;
  // Children are switched on here, so the builders need not do it themselves.
  child->SetVisible(1, 0);
  // The parent owns the child after success. After a failure it is already deleted, so callers
  // must not delete it again.
  if (parent->AddChild(child, 0) != kStatusOk) {
    delete child;
    return kStatusNoMemory;
  }
  return kStatusOk;
}

// Right and bottom are exclusive: {488, 308, 560, 350} gives position (488, 308) and size 72 by
// 42.
gCStatus PlaceAt(CWidget* widget, const IRect& at) {
  gCStatus status = widget->SetPosition(at.left, at.top, 0);
  if (status == kStatusOk) status = widget->SetSize(at.right - at.left, at.bottom - at.top, 0);
  return status;
}

// Font, size and colour are set before the text, so the automatic sizing measures with the final
// font; BuildCounts and MakeButton rely on the resulting width. A null result may go straight to
// AddTo, which turns it into kStatusNoMemory.
CTxWidget* MakeLabel(uint32_t id, const gCString& text, int32_t size, uint32_t colour) {
  auto* label = new CTxWidget();
  if (label == nullptr) return nullptr;
  label->SetId(id);
  (void)label->SetFontName(gCString(kImportFont), 0, 0);
  (void)label->SetPixelSize(size, 0, 0);
  (void)label->SetColour(colour, 0);
  label->SetSizeToText(1);
  (void)label->SetText(text, 1, 0);
  return label;
}

// The effect into the widget's list: the widget owns it once it is in its slot, also when its
// rebuild failed (kStatusNoMemory then, and the building stops).
gCStatus PutEffect(CWidget* widget, CWidgetEffectBase* effect, bool behind) {
  if (effect == nullptr) return kStatusNoMemory;
  const gCStatus status =
      behind ? widget->SetEffectBehind(effect, 0, 0) : widget->SetEffect(effect, 0, 0);
  if (status == kStatusOk) return kStatusOk;
  // A failed call may or may not have stored the effect. Looking into the slot tells which: if the
  // effect is there, the widget will delete it; if not, it must be deleted here.
  if ((behind ? widget->GetEffectBehind(0) : widget->GetEffect(0)) != effect) delete effect;
  return kStatusNoMemory;
}

// A shadow behind a widget, the way every panel and button of the dialog casts one.
gCStatus CastShadow(CWidget* widget, float radius, IPoint offset, uint32_t opacity) {
  auto* shadow = new CWidgetEffectShadow();
  if (shadow == nullptr) return kStatusNoMemory;
  shadow->SetRadius(radius);
  (void)shadow->SetOffset(offset, 0);
  (void)shadow->SetOpacity(opacity, 0);
  return PutEffect(widget, shadow, true);
}

// Null for a null widget, for one with nothing behind it, and for one whose rear effect is of
// another type.
CWidgetEffectShadow* ShadowOf(CWidget* widget) {
  return dynamic_cast<CWidgetEffectShadow*>(widget != nullptr ? widget->GetEffectBehind(0)
                                                              : nullptr);
}

// Changes the existing shadow instead of replacing it, and does nothing for a widget without one.
// OnEffectChanged is needed because the setters alone do not tell the widget.
void SetShadow(CWidget* widget, float radius, IPoint offset) {
  if (CWidgetEffectShadow* shadow = ShadowOf(widget)) {
    shadow->SetRadius(radius);
    (void)shadow->SetOffset(offset, 0);
    (void)widget->OnEffectChanged(shadow, 1);
  }
}

// The folder's path with its closing separator.
gCString FolderText(const gCFolderRef& folder) {
  gCString text;
  folder.GetPath(&text);
  // An empty path stays empty, since adding a separator would turn it into the root folder.
  // "Sheets" becomes "Sheets/", and a path that already ends in one is unchanged.
  if (text.GetLength() > 0 && text.CharAt(text.GetLength() - 1) != u'/')
    text = text.Concat(gCString(u"/"));
  return text;
}

IPoint ImportPointer() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

}  // namespace

// What a held press follows: the dialog, the pressed widget and, for a button, its look.
struct CStickerImportDlg::Press {
  CStickerImportDlg* dialog = nullptr;
  CWidget* widget = nullptr;
  // Used by StepDrag alone: the pointer position at the previous step, from which the next
  // movement is measured.
  IPoint last{};
  // Starts false, so the first StepPress with the pointer over the button counts as a change and
  // applies the pressed look.
  bool over = false;
  // This and the next two fields hold the button's resting look. Pressed values are computed from
  // them and the release restores them.
  float radius = 0.0f;
  IPoint offset{};
  float depth = 0.0f;
};

// Builds the panel, then its children, and hangs the result into the backdrop hidden. Each step
// runs only while status is still good, so the first failure skips the rest and ends in the one
// clean-up block near the end.
gCStatus CStickerImportDlg::Build() {
  auto* panel = new CRoRectWidget();
  if (panel == nullptr) return kStatusNoMemory;
  panel->SetId(sib::kPanel);
  panel->Name() = gCString(sib::kPanelName);
  gCStatus status = panel->SetSize(sib::kPanelWidth, sib::kPanelHeight, 0);
  if (status == kStatusOk) status = panel->SetFillColour(0xFFB0B0B0u, 0, 0);
  if (status == kStatusOk) status = panel->SetBorderColour(0xFF000000u, 0, 0);
  if (status == kStatusOk) status = panel->SetBorderWidth(2.0f, 0, 0);
  if (status == kStatusOk) status = panel->SetRadius(20.0f, 1, 0);
  if (status == kStatusOk) status = CastShadow(panel, 5.0f, {3, 3}, 90);
  if (status == kStatusOk) {
    auto* overlay = new CWidgetEffectGradient();
    if (overlay == nullptr) {
      status = kStatusNoMemory;
    } else {
      overlay->SetAngle(0.875f);
      overlay->SetBlendMode(5);
      (void)overlay->SetOpacity(90, 0);
      status = PutEffect(panel, overlay, false);
    }
  }
  panel->SetClickThreshold(1);  // inside its rounded shape
  panel->SetLeftDownCallback(&CStickerImportDlg::OnDragDialog, this);
  // Set before the children are built; the clean-up block takes both back if a later step fails.
  root_ = panel;
  rootWatch_ = std::make_unique<CWidgetWatch>(panel);
  if (status == kStatusOk)
    status = AddTo(panel, MakeLabel(0, ImportText(sib::kTitleText), 16, 0xFF909090u));
  // AddTo puts a new child in front, so child 0 is the label just added. This must come before
  // anything else is added to the panel.
  if (status == kStatusOk) status = panel->GetChild(0)->SetPosition(20, 0, 0);
  if (status == kStatusOk) {
    auto* preview = new CImWidget();
    if (preview != nullptr) {
      preview->SetId(sib::kPreview);
      preview->Name() = gCString(sib::kPreviewName);
      (void)preview->SetColour(0xFF404048u, 0);
      (void)PlaceAt(preview,
                    {sib::kPreviewLeft, sib::kPreviewTop, sib::kPreviewLeft + sib::kPreviewSide,
                     sib::kPreviewTop + sib::kPreviewSide});
    }
    // The fill shows under the cleared picture: the preview's own colour lies beneath it.
    auto* fill = new CCoWidget();
    if (fill != nullptr) {
      (void)fill->SetColour(0xFF404048u, 0);
      (void)PlaceAt(fill,
                    {sib::kPreviewLeft, sib::kPreviewTop, sib::kPreviewLeft + sib::kPreviewSide,
                     sib::kPreviewTop + sib::kPreviewSide});
    }
    // The fill has to be added before the preview: later children lie in front, and the other
    // order would cover the picture.
    status = AddTo(panel, fill);
    if (status == kStatusOk)
      status = AddTo(panel, preview);
    else
      delete preview;
    // A preview that could not be made was null, which AddTo reports as an error, so preview_ is
    // never set from a failed allocation.
    if (status == kStatusOk) preview_ = preview;
  }
  if (status == kStatusOk) {
    auto* grid = new CWidget();
    if (grid != nullptr) {
      grid->SetId(sib::kGridFrame);
      (void)PlaceAt(grid,
                    {sib::kPreviewLeft - sib::kGridMargin, sib::kPreviewTop - sib::kGridMargin,
                     sib::kPreviewLeft + sib::kPreviewSide + sib::kGridMargin,
                     sib::kPreviewTop + sib::kPreviewSide + sib::kGridMargin});
    }
    // Added after the preview, so the grid lies over the picture. It is larger by the margin on
    // all four sides, which leaves room for lines at the outer edge.
    status = AddTo(panel, grid);
    if (status == kStatusOk) gridFrame_ = grid;
  }
  if (status == kStatusOk) status = BuildRows(panel);
  if (status == kStatusOk) status = BuildCounts(panel);
  const struct {
    uint32_t id, text, colour;
    IRect at;
  } buttons[] = {
      {sib::kOk, sib::kOkText, 0xFF70FF70u, {488, 308, 560, 350}},
      {sib::kCancel, sib::kCancelText, 0xFFFF7070u, {566, 308, 638, 350}},
      {sib::kLoadSheet, sib::kLoadSheetText, 0xFF8080FFu, {342, 308, 450, 350}},
  };
  // The first two buttons are 72 by 42 and the third 108 by 42. After a failure the remaining ones
  // are skipped.
  for (const auto& b : buttons)
    if (status == kStatusOk)
      status = MakeButton(panel, b.id, b.at, b.colour, ImportText(b.text), 14, 18.0f, 4.0f);
  if (status == kStatusOk) {
    // A backdrop smaller than the panel would give a negative position, so each coordinate stops
    // at 0.
    const IPoint space{backdrop_->GetWidth(), backdrop_->GetHeight()};
    (void)panel->SetPosition(std::max(0, (space.x - sib::kPanelWidth) / 2),
                             std::max(0, (space.y - sib::kPanelHeight) / 2), 0);
    panel->SetVisible(0, 0);
    // Until this succeeds nobody but this method owns the panel, which is why the failure block
    // may delete it directly.
    if (backdrop_->AddChild(panel, 0) != kStatusOk) status = kStatusNoMemory;
    // The window hands presses and keys only down a chain whose widgets all take them.
    if (status == kStatusOk)
      panel->SetEventMask(widget_event::kLeftButton | widget_event::kKeys, 1);
  }
  if (status != kStatusOk) {
    // Never shown: the next open builds again.
    delete panel;
    // Deleting the panel took its children along, so the pointers into it are cleared together
    // with it.
    root_ = nullptr;
    rootWatch_.reset();
    preview_ = nullptr;
    gridFrame_ = nullptr;
    editX_ = editY_ = nullptr;
    return status;
  }
  // Needs preview_ and the row widgets, so it waits until the whole tree stands.
  ShowRowInPreview(0);
  gCFolderRef documents;
  // When the folder cannot be found, the path keeps the value it had.
  if (GetDocumentsFolder(&documents) == kStatusOk) imagePath_ = gCFRef(FolderText(documents));
  gCFolderRef sheets;
  if (CKV3FileLocationManager::GetDefaultFolder(sib::kSheetLocation, &sheets, 1) == kStatusOk)
    sheetPath_ = gCFRef(
        FolderText(sheets).Concat(gCString(u"*")).Concat(ImportText(sib::kSheetPatternText)));
  return kStatusOk;
}

// Makes one field with its label and one button per row. Rows 0 to 3 stand under the first heading
// and the rows from 4 on under the second.
gCStatus CStickerImportDlg::BuildRows(CWidget* panel) {
  gCStatus status = AddTo(panel, MakeLabel(0, ImportText(sib::kFirstGroupText), 12, 0xFF000000u));
  if (status == kStatusOk) status = panel->GetChild(0)->SetPosition(sib::kRowLeft, 40, 0);
  for (int32_t r = 0; r < kRowCount && status == kStatusOk; ++r) {
    // The second heading is placed just before row 4 is built, so GetChild(0) still finds it.
    if (r == 4) {
      status = AddTo(panel, MakeLabel(0, ImportText(sib::kSecondGroupText), 12, 0xFF000000u));
      if (status == kStatusOk) status = panel->GetChild(0)->SetPosition(sib::kRowLeft, 166, 0);
      if (status != kStatusOk) break;
    }
    // Field, text and button ids are each a base plus the row number; OnRowFieldDown subtracts the
    // base to get the row back, so the ids must stay consecutive.
    const auto row = static_cast<uint32_t>(r);
    const int32_t top = sib::kRowTops[r];
    // The field joins the panel only near the end of the loop body. Until then a failure has to
    // delete it by hand, which also takes its effects and label.
    auto* field = new CRoRectWidget();
    if (field == nullptr) return kStatusNoMemory;
    field->SetId(sib::kRowField + row);
    (void)PlaceAt(field,
                  {sib::kRowLeft, top, sib::kRowLeft + sib::kRowWidth, top + sib::kRowHeight});
    (void)field->SetFillColour(0xFFA0A0A0u, 0, 0);
    (void)field->SetRadius(5.0f, 1, 0);
    auto* cutout = new CWidgetEffectCutout();
    if (cutout != nullptr) cutout->SetRadius(2.0f);
    // A null cutout needs no branch of its own, because PutEffect reports it as kStatusNoMemory.
    if (PutEffect(field, cutout, false) != kStatusOk) {
      delete field;
      return kStatusNoMemory;
    }
    auto* glow = new CWidgetEffectGlow();
    if (glow == nullptr) {
      delete field;
      return kStatusNoMemory;
    }
    // The glow is present from the start but has opacity 0, so it does not show until that is
    // raised.
    glow->SetColour(0xFFFFFF40u);
    glow->SetRadius(2.0f);
    (void)glow->SetOffset({0, 0}, 0);
    (void)glow->SetOpacity(0, 0);
    if (PutEffect(field, glow, true) != kStatusOk) {
      delete field;
      return kStatusNoMemory;
    }
    field->SetClickThreshold(1);
    field->SetLeftDownCallback(&CStickerImportDlg::OnRowFieldDown, this);
    field->SetEventMask(widget_event::kLeftButton, 1);
    CTxWidget* text = MakeLabel(sib::kRowText + row, gCString(), 12, 0xFF000000u);
    if (text == nullptr || AddTo(field, text) != kStatusOk) {
      delete field;
      return kStatusNoMemory;
    }
    (void)text->SetPosition(5, 3, 0);
    // AddTo has deleted the field if this fails, so returning is enough.
    if ((status = AddTo(panel, field)) != kStatusOk) return status;
    const IRect button{sib::kRowLeft + sib::kRowWidth + 4, top,
                       sib::kRowLeft + sib::kRowWidth + 4 + sib::kRowButtonWidth,
                       top + sib::kRowHeight};
    // The labels repeat every four rows: row 5 takes text 5 % 4 = 1, the same as row 1.
    status = MakeButton(panel, sib::kRowButton + row, button, 0xFF8080FFu,
                        ImportText(sib::kRowButtonText + row % 4), 10, 8.0f, 2.5f);
  }
  return status;
}

// Builds the two number fields, each as a label, a rounded frame and an edit inside it. Labels
// already added belong to the panel, so an error return leaves them for Build to delete.
gCStatus CStickerImportDlg::BuildCounts(CWidget* panel) {
  const struct {
    uint32_t editId;
    const char16_t* prefix;
    uint32_t text;
    int32_t x;
  } counts[] = {{sib::kEditX, u"X: ", sib::kColumnsText, 22},
                {sib::kEditY, u"Y: ", sib::kRowsText, 172}};
  for (const auto& c : counts) {
    CTxWidget* label = MakeLabel(0, gCString(c.prefix).Concat(ImportText(c.text)), 12, 0xFF000000u);
    if (AddTo(panel, label) != kStatusOk) return kStatusNoMemory;
    (void)label->SetPosition(c.x, 350, 0);
    auto* frame = new CRoRectWidget();
    if (frame == nullptr) return kStatusNoMemory;
    auto* cutout = new CWidgetEffectCutout();
    if (cutout != nullptr) cutout->SetRadius(2.0f);
    if (PutEffect(frame, cutout, false) != kStatusOk) {
      delete frame;
      return kStatusNoMemory;
    }
    // The frame follows the measured width of its label, whatever the language. With x 22 and a
    // label 60 wide, left is 22 + 60 + 7 = 89 and the frame runs from 89 to 129.
    const int32_t left = c.x + label->GetWidth() + 7;
    (void)PlaceAt(frame, {left, 347, left + 40, 367});
    (void)frame->SetFillColour(0xFFF0F0F0u, 0, 0);
    (void)frame->SetRadius(5.0f, 1, 0);
    auto* edit = new CTxEdWidget();
    // The edit goes into the frame before the frame goes into the panel, so deleting the frame
    // removes both.
    if (edit == nullptr || AddTo(frame, edit) != kStatusOk) {
      delete frame;
      return kStatusNoMemory;
    }
    edit->SetId(c.editId);
    (void)PlaceAt(edit, {5, 0, 35, 20});
    (void)edit->SetFontName(gCString(kImportFont), 0, 0);
    (void)edit->SetPixelSize(12, 0, 0);
    // Three characters at most, so a typed count cannot exceed 999.
    edit->maxLength = 3;
    edit->notifyTarget = this;
    edit->SetClickThreshold(1);
    // Unlike the buttons, the edit also needs key and heartbeat events.
    edit->SetEventMask(widget_event::kLeftButton | widget_event::kKeys | widget_event::kHeartbeat,
                       1);
    // The member pointer is set only after this succeeded, because a failure deletes the frame and
    // the edit in it.
    if (AddTo(panel, frame) != kStatusOk) return kStatusNoMemory;
    (c.editId == sib::kEditX ? editX_ : editY_) = edit;
    ShowCount(c.editId, c.editId == sib::kEditX ? columns_ : rows_);
  }
  return kStatusOk;
}

// Paints the face pixel by pixel, gives it to a shiny widget, then adds shadow, label and press
// handler. The new button has no parent until the last line, so each failure before that deletes
// it here.
gCStatus CStickerImportDlg::MakeButton(CWidget* parent, uint32_t id, const IRect& rect,
                                       uint32_t colour, const gCString& label, int32_t textSize,
                                       float corner, float shadow) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  // One pixel more on each side for the clear ring: a 72 by 42 button gets a picture of 74 by 44.
  auto* face = new CImage(w + 2, h + 2);
  if (face == nullptr || !face->IsAllocated()) {
    delete face;
    return kStatusNoMemory;
  }
  {
    // The enclosing block ends the pixel access before the picture is handed to the widget.
    CImNav nav(face);
    if (!nav.IsLocked()) {
      delete face;
      return kStatusNoMemory;
    }
    const float r = corner;
    for (int32_t y = 0; y < h + 2; ++y) {
      uint32_t* row = nav.Row(y);
      for (int32_t x = 0; x < w + 2; ++x) {
        // The outermost ring stays clear.
        if (x == 0 || y == 0 || x == w + 1 || y == h + 1) {
          row[x] = 0;
          continue;
        }
        // The noise is sampled at the button's place in its parent, so buttons at different places
        // show different parts of the grain.
        const uint32_t n =
            FractalNoiseMapped(kNoiseSeed, (rect.left + x) * 60000, (rect.top + y) * 140000);
        // The noise decides how far each channel moves towards white. For n = 20400, white is 51,
        // and a channel of 112 becomes 112 + 143 * 51 / 255 = 140. Alpha is left as it was.
        const uint32_t white = n / 400;
        uint32_t out = colour & 0xFF000000u;
        for (const int32_t shift : {16, 8, 0}) {
          const uint32_t c = colour >> shift & 0xFF;
          out |= (c + (255 - c) * white / 255) << shift;
        }
        // Corners follow a circle of the radius, falling off over one pixel beyond it.
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        // These bounds run through the centres of the corner circles. For w = 72 and r = 18, left
        // is 19 and right is 55.
        const float left = 1.0f + r, right = static_cast<float>(w + 1) - r;
        const float top = 1.0f + r, bottom = static_cast<float>(h + 1) - r;
        const float cx = px < left ? left : (px > right ? right : px);
        const float cy = py < top ? top : (py > bottom ? bottom : py);
        // Both coordinates are moved only in the four corner squares; along the straight edges one
        // of them is unchanged and the pixel stays solid.
        if (cx != px && cy != py) {
          const float d = std::hypot(px - cx, py - cy);
          // Full up to the radius and gone one pixel beyond it. With r = 18, a pixel at distance
          // 18.25 keeps 0.75, so an alpha of 255 becomes 191.
          const float keep = std::clamp(r + 1.0f - d, 0.0f, 1.0f);
          const auto a = static_cast<uint32_t>(std::lround(static_cast<float>(out >> 24) * keep));
          out = (out & 0x00FFFFFFu) | a << 24;
        }
        row[x] = out;
      }
    }
  }
  auto* button = new CShinyWidget();
  if (button == nullptr) {
    delete face;
    return kStatusNoMemory;
  }
  button->SetId(id);
  (void)PlaceAt(button, {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
  // The widget holds the picture from here on, also when it could not size its heights.
  if (button->SetSourceImage(face, 0) != kStatusOk) {
    // The face goes with the button, so it must not be deleted separately from here on.
    delete button;
    return kStatusNoMemory;
  }
  // The same number sets the blur and the shadow; StepPress later reduces both together.
  button->SetBlurRadius(shadow);
  // Pixels of low alpha do not count as the button, so presses on the clear ring or outside the
  // rounded corners miss it.
  button->SetClickThreshold(128);
  // Lit now: the hit test reads the picture's alpha before the first drawing.
  (void)button->PrepareImage();
  (void)button->RenderImage();
  // The offset is a whole number, so a radius of 2.5 gives an offset of 3 and a radius of 4 gives
  // 4.
  if (CastShadow(button, shadow, {RoundHalfAway(shadow), RoundHalfAway(shadow)}, 180) !=
      kStatusOk) {
    delete button;
    return kStatusNoMemory;
  }
  CTxWidget* text = MakeLabel(0, label, textSize, 0xFF000000u);
  if (text == nullptr || AddTo(button, text) != kStatusOk) {
    delete button;
    return kStatusNoMemory;
  }
  // A 72 wide button leaves 66 for its text. A longer label of size 14 drops to 11, and one of
  // size 10 stops at the minimum of 9. Automatic sizing is switched off first, or the fixed width
  // would not hold.
  if (text->GetWidth() > w - 6) {
    // A label longer than its button wraps onto lines of the button's width, a little smaller.
    text->SetSizeToText(0);
    (void)text->SetSize(w - 6, h - 2, 0);
    (void)text->SetPixelSize(std::max(9, textSize - 3), 0, 0);
    (void)text->SetWordWrap(1, 0, 0);
    (void)text->SetJustification(CTextRenderer::kCentre, 1, 0);
  }
  (void)text->SetPosition((w + 2 - text->GetWidth()) / 2, (h + 2 - text->GetHeight()) / 2, 0);
  button->SetLeftDownCallback(&CStickerImportDlg::OnButtonDown, this);
  button->SetEventMask(widget_event::kLeftButton, 1);
  return AddTo(parent, button);
}

// ---- Held presses ----

gCStatus CStickerImportDlg::OnDragDialog(void* dialog, CWidget* widget, CWidget*& handledBy,
                                         IPoint point) {
  (void)point;
  auto* self = static_cast<CStickerImportDlg*>(dialog);
  handledBy = widget;
  // The drag belongs to the panel itself; a call for another widget is marked as handled and does
  // nothing more.
  if (self == nullptr || widget != self->root_) return kStatusOk;
  widget->BringToFront(1);
  // The larger, further shadow makes the panel look lifted while it moves. The values set after
  // the hold are those from Build, so the two places must agree.
  SetShadow(widget, 8.0f, {5, 5});
  // The pointer's present position is the starting point, so the first step does not make the
  // panel jump.
  Press press{self, widget, ImportPointer()};
  HeldPress held;
  held.widget = widget;
  held.entry = HeldPressEntry::kCapture;
  held.step = &CStickerImportDlg::StepDrag;
  held.context = &press;
  // The panel no longer exists in this case, so its shadow must not be restored.
  if (RunHeldPress(held) == HeldPressEnd::kGone) return kStatusOk;
  widget->Invalidate(1);
  SetShadow(widget, 5.0f, {3, 3});
  return kStatusOk;
}

// Moves the panel by the distance the pointer went since the last step, so the spot that was
// grabbed stays under the pointer.
bool CStickerImportDlg::StepDrag(void* context) {
  auto* press = static_cast<Press*>(context);
  const IPoint now = ImportPointer();
  if (now == press->last) return true;
  CWidget* panel = press->widget;
  CWidget* parent = panel->GetParent();
  if (parent == nullptr) return false;
  // The panel never leaves its parent.
  const IPoint at = panel->GetPosition();
  // With a parent 800 wide and a panel 600 wide, x stays within 0 to 200: from 190, a move of 30
  // ends at 200. The max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const int32_t x = std::clamp(at.x + now.x - press->last.x, 0,
                               std::max(0, parent->GetWidth() - panel->GetWidth()));
  const int32_t y = std::clamp(at.y + now.y - press->last.y, 0,
                               std::max(0, parent->GetHeight() - panel->GetHeight()));
  // Stored even when the panel was stopped at an edge, so movement past the edge is forgotten and
  // the panel follows at once when the pointer turns back.
  press->last = now;
  if (x != at.x || y != at.y) (void)panel->SetPosition(x, y, 1);
  return true;
}

gCStatus CStickerImportDlg::OnRowFieldDown(void* dialog, CWidget* widget, CWidget*& handledBy,
                                           IPoint point) {
  (void)point;
  auto* self = static_cast<CStickerImportDlg*>(dialog);
  handledBy = widget;
  if (self == nullptr) return kStatusOk;
  const uint32_t id = widget->GetId();
  // The range check keeps a widget with another id from being taken for a row.
  if (id >= sib::kRowField && id < sib::kRowField + kRowCount)
    self->SelectRow(static_cast<int32_t>(id - sib::kRowField));
  return kStatusOk;
}

// Runs the whole press from start to release: remembers the resting look, lets StepPress switch it
// while the button is held, restores it and then acts.
gCStatus CStickerImportDlg::OnButtonDown(void* dialog, CWidget* widget, CWidget*& handledBy,
                                         IPoint point) {
  (void)point;
  auto* self = static_cast<CStickerImportDlg*>(dialog);
  handledBy = widget;
  auto* button = dynamic_cast<CShinyWidget*>(widget);
  if (self == nullptr || button == nullptr) return kStatusOk;
  const CWidgetEffectShadow* shadow = ShadowOf(button);
  // The resting look is read before StepPress changes anything. Without a shadow the values are
  // zero and SetShadow has nothing to do.
  Press press{self,
              button,
              {},
              false,
              shadow != nullptr ? shadow->GetRadius() : 0.0f,
              shadow != nullptr ? shadow->GetOffset() : IPoint{},
              button->GetBlurRadius()};
  (void)StepPress(&press);  // pressed at once: the pointer is over it
  HeldPress held;
  held.widget = button;
  held.entry = HeldPressEntry::kCapture;
  held.step = &CStickerImportDlg::StepPress;
  held.context = &press;
  // The button was destroyed during the hold, so neither its look nor its id may be touched.
  if (RunHeldPress(held) == HeldPressEnd::kGone) return kStatusOk;
  const bool released = press.over;
  // Restored in every case, then only a release over the button acts.
  SetShadow(button, press.radius, press.offset);
  button->SetBlurRadius(press.depth);
  button->Invalidate(1);
  // The action comes last and nothing of the dialog or button is used after it, so it may close or
  // rebuild them. The id and the Ctrl state are read before it starts.
  if (released) self->ActOnButton(button->GetId(), self->IsCtrlDown());
  return kStatusOk;
}

// Compares where the pointer is with the state of the last step and changes the look only when it
// enters or leaves the button.
bool CStickerImportDlg::StepPress(void* context) {
  auto* press = static_cast<Press*>(context);
  CBackdrop* backdrop = press->dialog->backdrop_;
  // The widget under the pointer now, not at the last move the backdrop handled.
  if (backdrop != nullptr && backdrop->GetTrackPointer() != 0) backdrop->TrackPointer();
  CWidget* hover = backdrop != nullptr ? backdrop->GetHoverWidget() : nullptr;
  // The label lies in front of the button and may be the widget found, so descendants count too.
  // Without a backdrop there is no hover widget and the button counts as left.
  const bool over =
      hover != nullptr && (hover == press->widget || hover->HasAncestor(press->widget) != 0);
  if (over == press->over) return true;
  press->over = over;
  // The plain cast holds because OnButtonDown, which sets this step, has already checked the type
  // with a dynamic_cast.
  auto* button = static_cast<CShinyWidget*>(press->widget);
  if (over) {
    // Computed from the stored resting values, so entering repeatedly does not shrink the look
    // further. Radius 2.5 with offset 3 becomes 1.25 with offset 1, since the integer division
    // drops the half, and a blur of 2.5 becomes 2.
    SetShadow(button, press->radius / 2.0f, {press->offset.x / 2, press->offset.y / 2});
    button->SetBlurRadius(press->depth * 0.8f);
  } else {
    SetShadow(button, press->radius, press->offset);
    button->SetBlurRadius(press->depth);
  }
  button->Invalidate(1);
  return true;
}
