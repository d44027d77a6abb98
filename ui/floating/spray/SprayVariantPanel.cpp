// The variant panel's building, its refresh from the tool, the value walks and the events.
#include <cmath>
#include <cstring>

#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/SkinRoutines.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"

namespace {

namespace sv = spray_panel_ids;

constexpr gCStatus kSprayMissing = 24;
constexpr gCStatus kSprayNoArea = 22;
constexpr int32_t kSprayWiden = 62;

float SprayClampUnit(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

int32_t SprayRoundHalfAway(float v) {
  return static_cast<int32_t>(v >= 0.0f ? std::floor(v + 0.5f) : -std::floor(-v + 0.5f));
}

// A pip's control hangs in attachment 1 of its widget, where BuildGrid puts it. A null widget and
// one without such a control both give null, so callers test one result.
CKV3SprayVariantPanel::CPipControl* PipOf(CWidget* widget) {
  return widget != nullptr
             ? dynamic_cast<CKV3SprayVariantPanel::CPipControl*>(widget->GetAttachment(1))
             : nullptr;
}

// The pie art is pooled and every pip draws its own value into it: each gets a copy.
gCStatus OwnPieImage(CWidget* widget) {
  auto* pie = dynamic_cast<CImWidget*>(widget);
  CImage* shared = pie != nullptr ? pie->GetImage() : nullptr;
  if (shared == nullptr || shared->GetPixels() == nullptr) return kStatusOk;
  auto* own = new CImage(shared->GetWidth(), shared->GetHeight());
  if (own->GetPixels() == nullptr) {
    delete own;
    return kStatusNoMemory;
  }
  // Copied row by row because the two strides may differ; a pixel is 4 bytes, so a width of 20
  // copies 80 bytes a row.
  const int64_t from = shared->GetStride(), to = own->GetStride();
  const auto rowBytes = static_cast<size_t>(shared->GetWidth()) * 4u;
  for (int32_t y = 0; y < shared->GetHeight(); ++y)
    std::memcpy(own->GetPixels() + to * y, shared->GetPixels() + from * y, rowBytes);
  if (gCStatus s = pie->SetImage(own, 0, 0)) {
    delete own;
    return s;
  }
  return kStatusOk;
}

}  // namespace

CKV3SprayVariantPanel::CKV3SprayVariantPanel() {
  paneId = sv::kPane;
  titleTextId = sv::kPane;
  // The title's own close button gives way to the panel's, which toggles the pane by command.
  closeButton = 0;
  readoutSide_ = 1;
}

// Frees the buttons, the other controls, the timer and the mask. Widgets, text lists and the pips'
// controls are not freed here.
CKV3SprayVariantPanel::~CKV3SprayVariantPanel() {
  delete close_;
  for (CKV2Control* control : controls_) delete control;
  for (CKV2Button* button : rowButtons_) delete button;
  for (CKV2Button* button : columnButtons_) delete button;
  delete fade_;
  delete mask_;
}

CWidget* CKV3SprayVariantPanel::MakeWidget(uint32_t id) {
  // A text resource read as a plain widget would lose its text: it is made as what it is.
  if (id == sv::kReadoutText) return CTxWidget::Create(id, nullptr, nullptr);
  if (id == sv::kPip) return CImWidget::Create(id, nullptr, nullptr);
  return LoadWidget(id);
}

CImage8* CKV3SprayVariantPanel::LoadShadingMask() {
  return CImage8::CreateFromResource(sv::kShadingMask, nullptr, nullptr);
}

// Builds the panel in the order its steps need: the holder is widened before the grid copies its
// size, the grid gives BuildOverlay the pip size, the labels give the strip sizes for the layout,
// and the menu button is set against the strips once they are placed. A missing list, holder,
// title or mask ends the build with an error; a missing close button does not.
gCStatus CKV3SprayVariantPanel::BuildContents(uint64_t) {
  CWidget* root = GetRootWidget();
  if (root == nullptr) return kSprayMissing;
  CWidget* holder = root->FindChildById(sv::kGridHolder);
  CWidget* overlayHolder = root->FindChildById(sv::kOverlayHolder);
  if (holder == nullptr || overlayHolder == nullptr) return kSprayMissing;
  gridArea_ = root->FindChildById(sv::kGridArea);
  if (gridArea_ == nullptr) return kSprayNoArea;
  if (gCStatus s =
          gridArea_->SetSize(gridArea_->GetWidth() + kSprayWiden, gridArea_->GetHeight(), 0))
    return s;
  if (gCStatus s = holder->SetSize(holder->GetWidth() + kSprayWiden, holder->GetHeight(), 0))
    return s;
  CWidget* frame = GetFrameWidget();
  CWidget* title = frame != nullptr ? frame->FindChildById(kPaneTitleBarId) : nullptr;
  if (title == nullptr) title = root->FindChildById(kPaneTitleBarId);
  if (title == nullptr) return kSprayNoArea;
  if (CWidget* closeWidget = MakeWidget(sv::kCloseButton)) {
    auto* button = new CKV2Button();
    button->SetWidget(closeWidget);
    button->SetOwner(this);
    button->SetControlId(sv::kCloseButton);
    // Until AddChild succeeds the widget has no parent and is deleted here. After that the title
    // holds it, so a failed Attach drops the button alone.
    if (title->AddChild(closeWidget, 0) != 0) {
      delete closeWidget;
      delete button;
    } else if (button->Attach(0) != 0) {
      delete button;
    } else {
      close_ = button;
    }
  }
  rows_ = CTextList::Get(sv::kRowList, nullptr, nullptr, nullptr);
  columns_ = CTextList::Get(sv::kColumnList, nullptr, nullptr, nullptr);
  if (rows_ == nullptr || columns_ == nullptr) return kSprayMissing;
  auto* grid = new CWidget();
  (void)grid->SetSize(holder->GetWidth(), holder->GetHeight(), 0);
  (void)grid->SetPosition(0, 0, 0);
  grid->SetEventMask(0x17C, 0);
  grid->SetVisible(1, 0);
  grid->SetHeartbeatCallback(&CKV3SprayVariantPanel::OnGridHeartbeat, this);
  if (gCStatus s = holder->AddChild(grid, 0)) {
    delete grid;
    return s;
  }
  grid_ = grid;
  mask_ = LoadShadingMask();
  if (mask_ == nullptr) return kSprayMissing;
  if (gCStatus s = BuildGrid()) return s;
  if (gCStatus s = BuildOverlay()) return s;
  if (overlay_ != nullptr) {
    if (gCStatus s = overlayHolder->AddChild(overlay_, 0)) {
      delete overlay_;
      // ShowReadout and UpdateOverlayOpacity test this pointer, so it must not outlast the
      // overlay.
      overlay_ = nullptr;
      return s;
    }
  }
  if (gCStatus s = BuildLabels()) return s;
  // The labels' widths are known only now: the grid and the column labels start where the row
  // labels end, the grid and the row labels where the column labels end.
  if (rowStrip_ != nullptr && columnStrip_ != nullptr) {
    // With the row strip at x 5 and 60 wide, and the column strip at y 40 and 50 high, left is 65
    // and top is 90: the column strip goes to (65, 40), the row strip to (5, 90) and the grid area
    // to (65, 90).
    const int32_t left = rowStrip_->GetPosition().x + rowStrip_->GetWidth();
    const int32_t top = columnStrip_->GetPosition().y + columnStrip_->GetHeight();
    (void)columnStrip_->SetPosition(left, columnStrip_->GetPosition().y, 0);
    (void)rowStrip_->SetPosition(rowStrip_->GetPosition().x, top, 0);
    (void)gridArea_->SetPosition(left, top, 0);
  }
  // Needs the strip sizes set by BuildLabels; an absent strip counts as 0. An area of 400 by 300
  // with strips 60 wide and 50 high gives 460 by 300 + 39 + 50 + 20 = 409.
  const int32_t width = gridArea_->GetWidth() + (rowStrip_ != nullptr ? rowStrip_->GetWidth() : 0);
  const int32_t height =
      gridArea_->GetHeight() + 39 + (columnStrip_ != nullptr ? columnStrip_->GetHeight() : 0) + 20;
  if (gCStatus s = Resize(width, height, 0)) return s;
  BuildMenuButton();
  return SyncFromTool(ToolIsSpray(), 0);
}

// Lays out one pip per row and column, a pixel apart: pips of 30 by 20 put column 2 at x 62 and
// row 3 at y 63. Rows and columns come from the text lists, which must be loaded. An error leaves
// the pips added so far in the grid.
gCStatus CKV3SprayVariantPanel::BuildGrid() {
  int32_t y = 0;
  for (int32_t r = 0; r < rows_->Count(); ++r) {
    int32_t x = 0;
    int32_t h = 0;
    for (int32_t c = 0; c < columns_->Count(); ++c) {
      CWidget* pip = MakeWidget(sv::kPip);
      if (pip == nullptr) return kSprayMissing;
      auto* control = new CPipControl();
      // These are positions in the lists, used when talking to the engine. The lists' own values
      // go into the widget's user data, 0 for the row and 1 for the column, and the menus work
      // with those; RowIndexOf and ColumnIndexOf lead back.
      control->row = r;
      control->column = c;
      control->SetWidget(pip);
      control->SetOwner(this);
      control->SetControlId(sv::kPip);
      (void)pip->SetAttachment(1, control);
      (void)pip->SetUserData(0, rows_->GetValue(r));
      (void)pip->SetUserData(1, columns_->GetValue(c));
      if (CWidget* pie = pip->FindChildById(sv::kPie)) {
        // The pip has no parent yet, so a failure deletes it here. Once the grid has taken it, a
        // failed Attach leaves it there.
        if (gCStatus s = OwnPieImage(pie)) {
          delete pip;
          return s;
        }
        (void)ApplyTextureEffect(pie);
      }
      (void)pip->SetPosition(x, y, 0);
      if (gCStatus s = grid_->AddChild(pip, 0)) {
        delete pip;
        return s;
      }
      if (control->Attach(0) != 0) return kSprayMissing;
      // The first pip's size stands for them all in the read-out's arithmetic, so the pips must be
      // alike.
      if (pipW_ == 0 && pipH_ == 0) {
        pipW_ = pip->GetWidth();
        pipH_ = pip->GetHeight();
      }
      x += pip->GetWidth() + 1;
      h = pip->GetHeight();
    }
    y += h + 1;
  }
  return kStatusOk;
}

void CKV3SprayVariantPanel::BuildMenuButton() {
  CWidget* root = GetRootWidget();
  CWidget* widget = root != nullptr ? root->FindChildById(sv::kMenuButton) : nullptr;
  if (widget == nullptr) return;
  // Sits above and to the left of the corner where the strips meet, 10 pixels clear. With the
  // column strip at x 65 and a button 24 wide, x is 65 - 24 - 10 = 31, so the strips need their
  // final places first.
  if (columnStrip_ != nullptr && rowStrip_ != nullptr) {
    (void)widget->SetPosition(columnStrip_->GetPosition().x - widget->GetWidth() - 10,
                              rowStrip_->GetPosition().y - widget->GetHeight() - 10, 0);
  }
  auto* button = new CKV3PushButton();
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(sv::kMenuButton);
  if (button->Attach(sv::kMenuImage) != 0 || controls_.Add(button) != 0) {
    delete button;
    widget->SetVisible(0, 0);
  }
}

// Fills both strips with one label per list entry, then makes each strip 10 pixels larger than its
// longest text. BuildContents lays out the rest from those sizes. If either strip is missing the
// panel goes on without labels.
gCStatus CKV3SprayVariantPanel::BuildLabels() {
  CWidget* root = GetRootWidget();
  rowStrip_ = root->FindChildById(sv::kRowStrip);
  columnStrip_ = root->FindChildById(sv::kColumnStrip);
  if (rowStrip_ == nullptr || columnStrip_ == nullptr) return kStatusOk;
  (void)rowStrip_->SetSize(rowStrip_->GetWidth(), gridArea_->GetHeight(), 0);
  (void)columnStrip_->SetSize(gridArea_->GetWidth(), columnStrip_->GetHeight(), 0);
  // One builder for both strips: turned lays the labels along x with the text turned, otherwise
  // they go down y. It returns the longest text, measured across the strip. An entry whose label
  // cannot be made or added is skipped and takes no room.
  const auto build = [this](CWidget* strip, CTextList* list, uint32_t labelId, uint32_t textId,
                            bool turned, gCArray<CKV2Button*>& buttons) {
    int32_t at = 1;
    int32_t widest = 0;
    for (int32_t i = 0; i < list->Count(); ++i) {
      CWidget* label = MakeWidget(labelId);
      if (label == nullptr) continue;
      CWidget* text = label->FindChildById(textId);
      if (text == nullptr) {
        delete label;
        continue;
      }
      (void)text->SetUserData(1, list->GetValue(i));
      gCString name;
      list->GetEntryText(&name, i);
      if (auto* tx = dynamic_cast<CTxWidget*>(text)) {
        if (turned) (void)tx->SetOrientation(1, 0, 0);
        (void)tx->SetText(name, 1, 0);
      }
      (void)label->SetPosition(turned ? at : 0, turned ? 0 : at, 0);
      if (strip->AddChild(label, 0) != 0) {
        delete label;
        continue;
      }
      // The button drives the text and not the whole label, because the text carries the list
      // value in user data 1 and the click handler reads it from the control's widget.
      auto* button = new CKV2Button();
      button->SetWidget(text);
      button->SetOwner(this);
      button->SetControlId(textId);
      if (button->Attach(0) != 0 || buttons.Add(button) != 0) delete button;
      at += (turned ? label->GetWidth() : label->GetHeight()) + 1;
      // Read after the text and its direction are set; a turned text has its length in its height.
      const int32_t extent = turned ? text->GetHeight() : text->GetWidth();
      widest = extent > widest ? extent : widest;
    }
    return widest;
  };
  const int32_t rowWidest =
      build(rowStrip_, rows_, sv::kRowLabel, sv::kRowLabelText, false, rowButtons_);
  const int32_t columnWidest =
      build(columnStrip_, columns_, sv::kColumnLabel, sv::kColumnLabelText, true, columnButtons_);
  (void)rowStrip_->SetSize(rowWidest + 10, rowStrip_->GetHeight(), 0);
  (void)columnStrip_->SetSize(columnStrip_->GetWidth(), columnWidest + 10, 0);
  return kStatusOk;
}

bool CKV3SprayVariantPanel::ToolIsSpray() {
  uint32_t tool = 0;
  (void)ForwardToEngineNoFlag(sv::kMsgCurrentTool, 0, reinterpret_cast<uintptr_t>(&tool));
  return tool == sv::kSprayTool;
}

// Reading and writing use one message: this call goes through ForwardToEngineNoFlag and finds the
// answer in entry.value, while SetToolValue goes through ForwardToEngine. Row and column are list
// positions, not list values.
float CKV3SprayVariantPanel::GetToolValue(int32_t row, int32_t column) {
  SprayVariantValue entry;
  entry.row = row;
  entry.column = column;
  entry.notify = 1;
  (void)ForwardToEngineNoFlag(sv::kMsgVariantValue, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&entry));
  return entry.value;
}

// Clamps to -1 to 1 before sending. The panel's address goes along as sender, by which
// OnWidgetEvent knows the panel's own changes and skips them, so the caller has to redraw the pip.
void CKV3SprayVariantPanel::SetToolValue(int32_t row, int32_t column, float value,
                                         uint32_t notify) {
  SprayVariantValue entry;
  entry.row = row;
  entry.column = column;
  entry.value = SprayClampUnit(value);
  entry.notify = notify;
  (void)ForwardToEngine(sv::kMsgVariantValue, reinterpret_cast<uintptr_t>(this),
                        reinterpret_cast<uintptr_t>(&entry));
}

CWidget* CKV3SprayVariantPanel::FindPip(int32_t row, int32_t column) const {
  if (grid_ == nullptr) return nullptr;
  for (int32_t i = 0; i < grid_->GetChildCount(); ++i) {
    CWidget* child = grid_->GetChild(i);
    const CPipControl* pip = PipOf(child);
    if (pip != nullptr && pip->row == row && pip->column == column) return child;
  }
  return nullptr;
}

// Shows the grid, strips and menu button when tool is true, the kNoTool widget otherwise. The flag
// comes from the caller, while spray is asked of the engine; if tool is true and spray is not, the
// pips show but are empty and disabled.
gCStatus CKV3SprayVariantPanel::SyncFromTool(bool tool, uint32_t redraw) {
  if (grid_ == nullptr) return kSprayNoArea;
  const uint32_t shown = tool ? 1u : 0u;
  grid_->SetVisible(shown, 0);
  if (gridArea_ != nullptr) gridArea_->SetVisible(shown, 0);
  if (rowStrip_ != nullptr) rowStrip_->SetVisible(shown, 0);
  if (columnStrip_ != nullptr) columnStrip_->SetVisible(shown, 0);
  CWidget* root = GetRootWidget();
  if (root != nullptr) {
    if (CWidget* button = root->FindChildById(sv::kMenuButton)) button->SetVisible(shown, 0);
    if (CWidget* none = root->FindChildById(sv::kNoTool)) none->SetVisible(tool ? 0u : 1u, 0);
  }
  if (tool) {
    const bool spray = ToolIsSpray();
    for (int32_t i = 0; i < grid_->GetChildCount(); ++i) {
      CWidget* child = grid_->GetChild(i);
      CPipControl* pip = PipOf(child);
      if (pip == nullptr) continue;
      if (spray) {
        (void)pip->DrawValue(GetToolValue(pip->row, pip->column));
        (void)pip->SetEnabled(1, 1, 0);
      } else {
        if (CWidget* pie = child->FindChildById(sv::kPie)) pie->SetVisible(0, 0);
        (void)pip->SetEnabled(0, 1, 0);
      }
    }
  }
  if (redraw != 0 && root != nullptr) root->Update();
  return kStatusOk;
}

// Turns a list value into its position: with values 10, 20 and 30, 20 gives 1. Callers pass -1 for
// no particular row and get -1 back, as they do for a value not in the list.
int32_t CKV3SprayVariantPanel::RowIndexOf(int32_t value) const {
  if (rows_ == nullptr || value == -1) return -1;
  for (int32_t i = 0; i < rows_->Count(); ++i)
    if (static_cast<int32_t>(rows_->GetValue(i)) == value) return i;
  return -1;
}

int32_t CKV3SprayVariantPanel::ColumnIndexOf(int32_t value) const {
  if (columns_ == nullptr || value == -1) return -1;
  for (int32_t i = 0; i < columns_->Count(); ++i)
    if (static_cast<int32_t>(columns_->GetValue(i)) == value) return i;
  return -1;
}

// Sets or negates the pips of a range, where a row or column of -1 takes in that whole direction.
// SyncFromTool at the end redraws the pips, because the panel ignores messages about its own
// writes.
gCStatus CKV3SprayVariantPanel::WalkValues(bool invert, float value, int32_t columnValue,
                                           int32_t rowValue) {
  if (rows_ == nullptr || columns_ == nullptr) return kSprayMissing;
  value = SprayClampUnit(value);
  const int32_t row = RowIndexOf(rowValue);
  const int32_t column = ColumnIndexOf(columnValue);
  // Half-open ranges: with 4 rows and 5 columns, row position 2 and no column give r from 2 up to
  // but not including 3 and c from 0 to 4, the five pips of one row.
  const int32_t r0 = row >= 0 ? row : 0, r1 = row >= 0 ? row + 1 : rows_->Count();
  const int32_t c0 = column >= 0 ? column : 0, c1 = column >= 0 ? column + 1 : columns_->Count();
  // Only the last write actually made announces the change: a walk that ended on an unchanged
  // pip, or skipped its zeros, would otherwise change the tool without the tool telling the
  // presets and the recorder. The writes are found first, then made.
  struct Write {
    int32_t r, c;
    float v;
  };
  gCArray<Write> writes;
  for (int32_t c = c0; c < c1; ++c) {
    for (int32_t r = r0; r < r1; ++r) {
      const float old = GetToolValue(r, c);
      const float next = invert ? -old : value;
      // Negating zero changes nothing, and an equal value needs no write. Negating 0.5, 0 and -0.2
      // leaves two writes, -0.5 and then 0.2, and the second carries notify.
      if (invert ? old == 0.0f : old == next) continue;
      // Fails before anything has been written, so the tool keeps its values.
      if (writes.Add(Write{r, c, next}) != 0) return kStatusNoMemory;
    }
  }
  for (int32_t i = 0; i < writes.Count(); ++i)
    SetToolValue(writes[i].r, writes[i].c, writes[i].v, i + 1 == writes.Count() ? 1u : 0u);
  return SyncFromTool(ToolIsSpray(), 1);
}

gCStatus CKV3SprayVariantPanel::SetValues(float value, int32_t columnValue, int32_t rowValue) {
  return WalkValues(false, value, columnValue, rowValue);
}

gCStatus CKV3SprayVariantPanel::InvertValues(int32_t columnValue, int32_t rowValue) {
  return WalkValues(true, 0.0f, columnValue, rowValue);
}

// Sends the target along with the menu as custom data, which OnMenuCommand reads back when an item
// is picked; a -1 survives the casts to unsigned and back. The panel menu has no single row or
// column and carries none.
void CKV3SprayVariantPanel::ShowMenu(uint32_t menuId, int32_t columnValue, int32_t rowValue,
                                     bool zeroPip) {
  CKV3MenuInfo menu;
  menu.menuId = menuId;
  // menu.disabled points at this array, so it must live until ShowMenu below has returned.
  gCArray<uint32_t> unavailable;
  // For a pip at zero, setting zero or inverting would change nothing, so both items are disabled.
  if (zeroPip) {
    (void)unavailable.Add(sv::kPipSetZero);
    (void)unavailable.Add(sv::kPipInvert);
    menu.disabled = &unavailable;
  }
  if (menuId != sv::kPanelMenu) {
    (void)menu.customData.Add(
        CKV3MenuCustomData(sv::kEntryColumn, static_cast<uint32_t>(columnValue)));
    (void)menu.customData.Add(CKV3MenuCustomData(sv::kEntryRow, static_cast<uint32_t>(rowValue)));
  }
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, this);
}

void CKV3SprayVariantPanel::OpenPrompt(bool pip, int32_t columnValue, int32_t rowValue) {
  promptColumn_ = columnValue;
  promptRow_ = rowValue;
  gCString shown(u"0");
  if (pip) {
    const float v = GetToolValue(RowIndexOf(rowValue), ColumnIndexOf(columnValue));
    shown = gCString::FromInt(SprayRoundHalfAway(v * 100.0f));
  }
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  CKV3StringPromptSetup prompt(sv::kPromptText, at, shown, -1, gCString(), -1);
  (void)GetUiHost()->HandleCommand(sv::kCmdStringPrompt, &prompt, this);
}

// Carries out an item from the label, pip or panel menu. Other menus get 0; these get 2, even for
// an unknown item. Row and column stay -1, which the value walks read as all, for the panel menu
// or a missing entry.
int64_t CKV3SprayVariantPanel::OnMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != sv::kLabelMenu && menuId != sv::kPipMenu && menuId != sv::kPanelMenu) return 0;
  int32_t column = -1, row = -1;
  if (menuId != sv::kPanelMenu) {
    if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
      if (const CKV3MenuCustomData* e = menus->GetMenuEntry(sv::kEntryColumn))
        column = static_cast<int32_t>(e->value);
      if (const CKV3MenuCustomData* e = menus->GetMenuEntry(sv::kEntryRow))
        row = static_cast<int32_t>(e->value);
    }
  }
  switch (itemId) {
    case sv::kSetTyped:
    case sv::kPipSetTyped:
      OpenPrompt(itemId == sv::kPipSetTyped, column, row);
      break;
    case sv::kSetZero:
    case sv::kPipSetZero:
      (void)SetValues(0.0f, column, row);
      break;
    case sv::kInvert:
    case sv::kPipInvert:
      (void)InvertValues(column, row);
      break;
    case sv::kLoadSet0:
    case sv::kLoadSet1: {
      int32_t set = itemId == sv::kLoadSet0 ? 0 : 1;
      (void)ForwardToEngine(sv::kMsgLoadSet, reinterpret_cast<uintptr_t>(this),
                            reinterpret_cast<uintptr_t>(&set));
      (void)SyncFromTool(ToolIsSpray(), 1);
      break;
    }
    default:
      break;
  }
  return 2;
}

// Routes control messages by the control's id and tool messages to a refresh. What b points at or
// holds depends on id: the press point, the prompt's text, a tool id or a value entry.
int64_t CKV3SprayVariantPanel::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // Only the control messages carry a control as their sender.
  const bool fromControl =
      id == control_msg::kPress || id == control_msg::kClick || id == control_msg::kRightClick;
  auto* control = fromControl ? reinterpret_cast<CKV2Control*>(a) : nullptr;
  const uint32_t controlId = control != nullptr ? control->GetControlId() : 0;
  switch (id) {
    case control_msg::kPress:
      if (controlId == sv::kPip && b != 0) {
        auto* pip = static_cast<CPipControl*>(control);
        (void)pip->TrackDrag(*reinterpret_cast<const IPoint*>(b));
        return control_msg::kTakeOver;
      }
      return 0;
    case control_msg::kClick:
      if (controlId == sv::kCloseButton) {
        (void)GetUiHost()->HandleCommand(sv::kCmdToggle, nullptr, this);
        return 1;
      }
      if (controlId == sv::kMenuButton) {
        ShowMenu(sv::kPanelMenu, -1, -1, false);
        return 1;
      }
      if (controlId == sv::kRowLabelText || controlId == sv::kColumnLabelText) {
        const auto value = static_cast<int32_t>(control->GetWidget()->GetUserData(1));
        // The clicked label fixes one direction; the other is -1, so the menu acts on a whole row
        // or column.
        if (controlId == sv::kRowLabelText)
          ShowMenu(sv::kLabelMenu, -1, value, false);
        else
          ShowMenu(sv::kLabelMenu, value, -1, false);
        return 1;
      }
      return 0;
    case control_msg::kRightClick:
      if (controlId == sv::kPip) {
        auto* pip = static_cast<CPipControl*>(control);
        CWidget* widget = pip->GetWidget();
        // An exact test, unlike the 0.005 under which DrawValue hides the pie: a pip at 0.003
        // looks empty but can still be inverted.
        const bool zero = GetToolValue(pip->row, pip->column) == 0.0f;
        ShowMenu(sv::kPipMenu, static_cast<int32_t>(widget->GetUserData(1)),
                 static_cast<int32_t>(widget->GetUserData(0)), zero);
        return 1;
      }
      return 0;
    case sv::kMsgPromptText:
      if (b != 0) {
        // The text is whole percent: 45 gives 0.45, and 150 gives 1.5, which WalkValues clamps to
        // 1.
        const float value =
            static_cast<float>(reinterpret_cast<const gCString*>(b)->ToInt()) / 100.0f;
        (void)SetValues(value, promptColumn_, promptRow_);
        return 1;
      }
      return 0;
    case sv::kMsgToolChanged:
      (void)SyncFromTool(static_cast<uint32_t>(b) == sv::kSprayTool, 1);
      return 0;
    case sv::kMsgToolReset:
    case sv::kMsgToolReloaded:
      (void)SyncFromTool(ToolIsSpray(), 1);
      return 0;
    case sv::kMsgVariantValue:
      // Another sender changed one pip: it alone is redrawn, and its read-out appears as if the
      // pointer were there. The panel's own changes are left out, since the drag step and
      // WalkValues redraw theirs themselves.
      if (flag != 0 && b != 0 && a != reinterpret_cast<uintptr_t>(this)) {
        const auto* entry = reinterpret_cast<const SprayVariantValue*>(b);
        if (CPipControl* pip = PipOf(FindPip(entry->row, entry->column))) {
          (void)pip->DrawValue(GetToolValue(entry->row, entry->column));
          (void)ShowReadout(entry->row, entry->column);
        }
      }
      return 0;
    default:
      return 0;
  }
}
