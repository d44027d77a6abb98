/*
 * Connects the recording interfaces of the layer, canvas, selection and sticker code to one
 * CScriptManager, so that those parts can record their changes without knowing the manager itself.
 * Each recorder passes its calls on to the manager it was built with. The layer recorder also
 * answers questions about playback, keeps a pair of placement marks and can measure and shorten
 * the script being written.
 */
#pragma once
#include <cstdint>

#include "content/stickers/selection/SelectionToolHosts.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"

class CScriptManager;

// The layer manager's and the canvas's recorders, answered by the manager that owns them while
// it lives; the layer and canvas code test IsRecording before every call.
class ScriptLayerRecorder final : public LayerScriptRecorder {
 public:
  explicit ScriptLayerRecorder(CScriptManager& manager) : manager_(manager) {}
  bool IsRecording() override;
  bool IsPlayingBack() override;
  FPoint GetPlaybackScale() override;
  void RecordLayerName(int32_t index, const gCString& name) override;
  void RecordLayerXForm(int32_t index, const CellTransform& transform) override;
  // When imageChanged is 0 the grain is left out of the line; when it is set, a null grain image
  // is recorded as the grain being taken away.
  void RecordPaperChange(int32_t index, const PaperSettings& paper, uint32_t imageChanged) override;
  void GetPlacementMarks(int64_t* start, int64_t* end) override;
  void SetPlacementMarks(int64_t start, int64_t end) override;
  // A length read before some lines are written can be handed to CutScriptTo later to take those
  // lines off again.
  int64_t GetScriptLength() override;
  void CutScriptTo(int64_t length) override;

 private:
  // Borrowed, not owned: no call may reach the recorder once this manager is gone.
  CScriptManager& manager_;
  // Both marks are held just as the caller set them: nothing checks their order or that they lie
  // inside the script.
  int64_t placementStart_ = 0;
  int64_t placementEnd_ = 0;
};

class ScriptCanvasRecorder final : public CanvasScriptRecorder {
 public:
  explicit ScriptCanvasRecorder(CScriptManager& manager) : manager_(manager) {}
  bool IsRecording() override;
  void RecordCanvasXForm(CCanvas* canvas) override;
  void RecordTextLayerAutoAdded() override;
  void RecordTextLayer(int32_t index, FPoint location, float rotation, const uint8_t* rtf,
                       uint64_t size) override;

 private:
  CScriptManager& manager_;
};

// The selection tool's recorder.
class ScriptContentRecorder final : public ContentScriptRecorder {
 public:
  explicit ScriptContentRecorder(CScriptManager& manager) : manager_(manager) {}
  // Gives the state itself rather than a yes or no, so a caller can tell a paused recording from a
  // running one.
  uint32_t State() override;
  void RecordSelectionQuad(const FPoint corners[4], uint32_t mode) override;
  void RecordSelectionEllipse(const FPoint& centre, float longRadius, float shortRadius,
                              float rotation, uint32_t mode) override;
  void RecordSelectionPolygon(const gCArray<FPoint>& points, uint32_t mode) override;
  void RecordSelectionMagicWand(const FPoint& point, uint32_t mode) override;
  void RecordSelectionPan(const FPoint& offset) override;

 private:
  CScriptManager& manager_;
};

// The sticker manager's and sticker layer's recorder.
class ScriptStickerRecorder final : public StickerScriptRecorder {
 public:
  explicit ScriptStickerRecorder(CScriptManager& manager) : manager_(manager) {}
  bool IsRecording() override;
  void RecordStickerAdded(const StickerAddRequest& request, const uint8_t* sheetId) override;
  void RecordStickerDelete(int32_t layer, int32_t sticker) override;
  void RecordStickerXForm(int32_t sticker, const StickerXFormValues& values) override;

 private:
  CScriptManager& manager_;
};
