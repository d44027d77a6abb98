#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panels/ResourcePane.h"

class CFrisketWidget;
class CKV3FrisketManager;
class CKV3PushButton;

namespace library_ids {
inline constexpr uint32_t kStencilPane = 124000u;
inline constexpr uint32_t kStencilStateTag = 0xFF003E94u;
inline constexpr uint32_t kStencilCell = 124010u;
inline constexpr uint32_t kStencilRow = 124011u;
inline constexpr uint32_t kStencilCaption = 124012u;
inline constexpr uint32_t kStencilCellPreview = 124013u;
inline constexpr uint32_t kStencilRowPreview = 124016u;
inline constexpr uint32_t kStencilHover = 124020u;
inline constexpr uint32_t kStencilToggle = 124021u;
inline constexpr uint32_t kStencilRowMenu = 124022u;
inline constexpr uint32_t kStencilMenuButton = 124025u;
inline constexpr uint32_t kStencilImport = 124026u;
inline constexpr uint32_t kRulerPicture = 124030u;
inline constexpr uint32_t kStencilPaneMenu = 100021u;
inline constexpr uint32_t kStencilMenu = 51200u;
inline constexpr uint32_t kRulerReference = 278u;
inline constexpr uint32_t kRulerCategory = 232u;
inline constexpr uint32_t kRulerCaption = 3000000537u;
inline constexpr uint32_t kActiveText = 3000000346u;
inline constexpr uint32_t kToggleText = 3000000364u;
inline constexpr uint32_t kToggleImage = 130053u;
inline constexpr uint32_t kCmdAddStencilCategory = 0xB2DFA107u;
inline constexpr uint32_t kCmdCreateRuler = 0xB2DFA106u;
inline constexpr uint32_t kCmdCreateRulerAtPoint = 0xB2DFA1B9u;
inline constexpr uint32_t kCmdLoadStencil = 0xB2DFA1DDu;
inline constexpr uint32_t kCmdPanelSoloMode = 0xB2DFA1A5u;
inline constexpr uint32_t kMsgStencilBeforeChange = 0xFF001084u;
inline constexpr int32_t kDragStart = 5;
}  // namespace library_ids

// Where the stencil library pane finds the stencil manager: the UI manager's, installed by
// InstallHooks; before that, and in tests that install none, there is none and the pane lists
// nothing. Main thread only.
using LibraryStencilSource = CKV3FrisketManager* (*)();
void SetLibraryStencilSource(LibraryStencilSource source);
LibraryStencilSource GetLibraryStencilSource();
CKV3FrisketManager* GetLibraryStencilManager();

// The stencil library: the categories and recent items of the stencil manager's library, put
// on the canvas by a click or a drag, and the stencils on the canvas now as rows with a live
// preview, a visibility toggle that fades in under the pointer and the stencil's own menu.
class CKV3FrisketPane : public CKV3ResourcePane {
 public:
  CKV3FrisketPane();
  ~CKV3FrisketPane() override;

  gCStatus AfterOpening(uint32_t mode) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void OnViewFilled(int32_t view) override;
  void AddCategory() override;
  void OnViewChanged(int32_t view) override;
  int32_t GetViewItemCount(int32_t view) override;
  void BeforeBuildItems() override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  void OnItemCellCreated(int32_t view, int32_t index, CKV2Control* control) override;
  int64_t OnKindControlPressed(CKV2Control* control) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  void SetTint(const uint32_t* colour) override;
  bool IsItemMenuAllowed(int32_t view) override {
    return view != resource_pane_ids::kViewActiveStencils;
  }
  bool IsItemEditable(const gCFRef& item) override { return !IsRulerItem(item); }

  // The active stencils, as the stencil side answers.
  int32_t ActiveCount();
  CFrisketWidget* ActiveAt(int32_t index);
  void UpdateVisibilityToggle(CFrisketWidget* stencil, int32_t index, CWidget* toggle,
                              uint32_t animate);
  // Draws the rows of the stencil again; null selects view 10 again. The index -1 is looked up.
  void RefreshActiveStencilRows(CFrisketWidget* stencil, int32_t index, uint32_t update,
                                uint32_t forced);
  void ToggleStencilVisibility(int32_t index);
  gCStatus ShowStencilMenu(int32_t index);
  // The press on a library cell: a click puts the item on the canvas, a drag places it where
  // the pointer lets go.
  gCStatus DragStencilToCanvas(CKV2Control* cell);
  static gCStatus FadeRowButtons(void* pane, CWidget* hover);
  bool IsRulerItem(const gCFRef& item) const;
  uint32_t GetRowRefresh() const { return rowRefresh_; }

 private:
  void DeleteRowButtons();
  void DrawRowPreview(CWidget* row, int32_t index);
  // The stream load of a library item, or the ruler; the new stencil or null.
  gCStatus PutItemOnCanvas(int32_t index, bool drag, CFrisketWidget** made);
  void ReselectActive(uint32_t update);
  bool IsRulerCategoryShown();
  // One pass of the drag's held-press loop; false ends it.
  static bool StepDrag(void* context);

  gCArray<CKV3PushButton*> rowButtons_;
  uint32_t rowRefresh_ = 1;
};
