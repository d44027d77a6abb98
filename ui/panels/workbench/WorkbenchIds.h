#pragma once
#include <cstdint>

// The workbench's resources, messages and constants.
namespace wbi {

// ---- Widgets of the tree ----
inline constexpr uint32_t kTree = 150350;
inline constexpr uint32_t kFrame = 150351;
inline constexpr uint32_t kOrnament = 150352;
inline constexpr uint32_t kExpand = 150355;
inline constexpr uint32_t kSectionA = 150370;
inline constexpr uint32_t kSectionB = 150371;
inline constexpr uint32_t kItemRegion = 150372;  // section C
inline constexpr uint32_t kItemArea = 150373;
inline constexpr uint32_t kSectionD = 150460;
inline constexpr uint32_t kSectionE = 150490;
inline constexpr uint32_t kCollapse = 150461;
inline constexpr uint32_t kOrientation = 150462;
inline constexpr uint32_t kItemPageBack = 150375;
inline constexpr uint32_t kItemPageForward = 150376;
inline constexpr uint32_t kButtonIcon = 150385;
inline constexpr uint32_t kShowPanels = 150420;
inline constexpr uint32_t kBarMenu = 150421;
inline constexpr uint32_t kFirstBarButton = 150422;  // the tool menu
inline constexpr uint32_t kSizeReadout = 150423;
inline constexpr uint32_t kColourWell = 150424;
inline constexpr uint32_t kLayerButton = 150425;
inline constexpr uint32_t kZoomReadout = 150434;
inline constexpr uint32_t kLastBarButton = 150435;

// ---- Made at run time ----
inline constexpr uint32_t kObjectItem = 150470;
inline constexpr uint32_t kThumbnail = 150471;
inline constexpr uint32_t kBadge = 150472;
inline constexpr uint32_t kBadgeImage = 150475;
inline constexpr uint32_t kTray = 150477;
inline constexpr uint32_t kTrayContent = 150478;
inline constexpr uint32_t kTrayIcon = 150374;
inline constexpr uint32_t kTrayHandle = 150481;
inline constexpr uint32_t kTrayPageBack = 150485;
inline constexpr uint32_t kTrayPageForward = 150486;
inline constexpr uint32_t kSwatchItem = 150479;
// Separators: 150450, 150454 and 150457 on a horizontal bar, 150452, 150455 and 150456 on a
// vertical one.
inline constexpr uint32_t kSeparatorA = 150450;
inline constexpr uint32_t kSeparatorAVertical = 150452;
inline constexpr uint32_t kSeparatorB1 = 150454;
inline constexpr uint32_t kSeparatorB2 = 150457;
inline constexpr uint32_t kSeparatorB1Vertical = 150455;
inline constexpr uint32_t kSeparatorB2Vertical = 150456;

// ---- Images and strings ----
inline constexpr uint32_t kTextureTop = 150364;  // 150365 bottom, 150366 left, 150367 right
inline constexpr uint32_t kPageImages = 150377;
inline constexpr uint32_t kBadgeReferenceImage = 124233;  // + reference kind 0..2
inline constexpr uint32_t kBadgeLayer = 124236;
inline constexpr uint32_t kBadgeTracing = 124237;
inline constexpr uint32_t kColourLabels = 3000000650u;  // red|green|blue
inline constexpr uint32_t kSizeLabel = 3000000128u;
inline constexpr uint32_t kZoomLabel = 128040;
inline constexpr uint32_t kZoomText = 150436;  // the zoom read-out's text
inline constexpr uint32_t kPercentUnit = 3000000272u;

// ---- Geometry ----
inline constexpr int32_t kRootThickness = 80;
inline constexpr int32_t kFrameThickness = 60;  // also the collapse offset and the items' room
inline constexpr int32_t kSectionALength = 32;
inline constexpr int32_t kSectionBLength = 324;
inline constexpr int32_t kSectionDLength = 20;
inline constexpr int32_t kSectionELength = 33;
inline constexpr int32_t kMinTrayLength = 70;
inline constexpr int32_t kTrayGap = 4;
inline constexpr int32_t kDefaultTrayLength = 182;
inline constexpr float kCollapsePeriodMs = 3.0f;
inline constexpr float kScrollMs = 150.0f;
inline constexpr float kScrollLimitMs = 1500.0f;

// ---- Engine queries and notices ----
inline constexpr uint32_t kMsgPaintingOpened = 0xFF000002u;
inline constexpr uint32_t kMsgToolSize = 0xFF000025u;  // read: ToolPropertyRecord; notice: f32*
inline constexpr uint32_t kMsgToolChanged = 0xFF000034u;
inline constexpr uint32_t kMsgStrokeFinished = 0xFF001056u;
inline constexpr uint32_t kMsgToolSettled = 0xFF001112u;
inline constexpr uint32_t kMsgZoom = 0xFF001067u;  // f32*
inline constexpr uint32_t kMsgZoomChanged = 0xFF00107Cu;
inline constexpr uint32_t kMsgToolHasSize = 0xFF001104u;  // in/out i32, 1 in
inline constexpr uint32_t kMsgPaintingSize = 0xFF000005u;
inline constexpr uint32_t kMsgCanvasChanged = 0xFF001001u;
inline constexpr uint32_t kMsgCurrentLayer = 0xFF001004u;
inline constexpr uint32_t kMsgLayerChanged = 0xFF001005u;
inline constexpr uint32_t kMsgIdOfIndex = 0xFF001037u;
inline constexpr uint32_t kMsgWindowResized = 0xFF00105Bu;
inline constexpr uint32_t kMsgStencilChanged = 0xFF0010A5u;
inline constexpr uint32_t kMsgReferenceChanged = 0xFF0010B9u;
inline constexpr uint32_t kMsgSwatchRemoved = 0xFF00114Cu;
inline constexpr uint32_t kMsgSwatchChanged = 0xFF00114Fu;
inline constexpr uint32_t kMsgControlPressed = 0xFF00103Bu;
inline constexpr uint32_t kMsgControlClicked = 0xFF00103Cu;
inline constexpr uint32_t kMsgControlRightClicked = 0xFF00103Eu;

// Dock sides.
inline constexpr uint32_t kSideTop = 1;
inline constexpr uint32_t kSideBottom = 2;
inline constexpr uint32_t kSideLeft = 3;
inline constexpr uint32_t kSideRight = 4;
inline bool IsHorizontalSide(uint32_t side) { return side != kSideLeft && side != kSideRight; }

}  // namespace wbi
