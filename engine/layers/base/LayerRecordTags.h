#pragma once
#include <cstdint>

// Tags of the records a layer is stored as.
inline constexpr uint32_t kLayerGroupContainerTag = 0xFF003301;  // group markers' properties
inline constexpr uint32_t kLayerPaintContainerTag = 0xFF003302;  // paint and untyped layers
inline constexpr uint32_t kLayerTypedContainerTag = 0xFF003481;  // text and sticker layers
inline constexpr uint32_t kLayerNameTag = 0xFF003300;
inline constexpr uint32_t kLayerNamePaddingTag = 0xFF003309;
inline constexpr uint32_t kLayerBlendModeTag = 0xFF003201;
inline constexpr uint32_t kLayerBumpBlendTag = 0xFF003304;
inline constexpr uint32_t kLayerVisibleTag = 0xFF003307;
inline constexpr uint32_t kLayerOpacityTag = 0xFF003308;
inline constexpr uint32_t kLayerTypeTag = 0xFF003303;
inline constexpr uint32_t kLayerLockedTag = 0xFF00330B;
inline constexpr uint32_t kLayerAuxFlagTag = 0xFF00330C;
inline constexpr uint32_t kLayerPaintLockedTag = 0xFF00330E;
inline constexpr uint32_t kLayerPositionLockedTag = 0xFF00330F;
inline constexpr uint32_t kLayerLockAllTag = 0xFF003310;

// The records of a paint layer.
inline constexpr uint32_t kPaintLayerRecordTag = 0xFF003086;
inline constexpr uint32_t kTextLayerRecordTag = 0xFF003380;
inline constexpr uint32_t kStickerLayerRecordTag = 0xFF003C80;
inline constexpr uint32_t kLayerSurfaceTag = 0xFF003087;
inline constexpr uint32_t kLayerPaperImageTag = 0xFF003088;
inline constexpr uint32_t kLayerOwnPaperImageTag = 0xFF003E09;
inline constexpr uint32_t kLayerPlaneCountTag = 0xFF003089;
inline constexpr uint32_t kLayerPlaneTag = 0xFF00308A;
inline constexpr uint32_t kLayerContentOffsetTag = 0xFF00330D;
inline constexpr uint32_t kLayerNegativeDepthTag = 0xFF003200;
inline constexpr uint32_t kLayerPaperImageIdTag = 0xFF00330A;
inline constexpr uint32_t kLayerRasterCopyTag = 0xFF003480;

// Messages the layers send and answer.
inline constexpr uint32_t kMsgLayerLocked = 0xFF0010CF;     // to the UI: refused, locked
inline constexpr uint32_t kMsgPaperSettings = 0xFF001006;   // b: PaperSettings*, flag: set
inline constexpr uint32_t kMsgRenderCanvas = 0xFF001001;    // to the engine
inline constexpr uint32_t kMsgFindPaperImage = 0xFF001027;  // b: PaperImageQuery*
// To the UI before the layers change.
inline constexpr uint32_t kMsgLayersAboutToChange = 0xFF0010AC;

// Longest name a stored layer keeps.
inline constexpr int64_t kLayerNameMax = 250;
// Render bands a layer keeps rows for: the renderers' most.
inline constexpr int32_t kLayerBandCount = 8;
