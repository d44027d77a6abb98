#pragma once
#include <cstdint>

#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/shell/CTimer.h"

class CImageBase;
class CStickerSheet;
class gCString;
struct PSBrush;

// Where a weight of the variant table takes its value from: the columns of a row.
enum SpraySource : int32_t {
  kSourceConstant = 0,
  kSourceRandom = 1,
  kSourceCycle = 2,
  kSourceHue = 3,
  kSourceLightness = 4,
  kSourceSaturation = 5,
  kSourceAlpha = 6,
  kSourcePressure = 7,
  kSourceTilt = 8,
  kSourceBearing = 9,
  kSourceDirection = 10,
  kSourceX = 11,
  kSourceY = 12,
  kSourceCentreDistance = 13,
  kSourceTangentPressure = 14,
  kSourceTwist = 15,
};

// What a row of the variant table sets on each sprayed sticker.
enum SprayTarget : int32_t {
  kTargetSheetRow = 0,
  kTargetSheetColumn = 1,
  kTargetScale = 2,
  kTargetRotation = 3,
  kTargetHue = 4,
  kTargetLightness = 5,
  kTargetSaturation = 6,
  kTargetOpacity = 7,
  kTargetScatter = 8,
  kTargetStickerStep = 9,
};

inline constexpr int32_t kSprayRows = 10;
inline constexpr int32_t kSprayColumns = 16;

// Property ids of the tool's list, and the cursor into the variant table.
inline constexpr uint32_t kPropSprayVariantPanel = 3000000098u;
inline constexpr uint32_t kPropSprayShadowDialog = 3000000099u;
inline constexpr uint32_t kPropSpraySheet = 3000000137u;
inline constexpr uint32_t kPropSprayCursorRow = 3000000138u;
inline constexpr uint32_t kPropSprayCursorColumn = 3000000139u;
inline constexpr uint32_t kPropSprayCursorValue = 3000000140u;
inline constexpr uint32_t kPropSprayDensity = 3000000141u;
inline constexpr uint32_t kPropSprayStill = 3000000142u;
inline constexpr uint32_t kPropSprayShadow = 3000000143u;
inline constexpr uint32_t kPropSprayPaintMode = 3000000144u;
inline constexpr uint32_t kPropSprayOwnSymmetry = 3000000772u;

// Messages the tool answers.
inline constexpr uint32_t kMsgSprayLibraryChanged = 0xFF0010F4u;
inline constexpr uint32_t kMsgSprayResetSettings = 0xFF0010FCu;  // data: i32 set
inline constexpr uint32_t kMsgSprayOwnSheet = 0xFF001100u;       // data: CStickerSheet**
inline constexpr uint32_t kMsgSprayVariantValue = 0xFF001103u;   // data: SprayVariantValue*
inline constexpr uint32_t kMsgSprayShadow = 0xFF001150u;         // data: SprayShadow*
inline constexpr uint32_t kMsgSpraySheetReplaced = 0xFF0010FEu;  // a: old sheet, b: new
inline constexpr uint32_t kMsgSprayNewPainting = 0xFF000002u;

// The text list the sheet control shows.
inline constexpr uint32_t kSpraySheetTextList = 50170u;

// One table entry as 0xFF001103 carries it.
struct SprayVariantValue {
  int32_t row = 0;
  int32_t column = 0;
  float value = 0.0f;
  uint32_t notify = 0;
};

// The drop shadow as 0xFF001150 carries it: colour with alpha in its high byte, opacity 0..1.
struct SprayShadow {
  uint32_t on = 1;
  uint32_t colour = 0xFF000000u;
  float opacity = 0.625f;
  float blur = 4.0f;
  int32_t x = 2;
  int32_t y = 2;
};

class CStickerGun;

// One band of a paint-mode stamp, queued on the worker pool.
struct StickerStampJob {
  CStickerGun* tool = nullptr;
  PlacedSticker* record = nullptr;
  StrokeTarget* target = nullptr;
  IRect clip;
  IRect* changed = nullptr;
  int32_t firstRow = 0;  // from clip's top
  int32_t endRow = 0;    // exclusive
};

// The sticker spray: along a pen stroke it decides where stickers are due and works out every
// property of each from a table of weights over pen, position, colour, random and cycle
// sources. In sticker mode each becomes a placed sticker at the top of a sticker layer (with its
// undo element); in paint mode its image is stamped into the paint layer's cells.
class CStickerGun final : public CToolBase {
 public:
  CStickerGun();
  ~CStickerGun() override;
  static CToolBase* Make();

  // Set 0 the tool's own defaults, set 1 those of a tool made from a brush tip; any other set
  // clears the weights and leaves density, flags and shadow as they are.
  gCStatus ResetSettings(int32_t set);
  gCStatus ResetToDefaults() override { return ResetSettings(0); }
  float GetSizeForSample(const StrokeSample& sample) override;
  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  // One settings record whose head was read; the stream stands at its payload.
  gCStatus ReadToolRecord(gCStream* stream, uint32_t tag, int64_t size);
  void SetUpHead() override { (void)BuildSheetList(); }
  float GetMinSize() override { return 4.0f; }
  float GetMaxSize() override { return 200.0f; }
  float GetDabSpacing(float size) override {
    return stillSprayOff_ == 0 ? (1.0f - density_) * size + 1.0f : 0.5f;
  }
  uint32_t PaintsWhenStill() override { return 1; }
  uint32_t SuppressStillSteps() override { return stillSprayOff_; }
  void ResetPaintLoad() override {}
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  // The canvas places stickers in mode 0 and paints in mode 1.
  uint32_t GetMode() override { return paintMode_; }
  void SetMode(uint32_t mode) override { paintMode_ = mode != 0 ? 1u : 0u; }

  float GetVariantValue(int32_t row, int32_t column) const;
  void SetVariantValue(float value, int32_t row, int32_t column);
  // 0xFF001072 to the engine with the value under the cursor.
  void NotifyVariantValue();

  // The library's sheets into text list 50170, then the current sheet found again.
  gCStatus BuildSheetList();
  // The tool's own sheet made of a brush tip; the tool takes the image (a pooled one is copied).
  gCStatus SetSheetFromImage(CImageBase* image, const gCString& name);

  // One sticker of the state onto the segment's layer: a placed sticker on a sticker layer, a
  // stamp into a paint layer's cells.
  gCStatus StampSticker(StrokeTarget* target, IRect* changed, const PlacedStickerState& state);
  // Rows [firstRow, endRow) of clip of a built sticker image over the paint layer's cells.
  gCStatus StampStickerRows(PlacedSticker* record, StrokeTarget* target, const IRect& clip,
                            IRect* changed, int32_t firstRow, int32_t endRow);
  static uint32_t RunStampJob(void* job, uint64_t);

  // ---- The evaluators: weights of one row, sources s3..s15 (s0..s2 unused), segment counter k
  // and the generator, which each evaluation advances once ----
  static float EvaluateVariant(const float* weights, const float* sources, uint32_t k,
                               ToolRandom& random, bool wrap, bool raise);
  static int32_t EvaluateVariantIndex(int32_t n, const float* weights, const float* sources,
                                      uint32_t k, ToolRandom& random, uint32_t cycleMode);
  static float EvaluateVariantBipolar(const float* weights, const float* sources, uint32_t k,
                                      ToolRandom& random);
  // A number in [0, 1) from the generator.
  static double Draw(ToolRandom& random);

  const uint8_t* GetSheetId() const { return sheetId_; }
  CStickerSheet* GetCurrentSheet() const { return currentSheet_; }
  CStickerSheet* GetOwnSheet() const { return ownSheet_; }
  float GetDensity() const { return density_; }
  uint32_t GetStillSprayOff() const { return stillSprayOff_; }
  uint32_t GetOwnSymmetry() const { return ownSymmetry_; }
  uint32_t GetShadowOn() const { return shadowOn_; }
  SprayShadow GetShadow() const;
  float GetNextSpacing() const { return nextSpacing_; }
  uint32_t GetLastStickerTime() const { return lastStickerTime_; }
  ToolRandom& SprayRandom() { return spray_; }
  const float* VariantRow(int32_t row) const { return variantTable_[row < 0 ? 0 : row % 10]; }
  // The sources of the last step (16 values).
  const float* LastSources() const { return sources_; }

 private:
  // The weights, flags and shadow of a default set, without the base's reset.
  void ApplyDefaultSet(int32_t set);
  void DeleteOwnSheet();
  // The sheet the id names: the own sheet, else the manager's; null for none.
  CStickerSheet* FindSheetById();
  // The step's pen colour (ARGB): the tracing image under the pen, else the paint colour.
  uint32_t PenColour(const PenState& pen);
  void FillSources(const PenState& pen, float size);
  // The index into the sheet's stickers of the step.
  int32_t PickSticker(uint32_t k);
  // The state placed once per copy; the changed rectangles joined.
  gCStatus PlaceCopies(StrokeTarget* target, IRect* dirty, const PlacedStickerState& state);
  gCStatus StampIntoPaint(StrokeTarget* target, IRect* changed, const PlacedStickerState& state);
  void NoteStickerTime();

  uint8_t sheetId_[16] = {};
  CStickerSheet* currentSheet_ = nullptr;
  float variantTable_[kSprayRows][kSprayColumns] = {};
  float density_ = 0.5f;
  uint32_t stillSprayOff_ = 0;
  uint32_t paintMode_ = 0;
  uint32_t ownSymmetry_ = 1;
  uint32_t shadowOn_ = 1;
  IPoint shadowOffset_{2, 2};
  uint32_t shadowColour_ = 0xFF000000u;
  float shadowOpacity_ = 0.625f;
  float shadowBlur_ = 4.0f;
  int32_t cursorRow_ = 0;
  int32_t cursorColumn_ = 0;
  float distanceSinceSticker_ = 0.0f;
  uint32_t lastStickerTime_ = 0;
  int64_t lastStickerSeconds_ = 0;
  uint64_t lastStickerMicros_ = 0;
  CTimer timer_;
  float nextSpacing_ = 0.0f;
  int32_t tableRows_ = 0;
  int32_t tableColumns_ = 0;
  CStickerSheet* ownSheet_ = nullptr;
  gCArray<StickerStampJob> stampJobs_;
  // Zero when the tool is made and never reseeded: the spray's own sequence runs on across
  // strokes.
  ToolRandom spray_;
  FPoint lastPosition_;
  bool lastPositionSet_ = false;
  float sources_[kSprayColumns] = {};
};

// The sticker layer's blend of a pixel over a cell (BlendStickerPixel), bit for bit, with the
// divisions of the three channels of a half-covered cell made by one reciprocal.
uint32_t BlendSprayPixel(uint32_t pixel, uint32_t cell);

// Registers the tool's maker (id 4920) with the tool factory.
void RegisterStickerGun();

// A brush tip as the spray's sheet: tips under 3 x 3 are ignored, the tool takes the brush
// defaults and a density from the spacing, and tips under 200 x 200 are enlarged first.
gCStatus ConvertPSBrushToStickerSheet(CStickerGun* tool, const PSBrush& brush);

// The sheet id a spray settings record (as a tool preset keeps it: tool id, common block, own
// block) names as its current sheet; false when the record is damaged or names none. Read
// without a tool, so a package can learn which sheet a preset needs.
bool ReadSpraySettingsSheetId(gCStream& settings, uint8_t sheetId[16]);
