#pragma once
#include <cstdint>

#include "engine/cells/TransformCells.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/PointRect.h"

class CLayerBase;
class gCString;

// The layer manager's messages and the parameter records they point to (parameter b).

// One layer's property: the layer's index and its value, a number, an integer (string ids,
// group states, answers) or a name.
struct LayerProp {
  int32_t index = 0;
  float number = 0.0f;
  int32_t value = 0;
  gCString* text = nullptr;
};

// What the group pass keeps for a layer, asked by index.
struct LayerInfoRecord {
  int32_t index = 0;
  int32_t type = 0;
  int32_t depth = 0;
  int32_t header = -1;  // the enclosing group's begin marker; -1 at the top level
  float opacity = 1.0f;
  int32_t expanded = 1;
  int32_t visible = 1;
};

// A layer looked up by index or by id; the answer lands in `layer` or `found`.
struct LayerLookup {
  int32_t index = 0;
  uint32_t id = 0;
  CLayerBase* layer = nullptr;
  int32_t found = -1;
};

// A thumbnail refresh of the layer at `index` (-1 the current layer).
struct LayerThumbnailRequest {
  int32_t index = -1;
  ThumbnailRequest request;
};

// An explicit transform for one layer (or every layer, -1), from a command or a script.
struct LayerTransformRecord {
  int32_t index = -1;
  const CellTransform* transform = nullptr;
};

inline constexpr uint32_t kMsgTextLayerTool = 0xFF000034;
inline constexpr uint32_t kMsgTextLayerScript = 0xFF001167;
inline constexpr uint32_t kMsgPlaceImageInLayer = 0xFF000037;
inline constexpr uint32_t kMsgLayerCount = 0xFF001002;
inline constexpr uint32_t kMsgCountLayers = 0xFF001003;
inline constexpr uint32_t kMsgCurrentLayer = 0xFF001004;
inline constexpr uint32_t kMsgDryPaint = 0xFF001008;
inline constexpr uint32_t kMsgWetPaint = 0xFF001009;
inline constexpr uint32_t kMsgLayerPaperImage = 0xFF00100A;
inline constexpr uint32_t kMsgLayerGroupInfo = 0xFF00100B;
inline constexpr uint32_t kMsgLayerOpacity = 0xFF00100E;
inline constexpr uint32_t kMsgLayerVisibility = 0xFF00100F;
inline constexpr uint32_t kMsgAddLayer = 0xFF001010;
inline constexpr uint32_t kMsgDeleteLayer = 0xFF001011;
inline constexpr uint32_t kMsgClearLayer = 0xFF001012;
inline constexpr uint32_t kMsgMergeLayers = 0xFF001013;
inline constexpr uint32_t kMsgMoveLayer = 0xFF001014;
inline constexpr uint32_t kMsgDuplicateLayer = 0xFF001015;
inline constexpr uint32_t kMsgFlattenLayers = 0xFF001016;
inline constexpr uint32_t kMsgMergeGroup = 0xFF001017;
inline constexpr uint32_t kMsgBlendMode = 0xFF00101B;
inline constexpr uint32_t kMsgBumpBlend = 0xFF00101C;
inline constexpr uint32_t kMsgLayerName = 0xFF00101D;
inline constexpr uint32_t kMsgCopyLayer = 0xFF00101E;
inline constexpr uint32_t kMsgPasteLayer = 0xFF00101F;
inline constexpr uint32_t kMsgTransformLayer = 0xFF001020;
inline constexpr uint32_t kMsgFinishTransform = 0xFF001021;
inline constexpr uint32_t kMsgGroupState = 0xFF001022;
inline constexpr uint32_t kMsgCanPaste = 0xFF001023;
inline constexpr uint32_t kMsgCanDelete = 0xFF001024;
inline constexpr uint32_t kMsgRevealLayer = 0xFF001025;
inline constexpr uint32_t kMsgPoolObject = 0xFF001026;
inline constexpr uint32_t kMsgIsPooled = 0xFF001027;
inline constexpr uint32_t kMsgLockedFlag = 0xFF001028;
inline constexpr uint32_t kMsgPositionLock = 0xFF00102A;
inline constexpr uint32_t kMsgPaintLock = 0xFF00102B;
inline constexpr uint32_t kMsgLockAll = 0xFF00102C;
inline constexpr uint32_t kMsgAnyLock = 0xFF00102D;
inline constexpr uint32_t kMsgCutLayer = 0xFF00102E;
inline constexpr uint32_t kMsgClearSelected = 0xFF00102F;
inline constexpr uint32_t kMsgRasterise = 0xFF001030;
inline constexpr uint32_t kMsgTextEditing = 0xFF001031;
inline constexpr uint32_t kMsgLayerIsEmpty = 0xFF001032;
inline constexpr uint32_t kMsgLayerCanClear = 0xFF001033;
inline constexpr uint32_t kMsgAddLayerForStroke = 0xFF001034;
inline constexpr uint32_t kMsgFindLayer = 0xFF001035;
inline constexpr uint32_t kMsgIndexOfId = 0xFF001036;
inline constexpr uint32_t kMsgIdOfIndex = 0xFF001037;
inline constexpr uint32_t kMsgSetCurrentQuietly = 0xFF001038;
inline constexpr uint32_t kMsgApplyTransform = 0xFF001039;
inline constexpr uint32_t kMsgThumbnailSize = 0xFF001051;
inline constexpr uint32_t kMsgUpdateThumbnail = 0xFF001052;
inline constexpr uint32_t kMsgThumbnailImage = 0xFF001053;
inline constexpr uint32_t kMsgTextEditingBegan = 0xFF001088;
inline constexpr uint32_t kMsgFirstTextFormat = 0xFF0010DE;
inline constexpr uint32_t kMsgLastTextFormat = 0xFF0010E8;
inline constexpr uint32_t kMsgStickerA = 0xFF0010F7;
inline constexpr uint32_t kMsgStickerB = 0xFF0010F8;
inline constexpr uint32_t kMsgStickerC = 0xFF0010FE;
inline constexpr uint32_t kMsgRestampStickers = 0xFF0010FD;
inline constexpr uint32_t kMsgAskConvert = 0xFF00113B;  // to the UI, without the flag
inline constexpr uint32_t kMsgConvertAnswer = 0xFF00113C;
inline constexpr uint32_t kMsgCanvasColour = 0xFF001149;
inline constexpr uint32_t kMsgClearPaperName = 0xFF00114A;
inline constexpr uint32_t kMsgCanvasImageRecord = 0xFF001187;
inline constexpr uint32_t kMsgCanvasImage = 0xFF001188;
inline constexpr uint32_t kMsgCanvasImageSlider = 0xFF001189;
inline constexpr uint32_t kMsgCanvasImageOffset = 0xFF00118A;
inline constexpr uint32_t kMsgCanvasImageOpacity = 0xFF00118B;
inline constexpr uint32_t kMsgCanvasImagePlayback = 0xFF00118C;
inline constexpr uint32_t kMsgCornerDistortion = 0xFF00118D;  // to the engine; b: u32*
inline constexpr uint32_t kMsgNothingToCopy = 0xFF0010CB;     // to the UI
inline constexpr uint32_t kMsgLayerChangedNotice = 0xFF000011;
inline constexpr uint32_t kTextToolId = 4919;
