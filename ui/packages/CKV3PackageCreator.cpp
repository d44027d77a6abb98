/*
 * Edits a package project in a resizable modal pane, with the project as the source and the
 * widgets rebuilt from it. The header sections are stacked from the top, and the file list takes
 * the height they leave. An edit changes project_ first; ShowProject then lays out the sections,
 * retires the old rows, makes a widget for each project row and shows the queued reports. rows_
 * thus runs parallel to project_.Rows(), and one index serves both. Folding a group is the
 * exception: it updates the existing rows in place. File dialogs go through AskForFile or
 * ChooseFileForKind before the project is touched.
 */
#include "ui/packages/CKV3PackageCreator.h"

#include <cmath>
#include <utility>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CaptionFit.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageFileGroup.h"
#include "ui/packages/PackageKindFiles.h"
#include "ui/packages/PackageNames.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackagePaneRows.h"

namespace creator_ids = package_creator_ids;

namespace {

constexpr uint32_t kCreateButtonText = 3000000585u;
constexpr uint32_t kDoneButtonText = 3000000586u;
constexpr uint32_t kAddGroupCaption = 3000000278u;
constexpr uint32_t kMenuMarkCaption = 130050u;
constexpr uint32_t kInterfaceSound = 0xFF00001Fu;
constexpr int32_t kLeastContentHeight = 300;
constexpr uint32_t kNamePlaceholder = 3000000575u;
constexpr uint32_t kBylinePlaceholder = 3000000576u;
constexpr uint32_t kBylineLead = 3000000565u;
constexpr uint32_t kDescriptionHint = 3000000580u;
// The size of a header row's title before it is fitted: the row resource's.
constexpr float kTitlePointSize = 12.0f;

// A button of the creator's own on a widget of the tree or of a row; null when it cannot be
// attached, and then nothing is kept.
template <typename Button>
Button* MakeCreatorButton(gCCmdTarget* owner, CWidget* widget, uint32_t id, uint32_t argument) {
  if (widget == nullptr) return nullptr;
  auto* button = new Button();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(owner);
  button->SetControlId(id);
  if (button->Attach(argument) != kStatusOk) {
    delete button;
    return nullptr;
  }
  return button;
}

// The preview before a picture is chosen: light grey under its placeholder text.
void ShowBlankPreview(CImWidget* preview) {
  auto* blank = new CImage(preview->GetWidth(), preview->GetHeight());
  if (blank == nullptr) return;
  // The image object can exist without its pixels, so both are checked before anything is written.
  if (!blank->IsAllocated()) {
    delete blank;
    return;
  }
  for (int32_t y = 0; y < blank->GetHeight(); ++y) {
    // Lines are found through the stride, which may be larger than the width times four bytes. The
    // pixels are written as whole 32-bit values with the alpha byte at FF, so the grey is opaque.
    auto* line = reinterpret_cast<uint32_t*>(blank->GetPixels() + y * blank->GetStride());
    for (int32_t x = 0; x < blank->GetWidth(); ++x) line[x] = 0xFFDCDCDCu;
  }
  (void)preview->SetImage(blank, 0, 0);  // the widget owns it from here on, whatever it answers
}

// The text is set before the shrinking because it is the new text that has to fit into `room`. A
// null widget or one of another class fails the cast and is left alone.
void FitPackageCaption(CWidget* widget, const gCString& text, int32_t room) {
  auto* caption = dynamic_cast<CTxWidget*>(widget);
  if (caption == nullptr) return;
  (void)caption->SetText(text, 1, 0);  // a failed render shows none
  (void)ShrinkCaptionToFit(caption, room);
}

// The first free position below a widget: y 40 and height 25 give 65. The widget must not be null,
// and the result is in its parent's coordinates, so compare it with siblings only.
int32_t BottomOf(const CWidget* widget) { return widget->GetPosition().y + widget->GetHeight(); }

}  // namespace

CKV3PackageCreator::CKV3PackageCreator() {
  contentId = creator_ids::kPane;
  modal = 1;
  showHandle = 1;
  resizable = 1;
  minimumContentHeight = kLeastContentHeight;
}

CKV3PackageCreator::~CKV3PackageCreator() {
  // The drop manager must not keep a pointer to a destroyed pane. OnCleanup removes the listener
  // too, but the destructor does not rely on it having run.
  if (CKV3DropManager* drops = GetUiDataManagers().GetDrops()) (void)drops->RemoveListener(this);
  if (GetRootWidget() != nullptr) ClearRows();  // a shut-down released the rows already
  scrollBar_.reset();
}

CWidget* CKV3PackageCreator::Find(uint32_t id) const {
  CWidget* content = GetContentWidget();
  return content != nullptr ? content->FindChildById(id) : nullptr;
}

gCStatus CKV3PackageCreator::CreateControls(uint64_t) {
  if (CWidget* buttons = Find(creator_ids::kButtonRow))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, buttons);
  if (MakePackageList(this, Find(creator_ids::kListFrame), creator_ids::kListView,
                      creator_ids::kListContent, creator_ids::kScrollBar, &listView_, &listContent_,
                      &scrollBar_) != kStatusOk)
    return kStatusCreateFailed;
  // AddControl takes over the button when it succeeds; otherwise it is deleted here. A null button
  // is passed over, so a widget missing from the tree costs its own button and does not fail the
  // pane.
  const auto keep = [this](CKV2Control* control) {
    if (control != nullptr && AddControl(control) != kStatusOk) delete control;
  };
  // The header's fields and the picture answer a click with their prompt or dialog.
  for (uint32_t id : {creator_ids::kPreview, creator_ids::kNameLabel, creator_ids::kBylineLabel,
                      creator_ids::kDescriptionBox}) {
    CWidget* widget = Find(id);
    if (widget == nullptr) continue;
    widget->SetActive(1);
    keep(MakeCreatorButton<CKV2Button>(this, widget, id, 0));
  }
  for (uint32_t id : {creator_ids::kNameLabel, creator_ids::kBylineLabel})
    if (CWidget* label = Find(id)) label->SetOpacity(160, 0);
  keep(MakeCreatorButton<CKV3PushButton>(this, Find(creator_ids::kAddGroupButton),
                                         creator_ids::kAddGroupButton, kAddGroupCaption));
  keep(MakeCreatorButton<CKV3PushButton>(this, Find(creator_ids::kProjectMenuButton),
                                         creator_ids::kProjectMenuButton, kMenuMarkCaption));
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

gCStatus CKV3PackageCreator::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  if (const gCStatus status = CKV3ControlPane::OnOpening(zero, update, openParameter);
      status != kStatusOk)
    return status;
  // The bar's buttons exist only once the pane is built: their captions are set here.
  const std::pair<uint32_t, uint32_t> captions[] = {{creator_ids::kWriteButton, kCreateButtonText},
                                                    {creator_ids::kDoneButton, kDoneButtonText}};
  // At the bar's own size, as every other pane's bar reads; a caption too long for it shrinks.
  for (const auto& [id, text] : captions)
    if (CKV2Control* button = FindControl(id); button != nullptr && button->GetWidget() != nullptr)
      FitPackageCaption(button->GetWidget()->FindChildById(CKV3PushButton::kCaptionId),
                        PackageText(text, 0), button->GetWidget()->GetWidth() - 6);
  // Paired with the RemoveListener calls in OnCleanup and the destructor.
  if (CKV3DropManager* drops = GetUiDataManagers().GetDrops()) (void)drops->AddListener(this);
  ShowProject(0);
  for (CKV2Control* control : Controls()) (void)control->ResetState();
  (void)ForwardToUI(kInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

// Takes back the listener alone; the project and the rows stay as they are.
gCStatus CKV3PackageCreator::OnCleanup(uint32_t, uint32_t, uint64_t) {
  if (CKV3DropManager* drops = GetUiDataManagers().GetDrops()) (void)drops->RemoveListener(this);
  return kStatusOk;
}

// Deletes rows one rebuild late. The first rebuild makes rows A, the second hides A and makes B,
// and the third deletes A and hides B. Hidden rows are still children of the list content, so
// count the present rows with rows_ and not with the content's children.
void CKV3PackageCreator::RetireRows() {
  // The rows of the rebuild before are done with; the last ones stay hidden in the list until
  // the next rebuild, as a press on one of their buttons may be what rebuilt them.
  for (CWidget* row : retired_) {
    (void)row->DetachFromParent(0);
    DeletePackageRow(row);
  }
  retired_.clear();
  for (CWidget* row : rows_) {
    row->SetVisible(0, 0);
    retired_.push_back(row);
  }
  (void)rows_.RemoveAll();  // always kStatusOk
}

// Frees the rows at once, unlike RetireRows, so it must not be called while a row's button is
// handling its press.
void CKV3PackageCreator::ClearRows() {
  // The list content owns every row, the retired ones too.
  if (listContent_ != nullptr) ClearPackageRows(listContent_);
  retired_.clear();
  (void)rows_.RemoveAll();  // always kStatusOk
}

// Answers -1 for null and for a retired row, which lets OnControlChanged ignore a press whose row
// is no longer in the list.
int32_t CKV3PackageCreator::RowIndexOf(const CWidget* row) const {
  for (int32_t i = 0; i < rows_.Count(); ++i)
    if (rows_[i] == row) return i;
  return -1;
}

// Stacks the sections by carrying y, the bottom of the last one placed. A section missing from the
// tree leaves y alone, and so does a hidden preview or button row, so what follows moves up.
void CKV3PackageCreator::LayOutSections(uint32_t redraw) {
  int32_t y = 0;
  if (auto* preview = dynamic_cast<CImWidget*>(Find(creator_ids::kPreview))) {
    // The widget takes a scaled copy; the project's image stays as it is.
    const bool shown = ShowPackagePreview(preview, const_cast<CImage*>(project_.Preview()));
    if (!shown) ShowBlankPreview(preview);
    if (CWidget* placeholder = preview->FindChildById(creator_ids::kPreviewPlaceholder))
      placeholder->SetVisible(shown ? 0 : 1, 0);
    if (preview->IsVisible() != 0) y = BottomOf(preview);
  }
  if (CWidget* info = Find(creator_ids::kInfoBox)) {
    (void)info->SetY(y, 0);
    y = BottomOf(info);
    const gCString& name = project_.PackageName();
    SetPackageLabel(Find(creator_ids::kNameLabel),
                    name.IsEmpty() ? PackageText(kNamePlaceholder, 0) : name);
    const gCString& byline = project_.Byline();
    SetPackageLabel(Find(creator_ids::kBylineLabel),
                    byline.IsEmpty() ? PackageText(kBylinePlaceholder, 0)
                                     : PackageText(kBylineLead, 0).Concat(byline));
  }
  if (CWidget* box = Find(creator_ids::kDescriptionBox)) {
    (void)box->SetY(y, 0);
    const gCString& description = project_.Description();
    auto* label = dynamic_cast<CTxWidget*>(Find(creator_ids::kDescriptionLabel));
    CWidget* placeholder = Find(creator_ids::kDescriptionPlaceholder);
    // The description and its placeholder take turns: one is shown, the other hidden, depending on
    // whether the project has a text.
    if (label != nullptr) label->SetVisible(description.IsEmpty() ? 0 : 1, 0);
    if (placeholder != nullptr) placeholder->SetVisible(description.IsEmpty() ? 1 : 0, 0);
    if (!description.IsEmpty() && label != nullptr) {
      // The label is fitted first because the box takes its height from it: a label at 8 with
      // height 40 ends at 48 and gives a box of 55.
      FitPackageLabel(label, description);
      (void)box->SetHeight(BottomOf(label) + 7, 0);
    } else {
      SetPackageLabel(placeholder, PackageText(kDescriptionHint, 0));
      (void)box->SetHeight(30, 0);
    }
    y = BottomOf(box);
  }
  if (CWidget* buttons = Find(creator_ids::kButtonRow);
      buttons != nullptr && buttons->IsVisible() != 0) {
    (void)buttons->SetY(y, 0);
    y = BottomOf(buttons);
  }
  if (CWidget* frame = Find(creator_ids::kListFrame)) {
    // The list takes what the sections leave, down to its margin above the content's bottom,
    // so the grip's room goes to it.
    CWidget* content = GetContentWidget();
    // The margin is measured once, before the frame is first stretched; a negative value means not
    // yet measured. With a content of 600 and a frame ending at 590 it is 10, so a content of 700
    // lets the list reach 690. Measuring again after a resize would take the changed gap for the
    // margin.
    if (listMargin_ < 0) listMargin_ = content->GetHeight() - BottomOf(frame);
    StretchPackageList(frame, listView_, y, content->GetHeight() - listMargin_);
  }
  RefreshScrollBar();
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Invalidate(1);
}

// Rebuilds the list from the project. It does nothing until CreateControls has found the list
// content. If a row cannot be made, the loop stops and the rows made so far stay, so rows_ can be
// shorter than the project's rows.
void CKV3PackageCreator::ShowProject(uint32_t redraw) {
  if (listContent_ == nullptr) return;
  LayOutSections(0);
  RetireRows();
  for (const PackageCreatorRow& row : project_.Rows()) {
    CWidget* widget = LoadWidget(row.header ? creator_ids::kGroupRow : creator_ids::kFileRow);
    if (widget == nullptr) {
      ReportError(kStatusCreateFailed, PackageText(package_creator_texts::kRowFailed, 0));
      break;
    }
    (void)widget->SetUserData(0, row.groupId);
    (void)widget->SetUserData(1, row.kind);
    // User data 0 holds the group's id and 1 its kind. A header adds its tool in 2 and its folded
    // state in 3; OnControlChanged reads 0 and 3 back when the header is pressed.
    if (row.header) {
      (void)widget->SetUserData(2, row.tool);
      (void)widget->SetUserData(3, row.collapsed ? 1 : 0);
      SetPackageLabel(widget->FindChildById(creator_ids::kGroupTitle),
                      MakePackageGroupTitle(row.kind, row.tool, row.name));
      ShowPackageFrame(widget->FindChildById(creator_ids::kGroupArrow), row.collapsed ? 0 : 1);
    } else {
      SetPackageLabel(widget->FindChildById(creator_ids::kFileName), PackageBaseName(row.name));
      widget->SetVisible(row.visible ? 1 : 0, 0);
    }
    // Until the list content takes the widget it belongs to this method, so a failure deletes it
    // here.
    if (listContent_->AddChild(widget, 0) != kStatusOk) {
      DeletePackageRow(widget);
      ReportError(kStatusCreateFailed, PackageText(package_creator_texts::kRowFailed, 0));
      break;
    }
    // At this point the list content has the widget already, so it must be detached before it is
    // deleted, or the content would keep a dead child.
    if (rows_.Add(widget) != kStatusOk) {
      (void)widget->DetachFromParent(0);
      DeletePackageRow(widget);
      break;
    }
    // A header row is a button (a press folds its group) with its remove, add and rename
    // buttons as attachments 1 to 3; a file row has its remove button as attachment 0.
    const auto attach = [&](uint32_t slot, CWidget* on, uint32_t id) {
      CKV2Button* button = MakeCreatorButton<CKV2Button>(this, on, id, 0);
      // SetAttachment answers 0 when it does not take the button, which then still has to be
      // deleted here.
      if (button != nullptr && widget->SetAttachment(slot, button) == 0) delete button;
    };
    if (row.header) {
      attach(0, widget, creator_ids::kGroupRow);
      const uint32_t children[] = {creator_ids::kRemoveButton, creator_ids::kAddButton,
                                   creator_ids::kRenameButton};
      for (uint32_t i = 0; i < 3; ++i)
        attach(i + 1, widget->FindChildById(children[i]), children[i]);
      // Done after the title text is set, as the fit depends on the title's width.
      FitTitle(widget, false);
    } else {
      // The widget has its own id, but the control gets the same id as a header's remove button.
      // One case in OnControlChanged therefore serves both and tells them apart by the row's
      // `header` flag.
      attach(0, widget->FindChildById(creator_ids::kFileRemoveButton), creator_ids::kRemoveButton);
    }
  }
  // Positions are given after the loop, when the visibility of all rows is known.
  LayoutRows(0, 0);
  ShowReports();
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Invalidate(1);
}

// Shrinks a header's title until its right edge fits, then sets its y to suit the size. With
// `renamed` it starts again from the full size, since the new name may be shorter than one that
// had been shrunk.
void CKV3PackageCreator::FitTitle(CWidget* row, bool renamed) {
  auto* title = dynamic_cast<CTxWidget*>(row->FindChildById(creator_ids::kGroupTitle));
  if (title == nullptr) return;
  // `room` is the furthest x the title's right edge may reach, not a width: 200 in a row 300 wide.
  // After a rename, the rename button's left edge less 10 takes its place.
  int32_t room = row->GetWidth() - 100;
  if (renamed) {
    (void)title->SetPointSize(kTitlePointSize, 1, 0);  // a failed render keeps the size
    (void)title->SetY(5, 0);
    CWidget* rename = row->FindChildById(creator_ids::kRenameButton);
    if (rename == nullptr) return;
    room = rename->GetPosition().x - 10;
  }
  for (int step = 0; step < 8; ++step) {
    // Starting at 12 points, a long title goes to 11, 10 and 9 and stops there, because 9 is below
    // 10. It may then still be wider than the room.
    if (title->GetPosition().x + title->GetWidth() <= room || title->GetPointSize() < 10.0f) break;
    (void)title->SetPointSize(title->GetPointSize() - 1.0f, 1, 0);
  }
  // Smaller titles are set lower in the row: 9 or 10 points go to y 8, 15 points to y 5. Rounding
  // puts a fractional size such as 11.6 with 12, and sizes outside 9 to 15 keep their y.
  switch (static_cast<int32_t>(std::lround(title->GetPointSize()))) {
    case 9:
    case 10:
      (void)title->SetY(8, 0);
      break;
    case 11:
    case 12:
      (void)title->SetY(7, 0);
      break;
    case 13:
    case 14:
      (void)title->SetY(6, 0);
      break;
    case 15:
      (void)title->SetY(5, 0);
      break;
    default:
      break;
  }
}

// Stacks the visible rows from `start` down and brings the content's height, scroll position and
// bar into line. Rows above `start` are taken to be in place already.
void CKV3PackageCreator::LayoutRows(int32_t start, uint32_t redraw) {
  if (listView_ == nullptr || listContent_ == nullptr) return;
  const int32_t n = rows_.Count();
  // The order of the two limits covers an empty list: with no rows, start becomes -1 and then 0,
  // the loops do nothing, and the content gets height 0.
  if (start > n - 1) start = n - 1;
  if (start < 0) start = 0;
  // A start at the last of two or more rows has nothing below it to move, so just the redraw is
  // left to do.
  if (!(start == n - 1 && n >= 2)) {
    int32_t y = 0;
    // Finds the nearest visible row above and continues one pixel below it; without one, y stays
    // 0.
    for (int32_t i = start - 1; i >= 0; --i) {
      if (rows_[i] == nullptr || rows_[i]->IsVisible() == 0) continue;
      y = BottomOf(rows_[i]) + 1;
      break;
    }
    for (int32_t i = start; i < n; ++i) {
      CWidget* row = rows_[i];
      // Hidden rows take no height. Three rows 24 high stand at 0, 25 and 50; with the second
      // hidden, the third moves up to 25.
      if (row == nullptr || row->IsVisible() == 0) continue;
      (void)row->SetPosition(row->GetPosition().x, y, 0);
      y = BottomOf(row) + 1;
    }
    (void)listContent_->SetHeight(y, 0);
    // A list that got shorter is never left scrolled past its end.
    const int32_t lowest = listView_->GetHeight() - y;
    int32_t top = listContent_->GetPosition().y;
    if (top < lowest) top = lowest;
    if (top > 0) top = 0;
    (void)listContent_->SetY(top, 0);
    // Writing a package needs at least one row, and Dismiss makes the same test on the project.
    if (CKV2Control* write = FindControl(creator_ids::kWriteButton))
      (void)write->SetEnabled(n > 0 ? 1 : 0, 1, 1);
    RefreshScrollBar();
  }
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Invalidate(1);
}

void CKV3PackageCreator::ScrollRowIntoView(int32_t row, uint32_t redraw) {
  if (row < 0 || row >= rows_.Count() || listView_ == nullptr || listContent_ == nullptr) return;
  CWidget* widget = rows_[row];
  // The row's y is relative to the content, so the content's own offset is added to get its place
  // in the view.
  const int32_t top = listContent_->GetPosition().y + widget->GetPosition().y;
  const int32_t bottom = top + widget->GetHeight();
  const int32_t height = listView_->GetHeight();
  if (top >= 1 && bottom <= height) return;
  int32_t y = listContent_->GetPosition().y;
  // A row at -30 moves the content down by 30. A row ending at 215 in a view of 200 moves it up by
  // 15. The top is tested first, so a row too tall for the view and cut off above shows its start.
  if (top < 0)
    y -= top;
  else if (bottom > height)
    y -= bottom - height;
  (void)listContent_->SetY(y, 0);
  if (scrollBar_) scrollBar_->UpdateThumbPosition(0);
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Invalidate(1);
}

void CKV3PackageCreator::RefreshScrollBar() {
  if (!scrollBar_) return;
  scrollBar_->UpdateRange();
  (void)scrollBar_->RebuildImages(0);  // a bar without its images still scrolls
}

gCStatus CKV3PackageCreator::OnContentResized() {
  // The sections come first: they stretch the list view, and LayoutRows uses the view's new height
  // to limit the scroll position.
  LayOutSections(1);
  LayoutRows(0, 1);
  return kStatusOk;
}

void CKV3PackageCreator::ShowReports() {
  // Shown after the rows are made, so the error box never stands over a half-made list.
  std::vector<PackageCreatorReport> reports;
  // The swap empties the project's queue before the first report is shown, so a report is not
  // shown twice. One that is added meanwhile waits in the project for the next call.
  reports.swap(project_.Reports());
  for (const PackageCreatorReport& report : reports)
    ReportError(report.status, PackageText(report.text, 0));
}

int64_t CKV3PackageCreator::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  CWidget* widget = control->GetWidget();
  // For a remove, add or rename button the parent is its row, and RowIndexOf turns that into the
  // index used with the project.
  CWidget* parent = widget != nullptr ? widget->GetParent() : nullptr;
  switch (control->GetControlId()) {
    case creator_ids::kNameLabel:
      SetPackageName(gCString(), 0, 0);
      return 0;
    case creator_ids::kBylineLabel:
      SetByline(gCString(), 0, 0);
      return 0;
    case creator_ids::kDescriptionBox:
      SetDescription(gCString(), 0, 0);
      return 0;
    case creator_ids::kPreview:
      (void)SetPreviewImage(1, nullptr);
      return 0;
    case creator_ids::kAddGroupButton:
      ShowAddGroupMenu();
      return 0;
    case creator_ids::kProjectMenuButton:
      ShowProjectMenu();
      return 0;
    case creator_ids::kRemoveButton: {
      const int32_t row = RowIndexOf(parent);
      if (row < 0) return 0;
      // On a header the button removes the whole group by its id; on a file row it removes that
      // row alone.
      if (project_.Rows()[static_cast<size_t>(row)].header)
        (void)project_.RemoveGroup(static_cast<uint32_t>(parent->GetUserData(0)));
      else
        (void)project_.RemoveRow(row);
      // Safe for the button still handling this press, because the rebuild hides its row and
      // leaves the deletion to a later one.
      ShowProject(1);
      return 0;
    }
    case creator_ids::kAddButton:
      if (const int32_t row = RowIndexOf(parent); row >= 0) ShowAddMenu(row);
      return 0;
    case creator_ids::kRenameButton:
      if (const int32_t row = RowIndexOf(parent); row >= 0) (void)RenameGroup(row, gCString(), 0);
      return 0;
    case creator_ids::kGroupRow:
      break;
    default:
      return 0;
  }
  if (widget == nullptr) return 0;
  // User data 3 is 1 on a folded group, so the press asks for it to be opened, and otherwise for
  // it to be folded.
  project_.ExpandGroup(static_cast<int64_t>(widget->GetUserData(0)), widget->GetUserData(3) == 1);
  // The rows change in place: the pressed row's button is still at work.
  const std::vector<PackageCreatorRow>& rows = project_.Rows();
  // A rebuild that stopped early leaves fewer widgets than project rows. Updating by index relies
  // on the two lists matching, so nothing is changed then.
  if (static_cast<size_t>(rows_.Count()) != rows.size()) return 0;
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    const PackageCreatorRow& row = rows[static_cast<size_t>(i)];
    if (row.header) {
      (void)rows_[i]->SetUserData(3, row.collapsed ? 1 : 0);
      ShowPackageFrame(rows_[i]->FindChildById(creator_ids::kGroupArrow), row.collapsed ? 0 : 1);
    } else {
      rows_[i]->SetVisible(row.visible ? 1 : 0, 0);
    }
  }
  // Rows above the pressed header do not move, so the layout starts at the header.
  LayoutRows(RowIndexOf(widget), 1);
  return 0;
}

gCStatus CKV3PackageCreator::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  // The scroll bar has its own pointer beside Controls(), so it is coloured separately.
  if (scrollBar_) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}

// Writes `target` on success alone and leaves it untouched otherwise. Failures are reported here,
// so callers return them without a second message. kStatusHandled means cancelled and is not
// reported.
gCStatus CKV3PackageCreator::AskForFile(uint32_t location, uint32_t forOpening,
                                        const gCString& name, gCString* target) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  gCFPath path;
  const gCStatus chosen = locations != nullptr
                              ? locations->ShowFileDialog(location, forOpening, &path, name, 0)
                              : kStatusCreateFailed;
  if (chosen == kStatusHandled) return chosen;  // cancelled
  if (chosen != kStatusOk) {
    ReportError(chosen, PackageText(creator_ids::kPackageDialogText, 0));
    return chosen;
  }
  path.GetPath(target);
  return kStatusOk;
}

gCStatus CKV3PackageCreator::WritePackageFile() {
  gCString target;
  const gCStatus chosen =
      AskForFile(creator_ids::kPackageLocation, 0, project_.PackageName(), &target);
  // Cancelling is no failure of the write, so it is answered as success.
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) return chosen;
  const gCStatus written = project_.WritePackage(target);
  if (written != kStatusOk) ReportErrorCode(written);
  return written;
}

// Asks for a path when `ask` is set or the project has none yet; otherwise it saves to the known
// path. Unlike WritePackageFile it passes kStatusHandled on, so a caller can tell a cancelled save
// from a finished one.
gCStatus CKV3PackageCreator::SaveProjectFile(uint32_t ask) {
  gCString target = project_.ProjectPath();
  if (ask != 0 || target.IsEmpty()) {
    const gCStatus chosen =
        AskForFile(creator_ids::kProjectLocation, 0, project_.PackageName(), &target);
    if (chosen != kStatusOk) return chosen;
  }
  const gCStatus saved = project_.SaveProject(target);
  if (saved != kStatusOk) ReportErrorCode(saved);
  return saved;
}

gCStatus CKV3PackageCreator::LoadProjectFile() {
  gCString source;
  const gCStatus chosen = AskForFile(creator_ids::kProjectLocation, 1, gCString(), &source);
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) return chosen;
  const gCFRef ref(source);
  gCFile file;
  if (file.OpenExisting(&ref, FileAccessMode::kRead) != kStatusOk) {
    ReportError(kStatusCreateFailed, PackageText(package_creator_texts::kProjectUnreadable, 0));
    return kStatusCreateFailed;
  }
  const gCStatus loaded = project_.LoadProject(file, source);
  (void)file.Close();  // read only
  // The old scroll position belonged to the former rows, so the list starts at its top again.
  if (listContent_ != nullptr) (void)listContent_->SetY(0, 0);
  // Runs after a failed load too, so that the pane shows what the project now holds and the
  // reports queued by the load appear. Missing files are asked for afterwards, and only when the
  // load succeeded.
  ShowProject(1);
  if (loaded == kStatusOk && project_.MissingFiles().Count() > 0) AskMissingFiles();
  return loaded;
}

// An empty answer means that nothing was chosen, be it for a kind without a location, a missing
// location manager or a path that names no file.
gCString CKV3PackageCreator::ChooseFileForKind(uint32_t kind) {
  const uint32_t location = PackageKindFileLocation(kind);
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (location == 0 || locations == nullptr) return gCString();
  gCFPath path;
  // Whatever the dialog answers, only a path naming an existing file is taken; a cancelled
  // dialog leaves its start folder in the path, which is no file.
  (void)locations->ShowFileDialog(location, 1, &path, gCString(), 1);
  if (!path.IsSet() || !FileExists(path) || FolderExists(path)) return gCString();
  gCString chosen;
  path.GetPath(&chosen);
  return chosen;
}

gCStatus CKV3PackageCreator::AddChosenFile(int32_t row) {
  const std::vector<PackageCreatorRow>& rows = project_.Rows();
  if (row < 0 || static_cast<size_t>(row) >= rows.size() || !rows[static_cast<size_t>(row)].header)
    return kStatusBadParameter;
  // `rows` refers to the project's own list, which AddFile may change. The id and the old count
  // are therefore copied beforehand, and the id finds the group again afterwards.
  const uint32_t id = rows[static_cast<size_t>(row)].groupId;
  const gCString path = ChooseFileForKind(rows[static_cast<size_t>(row)].kind);
  if (path.IsEmpty()) return kStatusOk;
  const size_t before = rows.size();
  const gCStatus added = project_.AddFile(row, path, true);
  ShowProject(1);
  // Only a list that grew is scrolled. This follows ShowProject because the scrolling needs the
  // new row's widget in its place.
  if (project_.Rows().size() > before) ShowGroupEnd(id);
  return added;
}

void CKV3PackageCreator::ShowGroupEnd(uint32_t id) {
  // A group's new file is its last row.
  int32_t last = project_.FindGroupById(id);
  if (last < 0) return;
  while (last + 1 < static_cast<int32_t>(project_.Rows().size()) &&
         !project_.Rows()[static_cast<size_t>(last + 1)].header)
    ++last;
  ScrollRowIntoView(last, 1);
}

// The write button leaves the pane open, whatever the outcome of the write; any other result goes
// on to CloseAsking.
gCStatus CKV3PackageCreator::Dismiss(uint32_t result) {
  if (result == creator_ids::kWriteButton) {
    // Enter reaches here while the button is greyed: a package without a file is no package.
    if (project_.Rows().empty()) return kStatusOk;
    return WritePackageFile();
  }
  return CloseAsking();
}
