#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImage.h"

class CImNav16;
class WorkerJob;

inline constexpr uint32_t kPropPickupResist = 3000000070u;  // 1 - pickup strength
inline constexpr uint32_t kPropFlatWash = 3000000089u;

// The brush's own paint and a dab's reach live in fixed 80 x 80 grids; larger dabs are worked
// on a scaled copy so the per-dab head work never grows with the size.
inline constexpr int32_t kWaterHeadSide = 80;
inline constexpr int32_t kWaterHeadCentre = 40;
inline constexpr int32_t kWaterHeadMaxBox = 78;

// Inputs of one pickup or deposit band; they must outlive the jobs, so they live in the tool.
struct WaterBandRecord {
  StrokeTarget* target = nullptr;
  IRect rect;
  float size = 0.0f;
  int32_t firstRow = 0;  // from rect.top
  int32_t rowCount = 0;
  int32_t zero = 0;
};

struct HeadBlurRecord {
  IRect head;
  int32_t firstLine = 0;
  int32_t lineCount = 0;
  int32_t rows = 1;  // 1 rows, 0 columns, kBlurBothPasses the whole head
};
inline constexpr int32_t kBlurBothPasses = 2;

struct UndoSaveRecord {
  StrokeTarget* target = nullptr;
  IRect rect;
  gCStatus status = kStatusOk;
};

// Translucent washes: the brush carries an 80 x 80 head of paint cells that picks up wet paint
// and is smoothed before every dab; each dab floods a wet mask along paint still wet under it
// and deposits head paint where the mask, lowered by exhaustion and grain, passes one half,
// with a darkened rim just inside that edge. Flat mode stamps soft discs; wash-buffer mode lays
// coverage into the transit tiles that the stroke finish merges in the current colour.
class CWaterColour : public CToolBase {
 public:
  CWaterColour();
  ~CWaterColour() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override;
  uint32_t SupportsAutoClean() override { return 1; }
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 3.0f; }
  float GetMaxSize() override { return 120.0f; }
  float GetDabSpacing(float size) override { return size / 20.0f + 0.1f; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  // ---- Kernels; 0, or kStatusNoMemory when the wet mask cannot be locked ----
  gCStatus BlurHead(const IRect& head);
  gCStatus BlurHeadRows(const IRect& head, int32_t firstLine, int32_t lineCount);
  gCStatus BlurHeadColumns(const IRect& head, int32_t firstLine, int32_t lineCount);
  gCStatus PickUpBand(StrokeTarget* target, const IRect& rect, float size, int32_t firstRow,
                      int32_t rowCount);
  gCStatus DepositBand(StrokeTarget* target, const IRect& rect, float size, int32_t firstRow,
                       int32_t rowCount);
  // Stretches the mask over the head rectangle to a peak of 65535.
  static void NormaliseMask(CImNav16* mask);

  PaintCell& HeadCell(int32_t x, int32_t y) { return head_[y * kWaterHeadSide + x]; }
  CImage16& WetMask() { return wetMask_; }
  float GetDilution() const { return dilution_; }
  float GetPaintLoad() const { return paintLoad_; }
  float GetPickupStrength() const { return pickupStrength_; }
  float GetWorkingDilution() const { return workDilution_; }
  float GetWorkingLoad() const { return workLoad_; }
  float GetWorkingPickup() const { return workPickup_; }
  uint32_t GetFlatMode() const { return flatMode_; }
  uint32_t GetWashBuffer() const { return washBuffer_; }
  // How many bands the last dab's pickup was queued in (0 inline).
  int32_t GetQueuedPickupBands() const { return queuedPickupBands_; }

 protected:
  // Dabs of fewer cells run on this thread: handing their bands to the pool costs more than
  // it saves, and the bands give the same cells either way.
  int64_t pooledDabCells_ = 100 * 100;
  // Test switch: the deposit four cells at a time where it can (off: one by one only).
  bool quadDeposit_ = true;
  // Test switch: the 256-bit forms where the processor has them (off: 128-bit only).
  bool wideLanes_ = true;
  // Test switch: a dab whose rings come out as the last dab's, with the same blur, takes the
  // last dab's finished mask (off: every mask blurred and stretched).
  bool keepMask_ = true;
  // Test switch: a one-to-one head's pickup walks with the deposit, band by band (off: the
  // pickup over every band first).
  bool pickWithDeposit_ = true;
  // Test switch: a deposit on the painting thread reads its grain from the stroke's memo, which
  // the probe filled (off: from the grain image).
  bool grainMemoDeposit_ = true;

 private:
  // StepSegment holds the size to 480, so a dab box is at most 482 cells across.
  static constexpr int32_t kMaxDabBox = 512;
  // The dab's box side N, its head side n and the head rectangle.
  struct DabBox {
    int32_t ix, iy, big, small;
    IRect head;
  };
  static DabBox BoxFor(float x, float y, float size);
  struct DabColumns;
  // Where canvas cell c lies in the head rectangle (from `origin`), and the nearest head cell.
  static float HeadPos(int32_t c, int32_t centre, const DabBox& box, int32_t origin);
  static int32_t NearestHead(float pos, int32_t side);
  // Steps 6 to 11 of a dab whose clamped rectangle has area.
  gCStatus PaintDab(StrokeTarget* target, const IRect& rect, float size, const DabBox& box);
  // The wet mask of one dab: disc, rings into wet cells, blur. The caller normalises, unless
  // *finished says the mask is the kept one, already normalised.
  gCStatus BuildMask(StrokeTarget* target, CImNav16* mask, const DabBox& box, const IRect& rect,
                     float size, bool* finished);
  // The last mask's rings and blur, and the finished mask they gave: the head moves a fraction
  // of its radius a dab, and over even wetness its rings often come out the same.
  struct KeptMask {
    bool ready = false;    // `finished` is the blur and stretch of `rings`
    bool pending = false;  // `rings` taken, `finished` still to be taken from this dab
    int32_t width = 0, height = 0;
    float p = -1.0f;  // the blur's passes, -1 for none
    uint16_t rings[kWaterHeadSide * kWaterHeadSide];
    uint16_t finished[kWaterHeadSide * kWaterHeadSide];
    // What the rings hang on, when `keyed`: the pen's place in its cell, the size, the
    // rectangle from the pen's cell and the wet flags of its cells (half `wet` of wetBoxes_).
    bool keyed = false;
    float ox = 0.0f, oy = 0.0f, size = 0.0f;
    IRect from;
    int32_t wet = 0;
    // The last dab took the kept mask: over dry paper, where none does, the flags are not read.
    bool taken = true;
  };
  // The head line of every box line, and the first box lines whose head line is inside the
  // head rectangle and past it.
  struct BoxLines {
    int32_t head[kMaxDabBox];
    int32_t firstIn, firstPast;
  };
  // `wetBox` holds the wet flags of the rectangle's cells, row by row, or is null for reads
  // from the map.
  void SpreadMaskLine(StrokeTarget* target, CImNav16* mask, const DabBox& box, const IRect& rect,
                      const BoxLines& lines, float size, int32_t i, int32_t side,
                      const uint8_t* wetBox, uint32_t* flag);
  void ReadWetLine(StrokeTarget* target, int32_t cx, int32_t cy, bool across, int32_t count,
                   uint8_t* wet) const;
  // The remaining paint 0 to 65536 after the strokes's steps so far.
  int32_t RemainingPaint() const;
  // What every pick of a dab shares.
  struct PickTerms {
    uint32_t colour;  // the current colour, opaque: the tint's target
    int32_t metal;
    float tintWeight, ar;  // ar: the strength per unit of reach
    int64_t u0;
    uint32_t floor;   // the least mask value whose reach is above 0
    bool plainRound;  // every strength u ar, u to 65536, rounds half up within the int range
  };
  PickTerms PickTermsNow();
  // The grain range of the dab's rectangle; its bands join `group` when given (and are left
  // for its owner to await), else they are awaited here.
  void MeasureGrain(StrokeTarget* target, const IRect& rect, float size, WorkerJob* group);
  gCStatus RunBands(StrokeTarget* target, const IRect& rect, float size, const DabBox& box,
                    bool pickup);
  // A scaled head's wet mask stepped across to the dab's columns, once for both kernels and
  // every band; the bands read it only while `maskAcrossReady_`.
  void StepMaskAcross(const CImNav16& mask, const IRect& rect, const DabBox& box);

  static uint32_t BlurHeadJob(void* tool, uint64_t index);
  static uint32_t PickUpJob(void* tool, uint64_t index);
  static uint32_t DepositJob(void* tool, uint64_t index);
  static uint32_t NormaliseMaskJob(void* tool, uint64_t unused);
  static uint32_t UndoSaveJob(void* tool, uint64_t unused);

  float paintLoad_ = 1.0f;
  float dilution_ = 0.5f;
  float pickupStrength_ = 0.5f;
  uint32_t flatMode_ = 0;
  uint32_t washBuffer_ = 0;
  PaintCell head_[kWaterHeadSide * kWaterHeadSide] = {};
  CImage16 wetMask_;
  gCArray<WaterBandRecord> bandRecords_;
  gCArray<HeadBlurRecord> blurRecords_;
  UndoSaveRecord undoRecord_;
  CImNav16* normaliseTarget_ = nullptr;
  float workDilution_ = 0.5f;
  float workLoad_ = 1.0f;
  float workPickup_ = 0.5f;
  int32_t queuedPickupBands_ = 0;
  bool pooled_ = false;  // this dab's kernels run in bands on the pool
  bool maskAcrossReady_ = false;
  // This dab's deposit bands pick as they go: its head is one to one.
  bool pickInDeposit_ = false;
  // This dab's deposit runs in one band on the painting thread.
  bool depositInline_ = false;
  KeptMask keptMask_;
  // Two halves of wetBoxCells_ flags each, the kept dab's and this one's; made at first need.
  uint8_t* wetBoxes_ = nullptr;
  int64_t wetBoxCells_ = 0;
  uint16_t maskAcross_[kWaterHeadSide * kMaxDabBox] = {};
};
