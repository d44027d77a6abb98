/*
 * Ties the ids of the pane's widgets and texts to the class that looks them up. CreateControls has
 * to store the list pointers before RefreshList can succeed, and ShowDetails then takes one of the
 * rows that GetRow returns. The class borrows its widgets from the tree but owns its two scroll
 * bars.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCString.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV3ScrollBar;
class CWidget;

namespace installed_packages_ids {
inline constexpr uint32_t kPane = 129300;
inline constexpr uint32_t kButtonBar = 123030;
inline constexpr uint32_t kCloseButton = 123031;
inline constexpr uint32_t kSecondButton = 123032;
inline constexpr uint32_t kPreview = 129010;
inline constexpr uint32_t kInfoBox = 129015;
inline constexpr uint32_t kNameLabel = 129016;
inline constexpr uint32_t kBylineLabel = 129017;
inline constexpr uint32_t kDescriptionBox = 129020;
inline constexpr uint32_t kDescriptionLabel = 129021;
// The view, content and scroll bar ids occur in both the package list and the details, so look
// them up from the frame concerned.
inline constexpr uint32_t kListView = 129031;
inline constexpr uint32_t kListContent = 129032;
inline constexpr uint32_t kScrollBar = 129033;
inline constexpr uint32_t kLineRow = 129055;
inline constexpr uint32_t kLineLabel = 129056;
inline constexpr uint32_t kPackageList = 129310;
inline constexpr uint32_t kDetails = 129311;
inline constexpr uint32_t kPushButton = 129318;
inline constexpr uint32_t kPackageRow = 129320;
inline constexpr uint32_t kPackageRowLabel = 129321;
// The text ids lie above 2147483647, the largest int32_t, so keep them in unsigned types.
inline constexpr uint32_t kBylineText = 3000000565u;
inline constexpr uint32_t kUnnamedText = 3000000530u;
inline constexpr uint32_t kGroupLineText = 3000000572u;
inline constexpr uint32_t kFileLineText = 3000000573u;
}  // namespace installed_packages_ids

// The modal pane that lists the installed packages (the records in the installed-packages
// folder) and shows one package's preview, texts and the groups and files installed with it.
class CKV3InstalledPackages final : public CKV3ControlPane {
 public:
  CKV3InstalledPackages();
  ~CKV3InstalledPackages() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;

  // Destroys the present rows, so a pointer from GetRow must not be kept across this call.
  gCStatus RefreshList();
  // `row` null hides the details.
  gCStatus ShowDetails(CWidget* row, uint32_t redraw);

  CWidget* GetPackageList() const { return listContent_; }
  CWidget* GetDetailsList() const { return detailsContent_; }
  CWidget* GetDetails() const;
  // The package rows, in the order listed.
  int32_t GetRowCount() const;
  // Null when the index is negative or not below GetRowCount().
  CWidget* GetRow(int32_t index) const;

 private:
  CWidget* Find(uint32_t id) const;
  gCStatus MakeScrollBar(CWidget* frame, CWidget* view, CWidget* content,
                         std::unique_ptr<CKV3ScrollBar>* bar);
  void ColourRows(uint32_t tint);

  // Null until CreateControls finds them; the widget tree owns them, and the pane must not delete
  // them.
  CWidget* listView_ = nullptr;
  CWidget* listContent_ = nullptr;
  // Stays null when the frame has no scroll bar widget, so test it before use.
  std::unique_ptr<CKV3ScrollBar> listBar_;
  CWidget* detailsView_ = nullptr;
  CWidget* detailsContent_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> detailsBar_;
};
