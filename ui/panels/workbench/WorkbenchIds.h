/*
 * Gives the workbench's sources one set of numbers for its widgets, images, strings, engine
 * messages, commands, menus and measures, with a small test for the axis of a side. Some of the
 * numbers are calculated with, not just compared: Dock walks the bar buttons from the first id to
 * the last and adds the side to a texture id. Those runs must stay consecutive and in order. The
 * constants are inline, so many sources can include them without defining them twice.
 */
#pragma once
#include <cstdint>

// The workbench's resources, messages and constants.
namespace wbi {

// ---- Widgets of the tree ----
inline constexpr uint32_t kTree = 150350;
inline constexpr uint32_t kFrame = 150351;
inline constexpr uint32_t kOrnament = 150352;
// Dock places this in the root's own coordinates, on the strip the frame leaves free, so it stays
// in view when the bar is collapsed.
inline constexpr uint32_t kExpand = 150355;
inline constexpr uint32_t kSectionA = 150370;
inline constexpr uint32_t kSectionB = 150371;
inline constexpr uint32_t kItemRegion = 150372;  // section C
inline constexpr uint32_t kItemArea = 150373;
inline constexpr uint32_t kSectionD = 150460;
// The one section Dock can do without; the item region then takes its room.
inline constexpr uint32_t kSectionE = 150490;
// Dock looks for this one inside section D, so it slides away with the frame, unlike kExpand.
inline constexpr uint32_t kCollapse = 150461;
inline constexpr uint32_t kOrientation = 150462;
inline constexpr uint32_t kItemPageBack = 150375;
inline constexpr uint32_t kItemPageForward = 150376;
inline constexpr uint32_t kButtonIcon = 150385;
inline constexpr uint32_t kShowPanels = 150420;
inline constexpr uint32_t kBarMenu = 150421;
// Where PlaceButtons starts its walk, and the id from which it counts odd and even.
inline constexpr uint32_t kFirstBarButton = 150422;  // the tool menu
inline constexpr uint32_t kSizeReadout = 150423;
inline constexpr uint32_t kColourWell = 150424;
// The last button with a place of its own. The ids after it are laid out in pairs, so an id added
// or moved here changes which buttons share a pair.
inline constexpr uint32_t kLayerButton = 150425;
inline constexpr uint32_t kTracingButton = 150430;
inline constexpr uint32_t kZoomReadout = 150434;
// The walk includes this id. It is 13 away from the first, which makes it the second of the last
// pair, below or beside the zoom read-out; a button with a higher id would not be placed.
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
// Shared by the swatch items; a click tells them apart by the swatch id in the widget's user data.
inline constexpr uint32_t kSwatchItem = 150479;
// Separators: 150450, 150454 and 150457 on a horizontal bar, 150452, 150455 and 150456 on a
// vertical one.
inline constexpr uint32_t kSeparatorA = 150450;
// Like kSeparatorA, this id is used once in section A and once in section B, so it must be looked
// up within a section.
inline constexpr uint32_t kSeparatorAVertical = 150452;
inline constexpr uint32_t kSeparatorB1 = 150454;
inline constexpr uint32_t kSeparatorB2 = 150457;
inline constexpr uint32_t kSeparatorB1Vertical = 150455;
inline constexpr uint32_t kSeparatorB2Vertical = 150456;

// ---- Images and strings ----
inline constexpr uint32_t kTextureTop = 150364;  // 150365 bottom, 150366 left, 150367 right
inline constexpr uint32_t kPageImages = 150377;
// Kind 1, a scrap, gives 124234, and the last kind gives 124235, just before the layer's badge.
// The -1 of an unknown reference must be caught before adding.
inline constexpr uint32_t kBadgeReferenceImage = 124233;  // + reference kind 0..2
inline constexpr uint32_t kBadgeLayer = 124236;
inline constexpr uint32_t kBadgeTracing = 124237;
inline constexpr uint32_t kColourLabels = 3000000650u;  // red|green|blue
inline constexpr uint32_t kSizeLabel = 3000000128u;
inline constexpr uint32_t kZoomLabel = 128040;
inline constexpr uint32_t kZoomText = 150436;  // the zoom read-out's text
inline constexpr uint32_t kPercentUnit = 3000000272u;
inline constexpr uint32_t kTracingIndicator = 150440;
// Reported when the host returns no panel or one that is not a pane.
inline constexpr uint32_t kPaneNotMade = 3000000215u;
// Reported when the pane exists but opening it, in either way, fails.
inline constexpr uint32_t kPaneNotOpened = 3000000216u;
inline constexpr uint32_t kTracingLabel = 3000000283u;  // part 1
inline constexpr uint32_t kTracingFill = 0xFF4B4B4Bu;

// ---- Drags ----
inline constexpr int32_t kItemDragThreshold = 4;   // more than this starts a drag
inline constexpr uint32_t kMarkerAlong = 119055;   // the insertion mark on a horizontal bar
inline constexpr uint32_t kMarkerAcross = 150357;  // on a vertical one
inline constexpr uint32_t kSwatchGhost = 150491;

// ---- Geometry ----
inline constexpr int32_t kRootThickness = 80;
// The root less the frame leaves 80 - 60 = 20, exactly the depth Dock gives the expand button.
// Changing either thickness changes that strip and what a collapsed bar still shows.
inline constexpr int32_t kFrameThickness = 60;  // also the collapse offset and the items' room
inline constexpr int32_t kSectionALength = 32;
// The bar buttons have to fit in this length. The five pairs alone take 5 * 30 = 150 of it, after
// the first button, the read-out, the colour well and the layer button.
inline constexpr int32_t kSectionBLength = 324;
inline constexpr int32_t kSectionDLength = 20;
// The page buttons are 23 long and start 5 in, which leaves 5 behind them.
inline constexpr int32_t kSectionELength = 33;
inline constexpr int32_t kMinTrayLength = 70;
inline constexpr int32_t kTrayGap = 4;
inline constexpr int32_t kDefaultTrayLength = 182;
inline constexpr float kCollapsePeriodMs = 3.0f;
inline constexpr float kScrollMs = 150.0f;
inline constexpr float kScrollLimitMs = 1500.0f;

// ---- Engine queries and notices ----
inline constexpr uint32_t kMsgPaintingOpened = 0xFF000002u;
// For a read, the asker fills in the property first and takes the value from the same record
// afterwards.
inline constexpr uint32_t kMsgToolSize = 0xFF000025u;  // read: ToolPropertyRecord; notice: f32*
inline constexpr uint32_t kMsgToolChanged = 0xFF000034u;
inline constexpr uint32_t kMsgStrokeFinished = 0xFF001056u;
inline constexpr uint32_t kMsgToolSettled = 0xFF001112u;
// Serves both ways: the zoom drag first reads the present zoom through the pointer, then sends
// each new one, held between 0.05 and 8.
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
inline constexpr uint32_t kMsgAutoTracing = 0xFF00002Au;    // read: i32; notice: b i32
inline constexpr uint32_t kMsgTracingImage = 0xFF00002Bu;   // read: i32
inline constexpr uint32_t kMsgCurrentTool = 0xFF000036u;    // read: u32
inline constexpr uint32_t kMsgCurrentColour = 0xFF001178u;  // read: u32 ARGB
inline constexpr uint32_t kMsgColourNotice = 0xFF001172u;   // b: CColourValue
inline constexpr uint32_t kMsgUpdateThumbnail = 0xFF001052u;
// Red, green and blue in that order, each from 0 to 1, as a clicked swatch sends them.
inline constexpr uint32_t kMsgSetColour = 0xFF001175u;        // three f32, with the flag
// The size drag sends the tool's size this way, held between 0 and 1.
inline constexpr uint32_t kMsgSetToolProperty = 0xFF001072u;  // ToolPropertyRecord
inline constexpr uint32_t kMsgPromptConfirmed = 0xFF00105Fu;  // a: the prompt, b: gCString*
inline constexpr uint32_t kMsgMenuCommand = 0xFF001126u;      // a: list id, b: value
inline constexpr uint32_t kMsgControlPressed = 0xFF00103Bu;
inline constexpr uint32_t kMsgControlClicked = 0xFF00103Cu;
inline constexpr uint32_t kMsgControlRightClicked = 0xFF00103Eu;

// ---- Commands ----
inline constexpr uint32_t kCmdZoomIn = 0xB2DFA08Fu;
inline constexpr uint32_t kCmdZoomOut = 0xB2DFA090u;
inline constexpr uint32_t kCmdToggleAutoTrace = 0xB2DFA0F4u;
inline constexpr uint32_t kCmdLoadTracingImage = 0xB2DFA0F6u;
inline constexpr uint32_t kCmdShowStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kPromptKey = 0xB2DFA1EDu;
// Takes a pointer to a CColourValue, which the well's hold fills through kMsgFloatingColour just
// before.
inline constexpr uint32_t kCmdTriggerFloatingColour = 0xB2DFA1B0u;
inline constexpr uint32_t kMsgFloatingColour = 0xFF001174u;  // read: CColourValue
// A fifth of a second. A shorter press on the well makes HoldColourWell answer 0 and opens no
// picker.
inline constexpr uint64_t kWellHoldMicros = 200000;

// ---- Menus ----
inline constexpr uint32_t kBarMenuList = 150359;
inline constexpr uint32_t kMenuBarTitles = 100013;
inline constexpr uint32_t kToolMenuList = 100005;
inline constexpr uint32_t kLayerButtonList = 100030;
inline constexpr uint32_t kObjectMenuList = 150476;
inline constexpr uint32_t kSwatchMenuList = 150480;
inline constexpr uint32_t kEntrySeparator = 3000000025u;
inline constexpr uint32_t kEntryDockLeft = 3000000685u;
inline constexpr uint32_t kEntryDockRight = 3000000686u;
inline constexpr uint32_t kEntryDockTop = 3000000687u;
inline constexpr uint32_t kEntryDockBottom = 3000000688u;
inline constexpr uint32_t kEntryOnWorkbench = 3000000693u;
inline constexpr uint32_t kEntryAddToToolbox = 3000000691u;
inline constexpr uint32_t kEntryDivider = 0xB2DFA1E1u;
inline constexpr uint32_t kCmdAddLayerToToolbox = 0xB2DFA161u;
inline constexpr uint32_t kLayerItemList = 10057;
inline constexpr uint32_t kReferenceItemList = 10059;
inline constexpr uint32_t kStencilItemList = 10061;
inline constexpr uint32_t kStencilMenu = 51200;  // a stencil's own menu, 51201 a ruler's
inline constexpr uint32_t kRulerMenu = 51201;
inline constexpr uint32_t kStencilSubMenuA = 51202;
inline constexpr uint32_t kStencilSubMenuB = 51203;
inline constexpr uint32_t kKeyObject = 0xB2DFA219u;  // the item's object or swatch id
inline constexpr uint32_t kKeySource = 0xB2DFA1E8u;  // its layer index, stencil or reference id

// Dock sides.
inline constexpr uint32_t kSideTop = 1;
// The order of the sides matters: Dock uses the number as an index into its frame table and as a
// step through the texture ids, so renumbering a side means changing both.
inline constexpr uint32_t kSideBottom = 2;
inline constexpr uint32_t kSideLeft = 3;
inline constexpr uint32_t kSideRight = 4;
// Only 3 and 4 are vertical. Any other number, 0 included, counts as horizontal, so a caller that
// needs a real side checks the range itself, as Dock does.
inline bool IsHorizontalSide(uint32_t side) { return side != kSideLeft && side != kSideRight; }

}  // namespace wbi
