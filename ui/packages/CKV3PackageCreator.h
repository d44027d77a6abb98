#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "ui/packages/PackageCreatorProject.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3ScrollBar;
class CWidget;

namespace package_creator_ids {
inline constexpr uint32_t kPane = 129100;
inline constexpr uint32_t kWriteButton = 123031;
inline constexpr uint32_t kPreview = 129105;
inline constexpr uint32_t kInfoBox = 129115;
inline constexpr uint32_t kNameLabel = 129116;
inline constexpr uint32_t kBylineLabel = 129117;
inline constexpr uint32_t kDescriptionBox = 129120;
inline constexpr uint32_t kDescriptionLabel = 129121;
inline constexpr uint32_t kListFrame = 129130;
inline constexpr uint32_t kListView = 129131;
inline constexpr uint32_t kListContent = 129132;
inline constexpr uint32_t kScrollBar = 129133;
inline constexpr uint32_t kGroupRow = 129180;
inline constexpr uint32_t kFileRow = 129181;
inline constexpr uint32_t kGroupArrow = 129183;
inline constexpr uint32_t kGroupTitle = 129184;
inline constexpr uint32_t kFileName = 129185;
inline constexpr uint32_t kPackageLocation = 0xFF004115u;
inline constexpr uint32_t kPackageDialogText = 3000000239u;
inline constexpr uint32_t kProjectLocation = 0xFF004118u;
}  // namespace package_creator_ids

// The modal pane in which the user assembles a resource package: the project's texts above
// and its groups and files as rows below; the first button writes the package.
class CKV3PackageCreator final : public CKV3ControlPane {
 public:
  CKV3PackageCreator();
  ~CKV3PackageCreator() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  gCStatus Dismiss(uint32_t result) override;

  PackageCreatorProject& Project() { return project_; }
  // Makes the rows and texts again from the project, and shows its queued reports.
  void ShowProject(uint32_t redraw);
  // Asks for the package's file and writes the package there. 0 also when cancelled.
  gCStatus WritePackageFile();
  // Writes the project to its path, asking for one when it has none or `ask` is set. 2 when the
  // dialog was cancelled.
  gCStatus SaveProjectFile(uint32_t ask);
  // Asks for a project file and reads it in place of this project. 0 also when cancelled.
  gCStatus LoadProjectFile();
  // The open dialog of the kind's own folder; the chosen existing file's full path, or an empty
  // text (cancelled, no dialog for the kind, or no such file).
  gCString ChooseFileForKind(uint32_t kind);
  // Lets the user pick a file for the group of the header row `row` and adds it, showing why
  // when it is refused.
  gCStatus AddChosenFile(int32_t row);
  const gCArray<CWidget*>& RowWidgets() const { return rows_; }

 private:
  CWidget* Find(uint32_t id) const;
  void ClearRows();
  void LayoutRows();
  void ShowReports();
  // The dialog of a location; 2 when cancelled, reported when it fails.
  gCStatus AskForFile(uint32_t location, uint32_t forOpening, const gCString& name,
                      gCString* target);

  PackageCreatorProject project_;
  gCArray<CWidget*> rows_;  // the list content owns them; in the project's row order
  CWidget* listView_ = nullptr;
  CWidget* listContent_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> scrollBar_;
};
