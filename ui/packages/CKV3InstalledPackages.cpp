/*
 * Fills a modal pane with one button row for each package record that can be read, and shows the
 * contents of the chosen one. CreateControls finds the two lists in the widget tree and stores
 * their view and content pointers, which RefreshList and ShowDetails work through. OnOpening
 * rebuilds the rows and shows the first; a press on a row arrives in OnControlChanged, which
 * passes the row's widget to ShowDetails. A row keeps its record's path as its name, so the
 * details are read from the file again at every press.
 */
#include "ui/packages/CKV3InstalledPackages.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackagePaneRows.h"

namespace installed_ids = installed_packages_ids;

CKV3InstalledPackages::CKV3InstalledPackages() {
  contentId = installed_ids::kPane;
  modal = 1;
  showHandle = 1;
}

CKV3InstalledPackages::~CKV3InstalledPackages() {
  // A shut-down released the widget tree already, and the rows with it.
  if (GetRootWidget() != nullptr) {
    if (listContent_ != nullptr) ClearPackageRows(listContent_);
    if (detailsContent_ != nullptr) ClearPackageRows(detailsContent_);
  }
  listBar_.reset();
  detailsBar_.reset();
}

CWidget* CKV3InstalledPackages::Find(uint32_t id) const {
  CWidget* content = GetContentWidget();
  return content != nullptr ? content->FindChildById(id) : nullptr;
}

CWidget* CKV3InstalledPackages::GetDetails() const { return Find(installed_ids::kDetails); }

int32_t CKV3InstalledPackages::GetRowCount() const {
  return listContent_ != nullptr ? listContent_->GetChildCount() : 0;
}

CWidget* CKV3InstalledPackages::GetRow(int32_t index) const {
  // Rows go in at the front of the child list: the first listed is the last child.
  const int32_t count = GetRowCount();
  if (index < 0 || index >= count) return nullptr;
  // With three rows, index 0 reads child 2 and index 2 reads child 0.
  return listContent_->GetChild(count - 1 - index);
}

// A frame without a scroll bar widget counts as success and leaves `bar` unset, so users of the
// bar test it first. A bar that fails to attach is dropped again, so the pointer does not keep a
// half-made one.
gCStatus CKV3InstalledPackages::MakeScrollBar(CWidget* frame, CWidget* view, CWidget* content,
                                              std::unique_ptr<CKV3ScrollBar>* bar) {
  CWidget* widget = frame->FindChildById(installed_ids::kScrollBar);
  if (widget == nullptr) return kStatusOk;
  bar->reset(new CKV3ScrollBar());
  if (!*bar) return kStatusCreateFailed;
  (*bar)->SetWidget(widget);
  (*bar)->SetOwner(this);
  (*bar)->SetControlId(installed_ids::kScrollBar);
  CKV3ScrollBarConstruction construction;
  construction.view = view;
  construction.content = content;
  if ((*bar)->Attach(&construction) != kStatusOk) {
    bar->reset();
    return kStatusCreateFailed;
  }
  return kStatusOk;
}

gCStatus CKV3InstalledPackages::CreateControls(uint64_t) {
  if (CKV2Control* second = FindControl(installed_ids::kSecondButton))
    if (CWidget* widget = second->GetWidget()) widget->SetVisible(0, 0);
  CWidget* list = Find(installed_ids::kPackageList);
  // Both lists use the same ids for their view and content, so each is looked up inside its own
  // frame; a search from the pane's content could find the other list's widgets.
  listView_ = list != nullptr ? list->FindChildById(installed_ids::kListView) : nullptr;
  listContent_ =
      listView_ != nullptr ? listView_->FindChildById(installed_ids::kListContent) : nullptr;
  if (listContent_ == nullptr) return kStatusCreateFailed;
  // The list parts are the installer's; here they take their frame's height.
  StretchPackageList(list, listView_, list->GetPosition().y);
  if (MakeScrollBar(list, listView_, listContent_, &listBar_) != kStatusOk)
    return kStatusCreateFailed;
  CWidget* details = Find(installed_ids::kDetails);
  detailsView_ = details != nullptr ? details->FindChildById(installed_ids::kListView) : nullptr;
  detailsContent_ =
      detailsView_ != nullptr ? detailsView_->FindChildById(installed_ids::kListContent) : nullptr;
  if (detailsContent_ == nullptr) return kStatusCreateFailed;
  CWidget* frame = detailsView_->GetParent();
  StretchPackageList(frame, detailsView_, frame->GetPosition().y);
  if (MakeScrollBar(frame, detailsView_, detailsContent_, &detailsBar_) != kStatusOk)
    return kStatusCreateFailed;
  // The push button's face is made in code and added to the bar here. It starts disabled, and
  // RefreshList enables it once a row is listed. Until AddChild succeeds the face belongs to this
  // method, which is why a failure deletes it.
  if (CWidget* bar = GetRootWidget() != nullptr
                         ? GetRootWidget()->FindChildById(installed_ids::kButtonBar)
                         : nullptr) {
    CImWidget* face = CImWidget::Create(installed_ids::kPushButton, nullptr, nullptr);
    if (face != nullptr && bar->AddChild(face, 0) != kStatusOk) {
      delete face;
      face = nullptr;
    }
    if (face != nullptr) {
      auto* button = new CKV3PushButton();
      if (button != nullptr) {
        button->SetWidget(face);
        button->SetOwner(this);
        button->SetControlId(installed_ids::kPushButton);
        if (button->Attach(installed_ids::kPushButton) != kStatusOk ||
            AddControl(button) != kStatusOk)
          delete button;
        else
          (void)button->SetEnabled(0, 1, 0);
      }
    }
  }
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

// The list is rebuilt first because GetRow(0) must find the new rows. With an empty list it gives
// null, and the details are hidden.
gCStatus CKV3InstalledPackages::OnOpening(uint32_t, uint32_t, uint64_t) {
  (void)RefreshList();  // an unreadable folder shows an empty list
  (void)ShowDetails(GetRow(0), 0);
  for (CKV2Control* control : Controls()) (void)control->ResetState();
  (void)ForwardToUI(kMsgPackageInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

// Rebuilds all rows from the folder and returns the status of the folder lookup alone: a file that
// cannot be opened or read is left out without failing the call. Row pointers taken before the
// call are dead after it.
gCStatus CKV3InstalledPackages::RefreshList() {
  if (listView_ == nullptr || listContent_ == nullptr) return kStatusCreateFailed;
  ClearPackageRows(listContent_);
  gCStatus status = kStatusOk;
  if (GetUiDataManagers().GetFileLocations() != nullptr) {
    gCFolderRef folder;
    status = CKV3FileLocationManager::GetDefaultFolder(kLocationInstalledPackages, &folder, 1);
    gCArray<gCFRef*> files;
    if (status == kStatusOk) FindFiles(folder, &files, nullptr);
    int32_t y = 0;
    for (gCFRef* file : files) {
      gCString name;
      // The inner block limits the stream's life, so the file is closed before its row is built.
      bool listed = false;
      {
        gCFile stream;
        listed = stream.OpenExisting(file, FileAccessMode::kRead) == kStatusOk &&
                 CKV3PackageFile::ReadInfo(&stream, &name, nullptr, nullptr, nullptr, nullptr) ==
                     kStatusOk;
        (void)stream.Close();  // read only
      }
      // A record that reads well but holds no name is listed under its file name.
      if (listed && name.IsEmpty()) file->GetName(&name);
      CWidget* row =
          listed ? CCoWidget::Create(installed_ids::kPackageRow, nullptr, nullptr) : nullptr;
      if (row != nullptr) {
        gCString path;
        file->GetPath(&path);
        // ShowDetails opens the record through this name, so it must stay the full path and not
        // the text shown.
        row->Name() = path;
        auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(installed_ids::kPackageRowLabel));
        FitPackageLabel(label, name);
        if (label != nullptr)
          (void)row->SetHeight(label->GetPosition().y + label->GetHeight() + 7, 0);
        // The button becomes the row's attachment 0. It is deleted here only if that fails; once
        // attached, it goes with the row, and DeletePackageRow handles both when the list does not
        // take the row.
        auto* button = new CKV2Button();
        bool added = false;
        if (button != nullptr) {
          button->SetWidget(row);
          button->SetOwner(this);
          button->SetControlId(installed_ids::kPackageRow);
          added = button->Attach(0) == kStatusOk && row->SetAttachment(0, button) != 0;
          if (!added) delete button;
        }
        if (added && listContent_->AddChild(row, 0) == kStatusOk) {
          (void)row->SetPosition(0, y, 0);
          // The next row starts one pixel below this one: a row at 0 with height 30 puts the next
          // at 31. A file without a row leaves y as it was, so there are no gaps.
          y = row->GetPosition().y + row->GetHeight() + 1;
        } else {
          DeletePackageRow(row);
        }
      }
      // The array holds plain pointers, so each file reference is freed here, whether or not it
      // got a row.
      delete file;
    }
    (void)listContent_->SetHeight(y, 0);
  }
  // The bar is updated after the content has its new height, since its range depends on it.
  if (listBar_) listBar_->UpdateRange();
  if (auto* button = dynamic_cast<CKV3PushButton*>(FindControl(installed_ids::kPushButton)))
    (void)button->SetEnabled(GetRowCount() > 0 ? 1 : 0, 1, 0);
  return status;
}

// Reads the record behind `row` and fills the panel from top to bottom. The file is opened before
// the old lines are cleared, so a record that cannot be opened leaves them in place. A failed read
// comes after the clearing and returns with the list empty and the row marks unchanged.
gCStatus CKV3InstalledPackages::ShowDetails(CWidget* row, uint32_t redraw) {
  CWidget* details = Find(installed_ids::kDetails);
  if (row == nullptr) {
    if (details != nullptr) details->SetVisible(0, 0);
    return kStatusOk;
  }
  if (details != nullptr) details->SetVisible(1, 0);
  gCFile file;
  const gCFRef path(row->Name());
  if (const gCStatus opened = file.OpenExisting(&path, FileAccessMode::kRead); opened != kStatusOk)
    return opened;
  if (detailsContent_ != nullptr) ClearPackageRows(detailsContent_);
  gCString name, byline, description;
  CImage preview;
  gCArray<gCString> lines;
  const gCStatus read =
      CKV3PackageFile::ReadInfo(&file, &name, &byline, &description, &preview, &lines);
  (void)file.Close();  // read only
  if (read != kStatusOk) return read;
  // y is the bottom of what has been placed so far: the preview's lower edge, or 0 when no preview
  // is shown, then the end of the texts, where the line list begins.
  int32_t y = 0;
  if (auto* image = dynamic_cast<CImWidget*>(Find(installed_ids::kPreview))) {
    // Only a preview made at the widget's size is shown.
    const bool shown = preview.GetWidth() == image->GetWidth() &&
                       preview.GetHeight() == image->GetHeight() &&
                       ShowPackagePreview(image, &preview);
    image->SetVisible(shown ? 1 : 0, 0);
    if (shown) y = image->GetPosition().y + image->GetHeight();
  }
  y = LayOutPackageTexts(GetContentWidget(), name, byline, description, y);
  CWidget* frame = detailsView_ != nullptr ? detailsView_->GetParent() : nullptr;
  if (frame == nullptr || detailsContent_ == nullptr) return kStatusCreateFailed;
  StretchPackageList(frame, detailsView_, y);
  for (const gCString& line : lines) {
    if (line.IsEmpty()) continue;
    CWidget* lineRow = CCoWidget::Create(installed_ids::kLineRow, nullptr, nullptr);
    if (lineRow == nullptr) return kStatusCreateFailed;
    auto* label = dynamic_cast<CTxWidget*>(lineRow->FindChildById(installed_ids::kLineLabel));
    if (label == nullptr) {
      delete lineRow;
      return kStatusResourceNotFound;
    }
    gCString text;
    // A line starting with '>' names a group, and the rest of it follows the group lead text.
    // Another line is a file: "x|dir/a.png" is cut to "dir/a.png", while a line without '|' is
    // used whole, and just the file name is shown.
    if (line.CharAt(0) == u'>') {
      text = PackageText(installed_ids::kGroupLineText, 0).Concat(line.MidToEnd(1));
    } else {
      gCString note, rest;
      const gCString pathText = line.SplitAtFirst(note, rest, gCString(u"|"), 0) == 0 ? rest : line;
      gCString fileName;
      gCFPath(pathText).GetFileName(&fileName);
      // File lines are indented under their group. Taking 10 off the width and moving the label 10
      // to the right keeps its right edge where it was. This comes before the fit, which has to
      // work with the final width.
      text = PackageText(installed_ids::kFileLineText, 0).Concat(fileName);
      (void)label->SetWidth(label->GetWidth() - 10, 0);
      (void)label->MoveBy(10, 0, 0);
    }
    if (text.IsEmpty()) {
      delete lineRow;
      continue;
    }
    FitPackageLabel(label, text);
    (void)lineRow->SetHeight(label->GetPosition().y + label->GetHeight() + 7, 0);
    // The content's height doubles as the next free position: at 40, a row 25 high is placed at 40
    // and the content grows to 65.
    const int32_t top = detailsContent_->GetHeight();
    if (detailsContent_->AddChild(lineRow, 0) != kStatusOk) {
      delete lineRow;
      continue;
    }
    (void)lineRow->SetPosition(0, top, 0);
    (void)detailsContent_->SetHeight(top + lineRow->GetHeight(), 0);
  }
  if (detailsBar_) detailsBar_->UpdateRange();
  // User data 0 is 1 on the shown row and 0 on the others. The marks are set before ColourRows,
  // which reads them to pick the highlighted row.
  for (int32_t i = 0; i < GetRowCount(); ++i)
    (void)GetRow(i)->SetUserData(0, GetRow(i) == row ? 1 : 0);
  ColourRows(GetUiHost()->GetInterfaceTint());
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Invalidate(1);
  return kStatusOk;
}

// Can be run again at any time, as it derives the colours from the marks and the tint and changes
// no marks. A new interface tint therefore keeps the same row highlighted.
void CKV3InstalledPackages::ColourRows(uint32_t tint) {
  const uint32_t highlight = PackageHighlightColour(tint);
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    if (auto* row = dynamic_cast<CCoWidget*>(GetRow(i)))
      (void)row->SetColour(row->GetUserData(0) == 1 ? highlight : 0xFFFFFFFFu, 0);
  }
}

int64_t CKV3InstalledPackages::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != installed_ids::kPackageRow) return 0;
  // The cast through uint32_t keeps a status with its top bit set from becoming a negative 64-bit
  // answer.
  return static_cast<int64_t>(static_cast<uint32_t>(ShowDetails(control->GetWidget(), 1)));
}

gCStatus CKV3InstalledPackages::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  // The scroll bars are held in their own pointers and were not passed to AddControl, so the loop
  // over Controls() does not reach them.
  if (listBar_) (void)listBar_->SetColour(&colour);
  if (detailsBar_) (void)detailsBar_->SetColour(&colour);
  ColourRows(colour);
  return kStatusOk;
}
