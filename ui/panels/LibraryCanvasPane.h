/*
 * Declares the pane that lists canvas presets, with the ids of its controls, menus, commands and
 * messages. The base class drives it through the overrides: SetUp prepares the private preview
 * canvas, CreateItemCell draws with it, and the click, list and message handlers react to the user
 * and the engine.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "ui/panels/ResourcePane.h"

// A forward declaration is enough for the unique_ptr member as long as the constructor and
// destructor are defined in the source file.
class CProxyCanvas;

namespace library_ids {
inline constexpr uint32_t kCanvasPane = 124400u;
inline constexpr uint32_t kCanvasStateTag = 0xFF003E91u;
inline constexpr uint32_t kCanvasImport = 124404u;
inline constexpr uint32_t kCanvasMenuButton = 124405u;
inline constexpr uint32_t kCanvasPaperButton = 124406u;
inline constexpr uint32_t kCanvasCell = 124410u;
inline constexpr uint32_t kCanvasCaption = 124411u;
inline constexpr uint32_t kCanvasPreview = 124412u;
inline constexpr uint32_t kCanvasMenu = 100027u;
inline constexpr uint32_t kPaperMenu = 124420u;
inline constexpr uint32_t kAddCanvasPresetEntry = 3001000088u;
inline constexpr uint32_t kGrainEntry = 3000000385u;
inline constexpr uint32_t kColourEntry = 3000000386u;
inline constexpr uint32_t kRemovePaperEntry = 3000000388u;
inline constexpr uint32_t kLoadPaperEntry = 3000000389u;
inline constexpr uint32_t kPaperNotLoaded = 3000000238u;
inline constexpr uint32_t kCmdAddCanvasPresetCategory = 0xB2DFA096u;
inline constexpr uint32_t kCmdShowCanvasGrainPicker = 0xB2DFA195u;
inline constexpr uint32_t kCmdSetCanvasColour = 0xB2DFA193u;
inline constexpr uint32_t kMsgAskColour = 0xFF001149u;
inline constexpr uint32_t kMsgPresetsChanged = 0xFF001114u;
inline constexpr uint32_t kMsgPaintingChanged = 0xFF001006u;
inline constexpr uint32_t kMsgNewPaintingSetUp = 0xFF000002u;
// The size of the painting set up in the preview canvas. The cells' images take their size from
// their own widgets instead.
inline constexpr int32_t kProxyWidth = 120;
inline constexpr int32_t kProxyHeight = 82;
// Handed to the preview canvas as the colour when a cell's picture is copied.
inline constexpr uint32_t kProxyStroke = 0xFF6060FFu;
}  // namespace library_ids

// The canvas preset library: each preset's paper rendered by a small canvas of its own. Docked,
// a click applies the preset; opened by a canvas control strip as a chooser, it hands the chosen
// preset file to that strip.
class CKV3CanvasPane : public CKV3ResourcePane {
 public:
  CKV3CanvasPane();
  ~CKV3CanvasPane() override;
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void AddCategory() override;
  void OnViewChanged(int32_t view) override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus AfterOpening(uint32_t mode) override;
  void SetTint(const uint32_t* colour) override;
  gCStatus Dismiss(uint32_t result) override;
  // Null before SetUp and after a failed one. The pane keeps ownership.
  CProxyCanvas* GetPreviewCanvas() const { return preview_.get(); }

 private:
  // One canvas serves all cells, so it holds the paper of the last one rendered.
  std::unique_ptr<CProxyCanvas> preview_;
};
