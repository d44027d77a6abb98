#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "ui/floating/stickers/StickerSheetCutting.h"
#include "ui/panes/CKV3Pane.h"

class CFrameWidget;
class CImageBase;
class CImWidget;
class CKV2Control;
class CKV3PopupListControl;
class CKV3ResourceCategory;
class CKV3ResourceCollection;
class CStickerManager;
class CStickerSheet;
class CTextList;
class CWidget;
class gCStream;

// The dialog that makes a sticker sheet from up to eight layer images: a colour image and its
// three grey planes for the sticker's base and for its top set, cut along a grid of 1 to 50
// columns and rows into stickers, named, put into a category of the sticker library and saved
// as a ".stk" sheet when it closes with create. An existing sheet can be opened for editing: its
// stickers are laid back into sheet-sized images and saving it again keeps its id.
class CKV3StickerCreatorDialog : public CKV3Pane {
 public:
  static constexpr int32_t kSlotCount = sticker_cut::kSlotCount;

  CKV3StickerCreatorDialog();
  ~CKV3StickerCreatorDialog() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // ---- Slots ----
  // Asks for an image file and loads it into the slot.
  void LoadSlotImage(int32_t slot);
  // The slot's image from an open image file; the failure's status (reported by the caller).
  gCStatus LoadSlotImageFromFile(int32_t slot, gCStream* file);
  // Takes the image for the slot (converted to the slot's depth when it differs).
  gCStatus SetSlotImage(int32_t slot, CImageBase* image);
  void SelectSlot(int32_t slot, uint32_t redraw);
  int32_t GetSelectedSlot() const;
  void ShowSlotInPreview(int32_t slot);
  void CopySlotImage(int32_t from, int32_t to);
  void ClearSlot(int32_t slot, uint32_t refresh);
  void UpdateThumbnails(int32_t slot);
  void UpdateClearButtons(int32_t slot);
  void DrawGridOverlay(uint32_t redraw);
  gCStatus FillCategoryList(uint32_t select, uint32_t redraw);

  // ---- The sheet ----
  gCStatus FillSheet(CStickerSheet* sheet);
  void SaveSheet();
  // 17 for a sheet too large to lay out; the slots stay as they were on any failure.
  gCStatus LoadSheet(CStickerSheet* sheet);
  // Asks for a ".stk" file and opens it for editing.
  void OpenSheetForEditing();
  // The sheet file at the path into the dialog; the failure is reported.
  gCStatus OpenSheetFile(const gCFRef& path);
  // Create: asks first when a file would be replaced or the sheet would hold no stickers.
  void RequestCreate();

  // ---- State read by tests ----
  CImageBase* GetSlotImage(int32_t slot) const;
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  const IRect& GetPreviewRect() const { return previewRect_; }
  CFrameWidget* GetGridFrame() const { return gridFrame_; }
  CKV2Control* FindControl(uint32_t id) const;
  // The control of a slot's child (its thumbnail, load or clear button); null when missing.
  CKV2Control* FindSlotControl(int32_t slot, uint32_t id) const;
  const gCFRef* GetTargetPath() const { return target_.get(); }
  const gCFRef* GetOpenedPath() const { return opened_.get(); }
  const uint8_t* GetEditedId() const { return editedId_; }
  CTextList* GetCategoryList() const { return categoryList_; }
  uint32_t PendingQuestion() const { return pendingQuestion_; }
  // The file create would write now (the opened sheet's, else the category's folder and the
  // typed name); false without a category folder.
  bool ComputeTargetPath(gCFRef* out);

 protected:
  // How the dialog asks for files and finds the sticker manager; tests answer in code.
  virtual gCStatus AskForFile(uint32_t location, gCFPath* path);
  virtual CStickerManager* GetStickerManager();
  CKV3ResourceCollection* Collection();

 private:
  struct ThumbDrag;
  static gCStatus OnKey(void* dialog, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static gCStatus OnNameKey(void* dialog, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static bool StepThumbDrag(void* context);
  void BuildSlots(CWidget* tree);
  CKV2Control* Adopt(CKV2Control* control, CWidget* widget, uint32_t controlId,
                     uint32_t attachArgument);
  int32_t SlotOfWidget(const CWidget* widget) const;
  CWidget* SlotWidget(int32_t slot) const;
  int64_t ThumbnailDrag(CKV2Control* button);
  void SetSliderPosition(uint32_t id, float position);
  void SetToggle(float value);
  float ReadToggle();
  gCString TypedName();
  // The typed name made fit for a file, or the default name when nothing is left of it.
  gCString SheetName();
  CKV3ResourceCategory* SelectedCategory();
  void SelectCategoryByIndex(int32_t index);
  void AskQuestion(uint32_t questionId, const gCString& text);
  void ForgetOpenedSheet();
  void AddCategory(const gCString& name);
  void ShowError(gCStatus code, uint32_t textId);

  gCArray<CKV2Control*> controls_;
  gCArray<CKV2Control*> slotControls_;
  CWidget* dragImage_ = nullptr;
  CImWidget* preview_ = nullptr;
  CWidget* gridHolder_ = nullptr;
  CFrameWidget* gridFrame_ = nullptr;
  int32_t columns_ = 1;
  int32_t rows_ = 1;
  CImageBase* images_[kSlotCount] = {};
  IRect previewRect_{};
  CTextList* categoryList_ = nullptr;
  std::unique_ptr<gCFRef> target_;
  std::unique_ptr<gCFRef> opened_;
  uint8_t editedId_[16] = {};
  uint32_t pendingQuestion_ = 0;
};
