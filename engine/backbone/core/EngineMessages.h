#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// The engine messages the backbone answers itself or sends. b points to the value unless a
// line says otherwise; flag 0 reads a property, any other flag writes it.
namespace engine_msg {

// ---- The painting and the engine ----
inline constexpr uint32_t kMainSurfaceReady = 0xFF000001;  // once, from the main surface
inline constexpr uint32_t kNewPainting = 0xFF000002;       // b: CProjectInfo*
inline constexpr uint32_t kSavePainting = 0xFF000003;
inline constexpr uint32_t kOpenPainting = 0xFF000004;
inline constexpr uint32_t kPaintingInfo = 0xFF000005;  // b: CProjectInfo**
inline constexpr uint32_t kExportPainting = 0xFF000006;
inline constexpr uint32_t kUndo = 0xFF000007;
inline constexpr uint32_t kRedo = 0xFF000008;
inline constexpr uint32_t kPrint = 0xFF000009;
inline constexpr uint32_t kModified = 0xFF00000D;          // set: marks the painting modified
inline constexpr uint32_t kModifiedFlag = 0xFF00000E;      // b: u32
inline constexpr uint32_t kContentChanged = 0xFF000011;    // a layer's paint changed
inline constexpr uint32_t kAutoClean = 0xFF000012;         // b: u32
inline constexpr uint32_t kColourToTool = 0xFF000013;      // to the tool: b the packed colour
inline constexpr uint32_t kPressureResponse = 0xFF000023;  // b: f32
inline constexpr uint32_t kToolWeight = 0xFF000024;        // b: f32
inline constexpr uint32_t kToolProperty = 0xFF000025;      // get: b: ToolPropertyRecord*
inline constexpr uint32_t kTracingSet = 0xFF000028;
inline constexpr uint32_t kTracingMoved = 0xFF00002D;
inline constexpr uint32_t kSelectTool = 0xFF000034;  // b: the tool id itself
inline constexpr uint32_t kNoTool = 0xFF000035;
inline constexpr uint32_t kCurrentToolId = 0xFF000036;  // get: b: u32
inline constexpr uint32_t kRenderAgain = 0xFF001001;
inline constexpr uint32_t kPaperSettings = 0xFF001006;   // a: layer index or -1; b: PaperSettings*
inline constexpr uint32_t kCanvasChanged = 0xFF001007;   // a: the backbone; b: the canvas or null
inline constexpr uint32_t kFindPaperImage = 0xFF001027;  // b: PaperImageQuery*
inline constexpr uint32_t kToolList = 0xFF001070;        // get: b: gCArray<CToolBase*>**
inline constexpr uint32_t kToolPropertyChange = 0xFF001072;
inline constexpr uint32_t kToolNotice = 0xFF001074;
inline constexpr uint32_t kSupportsAutoClean = 0xFF001076;  // get: b: u32
inline constexpr uint32_t kTabletPointer = 0xFF001077;      // b: u32
inline constexpr uint32_t kMetallic = 0xFF00107A;           // b: f32
inline constexpr uint32_t kResize = 0xFF00107C;             // b: CanvasResizeRequest*
inline constexpr uint32_t kResolution = 0xFF00107D;         // b: f32
inline constexpr uint32_t kUnits = 0xFF00107E;              // b: u32
inline constexpr uint32_t kUpdatePolling = 0xFF001090;
inline constexpr uint32_t kRunUpdateCommands = 0xFF001091;     // b: the quit flag itself
inline constexpr uint32_t kSaved = 0xFF001096;                 // to the UI
inline constexpr uint32_t kUpdatePrompt = 0xFF001097;          // b: u32
inline constexpr uint32_t kViewChange = 0xFF00109A;            // to the UI; b: 1 ends
inline constexpr uint32_t kStencilsChanged = 0xFF0010A9;       // to the UI
inline constexpr uint32_t kLayersAboutToChange = 0xFF0010AC;   // to the UI
inline constexpr uint32_t kNewPaintingShown = 0xFF0010B6;      // to the UI
inline constexpr uint32_t kCurrentTool = 0xFF001101;           // get: b: CToolBase**
inline constexpr uint32_t kToolSettingsRestored = 0xFF001102;  // a notice
inline constexpr uint32_t kToolHasWeight = 0xFF001104;         // get: b: u32
inline constexpr uint32_t kFindTool = 0xFF001105;              // get: b: FindToolRequest*
inline constexpr uint32_t kSnapMovesToCells = 0xFF00113F;      // b: u32
inline constexpr uint32_t kCanvasCommandStarts = 0xFF001137;   // to the UI
inline constexpr uint32_t kUpdateCheck = 0xFF001154;
inline constexpr uint32_t kCancelUpdateCheck = 0xFF001155;
inline constexpr uint32_t kRestartPaintingExists = 0xFF001158;
inline constexpr uint32_t kRestartPaintingAnswer = 0xFF001159;
inline constexpr uint32_t kLighting = 0xFF0010C1;       // b: u32
inline constexpr uint32_t kRecentAdd = 0xFF0010C2;      // b: gCString*
inline constexpr uint32_t kRecentRemove = 0xFF0010C3;   // b: gCString*
inline constexpr uint32_t kRecentCount = 0xFF0010C4;    // get: b: i32
inline constexpr uint32_t kRecentEntry = 0xFF0010C5;    // b: RecentFileRequest*
inline constexpr uint32_t kRecentMaximum = 0xFF0010C6;  // b: i32
inline constexpr uint32_t kRecentClear = 0xFF0010C7;
inline constexpr uint32_t kColourAnnounce = 0xFF001172;  // b: ColourState*
inline constexpr uint32_t kColourState = 0xFF001173;     // b: ColourState*
inline constexpr uint32_t kFirstColour = 0xFF001174;     // b: CColourValue*
inline constexpr uint32_t kFirstRgb = 0xFF001175;        // b: three f32
inline constexpr uint32_t kFirstHls = 0xFF001176;        // b: three f32
inline constexpr uint32_t kFirstAlpha = 0xFF001177;      // b: f32
inline constexpr uint32_t kFirstPacked = 0xFF001178;     // get: b: u32
inline constexpr uint32_t kSecondColour = 0xFF001179;
inline constexpr uint32_t kSecondRgb = 0xFF00117A;
inline constexpr uint32_t kSecondHls = 0xFF00117B;
inline constexpr uint32_t kSecondAlpha = 0xFF00117C;
inline constexpr uint32_t kSecondPacked = 0xFF00117D;
inline constexpr uint32_t kQuarterTurn = 0xFF001183;  // b: 0 one way, non-zero the other
inline constexpr uint32_t kHalfTurn = 0xFF001184;
inline constexpr uint32_t kMoveToolMode = 0xFF00118D;       // b: i32
inline constexpr uint32_t kScratchFolder = 0xFF00118F;      // b: gCBasePath*
inline constexpr uint32_t kPaintingShown = 0xFF0011A8;      // to the UI
inline constexpr uint32_t kBackupGenerations = 0xFF0011A9;  // b: u32
inline constexpr uint32_t kKeepBackups = 0xFF0011AA;
inline constexpr uint32_t kCountBackups = 0xFF0011AB;
inline constexpr uint32_t kReservedQuery = 0xFF0011AC;
inline constexpr uint32_t kUpdateClientStop = 0xFF0F0014;

}  // namespace engine_msg

// 0xFF001105's record: the tool of an id, made when `create` is non-zero and none exists.
struct FindToolRequest {
  int32_t toolId = -1;
  int32_t create = 0;
  void* tool = nullptr;  // out: CToolBase*
};

// 0xFF0010C5's record: the entry at an index, emptied outside the list.
struct RecentFileRequest {
  int32_t index = 0;
  gCString path;
};
