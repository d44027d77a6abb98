#pragma once
#include <cstdint>

// The resource ids, pane ids and messages the pods, their manager and the menu bar share.
namespace pod_id {

// The container in the main window's root widget and the children a pod widget may hold.
inline constexpr uint32_t kContainer = 109000u;
inline constexpr uint32_t kIcon = 109012u;
inline constexpr uint32_t kCaption = 109013u;

// Pod widgets, which are also the pods' control ids.
inline constexpr uint32_t kStencils = 109020u;
inline constexpr uint32_t kStickers = 109021u;
inline constexpr uint32_t kSettings = 109022u;
inline constexpr uint32_t kPresets = 109023u;
inline constexpr uint32_t kTool = 109025u;
inline constexpr uint32_t kLayer = 109030u;
inline constexpr uint32_t kTrace = 109032u;
inline constexpr uint32_t kRefs = 109035u;
inline constexpr uint32_t kSamples = 109036u;
inline constexpr uint32_t kColour = 109037u;
inline constexpr uint32_t kMenu = 109040u;
inline constexpr uint32_t kGlass = 109045u;

// Face children.
inline constexpr uint32_t kToolSizeText = 109028u;
inline constexpr uint32_t kToolIcon = 109029u;
inline constexpr uint32_t kLayerThumbnail = 109031u;
inline constexpr uint32_t kTraceThumbnail = 109033u;
inline constexpr uint32_t kColourSwatch = 109038u;
inline constexpr uint32_t kTracingMark = 109039u;
inline constexpr uint32_t kMenuLeft = 109041u;
inline constexpr uint32_t kMenuRight = 109042u;
inline constexpr uint32_t kWaterGlass = 109047u;

// Images.
inline constexpr uint32_t kSettingsIcon = 109050u;
inline constexpr uint32_t kStickersIcon = 109051u;
inline constexpr uint32_t kStencilsIcon = 109052u;
inline constexpr uint32_t kSamplesIcon = 109053u;
inline constexpr uint32_t kRefsIcon = 109054u;
inline constexpr uint32_t kSkin = 109057u;
inline constexpr uint32_t kSkin30 = 109058u;
inline constexpr uint32_t kDefaultTracing = 109059u;
inline constexpr uint32_t kPresetsIcon = 109060u;

// The panes the pods stand for.
inline constexpr uint32_t kMenuBarPane = 109100u;
inline constexpr uint32_t kToolPickerPane = 109200u;
inline constexpr uint32_t kColourPickerPane = 122300u;
inline constexpr uint32_t kPresetsPanel = 112160u;
inline constexpr uint32_t kLayerPanel = 113001u;
inline constexpr uint32_t kTracingPanel = 118601u;
inline constexpr uint32_t kSwatchPanel = 118969u;
inline constexpr uint32_t kStencilPanel = 124000u;
inline constexpr uint32_t kStickerPanel = 124100u;
inline constexpr uint32_t kReferencesPanel = 124200u;
inline constexpr uint32_t kToolSettingsPanel = 150200u;

// Panel state ids of the pop-ups.
inline constexpr uint32_t kMenuBarState = 0xFF003E8Bu;
inline constexpr uint32_t kToolPickerState = 0xFF003E87u;
inline constexpr uint32_t kColourPickerState = 0xFF003E85u;

// Group codes, also the flags of LayoutPods.
inline constexpr uint32_t kTopGroup = 1u;
inline constexpr uint32_t kLeftGroup = 2u;
inline constexpr uint32_t kRightGroup = 4u;
inline constexpr uint32_t kAllGroups = 7u;
inline constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

// The settings record of the pods the user hid.
inline constexpr uint32_t kHiddenPodsRecord = 0xFF003F94u;

// Texts.
inline constexpr uint32_t kRefsCaptionText = 109035u;
inline constexpr uint32_t kHiddenPodsDamagedText = 3000000226u;
inline constexpr uint32_t kPopupFailedText = 3000000215u;
inline constexpr uint32_t kHandleToolTip = 3000000279u;

// Menus (text lists).
inline constexpr uint32_t kToolMenu = 100005u;
inline constexpr uint32_t kTraceMenu = 100008u;
inline constexpr uint32_t kMenuTitles = 100013u;
// The titles' values, in list order, and the menus they open.
inline constexpr uint32_t kFirstMenuTitle = 0xB2DFA1F7u;
inline constexpr uint32_t kLastMenuTitle = 0xB2DFA1FBu;
inline constexpr uint32_t kFirstTitleMenu = 100000u;
inline constexpr uint32_t kSamplesMenu = 100022u;
inline constexpr uint32_t kSettingsMenu = 100029u;
inline constexpr uint32_t kLayerMenu = 100030u;
inline constexpr uint32_t kColourMenu = 100033u;
inline constexpr uint32_t kRefsMenu = 100036u;
inline constexpr uint32_t kMenuPlacement = 6u;

}  // namespace pod_id

// The messages the pods and their manager hear and send.
namespace pod_msg {
inline constexpr uint32_t kNewPainting = 0xFF000002u;
inline constexpr uint32_t kPaintingInfo = 0xFF000005u;  // b: CProjectInfo**
inline constexpr uint32_t kStrokeStart = 0xFF000010u;
inline constexpr uint32_t kContentChanged = 0xFF000011u;
inline constexpr uint32_t kAutoClean = 0xFF000012u;  // b: u32
inline constexpr uint32_t kCleanBrush = 0xFF000013u;
inline constexpr uint32_t kToolSize = 0xFF000025u;  // get b: ToolPropertyRecord*; set: float*
inline constexpr uint32_t kTracingSet = 0xFF000028u;
inline constexpr uint32_t kAutoTrace = 0xFF00002Au;     // b: u32
inline constexpr uint32_t kTracingImage = 0xFF00002Bu;  // b: CImage**
inline constexpr uint32_t kTracingCleared = 0xFF00002Cu;
inline constexpr uint32_t kLayersMoved = 0xFF000038u;
inline constexpr uint32_t kToolChanged = 0xFF000034u;
inline constexpr uint32_t kCurrentToolId = 0xFF000036u;  // b: u32
inline constexpr uint32_t kRenderAgain = 0xFF001001u;
inline constexpr uint32_t kLayerMenuValue = 0xFF001004u;   // b: u32
inline constexpr uint32_t kThumbnailSize = 0xFF001051u;    // b: IPoint*
inline constexpr uint32_t kRenderThumbnail = 0xFF001052u;  // a: the face widget, b: the index
inline constexpr uint32_t kToolSizeShown = 0xFF001056u;
inline constexpr uint32_t kCornerPanels = 0xFF00105Bu;
inline constexpr uint32_t kZoom = 0xFF001067u;  // b: f32*
inline constexpr uint32_t kToolProperty = 0xFF001072u;
inline constexpr uint32_t kToolNotice = 0xFF001074u;
inline constexpr uint32_t kSupportsAutoClean = 0xFF001076u;  // b: u32
inline constexpr uint32_t kResized = 0xFF00107Cu;
inline constexpr uint32_t kCanUndo = 0xFF00107Fu;  // b: u32
inline constexpr uint32_t kCanRedo = 0xFF001080u;  // b: u32
inline constexpr uint32_t kUndoChanged = 0xFF001081u;
inline constexpr uint32_t kViewChange = 0xFF00109Au;
inline constexpr uint32_t kToolSizeVisible = 0xFF001104u;  // b: u32
inline constexpr uint32_t kWriteSettings = 0xFF001106u;    // b: gCStream*
inline constexpr uint32_t kToolSettingsRestored = 0xFF001112u;
inline constexpr uint32_t kTint = 0xFF001122u;  // b: u32*
inline constexpr uint32_t kPaneAttached = 0xFF001131u;
inline constexpr uint32_t kPaneDetached = 0xFF001132u;
inline constexpr uint32_t kCanvasCommand = 0xFF001137u;
inline constexpr uint32_t kPanelOpenClose = 0xFF001142u;  // a: the pane, b: 0 opens, 1 closes
inline constexpr uint32_t kColourChanged = 0xFF001172u;   // b: CColourValue*
inline constexpr uint32_t kColourRecord = 0xFF001174u;    // b: CColourValue*
inline constexpr uint32_t kCurrentColour = 0xFF001178u;   // b: u32
inline constexpr uint32_t kReferencesA = 0xFF0010B5u;
inline constexpr uint32_t kReferencesB = 0xFF0010BBu;
inline constexpr uint32_t kPanesClosing = 0xFF0010EBu;
inline constexpr uint32_t kStickerManager = 0xFF0010F9u;  // b: CStickerManager**
// Layer changes that re-render the thumbnail of the layer in the parameter.
inline constexpr uint32_t kLayerChanges[] = {0xFF000011u, 0xFF000038u, 0xFF001005u, 0xFF001010u,
                                             0xFF001012u, 0xFF001034u, 0xFF001082u};
inline constexpr uint32_t kLayerChangedByPointer = 0xFF00100Eu;
// A choice of a menu the manager showed (a: the menu's list id, b: the entry's value).
inline constexpr uint32_t kMenuChoice = 0xFF001126u;
}  // namespace pod_msg

// Commands the pods run.
namespace pod_cmd {
inline constexpr uint32_t kToggleLayerPanel = 0xB2DFA0B0u;
inline constexpr uint32_t kToggleSwatchPanel = 0xB2DFA0B1u;
inline constexpr uint32_t kToggleTracePanel = 0xB2DFA0B2u;
inline constexpr uint32_t kToggleSettingsPanel = 0xB2DFA0B3u;
inline constexpr uint32_t kTogglePresetsPanel = 0xB2DFA0B4u;
inline constexpr uint32_t kToggleRefsPanel = 0xB2DFA0B5u;
inline constexpr uint32_t kToggleStickerPanel = 0xB2DFA0B6u;
inline constexpr uint32_t kToggleStencilPanel = 0xB2DFA0B7u;
inline constexpr uint32_t kLoadTracingImage = 0xB2DFA0F6u;
inline constexpr uint32_t kCleanBrush = 0xB2DFA111u;
inline constexpr uint32_t kCloseApplication = 0xB2DFA112u;
inline constexpr uint32_t kTriggerFloatingColour = 0xB2DFA1B0u;
inline constexpr uint32_t kZoomIn = 0xB2DFA08Fu;
inline constexpr uint32_t kZoomOut = 0xB2DFA090u;
inline constexpr uint32_t kUndo = 0xB2DFA09Du;
inline constexpr uint32_t kRedo = 0xB2DFA09Eu;
inline constexpr uint32_t kShowCanvasMover = 0xB2DFA0BCu;
inline constexpr uint32_t kToggleGridPanel = 0xB2DFA16Au;
inline constexpr uint32_t kHideWindow = 0xB2DFA11Eu;
inline constexpr uint32_t kToggleWindowSize = 0xB2DFA11Fu;
// The custom entry of the layer menu: the layer it acts on.
inline constexpr uint32_t kLayerMenuEntry = 0xB2DFA1E8u;
}  // namespace pod_cmd
