#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "ui/floating/stickers/StickerSheetCutting.h"

class CBackdrop;
class CImageBase;
class CImWidget;
class CRoRectWidget;
class CShinyWidget;
class CStickerSheet;
class CTxWidget;
class CTxEdWidget;
class CWidget;
class CWidgetWatch;
class gCString;

// The sticker importer: a panel built in code on the main window's backdrop that makes a
// sticker sheet out of ordinary image files. Up to eight images (a colour image and three grey
// planes for the sticker's base and for its top set) are cut along a grid of X by Y cells into
// the stickers of a ".stk" sheet; a saved sheet loads back into the eight images and, saved to
// the file it came from, keeps its id. The UI manager makes it on the first open message and
// keeps it; while shown it holds the pointer and the application's modal state.
class CStickerImportDlg : public CKV3UIBaseObject {
 public:
  static constexpr int32_t kRowCount = sticker_cut::kSlotCount;

  CStickerImportDlg();
  ~CStickerImportDlg() override;

  // The open message opens the dialog (its status is the answer); Enter from the X or Y edit
  // commits the counts. Anything else is not handled (0).
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  CWidget* GetRootWidget() override;

  // The backdrop the panel lives on; the UI manager sets it before it passes the open message.
  void SetBackdrop(CBackdrop* backdrop) { backdrop_ = backdrop; }
  // Nothing without a backdrop. Builds on the first call (a failure is returned and the next
  // open tries again), forgets the last loaded sheet, shows the panel and makes it modal.
  gCStatus Open();
  // Leaves the modal state and hides the panel; images, counts and paths stay.
  void Close();
  bool IsShown() const;

  // ---- Rows, counts and preview ----
  // The edit's text as a count of 1 to 30 into its count, then the other edit's likewise.
  void CommitCount(uint32_t editId);
  void SelectRow(int32_t row);
  void ShowRowInPreview(int32_t row);
  // The grid lines over the shown image, in the frame 22 pixels beyond the preview.
  void LayoutGrid();
  gCStatus LoadRowImage(int32_t row, gCStream* file, const gCString& fileName);
  void ClearRow(int32_t row);
  // What a release over a shiny button does; Ctrl held clears a row instead of asking.
  void ActOnButton(uint32_t buttonId, bool ctrl);

  // ---- The sheet ----
  // 2 without a usable colour image (the sheet stays empty), 5 without memory, else a cell
  // copy's failure.
  gCStatus BuildSheet(CStickerSheet* sheet);
  // Asks for the file, chooses the id and writes through a temporary file beside it; closes
  // and tells the engine on success. The status of the first failing step otherwise.
  gCStatus SaveSheet(CStickerSheet* sheet);
  // The read sheet into the eight images, the counts and the id. 17 for a sheet size above
  // 32000 on a side or beyond its stickers, 5 without memory: the dialog then keeps its images.
  gCStatus ImportSheet(const CStickerSheet& sheet);
  // The sheet file at the path into the dialog; the loaded path is remembered on success.
  gCStatus LoadSheetFile(const gCFRef& path);

  // ---- State read by tests ----
  CImageBase* GetImage(int32_t row) const;
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  int32_t GetSelectedRow() const { return selected_; }
  const IRect& GetImageRect() const { return imageRect_; }
  const uint8_t* GetSheetId() const { return sheetId_; }
  const gCFRef& GetSheetPath() const { return sheetPath_; }
  const gCFRef& GetLoadedSheetPath() const { return loadedSheetPath_; }
  CWidget* FindWidget(uint32_t id) const;

 protected:
  // How the dialog asks for files; tests answer in code. 2 when cancelled.
  virtual gCStatus AskForFile(uint32_t location, uint32_t open, gCFPath* path);
  // Ctrl as the application reads it.
  virtual bool IsCtrlDown();

 private:
  struct Press;
  static gCStatus OnDragDialog(void* dialog, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnRowFieldDown(void* dialog, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnButtonDown(void* dialog, CWidget* widget, CWidget*& handledBy, IPoint point);
  static bool StepDrag(void* context);
  static bool StepPress(void* context);

  // The backdrop deletes the panel with its window: the pointers into it are dropped then, and
  // the next open builds again.
  void ForgetDeadTree();
  gCStatus Build();
  gCStatus BuildRows(CWidget* panel);
  gCStatus BuildCounts(CWidget* panel);
  // A shiny button of the rectangle, colour, label and shadow size, added to `parent`.
  gCStatus MakeButton(CWidget* parent, uint32_t id, const IRect& rect, uint32_t colour,
                      const gCString& label, int32_t textSize, float corner, float shadow);
  void DrawPlaceholder();
  void ShowCount(uint32_t editId, int32_t value);
  void SetRowText(int32_t row, const gCString& text);
  void LoadRowFromFile(int32_t row);
  void LoadSheetFromFile();
  void Confirm();
  gCString RowText(int32_t row) const;

  CBackdrop* backdrop_ = nullptr;
  CRoRectWidget* root_ = nullptr;
  std::unique_ptr<CWidgetWatch> rootWatch_;
  CImWidget* preview_ = nullptr;
  CWidget* gridFrame_ = nullptr;
  CTxEdWidget* editX_ = nullptr;
  CTxEdWidget* editY_ = nullptr;
  int32_t columns_ = 1;
  int32_t rows_ = 1;
  int32_t selected_ = -1;
  CImageBase* images_[kRowCount] = {};
  IRect imageRect_{};
  gCFRef imagePath_;
  gCFRef sheetPath_;
  gCFRef loadedSheetPath_;
  uint8_t sheetId_[16] = {};
  bool modal_ = false;
};
