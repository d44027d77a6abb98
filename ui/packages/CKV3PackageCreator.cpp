#include "ui/packages/CKV3PackageCreator.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageFileGroup.h"
#include "ui/packages/PackageKindFiles.h"
#include "ui/packages/PackageNames.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackagePaneRows.h"

namespace creator_ids = package_creator_ids;

CKV3PackageCreator::CKV3PackageCreator() {
  contentId = creator_ids::kPane;
  modal = 1;
  showHandle = 1;
}

CKV3PackageCreator::~CKV3PackageCreator() {
  if (GetRootWidget() != nullptr) ClearRows();  // a shut-down released the rows already
  scrollBar_.reset();
}

CWidget* CKV3PackageCreator::Find(uint32_t id) const {
  CWidget* content = GetContentWidget();
  return content != nullptr ? content->FindChildById(id) : nullptr;
}

gCStatus CKV3PackageCreator::CreateControls(uint64_t) {
  if (MakePackageList(this, Find(creator_ids::kListFrame), creator_ids::kListView,
                      creator_ids::kListContent, creator_ids::kScrollBar, &listView_, &listContent_,
                      &scrollBar_) != kStatusOk)
    return kStatusCreateFailed;
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

gCStatus CKV3PackageCreator::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  if (const gCStatus status = CKV3ControlPane::OnOpening(zero, update, openParameter);
      status != kStatusOk)
    return status;
  ShowProject(0);
  for (CKV2Control* control : Controls()) (void)control->ResetState();
  return kStatusOk;
}

void CKV3PackageCreator::ClearRows() {
  if (listContent_ != nullptr) ClearPackageRows(listContent_);
  (void)rows_.RemoveAll();  // always kStatusOk
}

void CKV3PackageCreator::ShowProject(uint32_t redraw) {
  if (listContent_ == nullptr) return;
  int32_t y = 0;
  if (auto* preview = dynamic_cast<CImWidget*>(Find(creator_ids::kPreview))) {
    // The widget takes a scaled copy; the project's image stays as it is.
    const bool shown = ShowPackagePreview(preview, const_cast<CImage*>(project_.Preview()));
    preview->SetVisible(shown ? 1 : 0, 0);
    if (shown) y = preview->GetPosition().y + preview->GetHeight();
  }
  y = LayOutPackageTexts(GetContentWidget(), project_.PackageName(), project_.Byline(),
                         project_.Description(), y,
                         {creator_ids::kInfoBox, creator_ids::kNameLabel, creator_ids::kBylineLabel,
                          creator_ids::kDescriptionBox, creator_ids::kDescriptionLabel});
  if (CWidget* frame = Find(creator_ids::kListFrame)) StretchPackageList(frame, listView_, y);
  ClearRows();
  for (const PackageCreatorRow& row : project_.Rows()) {
    CWidget* widget = LoadWidget(row.header ? creator_ids::kGroupRow : creator_ids::kFileRow);
    if (widget == nullptr) {
      ReportError(kStatusCreateFailed, PackageText(package_creator_texts::kRowFailed, 0));
      break;
    }
    (void)widget->SetUserData(0, row.groupId);
    (void)widget->SetUserData(1, row.kind);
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
    if (listContent_->AddChild(widget, 0) != kStatusOk) {
      DeletePackageRow(widget);
      ReportError(kStatusCreateFailed, PackageText(package_creator_texts::kRowFailed, 0));
      break;
    }
    if (rows_.Add(widget) != kStatusOk) {
      (void)widget->DetachFromParent(0);
      DeletePackageRow(widget);
      break;
    }
    if (!row.header) continue;
    // A header row is a button: a press folds its group.
    auto* button = new CKV2Button();
    if (button == nullptr) continue;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(creator_ids::kGroupRow);
    if (button->Attach(0) != kStatusOk || widget->SetAttachment(0, button) == 0) delete button;
  }
  LayoutRows();
  ShowReports();
  if (redraw != 0)
    if (CWidget* content = GetContentWidget()) content->Invalidate(1);
}

void CKV3PackageCreator::LayoutRows() {
  int32_t y = 0;
  for (CWidget* row : rows_) {
    if (row->IsVisible() == 0) continue;
    (void)row->SetPosition(row->GetPosition().x, y, 0);
    y = row->GetPosition().y + row->GetHeight() + 1;
  }
  (void)listContent_->SetHeight(y, 0);
  if (scrollBar_) {
    scrollBar_->UpdateRange();
    (void)scrollBar_->RebuildImages(0);  // a bar without its images still scrolls
  }
}

void CKV3PackageCreator::ShowReports() {
  // Shown after the rows are made, so the error box never stands over a half-made list.
  std::vector<PackageCreatorReport> reports;
  reports.swap(project_.Reports());
  for (const PackageCreatorReport& report : reports)
    ReportError(report.status, PackageText(report.text, 0));
}

int64_t CKV3PackageCreator::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != creator_ids::kGroupRow) return 0;
  CWidget* widget = control->GetWidget();
  if (widget == nullptr) return 0;
  project_.ExpandGroup(static_cast<int64_t>(widget->GetUserData(0)), widget->GetUserData(3) == 1);
  // The rows change in place: the pressed row's button is still at work.
  const std::vector<PackageCreatorRow>& rows = project_.Rows();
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
  LayoutRows();
  if (CWidget* content = GetContentWidget()) content->Invalidate(1);
  return 0;
}

gCStatus CKV3PackageCreator::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  if (scrollBar_) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}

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
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) return chosen;
  const gCStatus written = project_.WritePackage(target);
  if (written != kStatusOk) ReportErrorCode(written);
  return written;
}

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
  ShowProject(1);
  return loaded;
}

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
  const gCString path = ChooseFileForKind(rows[static_cast<size_t>(row)].kind);
  if (path.IsEmpty()) return kStatusOk;
  const gCStatus added = project_.AddFile(row, path, true);
  ShowProject(1);
  return added;
}

gCStatus CKV3PackageCreator::Dismiss(uint32_t result) {
  if (result == creator_ids::kWriteButton) return WritePackageFile();
  return Close(0, 1, 0);
}
