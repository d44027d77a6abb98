#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCArray.h"
#include "ui/packages/PackageCreatorProject.h"
#include "ui/panes/CKV3ControlPane.h"

class CImage;
class CKV3DropManagerEvent;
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
inline constexpr uint32_t kPreviewLocation = 0xFF004117u;
inline constexpr uint32_t kMissingListLocation = 0xFF004116u;
inline constexpr uint32_t kDoneButton = 123032;
inline constexpr uint32_t kPreviewPlaceholder = 129106;
inline constexpr uint32_t kDescriptionPlaceholder = 129122;
inline constexpr uint32_t kButtonRow = 129135;
inline constexpr uint32_t kAddGroupButton = 129136;
inline constexpr uint32_t kProjectMenuButton = 129137;
inline constexpr uint32_t kRemoveButton = 129190;
inline constexpr uint32_t kAddButton = 129191;
inline constexpr uint32_t kRenameButton = 129192;
// A file row's remove button: a widget id of its own, the header's control id.
inline constexpr uint32_t kFileRemoveButton = 129193;
inline constexpr uint32_t kKindMenu = 129150;
inline constexpr uint32_t kToolMenu = 129151;
inline constexpr uint32_t kAddMenu = 129152;
inline constexpr uint32_t kProjectMenu = 129153;
// Who asked a text prompt (custom data 0xB2DFA1ED).
inline constexpr uint32_t kAskName = 129016;
inline constexpr uint32_t kAskByline = 129017;
inline constexpr uint32_t kAskDescription = 129021;
inline constexpr uint32_t kAskGroupName = 129131;
inline constexpr uint32_t kAskRename = 129192;
// Custom data: the kind, header row or group id; the tool command of a new group.
inline constexpr uint32_t kKeyTarget = 0xB2DFA1F6u;
inline constexpr uint32_t kKeyTool = 0xB2DFA1F5u;
// Project menu entries; the save entry is also the close question's id.
inline constexpr uint32_t kExpandAll = 3000000412u;
inline constexpr uint32_t kCollapseAll = 3000000413u;
inline constexpr uint32_t kClearProject = 3000000584u;
inline constexpr uint32_t kSaveProject = 3000000591u;
inline constexpr uint32_t kSaveProjectAs = 3000000592u;
inline constexpr uint32_t kLoadProject = 3000000593u;
inline constexpr uint32_t kMissingQuestion = 3000000595u;
inline constexpr uint32_t kAddFileEntry = 3000000582u;
inline constexpr uint32_t kMenuSeparator = 3000000025u;
inline constexpr uint32_t kToolDivider = 0xB2DFA1E1u;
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
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus OnContentResized() override;
  void RefreshScrollBar();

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

  // The header edits: with `apply` the text is taken, else the user is asked for it.
  void SetPackageName(const gCString& text, uint32_t apply, uint32_t redraw);
  void SetByline(const gCString& text, uint32_t apply, uint32_t redraw);
  void SetDescription(const gCString& text, uint32_t apply, uint32_t redraw);
  // With an image it becomes the preview; without one the user picks an image file.
  gCStatus SetPreviewImage(uint32_t redraw, const CImage* image);
  // The header row of the group; -1 when the user is asked for its name (an empty name) or the
  // group cannot be made.
  int32_t AddGroup(uint32_t kind, const gCString& name, uint32_t ask, uint32_t tool);
  // Without `apply` and with an empty name the user is asked; an empty name applied takes the
  // default group name.
  gCStatus RenameGroup(int32_t row, const gCString& name, uint32_t apply);
  gCStatus AddLibraryItem(uint32_t groupId, uint32_t categoryId, int32_t item);
  // The rows laid out again from `start`; the write button follows whether there is a row.
  void LayoutRows(int32_t start, uint32_t redraw);
  void ScrollRowIntoView(int32_t row, uint32_t redraw);
  // The text lists of the menus as last shown, for tests: the kinds, the tools, a group's add
  // menu and the disabled entries of the project menu.
  void ShowAddGroupMenu();
  void ShowProjectMenu();
  void ShowAddMenu(int32_t row);
  const gCArray<uint32_t>& DisabledProjectEntries() const { return disabled_; }
  static uint32_t KindForMenuItem(uint32_t item);
  // The close: with unsaved changes the user is asked first whether to save them.
  gCStatus CloseAsking();
  int64_t OnFilesDropped(const CKV3DropManagerEvent* event);

 private:
  CWidget* Find(uint32_t id) const;
  void ClearRows();
  void ShowReports();
  void RetireRows();
  void FitTitle(CWidget* row, bool renamed);
  void AskText(uint32_t asker, const gCString& start, uint32_t title, int32_t limit, bool manyLines,
               uint32_t target, uint32_t tool, bool withTarget);
  void OnPromptAnswer(CKV3Pane* prompt, const gCString& text);
  void OnQuestionAnswer(uint32_t question, int64_t answer);
  void AskMissingFiles();
  void AddDropped(int32_t group, const CKV3DropManagerEvent& event);
  int32_t RowIndexOf(const CWidget* row) const;
  void ShowGroupEnd(uint32_t id);
  void LayOutSections(uint32_t redraw);
  // The dialog of a location; 2 when cancelled, reported when it fails.
  gCStatus AskForFile(uint32_t location, uint32_t forOpening, const gCString& name,
                      gCString* target);

  PackageCreatorProject project_;
  gCArray<CWidget*> rows_;  // the list content owns them; in the project's row order
  CWidget* listView_ = nullptr;
  CWidget* listContent_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> scrollBar_;
  // Rows of the last rebuild, hidden: a press on one of their buttons may still be running.
  std::vector<CWidget*> retired_;
  gCArray<uint32_t> disabled_;
  uint32_t pendingQuestion_ = 0;
  int32_t listMargin_ = -1;  // below the list, as the resource has it
};
