#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

struct CColourValue;
class PaintingDocumentEngine;

// The painting file's version word; older versions kept the canvas paper in layer 0.
inline constexpr uint32_t kProjectFileVersion = 0x00030000;

// Which records a save writes. A complete save (exactly kProjectContentAll) adds the previews,
// the script marker and each layer's compatibility copy.
inline constexpr uint32_t kProjectContentAll = 0xFFFFFF;
inline constexpr uint32_t kContentTools = 0x1;
inline constexpr uint32_t kContentStickers = 0x2;
inline constexpr uint32_t kContentColours = 0x4;
inline constexpr uint32_t kContentView = 0x8;
inline constexpr uint32_t kContentLayerStructure = 0x10;
inline constexpr uint32_t kContentResolution = 0x20;
inline constexpr uint32_t kContentLayers = 0x40;
inline constexpr uint32_t kContentTracing = 0x80;
inline constexpr uint32_t kContentReferences = 0x100;
inline constexpr uint32_t kContentStencils = 0x200;
inline constexpr uint32_t kContentSelection = 0x400;
inline constexpr uint32_t kContentRendererClip = 0x1000;
inline constexpr uint32_t kContentToolbox = 0x2000;
inline constexpr uint32_t kContentHeader = 0x01000000;
// What the scrap canvas keeps of a painting.
inline constexpr uint32_t kProjectContentScrap = 0x01000050;

// Top-level records.
namespace ptgtag {
inline constexpr uint32_t kHeader = 0xFF003002;
inline constexpr uint32_t kFirstColourPacked = 0xFF003003;
inline constexpr uint32_t kCurrentTool = 0xFF003004;
inline constexpr uint32_t kOldToolSize = 0xFF003005;
inline constexpr uint32_t kOldStrokeCount = 0xFF003006;
inline constexpr uint32_t kOldPaperColour = 0xFF003007;
inline constexpr uint32_t kOldGrainDepth = 0xFF003008;
inline constexpr uint32_t kOldCellValue = 0xFF003009;
inline constexpr uint32_t kOldMetallic = 0xFF00300A;
inline constexpr uint32_t kOldColourImage = 0xFF00300B;
inline constexpr uint32_t kOldAmountImage = 0xFF00300C;
inline constexpr uint32_t kOldSurfaceImage = 0xFF00300D;
inline constexpr uint32_t kTracingVisible = 0xFF00300F;
inline constexpr uint32_t kTracingAuto = 0xFF003010;
inline constexpr uint32_t kTracingImage = 0xFF003011;
inline constexpr uint32_t kTracingScaleMode = 0xFF003012;
inline constexpr uint32_t kThumbnail = 0xFF003081;
inline constexpr uint32_t kToolSettings = 0xFF003082;
inline constexpr uint32_t kViewZoom = 0xFF003083;
inline constexpr uint32_t kViewRotation = 0xFF003084;
inline constexpr uint32_t kViewOffset = 0xFF003085;
inline constexpr uint32_t kPaintLayer = 0xFF003086;
inline constexpr uint32_t kCurrentLayer = 0xFF00308B;
inline constexpr uint32_t kMetallic = 0xFF00308E;
inline constexpr uint32_t kSwatches = 0xFF00308F;
inline constexpr uint32_t kTracingOpacity = 0xFF003090;
inline constexpr uint32_t kTracingScale = 0xFF003091;
inline constexpr uint32_t kTracingValue4 = 0xFF003092;
inline constexpr uint32_t kTracingOffset = 0xFF003093;
inline constexpr uint32_t kResolution = 0xFF003101;
inline constexpr uint32_t kGroupContainer = 0xFF003301;
inline constexpr uint32_t kPaintContainer = 0xFF003302;
inline constexpr uint32_t kTextLayer = 0xFF003380;
inline constexpr uint32_t kUnits = 0xFF003400;
inline constexpr uint32_t kRasterCopyFollows = 0xFF003480;
inline constexpr uint32_t kTypedContainer = 0xFF003481;
inline constexpr uint32_t kReference = 0xFF003500;
inline constexpr uint32_t kScrap = 0xFF003580;
inline constexpr uint32_t kSubCanvasView = 0xFF0035D0;
inline constexpr uint32_t kRendererClip = 0xFF003600;
inline constexpr uint32_t kStencil = 0xFF003800;
inline constexpr uint32_t kFullImage = 0xFF003B00;
inline constexpr uint32_t kStickers = 0xFF003B80;
inline constexpr uint32_t kStickerLayer = 0xFF003C80;
inline constexpr uint32_t kLayerStructure = 0xFF003E00;
inline constexpr uint32_t kRealBlending = 0xFF004000;
inline constexpr uint32_t kFirstColourHls = 0xFF004240;
inline constexpr uint32_t kSecondColourHls = 0xFF004241;
inline constexpr uint32_t kScript = 0xFF004280;
inline constexpr uint32_t kScriptMarker = 0xFF004285;
inline constexpr uint32_t kSymmetry = 0xFF004300;
inline constexpr uint32_t kGradientList = 0xFF004380;
inline constexpr uint32_t kCurrentGradient = 0xFF004383;
inline constexpr uint32_t kFillTexture = 0xFF004480;
inline constexpr uint32_t kToolbox = 0xFF004580;
inline constexpr uint32_t kTracingPath = 0xFF004581;
inline constexpr uint32_t kPresetChoice = 0xFF004582;
inline constexpr uint32_t kGrid = 0xFF004680;
inline constexpr uint32_t kSelectionMask = 0xFF004780;
}  // namespace ptgtag

// Engine messages the document sends or answers.
namespace ptgmsg {
inline constexpr uint32_t kSave = 0xFF000003;
inline constexpr uint32_t kOpen = 0xFF000004;
inline constexpr uint32_t kExport = 0xFF000006;
inline constexpr uint32_t kPaintingModified = 0xFF00000D;
inline constexpr uint32_t kModifiedFlag = 0xFF00000E;
inline constexpr uint32_t kTracingSetImage = 0xFF000028;
inline constexpr uint32_t kTracingShow = 0xFF000029;
inline constexpr uint32_t kTracingAuto = 0xFF00002A;
inline constexpr uint32_t kTracingScaleMode = 0xFF00002D;
inline constexpr uint32_t kTracingOpacity = 0xFF00002E;
inline constexpr uint32_t kTracingScale = 0xFF00002F;
inline constexpr uint32_t kTracingValue4 = 0xFF000030;
inline constexpr uint32_t kTracingOffset = 0xFF000031;
inline constexpr uint32_t kTracingPath = 0xFF000032;
inline constexpr uint32_t kSelectTool = 0xFF000034;
inline constexpr uint32_t kRefresh = 0xFF001001;
inline constexpr uint32_t kFitView = 0xFF00106F;
inline constexpr uint32_t kMetallic = 0xFF00107A;
inline constexpr uint32_t kResolution = 0xFF00107D;
inline constexpr uint32_t kUnits = 0xFF00107E;
inline constexpr uint32_t kSaved = 0xFF001096;
inline constexpr uint32_t kNewPaintingSize = 0xFF00109E;
inline constexpr uint32_t kStencilCount = 0xFF0010A6;
inline constexpr uint32_t kLayersAboutToChange = 0xFF0010AC;
inline constexpr uint32_t kReferenceCount = 0xFF0010B4;
inline constexpr uint32_t kFileOpened = 0xFF0010C2;
inline constexpr uint32_t kFileOpening = 0xFF0010C3;
inline constexpr uint32_t kRealBlending = 0xFF001134;
inline constexpr uint32_t kColoursChanged = 0xFF001172;
inline constexpr uint32_t kBackups = 0xFF0011AA;
inline constexpr uint32_t kCountBackups = 0xFF0011AB;
inline constexpr uint32_t kUpdateCheck = 0xFF001154;
inline constexpr uint32_t kFindRestart = 0xFF001158;
inline constexpr uint32_t kCheckRestart = 0xFF001159;
}  // namespace ptgmsg

// String-table texts.
inline constexpr uint32_t kStringCreatorLine = 285;
inline constexpr uint32_t kStringPaintingExtension = 150170;
inline constexpr uint32_t kStringSaving = 3000000204u;
inline constexpr uint32_t kStringOpening = 3000000203u;

// The reader's and writer's process-wide state, which the layer and tool readers consult while
// a painting is read.
struct ProjectReadState {
  uint32_t contentRead = 0;
  uint32_t fileVersion = kProjectFileVersion;
  int32_t readLayerIndex = 0;
  uint32_t skipNextLayer = 0;
  uint32_t hasLayerStructure = 0;
  float loadScale = 1.0f;
  // Set when a layer record failed: its property container is skipped with it.
  uint32_t skipNextContainer = 0;
  // Records lost to damage in the last read, and whether it ended at a record that ran past the
  // file; either makes the painting a changed one without a file.
  uint32_t lostRecords = 0;
  uint32_t truncated = 0;
  // The new painting of a header record failed: the read ends there.
  uint32_t headerFailed = 0;
};
ProjectReadState& GetProjectReadState();

// Sets the document-busy flag and gives the previous value back when it goes.
class DocumentBusyScope {
 public:
  DocumentBusyScope();
  ~DocumentBusyScope();
  DocumentBusyScope(const DocumentBusyScope&) = delete;
  DocumentBusyScope& operator=(const DocumentBusyScope&) = delete;

 private:
  uint32_t previous_;
};

// The creator line of the current layout: the string table's text, or the text the
// language-independent string file holds when no table is loaded.
gCString ProjectCreatorLine(PaintingDocumentEngine& engine);
// The painting-file extension without its dot.
gCString PaintingExtension(PaintingDocumentEngine& engine);

// A colour from 0xAARRGGBB (alpha from its byte, clamped) and from hue, lightness and
// saturation; both derive the other half of the value.
void SetColourFromPacked(CColourValue* colour, uint32_t packed);
void SetColourHls(CColourValue* colour, float hue, float lightness, float saturation);
