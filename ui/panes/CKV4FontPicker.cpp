/*
 * Lists the engine's fonts as rows of buttons, draws a sample of the selected one and sends the
 * choice to the engine on OK. FillFontList gives each row two numbers, the font index in user data
 * 0 and the position in rows_ in user data 1, and the later steps find fonts and rows by them.
 * Clicks, arrow keys and type-ahead all end in SelectRow, which keeps selected_ and calls
 * ShowSample. OnOpening preselects the font of the current text style, and OnCleanup sends the
 * index as a property value, the form CKV4FontButton turns into its caption.
 */
#include "ui/panes/CKV4FontPicker.h"

#include <cmath>

#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/ErrorReporter.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/fonts/CRichTextRenderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/richtext/CRichText.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/ItemNames.h"

namespace picker_font_ids = font_picker_ids;

namespace {

// Keys arrive unsigned and are cast to int32_t before they are compared: 0xFFFFFF02 becomes -254,
// the up key.
constexpr int32_t kKeyUp = -254;
constexpr int32_t kKeyDown = -253;
constexpr int32_t kKeyPageUp = -250;
constexpr int32_t kKeyPageDown = -249;

// Only A to Z are folded, so family names that differ in the case of another letter count as
// different.
char16_t FontFolded(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool SameFontNoCase(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (FontFolded(a.CharAt(i)) != FontFolded(b.CharAt(i))) return false;
  return true;
}

// A missing row or name widget gives an empty string, not an error.
gCString RowText(CWidget* row) {
  gCString text;
  if (auto* name = dynamic_cast<CTxWidget*>(
          row != nullptr ? row->FindChildById(picker_font_ids::kRowName) : nullptr))
    (void)name->GetText(text);
  return text;
}

}  // namespace

CKV4FontPicker::CKV4FontPicker() {
  contentId = picker_font_ids::kPane;
  modal = 1;
  showHandle = 1;
  resizable = 1;
}

// The scroll bar goes after the list because ClearFontList still calls it to drop its items.
CKV4FontPicker::~CKV4FontPicker() {
  renderer_.reset();
  ClearFontList();
  scrollBar_.reset();
}

CRichTextFontList* CKV4FontPicker::FontList() { return GetToolEngineHost()->GetFontList(); }

// The button sits on a child of the row, so the row is the parent of the button's widget. This
// holds only while kRowButton is a direct child in the row's layout.
CWidget* CKV4FontPicker::RowOf(const CKV2Button* button) {
  CWidget* widget = button != nullptr ? button->GetWidget() : nullptr;
  return widget != nullptr ? widget->GetParent() : nullptr;
}

// Takes a position in rows_, not a font index. Out of range gives null, which SelectRow ignores.
CKV2Button* CKV4FontPicker::GetRow(int32_t position) const {
  return position >= 0 && position < rows_.Count() ? rows_[position] : nullptr;
}

// Gives the index in the engine's font list, which differs from the row's position once a font has
// been left out; -1 when nothing is selected.
int32_t CKV4FontPicker::GetSelectedFont() const {
  CWidget* row = RowOf(selected_);
  return row != nullptr ? static_cast<int32_t>(row->GetUserData(0)) : -1;
}

gCStatus CKV4FontPicker::CreateControls(uint64_t) {
  if (CXFormWidget* transform = GetTransformWidget())
    transform->SetKeyDownCallback(&CKV4FontPicker::OnKeyDown, this);
  CWidget* content = GetContentWidget();
  frame_ = content != nullptr ? content->FindChildById(picker_font_ids::kFrame) : nullptr;
  list_ = frame_ != nullptr ? frame_->FindChildById(picker_font_ids::kList) : nullptr;
  // Without its frame or list the dialog reports the fault but is still created. list_ is then
  // null, which makes FillFontList return at once.
  if (frame_ == nullptr || list_ == nullptr) {
    list_ = nullptr;
    ReportError(kStatusCreateFailed, AppStringPart(picker_font_ids::kMissingText, 0));
    return kStatusOk;
  }
  // content cannot be null here, since frame_ was found through it. The bar's widget may be
  // absent, but a bar that is present and fails to attach stops the creation.
  if (CWidget* bar = content->FindChildById(picker_font_ids::kScrollBar)) {
    scrollBar_.reset(new CKV3ScrollBar());
    if (!scrollBar_) return kStatusCreateFailed;
    scrollBar_->SetWidget(bar);
    scrollBar_->SetOwner(this);
    scrollBar_->SetControlId(picker_font_ids::kScrollBar);
    CKV3ScrollBarConstruction construction;
    construction.view = frame_;
    construction.content = list_;
    if (scrollBar_->Attach(&construction) != 0) {
      scrollBar_.reset();
      return kStatusCreateFailed;
    }
  }
  return FillFontList(gCString());
}

// Deletes the buttons but not the row widgets, which FillFontList removes itself. selected_ and
// lastClicked_ point at these buttons, so they have to be cleared with them.
void CKV4FontPicker::ClearFontList() {
  for (int32_t i = rows_.Count() - 1; i >= 0; --i) delete rows_[i];
  (void)rows_.RemoveAll();
  selected_ = nullptr;
  lastClicked_ = nullptr;
  if (scrollBar_) scrollBar_->ClearItems();
}

gCStatus CKV4FontPicker::FillFontList(const gCString& select) {
  if (list_ == nullptr) return kStatusOk;
  // The buttons go first because they refer to widgets inside the rows deleted next.
  ClearFontList();
  // Each row is detached before it is deleted, so that the list is not left with a pointer to a
  // freed child.
  while (list_->GetChildCount() > 0) {
    CWidget* child = list_->GetChild(list_->GetChildCount() - 1);
    (void)child->DetachFromParent(0);
    delete child;
  }
  CRichTextFontList* fonts = FontList();
  if (fonts == nullptr) return kStatusOk;
  int32_t y = 0;
  CKV2Button* wanted = nullptr;
  for (int32_t i = 0; i < fonts->Count(); ++i) {
    CWidget* row = LoadWidget(picker_font_ids::kRow);
    CWidget* face = row != nullptr ? row->FindChildById(picker_font_ids::kRowButton) : nullptr;
    auto* button = face != nullptr ? new CKV2Button() : nullptr;
    if (button != nullptr) {
      button->SetWidget(face);
      button->SetOwner(this);
      button->SetControlId(picker_font_ids::kRowButton);
    }
    if (button == nullptr || button->Attach(0) != 0 || list_->AddChild(row, 0) != 0) {
      // A row that cannot be made leaves its font out; the others keep consecutive positions.
      delete button;
      delete row;
      continue;
    }
    const gCString name = fonts->GetFamilyName(i);
    (void)row->SetPosition(0, y, 0);
    // Rows are stacked with a gap of one pixel. With rows 20 high the first is at 0 and the second
    // at 21, y ends at 42, and the list's height becomes 41 because the last gap is taken off.
    y = row->GetPosition().y + row->GetHeight() + 1;
    (void)row->SetUserData(0, static_cast<uint64_t>(i));
    (void)row->SetUserData(1, static_cast<uint64_t>(rows_.Count()));
    if (auto* text = dynamic_cast<CTxWidget*>(row->FindChildById(picker_font_ids::kRowName)))
      (void)text->SetText(name, 1, 0);
    // The position stored above is the count before this Add. If font 1 of 0, 1 and 2 gets no row,
    // font 2 holds index 2 but position 1.
    if (rows_.Add(button) != 0) {
      (void)row->DetachFromParent(0);
      delete button;
      delete row;
      continue;
    }
    if (scrollBar_) scrollBar_->AddItem(name, reinterpret_cast<uint64_t>(row));
    // The first match wins, and an empty name selects nothing.
    if (wanted == nullptr && !select.IsEmpty() && SameFontNoCase(name, select)) wanted = button;
  }
  (void)list_->SetHeight(y > 0 ? y - 1 : 0, 0);
  // The range follows the list's new height, and the selection waits for both because SelectRow
  // scrolls to its row.
  if (scrollBar_) scrollBar_->UpdateRange();
  if (wanted != nullptr) (void)SelectRow(wanted, 0);
  return kStatusOk;
}

gCStatus CKV4FontPicker::SelectRow(CKV2Button* row, uint32_t redraw) {
  // Selecting the current row again changes nothing and draws nothing.
  if (row == nullptr || row == selected_) return kStatusOk;
  // The old row is released before the new one is pressed, since the buttons are not tied to each
  // other here.
  if (selected_ != nullptr) {
    (void)selected_->SetPressed(0, 1, 0);
    (void)selected_->ClearPressed();
  }
  (void)row->SetPressed(1, 1, 0);
  selected_ = row;
  if (scrollBar_) scrollBar_->ScrollIntoView(RowOf(row));
  CWidget* widget = RowOf(row);
  return ShowSample(widget != nullptr ? static_cast<int32_t>(widget->GetUserData(0)) : 0, redraw);
}

// Compares with the names shown in the rows, so a font that got no row cannot match. Without a
// match the selection stays and the result is kStatusHandled.
gCStatus CKV4FontPicker::SelectByName(const gCString& name) {
  for (CKV2Button* row : rows_)
    if (SameFontNoCase(RowText(RowOf(row)), name)) return SelectRow(row, 0);
  return kStatusHandled;
}

void CKV4FontPicker::MoveSelection(bool down) {
  const int32_t count = rows_.Count();
  if (count == 0) return;
  // With nothing selected, either direction starts at the first row.
  int32_t position = 0;
  if (CWidget* row = RowOf(selected_)) {
    position = static_cast<int32_t>(row->GetUserData(1)) + (down ? 1 : -1);
    // Wraps at both ends: with 5 rows, up from 0 gives -1 and so 4, and down from 4 gives 5 and so
    // 0.
    if (position < 0) position = count - 1;
    if (position >= count) position = 0;
  }
  (void)SelectRow(rows_[position], 1);
}

gCStatus CKV4FontPicker::ShowSample(int32_t fontIndex, uint32_t redraw) {
  CRichTextFontList* fonts = FontList();
  if (fonts == nullptr || fonts->Count() == 0) return kStatusHandled;
  if (!renderer_) {
    renderer_.reset(new CRichTextRenderer());
    if (!renderer_) return kStatusHandled;
  }
  // Looked up on first use and then kept; a layout without the sample widget skips the drawing and
  // still returns kStatusOk.
  if (sample_ == nullptr && GetContentWidget() != nullptr)
    sample_ = dynamic_cast<CImWidget*>(GetContentWidget()->FindChildById(picker_font_ids::kSample));
  if (sample_ == nullptr) return kStatusOk;
  // An index outside the list is moved to the nearest end: with 12 fonts, 15 becomes 11.
  if (fontIndex < 0) fontIndex = 0;
  if (fontIndex >= fonts->Count()) fontIndex = fonts->Count() - 1;
  CRichText doc;
  RichTextFontEntry entry;
  entry.face = fonts->GetFamilyName(fontIndex);
  if (const gCStatus status = doc.AddFont(entry)) return status;
  if (const gCStatus status = doc.AppendText(gCString(u"Aa Bb Cc 123"))) return status;
  RichTextStyle run;
  run.size = picker_font_ids::kSampleSize;
  run.colour = picker_font_ids::kSampleColour;
  if (const gCStatus status = doc.AddStyle(run)) return status;
  // The image may not exist before the first sample, so it is prepared on demand.
  if (sample_->GetImage() == nullptr) (void)sample_->PrepareImage();
  CImage* image = sample_->GetImage();
  if (image == nullptr) return kStatusOk;
  {
    CImNav nav(image);
    if (!nav.IsLocked()) return kStatusNoMemory;
    const int32_t w = image->GetWidth();
    const int32_t h = image->GetHeight();
    // White has to cover the whole image: it removes the previous sample, and the search below
    // takes each pixel that is not pure white for ink.
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = nav.Row(y);
      for (int32_t x = 0; x < w; ++x) row[x] = 0xFFFFFFFFu;
    }
    (void)renderer_->DrawDocument(doc, image, nullptr);
    // The drawing starts at the top left: the margins around the ink are made even.
    int32_t left = w, right = -1, top = h, bottom = -1;
    for (int32_t y = 0; y < h; ++y) {
      const uint32_t* row = nav.Row(y);
      for (int32_t x = 0; x < w; ++x) {
        if (row[x] == 0xFFFFFFFFu) continue;
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
    if (left < right) {
      // In an image 200 wide with ink from 10 to 149 the margins are 10 and 50, so dx is 60 / 2 -
      // 10 = 20 and both become 30. Negative shifts are cut to 0 below, and a positive one is
      // never larger than the right or bottom margin, so the ink stays inside.
      const int32_t leftMargin = left, rightMargin = w - 1 - right;
      const int32_t topMargin = top, bottomMargin = h - 1 - bottom;
      const int32_t dx = (leftMargin + rightMargin) / 2 - leftMargin;
      const int32_t dy = (topMargin + bottomMargin) / 2 - topMargin;
      if (dx > 0 || dy > 0) (void)RollNav(&nav, {dx > 0 ? dx : 0, dy > 0 ? dy : 0});
    }
  }
  // nav has gone out of scope by now, so the widget is told of the change only after the pixel
  // access has ended.
  sample_->InvalidateContent(0);
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Update();
  return kStatusOk;
}

gCStatus CKV4FontPicker::OnKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                   uint32_t key) {
  auto* picker = static_cast<CKV4FontPicker*>(context);
  // The picker claims the key before looking at it, so keys it does nothing with do not travel on
  // either.
  handledBy = widget;
  const auto code = static_cast<int32_t>(key);
  switch (code) {
    case kKeyUp:
      picker->MoveSelection(false);
      return kStatusOk;
    case kKeyDown:
      picker->MoveSelection(true);
      return kStatusOk;
    case kKeyPageUp:
    case kKeyPageDown:
      if (picker->scrollBar_) picker->scrollBar_->ScrollPage(code == kKeyPageUp);
      return kStatusOk;
    case 13:
      return picker->Close(0, 1, kControlPaneOkId);
    case 27:
      return picker->Close(1, 1, picker_font_ids::kEscapeResult);
    default:
      break;
  }
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  const bool digit = code >= '0' && code <= '9';
  // Type-ahead gets one character at a time, as a string of its own; negative key codes fail these
  // range tests.
  if ((letter || digit || code == ' ') && picker->scrollBar_) {
    const char16_t typed[2] = {static_cast<char16_t>(code), 0};
    const uint64_t found = picker->scrollBar_->TypeAheadFind(gCString(typed));
    // The result is the value given to AddItem, the row widget's address, with 0 for no match.
    // User data 1 leads from that row back to its button.
    if (auto* row = reinterpret_cast<CWidget*>(found))
      (void)picker->SelectRow(picker->GetRow(static_cast<int32_t>(row->GetUserData(1))), 1);
  }
  return kStatusOk;
}

int64_t CKV4FontPicker::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != picker_font_ids::kRowButton) return 0;
  auto* button = static_cast<CKV2Button*>(control);
  // A second click on the same row within kDoubleClickMs accepts the font. lastClicked_ is null
  // after opening, so the first click cannot count as a double one.
  if (button == lastClicked_ && clickTimer_ &&
      clickTimer_->ElapsedMilliseconds() < picker_font_ids::kDoubleClickMs)
    return Close(0, 1, kControlPaneOkId);
  (void)SelectRow(button, 1);
  lastClicked_ = button;
  // Restarted on each click that does not close, so the time is measured from the latest click.
  if (clickTimer_) clickTimer_->Start();
  return 0;
}

gCStatus CKV4FontPicker::OnOpening(uint32_t, uint32_t, uint64_t) {
  // The engine is asked to fill in the current text style. If its font has no row, the picker
  // opens without a new selection.
  TextToolStyle style;
  (void)ForwardToEngineNoFlag(picker_font_ids::kMsgTextStyle, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&style));
  (void)SelectByName(style.fontName);
  if (scrollBar_) {
    const uint32_t tint = GetUiHost()->GetInterfaceTint();
    (void)scrollBar_->SetColour(&tint);
  }
  (void)ForwardToUI(kMsgPlayInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  if (!clickTimer_) clickTimer_.reset(new CTimer());
  lastClicked_ = nullptr;
  return kStatusOk;
}

gCStatus CKV4FontPicker::OnCleanup(uint32_t, uint32_t, uint64_t result) {
  // Only OK with a selected row changes the font; other ways of closing leave the engine
  // untouched.
  if (result != kControlPaneOkId || selected_ == nullptr) return kStatusOk;
  ToolPropertyValue change;
  change.propertyId = picker_font_ids::kFontProperty;
  // The property carries a float, so the font index travels as a whole number in it: font 3 is
  // sent as 3.0.
  change.value = static_cast<float>(GetSelectedFont());
  const int64_t answer =
      ForwardToEngine(picker_font_ids::kMsgToolProperty, reinterpret_cast<uint64_t>(this),
                      reinterpret_cast<uint64_t>(&change));
  // A refusal keeps the dialog open with the engine's answer as its status.
  return answer == 0 ? kStatusOk
                     : static_cast<gCStatus>(static_cast<uint64_t>(answer) & 0xFFFFFFFFu);
}

gCStatus CKV4FontPicker::OnContentResized() {
  // The bar's images are rebuilt after the content has changed size.
  if (scrollBar_) (void)scrollBar_->RebuildImages(0);
  return kStatusOk;
}

gCStatus CKV4FontPicker::Dismiss(uint32_t result) { return Close(0, 1, result); }

CRichTextFontList* CKV4FontButton::FontList() { return GetToolEngineHost()->GetFontList(); }

int64_t CKV4FontButton::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // Only setting the value is handled here; reading it and other messages go to the push button.
  if (id != control_msg::kValue || flag == 0)
    return CKV3PushButton::HandleControlMessage(id, a, b, flag);
  gCString caption = AppStringPart(picker_font_ids::kFontProperty, 0).Concat(gCString(u": "));
  CRichTextFontList* fonts = FontList();
  if (fonts != nullptr && b != 0) {
    const float value = *reinterpret_cast<const float*>(b);
    // The fraction is dropped, so 3.7 names font 3. The range is tested while the number is still
    // a float, because converting one that does not fit an int32_t is undefined. A value that
    // fails leaves the caption without a font name.
    const float whole = std::trunc(value);
    if (std::isfinite(value) && whole >= 0.0f && whole < static_cast<float>(fonts->Count()))
      caption = caption.Concat(fonts->GetFamilyName(static_cast<int32_t>(whole)));
  }
  (void)SetCaptionFitted(caption, 1);
  return 0;
}
