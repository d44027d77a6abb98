#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Button;
class CKV3ResourceCollection;
class CKV3ScrollBar;
class CTimer;
class CTxWidget;
class CWidget;

// Widget, text and message numbers of the library panes' trees.
namespace resource_pane_ids {
inline constexpr uint32_t kTree = 124000u;
inline constexpr uint32_t kShaded = 150299u;
inline constexpr uint32_t kCategoryViewport = 123110u;
inline constexpr uint32_t kCategoryContent = 123111u;
inline constexpr uint32_t kViewStrip = 123112u;
inline constexpr uint32_t kItemViewport = 123120u;
inline constexpr uint32_t kItemContent = 123121u;
inline constexpr uint32_t kEmptyText = 123122u;
inline constexpr uint32_t kCategoryBar = 123130u;
inline constexpr uint32_t kItemBar = 123131u;
inline constexpr uint32_t kListButton = 123150u;
inline constexpr uint32_t kListButtonFace = 123152u;
inline constexpr uint32_t kListButtonCaption = 123153u;
inline constexpr uint32_t kAddCategory = 123160u;
inline constexpr uint32_t kFiller = 124010u;
inline constexpr uint32_t kProgramMark = 124114u;
inline constexpr uint32_t kChooseClose = 123031u;
// Views below the categories.
inline constexpr int32_t kViewAutomatic = 1;
inline constexpr int32_t kViewCurrent = 2;
inline constexpr int32_t kViewRecent = 3;
inline constexpr int32_t kViewActiveStencils = 10;
inline constexpr int32_t kFirstCategoryView = 1000;
// Menus and dialogs.
inline constexpr uint32_t kItemMenu = 123101u;
inline constexpr uint32_t kItemMenuAlternate = 123102u;
inline constexpr uint32_t kMenuItemKey = 0xB2DFA1E8u;
inline constexpr uint32_t kDialogCommandKey = 0xB2DFA1EDu;
inline constexpr uint32_t kDeleteEntry = 3000000643u;
inline constexpr uint32_t kRenameEntry = 3000000644u;
inline constexpr uint32_t kToolboxEntry = 3000000691u;
inline constexpr uint32_t kDeleteQuestion = 3000000645u;
inline constexpr uint32_t kFolderDialog = 3000000640u;
inline constexpr uint32_t kFolderQuestion = 3000000641u;
inline constexpr uint32_t kFolderOpenButton = 3000000642u;
inline constexpr uint32_t kYesButton = 3000000035u;
inline constexpr uint32_t kCancelButton = 3000000014u;
inline constexpr uint32_t kRecentText = 3000000347u;
// Failures shown.
inline constexpr uint32_t kFolderOpenFailed = 3000000233u;
inline constexpr uint32_t kViewFailed = 3000000237u;
inline constexpr uint32_t kItemMissing = 3000000240u;
// Messages.
inline constexpr uint32_t kMsgChosen = 0xFF001146u;
inline constexpr uint32_t kMsgResetView = 0xFF001164u;
inline constexpr uint32_t kMsgCategoryAdded = 0xFF001144u;
inline constexpr uint32_t kMsgDialogAnswer = 0xFF00112Eu;
inline constexpr uint32_t kMsgPromptAnswer = 0xFF00105Fu;
inline constexpr uint32_t kMsgMenuChoice = 0xFF001126u;
inline constexpr uint32_t kCmdShowStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kCmdShowYesNo = 0xB2DFA19Du;
inline constexpr uint32_t kDoubleClickMs = 500u;
inline constexpr uint32_t kGrey = 0xFFD0D0D0u;
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
}  // namespace resource_pane_ids

// The browser of one resource collection: a strip of view buttons above a list of category
// buttons, and a grid of item cells for the view chosen. The library kinds derive from it and
// give the collection, the look of a cell and what a click does; the base owns the lists, the
// item menu with rename and delete, the recent view and the chooser that hands the chosen file
// to the pane that opened it. Main thread only.
class CKV3ResourcePane : public CKV3ControlPane {
 public:
  CKV3ResourcePane();
  ~CKV3ResourcePane() override;

  // ---- CKV3Pane and CKV3ControlPane ----
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus RefreshContents() override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnControlRightClick(CKV2Control* control, uint64_t data) override;
  gCStatus OnResized(int32_t width, int32_t height) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  // Opening keeps the lists and the item references; closing reports nothing to the owner.
  gCStatus OpenKeepingContents(gCCmdTarget* owner);
  gCStatus CloseKeepingContents();

  // ---- What a kind gives ----
  virtual gCStatus AfterOpening(uint32_t mode) {
    (void)mode;
    return kStatusOk;
  }
  // 0 lets the base handle the message; any other value is the answer.
  virtual int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  virtual CKV3ResourceCollection* GetCollection() = 0;
  virtual void OnButtonsReset() {}
  virtual void OnScrollBarsRebuilt() {}
  virtual gCStatus AddViewButtons() { return kStatusOk; }
  virtual gCStatus SetUp() { return kStatusOk; }
  virtual void FillSpecialView(int32_t view) { (void)view; }
  virtual void OnViewFilled(int32_t view) { (void)view; }
  virtual void AddCategory() {}
  virtual void OnViewChanged(int32_t view) { (void)view; }
  // -1: as many cells as item references.
  virtual int32_t GetViewItemCount(int32_t view) {
    (void)view;
    return -1;
  }
  virtual void BeforeBuildItems() {}
  virtual CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content);
  virtual void OnItemCellCreated(int32_t view, int32_t index, CKV2Control* control);
  virtual int64_t OnKindControlPressed(CKV2Control* control);
  // 2 ends the click's handling.
  virtual int64_t OnKindControlClicked(CKV2Control* control);
  virtual int64_t OnListEvent(CKV2Control* control);
  virtual void OnChosenFileChanged(const gCString& path) { (void)path; }
  virtual const gCFRef& GetChosenFile() const { return chosenFile_; }
  virtual void SetTint(const uint32_t* colour) { (void)colour; }
  virtual bool IsItemMenuAllowed(int32_t view) {
    (void)view;
    return true;
  }
  virtual gCStatus OnItemDeleted(int32_t view, const gCFRef& item);
  virtual gCStatus OnItemRenamed(int32_t view, const gCFRef& old, const gCString& name);
  virtual bool IsItemEditable(const gCFRef& item) {
    (void)item;
    return true;
  }
  virtual gCStatus AddToToolbox(const gCString& category, const gCString& item);

  // ---- The lists ----
  gCStatus AddViewButton(int32_t view, uint32_t textId);
  gCStatus BuildCategoryList();
  gCStatus SelectView(int32_t view, uint32_t update);
  gCStatus BuildItemList(int32_t view);
  void ResetCategoryButtons();
  gCStatus ResetToFirstView();
  // The chooser's click: a second click on the same cell within 500 ms closes with 123031.
  int64_t ChooseCell(CKV2Control* control);
  void SetChosenFile(const gCString& path);

  // ---- The item menu and its actions ----
  gCStatus ShowItemMenu(int32_t index);
  gCStatus DeleteItem(int32_t index, uint32_t confirmed);
  gCStatus RenameItem(int32_t index, const gCString& name, uint32_t answered);
  // The rename prompt's check: 0 rejects the text and names the two texts to show.
  uint32_t ValidateItemName(int32_t index, const gCString& text, uint32_t* messageId,
                            uint32_t* questionId);
  // Opens the folder that holds the item with the desktop's opener.
  gCStatus OpenItemFolder(int64_t index);

  // ---- Shared pieces the kinds use ----
  // Shrinks a caption to its cell and moves it down by the offset of its size.
  static void FitCaption(CTxWidget* caption, int32_t cellWidth, bool itemCell);
  // The interface tint as cells take it: grey when too dark or too light.
  uint32_t CellTint() const;
  // The item reference of an index, or null.
  gCFRef* ItemAt(int32_t index) const;
  int32_t ItemCount() const { return items_.Count(); }
  // The category of the shown view, or null.
  class CKV3ResourceCategory* ShownCategory();
  // Whether the item lies in the collection's program folder.
  bool IsProgramItem(const gCFRef& item);
  // Loads a widget tree of the resource id (tests trim it).
  CWidget* LoadCell(uint32_t id) { return LoadWidget(id); }
  // Reports a failure with a status and a text id through the error box.
  static void Report(gCStatus status, uint32_t textId);
  // Makes a push button on a widget of the content tree and adds it to the controls; a widget
  // whose button cannot be made is hidden. Null when the widget is missing.
  class CKV3PushButton* MakeKindButton(uint32_t id, uint32_t parameter);
  // Enables or disables a control of the list.
  void EnableControl(uint32_t id, bool enabled);
  // Shows a menu with the pane as target at placement 6.
  gCStatus ShowKindMenu(uint32_t menuId, uint32_t key, uint32_t value, CWidget* anchor);

  // ---- State for kinds and tests ----
  int32_t GetShownView() const { return shownView_; }
  int32_t GetCurrentView() const { return currentView_; }
  void SetCurrentView(int32_t view) { currentView_ = view; }
  CWidget* GetItemContent() const { return itemContent_; }
  CWidget* GetItemViewport() const { return itemViewport_; }
  CWidget* GetCategoryContent() const { return categoryContent_; }
  CKV3ScrollBar* GetItemScrollBar() const { return itemBar_; }
  CKV3ScrollBar* GetCategoryScrollBar() const { return categoryBar_; }
  const gCArray<CKV2Button*>& CategoryButtons() const { return categoryButtons_; }
  const gCArray<CKV2Button*>& ViewButtons() const { return viewButtons_; }
  const gCArray<CKV2Button*>& ItemControls() const { return itemControls_; }
  bool WindowShown() const;

  uint32_t menuVariant = 0;
  int32_t columns = 2;

 protected:
  void ClearItems();
  gCFRef* AddItemReference(const gCFRef& path, int32_t position);

 private:
  void DeleteItemControls();
  void DeleteListButtons(gCArray<CKV2Button*>& buttons);
  int64_t OnControlClicked(CKV2Control* control);
  int64_t OnMenuChoice(uint32_t menuId, uint32_t entry);
  int64_t OnDialogAnswer(CKV3Pane* dialog, int64_t answer);
  gCStatus AskYesNo(uint32_t dialogId, int32_t index);
  void ScrollToViewButton(int32_t view);
  void TintListButtons(uint32_t colour);
  // A list button from resource 123150 for the view, placed at y in the parent.
  CWidget* MakeListButton(CWidget* parent, int32_t y, uint32_t slot, int32_t view, uint32_t colour,
                          const gCString& caption, gCArray<CKV2Button*>& into);
  gCStatus SelectAfterChange();

  CKV3ScrollBar* categoryBar_ = nullptr;
  CKV3ScrollBar* itemBar_ = nullptr;
  gCArray<gCFRef*> items_;
  int32_t currentView_ = 1;
  gCArray<CKV2Button*> categoryButtons_;
  gCArray<CKV2Button*> viewButtons_;
  CWidget* categoryContent_ = nullptr;
  CWidget* categoryViewport_ = nullptr;
  int32_t shownView_ = -1;
  gCArray<CKV2Button*> itemControls_;
  CWidget* itemContent_ = nullptr;
  CWidget* itemViewport_ = nullptr;
  gCFRef chosenFile_;
  std::unique_ptr<CTimer> clickTimer_;
  CKV2Control* lastClicked_ = nullptr;
  uint32_t keepContents_ = 0;
};

// Hue, lightness and saturation tests of the library panes' tints: the colour, or grey when
// it is too grey or too light (view buttons), or also too dark (lists and cells).
uint32_t LibraryViewButtonTint(uint32_t colour);
uint32_t LibraryListTint(uint32_t colour);
uint32_t LibraryCellTint(uint32_t colour);
