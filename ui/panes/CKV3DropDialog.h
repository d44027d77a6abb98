#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class gCFRef;

namespace drop_ids {
inline constexpr uint32_t kPane = 128500;
inline constexpr uint32_t kTitle = 3000000517u;
inline constexpr uint32_t kOpenPainting = 128501;
inline constexpr uint32_t kImportLayers = 128502;
inline constexpr uint32_t kTracing = 128503;
inline constexpr uint32_t kReferences = 128504;
inline constexpr uint32_t kCancel = 128505;
inline constexpr uint32_t kQuestion = 128510;
// The result Enter closes with: none of the uses.
inline constexpr uint32_t kEnterResult = 124801;
// The commands the uses run, each with an opened picture.
inline constexpr uint32_t kFileImportFromStream = 0xB2DFA1DFu;
inline constexpr uint32_t kLayerImportFromStream = 0xB2DFA1DEu;
inline constexpr uint32_t kLoadTraceImageFromStream = 0xB2DFA1DCu;
inline constexpr uint32_t kUserLoadReferenceImage = 0xB2DFA171u;
// The command whose text names the refusal while a script records or plays.
inline constexpr uint32_t kFileNewCommand = 3001000002u;
}  // namespace drop_ids

// What to do with pictures dropped on the main window: open the first as a painting, import
// each as a layer, take the first that opens as the tracing image, or load each as a reference.
// The dialog keeps the dropped files that hold a known picture format, in drop order.
class CKV3DropDialog : public CKV3Pane {
 public:
  CKV3DropDialog();
  ~CKV3DropDialog() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // The open parameter is the dropped files (gCArray<gCFRef*>*, the caller's); 24 when one of
  // them cannot be opened, and the dialog is not shown.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t files) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnClose() override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  static gCStatus OnKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  const gCArray<gCFRef*>& Pictures() const { return pictures_; }
  uint64_t GetChosenResult() const { return chosen_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 private:
  void ClearPictures();
  // Runs the command with each picture that opens, or with the first one only.
  void RunWithStreams(uint32_t command, bool firstOnly);

  gCArray<CKV2Control*> controls_;
  uint64_t chosen_ = 0;
  gCArray<gCFRef*> pictures_;
};
