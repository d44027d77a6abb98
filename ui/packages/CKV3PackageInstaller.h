/*
 * Declares the ids, state and entry points of a pane that shows what a package holds and installs
 * the selected part of it. The package, the installation and the scroll bar sit in unique_ptr
 * members, so they live no longer than the pane, while the list widgets, the status label and the
 * rows are plain pointers. The row, selection, status and log methods share this state, and the
 * getters only read it.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3ControlPane.h"

// Forward declarations are enough here because the class holds these types only through pointers;
// code that uses their members has to include their headers.
class CKV3PackageFile;
class CKV3PackageInstallation;
class CKV3ScrollBar;
class CWidget;

namespace package_installer_ids {
inline constexpr uint32_t kPane = 129000;
inline constexpr uint32_t kInstallButton = 123031;
inline constexpr uint32_t kSecondButton = 123032;
inline constexpr uint32_t kPreview = 129010;
inline constexpr uint32_t kInfoBox = 129015;
inline constexpr uint32_t kNameLabel = 129016;
inline constexpr uint32_t kBylineLabel = 129017;
inline constexpr uint32_t kDescriptionBox = 129020;
inline constexpr uint32_t kDescriptionLabel = 129021;
inline constexpr uint32_t kStatusBox = 129025;
inline constexpr uint32_t kStatusLabel = 129026;
inline constexpr uint32_t kListFrame = 129030;
inline constexpr uint32_t kListView = 129031;
inline constexpr uint32_t kListContent = 129032;
inline constexpr uint32_t kScrollBar = 129033;
inline constexpr uint32_t kGroupRow = 129040;
inline constexpr uint32_t kGroupTitle = 129041;
inline constexpr uint32_t kGroupArrow = 129042;
inline constexpr uint32_t kGroupCheck = 129043;
inline constexpr uint32_t kFileRow = 129050;
inline constexpr uint32_t kFileName = 129051;
inline constexpr uint32_t kFileCheck = 129052;
inline constexpr uint32_t kLogRow = 129055;
inline constexpr uint32_t kLogLabel = 129056;
inline constexpr uint32_t kCheckMark = 129060;
inline constexpr uint32_t kDetails = 129311;
// The text ids lie above 2147483647, the largest int32_t, so they have to travel as uint32_t:
// 3000000564 kept in an int32_t would come out as -1294966732.
inline constexpr uint32_t kInstallText = 3000000564u;
inline constexpr uint32_t kBylineText = 3000000565u;
inline constexpr uint32_t kChoosingText = 3000000566u;
inline constexpr uint32_t kInstallingText = 3000000567u;
inline constexpr uint32_t kFinishedText = 3000000569u;
inline constexpr uint32_t kCloseText = 3000000570u;
inline constexpr uint32_t kGroupLineText = 3000000572u;
inline constexpr uint32_t kFileLineText = 3000000573u;
inline constexpr uint32_t kUnreadableText = 3000000574u;
inline constexpr uint32_t kDoneText = 3000000586u;
inline constexpr uint32_t kNewerText = 3000000768u;
inline constexpr uint32_t kUnnamedText = 3000000530u;
}  // namespace package_installer_ids

// The modal pane that shows one package (preview, name, byline, description), lists its groups
// and their files with check marks, and installs what stays selected, with a log line per
// group and file. Opened by the UI manager with the package's path (a gCFPath*) as its open
// parameter.
class CKV3PackageInstaller final : public CKV3ControlPane {
 public:
  CKV3PackageInstaller();
  // Has to be defined where CKV3PackageFile, CKV3PackageInstallation and CKV3ScrollBar are
  // complete types, since the unique_ptr members delete them; a defaulted body in this header
  // would not compile for a file that sees only the forward declarations.
  ~CKV3PackageInstaller() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnOpened() override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  gCStatus Dismiss(uint32_t result) override;

  void RefreshScrollBar();
  void ShowContents();
  void LayoutRows(int32_t start, uint32_t redraw);
  void ExpandGroup(int32_t group, uint32_t show);
  gCStatus ToggleSelection(int32_t group, int32_t file);
  void UpdateStatus();
  gCStatus AddLogLine(uint32_t kind, gCBaseObject* object);
  void OnInstallFinished(uint32_t code);
  // The installation of the selected files (the install button's work).
  void Install();

  int32_t GetState() const { return state_; }
  uint32_t IsRefused() const { return refused_; }
  // This getter and those for the installation and the scroll bar lend the pointer and keep
  // ownership. They give null while the pane holds no such object, and a caller must not delete
  // the result or keep it past the pane.
  CKV3PackageFile* GetPackage() const { return package_.get(); }
  CKV3PackageInstallation* GetInstallation() const { return installation_.get(); }
  const gCArray<CWidget*>& Rows() const { return rows_; }
  CWidget* GetListContent() const { return listContent_; }
  CWidget* GetListView() const { return listView_; }
  CKV3ScrollBar* GetScrollBar() const { return scrollBar_.get(); }
  // The status line's text.
  gCString GetStatusText() const;

 private:
  // Static, so it has no `this`: the pane comes in through the void pointer, and the caller must
  // pass the very pane meant.
  static void OnProgress(void* pane);
  CWidget* Find(uint32_t id) const;
  void ClearContent();
  void LayOutInformation();
  void SetSelected(CWidget* row, uint32_t selected);
  bool AttachRowButton(CWidget* row, CWidget* widget, uint32_t controlId, uint32_t slot);
  void SetButton(uint32_t id, uint32_t enabled, uint32_t captionText);
  void Redraw();

  // Stays -1 until a state is set, so GetState can give a negative number.
  int32_t state_ = -1;
  uint32_t refused_ = 0;
  // Members are destroyed in reverse order of declaration, so installation_ goes before package_.
  // Keep the two in this order, so that an installation which refers to its package never outlives
  // it.
  std::unique_ptr<CKV3PackageFile> package_;
  std::unique_ptr<CKV3PackageInstallation> installation_;
  CWidget* listView_ = nullptr;
  CWidget* listContent_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> scrollBar_;
  gCArray<CWidget*> rows_;
  CWidget* statusLabel_ = nullptr;
  gCString installationText_;
  uint32_t installationCounter_ = 0;
};
