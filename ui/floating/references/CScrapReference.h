#pragma once
#include <cstdint>
#include <memory>

#include "content/stencils/ScrapCanvasOwner.h"
#include "ui/floating/references/CKV2Reference.h"

class CScrapCanvas;
struct CanvasGridSettings;

namespace scrap_ids {
inline constexpr uint32_t kStripContents = 151033;
inline constexpr uint32_t kMenuButton = 151039;
inline constexpr uint32_t kUndoButton = 151041;
inline constexpr uint32_t kRedoButton = 151042;
inline constexpr uint32_t kMenu = 100914;
inline constexpr uint32_t kUndo = 0xB2D060D7u;
inline constexpr uint32_t kRedo = 0xB2D060D8u;
inline constexpr uint32_t kCopy = 0xB2D060D9u;
inline constexpr uint32_t kCanvasRecord = 0xFF003581u;
inline constexpr uint8_t kEnabledOpacity = 160;
inline constexpr uint8_t kDisabledOpacity = 60;
}  // namespace scrap_ids

// A reference pane whose picture is a small canvas of its own that the user paints on with the
// current tool: the pen paints instead of moving the pane, its strokes undo in the scrap's own
// journal, and the painting file keeps the whole canvas. Main thread only.
class CScrapReference : public CKV2Reference, public ScrapCanvasOwner {
 public:
  CScrapReference();
  ~CScrapReference() override;

  // Makes the 400 x 400 canvas when none was read, then the pane, then the pen callbacks.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t parameter) override;
  // A scrap closed mid-stroke ends the stroke first: the tool and the tablet would keep the
  // canvas, and the capture stack its pane.
  gCStatus OnClose() override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t command) override;
  uint32_t GetRecordTag() const override { return refrec::kScrapContainer; }
  gCString GetText() const override { return gCString(); }
  int32_t GetKindId() const override { return static_cast<int32_t>(scrap_ids::kMenu); }
  gCStatus ShowPopupMenu() override;
  // The scrap canvas as a whole painting project named "Scrap Canvas", in record 0xFF003581.
  gCStatus WriteRecords(gCStream* stream) override;
  gCStatus ReadRecord(gCStream* stream, uint32_t tag, uint64_t* size) override;
  // A new canvas from the embedded project of `size` bytes at the stream's position.
  gCStatus ReadScrapCanvas(gCStream* stream, uint64_t size);
  gCStatus BuildStripControls() override;
  gCStatus OnControlEvent(CKV2Control* control, uint64_t data) override;
  // The scrap canvas's own drawing grid, not the pane's: a scrap is painted on.
  gCStatus DrawGrid(CImageBase* target, IPoint size, const IRect& drawn) override;

  // ---- What the canvas asks of its pane ----
  CWidget* GetPictureFrame() override;
  void RefreshImageRect(const IRect& rect, int32_t update) override;
  uint64_t NoticeParam() override;

  void UpdateUndoButtons(uint32_t redraw);
  // The pointer shape over the card or the strip: the zones' shapes, the tool's own over the
  // picture (-1), and -1 with Alt or the sampler. -2 for other widgets.
  int32_t ScrapCursorFor(CWidget* widget);
  CScrapCanvas* GetScrapCanvas() const { return canvas_.get(); }

  static gCStatus OnImageLeftDown(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnImageLeftUp(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnImageMouseMove(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnImageHeartbeat(void* pane, CWidget* widget);

 protected:
  // A stylus press reported by the tablet, which the frame's mouse callbacks may never see:
  // 1 for a mouse sample, else the picture press's answer (2 for one taken).
  int64_t OnPenEvent();
  // A press on the picture at a card point, as the card's left-down callback takes it.
  virtual gCStatus PressPicture(CWidget* card, CWidget*& claim, IPoint local);
  // A picture press's answer taken as the card's callback takes it: 0 claims the pointer, 2
  // hands the press to the pane, 4 to its pan and zoom drag; other codes are returned.
  static gCStatus RoutePictureAnswer(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point,
                                     gCStatus answer);
  // A canvas's drawing grid over the pane's picture, at its zoom and whole-pixel pan.
  gCStatus DrawCanvasGrid(const CanvasGridSettings& grid, CImageBase* target, IPoint size,
                          const IRect& drawn);
  // Copies the canvas's first layer to the system clipboard through its layer manager.
  gCStatus CopyToClipboard();

 private:
  gCStatus MakeCanvas();
  gCStatus Step(uint32_t undo);

  std::unique_ptr<CScrapCanvas> canvas_;
};

// The maker the reference manager asks for kind 1; other kinds are not made here.
CKV2Reference* MakeScrapReferenceKind(int32_t kind);
