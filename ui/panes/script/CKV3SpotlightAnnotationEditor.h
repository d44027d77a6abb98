#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/widgets/CLifeAnchor.h"

class CKV2Control;
class CWidget;
class CWidgetWatch;

namespace spot_ids {
inline constexpr uint32_t kOverlay = 140200;
inline constexpr uint32_t kCentreHandle = 140128;
inline constexpr uint32_t kSizeHandle = 140201;
inline constexpr uint32_t kButtonRow = 140205;
inline constexpr uint32_t kOk = 140206;
inline constexpr uint32_t kCancel = 140207;
inline constexpr uint32_t kColourButton = 140208;
inline constexpr uint32_t kColourMenu = 140209;
inline constexpr uint32_t kLightEntry = 3000000629u;
inline constexpr uint32_t kMenuIcon = 130050;
inline constexpr uint32_t kMsgControlPress = 0xFF00103Bu;
inline constexpr uint32_t kMsgControlClick = 0xFF00103Cu;
inline constexpr uint32_t kMsgWindowSized = 0xFF00105Bu;
inline constexpr uint32_t kMsgMenuCommand = 0xFF001126u;
inline constexpr uint32_t kBlack = 0xFF000000u;
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
}  // namespace spot_ids

// A highlight to edit, as the record strip fills it from the overlay.
class CKV3SpotlightData : public gCBaseObject {
 public:
  CKV3SpotlightData() = default;
  virtual ~CKV3SpotlightData() = default;
  CKV3SpotlightData(const CKV3SpotlightData&) = default;
  CKV3SpotlightData& operator=(const CKV3SpotlightData&) = default;

  // Canvas units.
  float centreX = 0.0f;
  float centreY = 0.0f;
  float radius = 0.0f;
  uint32_t colour = spot_ids::kBlack;
  // Set by the record strip; copied, not used.
  uint32_t sourceFlag = 0;
  // 1 recording, 2 recording paused, when the editor was opened.
  uint32_t scriptState = 1;
  // No highlight was shown: the editor starts in the middle of the view with radius 100.
  uint32_t newHighlight = 0;
};

// The highlight editor of a recording: handles over the main window for the circle's centre and
// size, and OK, Cancel and a colour menu in a row beside the circle. OK writes one
// "CanvasHighlight" line; Cancel puts an existing highlight back exactly and fades a new one.
// While it is open every panel is hidden and its overlay is the top modal widget.
class CKV3SpotlightAnnotationEditor : public gCCmdTarget {
 public:
  CKV3SpotlightAnnotationEditor();
  ~CKV3SpotlightAnnotationEditor() override;
  CKV3SpotlightAnnotationEditor(const CKV3SpotlightAnnotationEditor&) = delete;
  CKV3SpotlightAnnotationEditor& operator=(const CKV3SpotlightAnnotationEditor&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // 6 without a canvas, 24 when the overlay or a handle cannot be made.
  gCStatus Init();
  // 6 without a canvas, 24 without a record.
  gCStatus Begin(const CKV3SpotlightData* record);
  void Close(uint32_t accepted);

  static gCStatus OnKey(void* editor, CWidget* widget, CWidget*& handledBy, uint32_t key);
  int64_t OnControlClicked(CKV2Control* control);
  int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId);
  gCStatus TrackCentreDrag(CKV2Control* control, IPoint grab);
  gCStatus TrackSizeDrag(CKV2Control* control, IPoint grab);
  gCStatus LayoutHandles();
  void PlaceSizeHandle();
  void PlaceButtonRow(uint32_t animate, uint32_t adjust);

  // One step of the drags, as the held press runs them: the handle wanted at `topLeft`.
  bool MoveCentreHandleTo(IPoint topLeft);
  bool MoveSizeHandleTo(IPoint topLeft);

  // ---- read by tests ----
  CWidget* GetOverlay() const { return overlay_; }
  CWidget* GetCentreHandle() const { return centre_; }
  CWidget* GetSizeHandle() const { return size_; }
  CWidget* GetButtonRow() const { return row_; }
  FPoint GetCurrentCentre() const { return {currentX_, currentY_}; }
  float GetCurrentRadius() const { return currentRadius_; }
  uint32_t GetCurrentColour() const { return currentColour_; }
  IPoint GetSizeOffset() const { return sizeOffset_; }
  const CKV3SpotlightData& GetStart() const { return start_; }

 private:
  // The held-press drag of either handle; the row is placed again once the button is up.
  gCStatus TrackHandleDrag(bool size, CKV2Control* control, IPoint grab);

  CWidget* overlay_ = nullptr;
  // The main window may go first at shut-down, and its root with the overlay.
  std::unique_ptr<CWidgetWatch> overlayWatch_;
  CWidget* centre_ = nullptr;
  CWidget* size_ = nullptr;
  CWidget* row_ = nullptr;
  gCArray<CKV2Control*> controls_;
  CKV3SpotlightData start_;
  IPoint sizeOffset_{0, 0};
  float currentX_ = 0.0f;
  float currentY_ = 0.0f;
  float currentRadius_ = 100.0f;
  uint32_t currentColour_ = spot_ids::kBlack;
  uint32_t closed_ = 0;
  CLifeAnchor life_;
};

// What deletes a closed editor: the UI manager, which holds the one editor (its
// DeleteHighlightEditor, set by the program). Before one is set a closed editor stays until its
// holder deletes it.
void SetHighlightEditorDeleter(std::function<void(CKV3SpotlightAnnotationEditor*)> deleter);
const std::function<void(CKV3SpotlightAnnotationEditor*)>& GetHighlightEditorDeleter();
