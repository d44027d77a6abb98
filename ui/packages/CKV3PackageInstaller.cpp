/*
 * Runs the installer pane from loading a package to the finished log. OnOpening loads the package,
 * lays out its texts and builds rows for its groups and files; the selection lives in the rows'
 * user data until Install copies it into a CKV3PackageInstallation. state_ goes from 0 (choosing)
 * through 1 (installing) to 2 (finished) and decides what clicks, the status text and the first
 * button do. The installation reports back through OnProgress and through messages that
 * OnPaneMessage turns into log rows in the same list. It points to the package, so it must be
 * destroyed first.
 */
#include "ui/packages/CKV3PackageInstaller.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackagePaneRows.h"

namespace installer_ids = package_installer_ids;

namespace {

// Row user data: 0 the row kind (1 group, 0 file), 1 the group, 2 the file (-1 for a group),
// 3 collapsed, 4 selected.
constexpr uint32_t kRowKind = 0;
constexpr uint32_t kRowGroup = 1;
constexpr uint32_t kRowFile = 2;
constexpr uint32_t kRowCollapsed = 3;
constexpr uint32_t kRowSelected = 4;

// Undoes AsUserData. The sign is carried through 64 bits, so the -1 that marks a group row is
// stored with all bits set and comes back as -1.
int32_t RowValue(const CWidget* row, uint32_t index) {
  return static_cast<int32_t>(static_cast<int64_t>(row->GetUserData(index)));
}

uint64_t AsUserData(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

}  // namespace

CKV3PackageInstaller::CKV3PackageInstaller() {
  contentId = installer_ids::kPane;
  modal = 1;
  showHandle = 1;
}

// The installation goes before the package because its destructor still calls the package to take
// back its question listener.
CKV3PackageInstaller::~CKV3PackageInstaller() {
  installation_.reset();
  if (GetRootWidget() != nullptr) ClearContent();  // a shut-down released the rows already
  scrollBar_.reset();
  package_.reset();
}

// Gives null before there is content as well as for an id the layout lacks. The preview, status
// box and details may be absent, but OnOpening fails without the list frame.
CWidget* CKV3PackageInstaller::Find(uint32_t id) const {
  CWidget* content = GetContentWidget();
  return content != nullptr ? content->FindChildById(id) : nullptr;
}

void CKV3PackageInstaller::Redraw() {
  if (CWidget* content = GetContentWidget()) content->Invalidate(1);
}

// A missing install button is tolerated, whereas a list that cannot be made fails the whole pane.
gCStatus CKV3PackageInstaller::CreateControls(uint64_t) {
  if (auto* install = dynamic_cast<CKV3PushButton*>(FindControl(installer_ids::kInstallButton)))
    (void)install->SetCaptionFitted(PackageText(installer_ids::kInstallText, 0), 0);
  if (MakePackageList(this, Find(installer_ids::kListFrame), installer_ids::kListView,
                      installer_ids::kListContent, installer_ids::kScrollBar, &listView_,
                      &listContent_, &scrollBar_) != kStatusOk)
    return kStatusCreateFailed;
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

// rows_ holds bare pointers to widgets in the list, so it has to be emptied together with them.
void CKV3PackageInstaller::ClearContent() {
  if (listContent_ != nullptr) ClearPackageRows(listContent_);
  (void)rows_.RemoveAll();  // always kStatusOk
}

// Called after the list content changes its height or position, so that the bar's range follows.
void CKV3PackageInstaller::RefreshScrollBar() {
  if (!scrollBar_) return;
  scrollBar_->UpdateRange();
  (void)scrollBar_->RebuildImages(0);  // a bar without its images still scrolls
}

// Stacks the parts from top to bottom, with y as the lower edge so far: a preview at 8 with a
// height of 120 starts the texts at 128. A preview that is not shown takes no room.
void CKV3PackageInstaller::LayOutInformation() {
  int32_t y = 0;
  if (auto* preview = dynamic_cast<CImWidget*>(Find(installer_ids::kPreview))) {
    const bool shown = ShowPackagePreview(preview, package_->GetPreview());
    preview->SetVisible(shown ? 1 : 0, 0);
    if (shown) y = preview->GetPosition().y + preview->GetHeight();
    preview->Invalidate(0);
  }
  y = LayOutPackageTexts(GetContentWidget(), package_->GetName(), package_->GetByline(),
                         package_->GetDescription(), y);
  if (CWidget* box = Find(installer_ids::kStatusBox)) {
    // UpdateStatus writes through this pointer and does nothing while it is null, so the box is
    // shown only when its label was found.
    statusLabel_ = box->FindChildById(installer_ids::kStatusLabel);
    box->SetVisible(statusLabel_ != nullptr ? 1 : 0, 0);
    if (statusLabel_ != nullptr) {
      (void)box->SetY(y, 0);
      y = box->GetPosition().y + box->GetHeight();
    }
  }
  // The list takes the rest of the pane.
  if (CWidget* frame = Find(installer_ids::kListFrame)) StretchPackageList(frame, listView_, y);
}

// openParameter is the address of a gCFPath. A null one is treated like a package that cannot be
// read. The old installation is dropped before the package it points to is replaced.
gCStatus CKV3PackageInstaller::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  state_ = 0;
  installation_.reset();
  package_.reset(new CKV3PackageFile());
  const auto* path = reinterpret_cast<const gCFPath*>(openParameter);
  gCStatus loaded = kStatusBadParameter;
  if (package_ && path != nullptr) {
    package_->SetListener(this);
    loaded = package_->Load(*path);
  }
  // Returns kStatusOk although loading failed: the error is reported here, and the empty package_
  // makes OnOpened close the pane.
  if (loaded != kStatusOk) {
    package_.reset();
    if (CWidget* details = Find(installer_ids::kDetails)) details->SetVisible(0, 0);
    ReportError(kStatusCreateFailed, PackageText(installer_ids::kUnreadableText, 0));
    return kStatusOk;
  }
  // A package of a newer format still shows its texts, but refused_ keeps the list empty, the
  // install button disabled and Install without effect.
  if (package_->GetVersion() > kPackageVersion) {
    refused_ = 1;
    ReportError(kStatusBadParameter, PackageText(installer_ids::kNewerText, 0));
  }
  if (Find(installer_ids::kListFrame) == nullptr) return kStatusCreateFailed;
  LayOutInformation();
  ShowContents();
  SetButton(installer_ids::kInstallButton, package_ && refused_ == 0 ? 1 : 0, 0);
  for (CKV2Control* control : Controls()) (void)control->ResetState();
  (void)ForwardToUI(kMsgPackageInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

gCStatus CKV3PackageInstaller::OnOpened() {
  if (!package_) return Close(0, 1, 0);
  return kStatusOk;
}

void CKV3PackageInstaller::SetButton(uint32_t id, uint32_t enabled, uint32_t captionText) {
  auto* button = dynamic_cast<CKV3PushButton*>(FindControl(id));
  if (button == nullptr) return;
  if (captionText != 0) (void)button->SetCaptionFitted(PackageText(captionText, 0), 0);
  (void)button->SetEnabled(enabled, 1, 0);
}

// On success the row holds the button as its attachment in the given slot: 0 for the group row
// itself, 1 for a check box. Until SetAttachment has succeeded the button belongs to this method,
// which deletes it on failure.
bool CKV3PackageInstaller::AttachRowButton(CWidget* row, CWidget* widget, uint32_t controlId,
                                           uint32_t slot) {
  auto* button = new CKV2Button();
  if (button == nullptr) return false;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(controlId);
  if (button->Attach(0) != kStatusOk || row->SetAttachment(slot, button) == 0) {
    delete button;
    return false;
  }
  return true;
}

// Rebuilds the list in package order, each group row directly before its files. ToggleSelection
// and ExpandGroup rely on that order. A row that cannot be made is left out, and its file is then
// not installed, because Install goes by the rows.
void CKV3PackageInstaller::ShowContents() {
  if (!package_ || listView_ == nullptr || listContent_ == nullptr) return;
  ClearContent();
  if (refused_ == 1) {
    (void)listContent_->SetHeight(0, 0);
    RefreshScrollBar();
    return;
  }
  const gCArray<CKV3PackageFileGroup*>& groups = package_->Groups();
  for (int32_t g = 0; g < groups.Count(); ++g) {
    const CKV3PackageFileGroup* group = groups[g];
    if (group->Entries().Count() == 0) continue;
    CWidget* row = LoadWidget(installer_ids::kGroupRow);
    if (row == nullptr) continue;
    (void)row->SetUserData(kRowKind, 1);
    (void)row->SetUserData(kRowGroup, AsUserData(g));
    (void)row->SetUserData(kRowFile, AsUserData(-1));
    (void)row->SetUserData(kRowSelected, 1);
    SetPackageLabel(row->FindChildById(installer_ids::kGroupTitle), group->GetTitle());
    ShowPackageFrame(row->FindChildById(installer_ids::kGroupArrow), 1);
    ShowPackageFrame(row->FindChildById(installer_ids::kCheckMark), 1);
    // Either step may have failed, so the row is detached before it is deleted; otherwise the list
    // could keep a pointer to it.
    if (listContent_->AddChild(row, 0) != kStatusOk || rows_.Add(row) != kStatusOk) {
      (void)row->DetachFromParent(0);
      DeletePackageRow(row);
      continue;
    }
    if (!AttachRowButton(row, row, installer_ids::kGroupRow, 0)) continue;
    if (CWidget* check = row->FindChildById(installer_ids::kGroupCheck))
      (void)AttachRowButton(row, check, installer_ids::kGroupCheck, 1);
    // The row stores j, the entry's index in the package, and not its place in the list. If entry
    // 1 of three has no path, the rows carry 0 and 2, which are the indexes Install hands to
    // Select.
    for (int32_t j = 0; j < group->Entries().Count(); ++j) {
      const CKV3PackageFileGroupData* entry = group->Entries()[j];
      if (!entry->HasPath()) continue;
      CWidget* fileRow = LoadWidget(installer_ids::kFileRow);
      if (fileRow == nullptr) continue;
      (void)fileRow->SetUserData(kRowKind, 0);
      (void)fileRow->SetUserData(kRowGroup, AsUserData(g));
      (void)fileRow->SetUserData(kRowFile, AsUserData(j));
      (void)fileRow->SetUserData(kRowSelected, 1);
      ShowPackageFrame(fileRow->FindChildById(installer_ids::kCheckMark), 1);
      // The name the file installs under, whatever system's folders the maker's path names.
      gCString name;
      gCFPath(entry->GetBaseName()).GetName(&name);
      SetPackageLabel(fileRow->FindChildById(installer_ids::kFileName), name);
      CWidget* check = fileRow->FindChildById(installer_ids::kFileCheck);
      // The button is attached before the row joins the list, so a failure here needs no
      // detaching, unlike a failed rows_.Add below.
      if ((check != nullptr && !AttachRowButton(fileRow, check, installer_ids::kFileCheck, 1)) ||
          listContent_->AddChild(fileRow, 0) != kStatusOk) {
        DeletePackageRow(fileRow);
        continue;
      }
      if (rows_.Add(fileRow) != kStatusOk) {
        (void)fileRow->DetachFromParent(0);
        DeletePackageRow(fileRow);
      }
    }
  }
  UpdateStatus();
  LayoutRows(0, 0);
}

// Places the visible rows from start on, with a gap of 1 between them, and fits the content's
// height. Three rows of height 20 stand at 0, 21 and 42 and give a height of 63; with the middle
// one hidden, the third moves to 21 and the height is 42.
void CKV3PackageInstaller::LayoutRows(int32_t start, uint32_t redraw) {
  if (listContent_ == nullptr) return;
  const int32_t count = rows_.Count();
  if (start < 0) start = 0;
  if (start > count) start = count;
  int32_t y = 0;
  // Begins below the nearest visible row above start. Hidden rows are passed over because they
  // keep the position from before they were hidden.
  for (int32_t i = start - 1; i >= 0; --i) {
    if (rows_[i]->IsVisible() == 0) continue;
    y = rows_[i]->GetPosition().y + rows_[i]->GetHeight() + 1;
    break;
  }
  for (int32_t i = start; i < count; ++i) {
    CWidget* row = rows_[i];
    if (row->IsVisible() == 0) continue;
    (void)row->SetPosition(row->GetPosition().x, y, 0);
    y = row->GetPosition().y + row->GetHeight() + 1;
  }
  (void)listContent_->SetHeight(y, 0);
  RefreshScrollBar();
  if (redraw != 0) Redraw();
}

// Shows or hides the files of one group, or of all groups for -1; group rows stay visible and only
// turn their arrow. Rows above the group do not move, so the layout starts at its group row: with
// rows G0, a, b, G1, c, a change to group 1 starts at index 3.
void CKV3PackageInstaller::ExpandGroup(int32_t group, uint32_t show) {
  int32_t lastGroupRow = 0;
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    CWidget* row = rows_[i];
    if (group != -1 && RowValue(row, kRowGroup) != group) continue;
    if (RowValue(row, kRowKind) == 1) {
      (void)row->SetUserData(kRowCollapsed, show != 0 ? 0 : 1);
      ShowPackageFrame(row->FindChildById(installer_ids::kGroupArrow), show != 0 ? 1 : 0);
      lastGroupRow = i;
    } else {
      row->SetVisible(show != 0 ? 1 : 0, 0);
    }
  }
  if (group == -1) {
    if (listContent_ != nullptr) (void)listContent_->SetY(0, 0);
    lastGroupRow = 0;
  }
  LayoutRows(lastGroupRow, 1);
}

void CKV3PackageInstaller::SetSelected(CWidget* row, uint32_t selected) {
  (void)row->SetUserData(kRowSelected, selected);
  ShowPackageFrame(row->FindChildById(installer_ids::kCheckMark), static_cast<int32_t>(selected));
}

// A file of -1 means the whole group, including files hidden in a collapsed one. The rows are
// gathered first, so running out of memory changes no mark.
gCStatus CKV3PackageInstaller::ToggleSelection(int32_t group, int32_t file) {
  if (!package_ || group < 0 || group >= package_->Groups().Count()) return kStatusBadParameter;
  gCArray<CWidget*> concerned;
  CWidget* groupRow = nullptr;
  for (CWidget* row : rows_) {
    if (RowValue(row, kRowGroup) != group) continue;
    if (RowValue(row, kRowKind) == 1) groupRow = row;
    if (file == -1 || (RowValue(row, kRowKind) != 1 && RowValue(row, kRowFile) == file))
      if (concerned.Add(row) != kStatusOk) return kStatusNoMemory;
  }
  if (concerned.Count() > 0) {
    // The first row decides for all of them. For a group that is its own row, so a ticked group
    // with some files unticked becomes wholly unticked on the next click.
    const uint32_t state = concerned[0]->GetUserData(kRowSelected) == 0 ? 1 : 0;
    for (CWidget* row : concerned) SetSelected(row, state);
    // Ticking a file ticks its group as well, while unticking a file leaves the group's mark
    // alone. The group's mark does not itself install anything.
    if (file != -1 && state == 1 && groupRow != nullptr) SetSelected(groupRow, 1);
  }
  UpdateStatus();
  Redraw();
  return kStatusOk;
}

int64_t CKV3PackageInstaller::OnControlChanged(CKV2Control* control, uint64_t) {
  // Clicks count only while choosing. Later the list also holds log rows, which are not in rows_,
  // and LayoutRows would set the content's height without them.
  if (control == nullptr || state_ != 0) return 0;
  CWidget* widget = control->GetWidget();
  const uint32_t id = control->GetControlId();
  if (id == installer_ids::kGroupRow && widget != nullptr) {
    ExpandGroup(RowValue(widget, kRowGroup), widget->GetUserData(kRowCollapsed) == 1 ? 1 : 0);
  } else if ((id == installer_ids::kGroupCheck || id == installer_ids::kFileCheck) &&
             widget != nullptr) {
    // The button sits on the check box, but the user data is on the row, so this climbs to the
    // direct child of the list content.
    CWidget* row = widget->GetParent();
    while (row != nullptr && row->GetParent() != listContent_) row = row->GetParent();
    if (row != nullptr) (void)ToggleSelection(RowValue(row, kRowGroup), RowValue(row, kRowFile));
  }
  return 0;
}

gCString CKV3PackageInstaller::GetStatusText() const {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(statusLabel_)) label->GetText(text);
  return text;
}

// Builds the text from state_ and from what the rows or the installation last reported, so it has
// to be called after a change to either.
void CKV3PackageInstaller::UpdateStatus() {
  if (statusLabel_ == nullptr) return;
  gCString text;
  if (state_ == 0) {
    int32_t files = 0;
    int32_t selected = 0;
    for (const CWidget* row : rows_) {
      if (RowValue(row, kRowKind) == 1) continue;
      ++files;
      if (row->GetUserData(kRowSelected) == 1) ++selected;
    }
    // The last part differs for exactly one file; 0 files take the same form as several. With 3 of
    // 5 files selected the text is part 0, "3", part 1, "5", part 3.
    text = PackageText(installer_ids::kChoosingText, 0)
               .Concat(gCString::FromInt(selected))
               .Concat(PackageText(installer_ids::kChoosingText, 1))
               .Concat(gCString::FromInt(files))
               .Concat(PackageText(installer_ids::kChoosingText, files == 1 ? 2 : 3));
  } else if (state_ == 1) {
    text = PackageText(installer_ids::kInstallingText, 0)
               .Concat(gCString::FromUInt(installationCounter_))
               .Concat(installationText_);
  } else if (state_ == 2) {
    text = PackageText(installer_ids::kFinishedText, 0);
  }
  SetPackageLabel(statusLabel_, text);
}

// Appends one log row below what the list already shows and scrolls to it. The kind fixes the type
// that object is cast to, so it must match what the installation sent.
gCStatus CKV3PackageInstaller::AddLogLine(uint32_t kind, gCBaseObject* object) {
  if (listContent_ == nullptr) return kStatusCreateFailed;
  CWidget* row = LoadWidget(installer_ids::kLogRow);
  if (row == nullptr) return kStatusCreateFailed;
  auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(installer_ids::kLogLabel));
  if (label == nullptr) {
    delete row;
    return kStatusResourceNotFound;
  }
  gCString text;
  int32_t indent = 0;
  if (kind == kLogGroup) {
    if (object != nullptr)
      text = PackageText(installer_ids::kGroupLineText, 0)
                 .Concat(static_cast<CKV3PackageFileGroup*>(object)->GetTitle());
  } else if (kind == kLogFile || kind == kLogFileDetail) {
    if (auto* entry = static_cast<CKV3PackageFileGroupData*>(object)) {
      text = PackageText(installer_ids::kFileLineText, 0).Concat(entry->GetBaseName());
      if (kind == kLogFileDetail)
        text = text.Concat(PackageText(installer_ids::kFileLineText, 1))
                   .Concat(entry->GetDetailText());
      indent = kind == kLogFile ? 10 : 15;
    }
  } else if (kind == kLogFinished) {
    text = PackageText(installer_ids::kFinishedText, 0);
  } else if (kind == kLogFinishedWithNote) {
    text = PackageText(installer_ids::kFinishedText, 0)
               .Concat(PackageText(installer_ids::kFinishedText, 1));
  }
  // An unknown kind or a null object leaves the text empty; that adds no row and is not an error.
  if (text.IsEmpty()) {
    delete row;
    return kStatusOk;
  }
  // Narrowing by the same amount as the shift keeps the right edge in place: at an indent of 15 a
  // label 200 wide becomes 185. This comes before FitPackageLabel so that the text is fitted to
  // the final width.
  if (indent != 0) {
    (void)label->SetWidth(label->GetWidth() - indent, 0);
    (void)label->MoveBy(indent, 0, 0);
    label->SetOpacity(160, 0);
  }
  FitPackageLabel(label, text);
  (void)row->SetHeight(label->GetPosition().y + label->GetHeight() + 7, 0);
  const int32_t top = listContent_->GetHeight();
  if (listContent_->AddChild(row, 0) != kStatusOk) {
    delete row;
    return kStatusCreateFailed;
  }
  (void)row->SetPosition(row->GetPosition().x, top, 0);
  (void)listContent_->SetHeight(top + row->GetHeight(), 0);
  // Keeps the newest line in view: content of 500 in a view of 300 is moved to -200, and content
  // that fits stays at 0.
  const int32_t overflow =
      listContent_->GetHeight() - (listView_ != nullptr ? listView_->GetHeight() : 0);
  (void)listContent_->SetY(overflow > 0 ? -overflow : 0, 0);
  RefreshScrollBar();
  Redraw();
  return kStatusOk;
}

// Matches the plain function pointer the installation takes, so the pane comes in as the context.
// It copies the counter and the name, since UpdateStatus reads only the pane's own members.
void CKV3PackageInstaller::OnProgress(void* pane) {
  auto* self = static_cast<CKV3PackageInstaller*>(pane);
  if (!self->installation_) return;
  self->installationCounter_ = self->installation_->GetCounter();
  const gCString& current = self->installation_->GetCurrentText();
  self->installationText_ =
      current.IsEmpty() ? gCString() : PackageText(installer_ids::kFileLineText, 1).Concat(current);
  self->UpdateStatus();
}

// Runs only from the choosing state and with a package that was not refused, so a second press
// starts nothing.
void CKV3PackageInstaller::Install() {
  if (!package_ || refused_ != 0 || state_ != 0) return;
  installation_.reset(new CKV3PackageInstallation(package_.get(), this));
  if (!installation_) return;
  // Only what the list shows and leaves selected is installed.
  for (int32_t g = 0; g < package_->Groups().Count(); ++g)
    for (int32_t j = 0; j < package_->Groups()[g]->Entries().Count(); ++j)
      installation_->Select(g, j, false);
  // Group rows are skipped: their file value is -1, and their mark says nothing certain about
  // their files.
  for (const CWidget* row : rows_)
    if (RowValue(row, kRowKind) != 1 && row->GetUserData(kRowSelected) == 1)
      installation_->Select(RowValue(row, kRowGroup), RowValue(row, kRowFile), true);
  // Has to change before Start, which can run the whole installation before it returns. Set
  // afterwards, it would overwrite the finished state.
  state_ = 1;
  SetButton(installer_ids::kInstallButton, 0, 0);
  installation_->SetProgressCallback(&CKV3PackageInstaller::OnProgress, this);
  UpdateStatus();
  (void)installation_->Start();  // its failures are log lines and the finishing code
}

// kFinishClose closes the pane at once without a log line. Other codes lead to the finished state,
// and the code itself then picks the closing log line, with or without the note about refused
// files.
void CKV3PackageInstaller::OnInstallFinished(uint32_t code) {
  if (code == kFinishClose) {
    (void)Close(0, 1, 0);
    return;
  }
  state_ = 2;
  UpdateStatus();
  SetButton(installer_ids::kInstallButton, 1, installer_ids::kDoneText);
  SetButton(installer_ids::kSecondButton, 1, installer_ids::kCloseText);
  (void)AddLogLine(code, nullptr);
}

// Counterpart of the installation's Log and Finish: a carries the object's address and b the log
// kind or finishing code. Handled messages return 3, others 0.
int64_t CKV3PackageInstaller::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id == kMsgPackageLogLine || id == kMsgPackageLogLineAlt) {
    (void)AddLogLine(static_cast<uint32_t>(b), reinterpret_cast<gCBaseObject*>(a));
    return 3;
  }
  if (id == kMsgPackageFinished) {
    OnInstallFinished(static_cast<uint32_t>(b));
    return 3;
  }
  return 0;
}

gCStatus CKV3PackageInstaller::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  if (scrollBar_) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}

// Starting the installation returns without Close, so the pane stays open for the log. The same
// holds when Install declines because the package was refused.
gCStatus CKV3PackageInstaller::Dismiss(uint32_t result) {
  // In the finished state the first button is "Done": it closes as the second does.
  if (result == installer_ids::kInstallButton && state_ == 0) {
    Install();
    return kStatusOk;
  }
  return Close(0, 1, 0);
}
