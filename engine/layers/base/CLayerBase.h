#pragma once
#include <cstdint>
#include <mutex>

#include "engine/cells/PaintBlendFunction.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/base/LayerReadContext.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage16;
class gCProgress;
class gCStream;
struct GammaTables;

// -1 until a class or the layer manager types it; 1 to 3 are group markers (1 open, 2 closed
// begin marker, 3 end marker); 0, 4 and 5 own paint cells.
enum LayerType : int32_t {
  kLayerUntyped = -1,
  kLayerPaint = 0,
  kLayerGroupOpen = 1,
  kLayerGroupClosed = 2,
  kLayerGroupEnd = 3,
  kLayerText = 4,
  kLayerSticker = 5,
};

inline bool IsPaintTypeLayer(int32_t type) { return type == 0 || type == 4 || type == 5; }
inline bool IsGroupBeginMarker(int32_t type) { return type == 1 || type == 2; }

// One render band's scratch: a pixel row at least the layer's width, and the row and opacity
// multiplier a group's begin marker restores, as they were when the band entered the group.
struct LayerBandEntry {
  CMemBlockT<uint32_t> row;
  uint32_t* saved = nullptr;
  float multiplier = 1.0f;
};

// The base of every layer and, on its own, a group marker in the layer list: the properties
// every layer shares, their records, the values the group pass derives, per-band scratch rows
// and a unique id.
class CLayerBase : public gCCmdTarget {
 public:
  CLayerBase();
  ~CLayerBase() override;
  CLayerBase(const CLayerBase&) = delete;
  CLayerBase& operator=(const CLayerBase&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // The operations every layer answers; a marker has no content.
  virtual gCStatus Resize(const CellResizeRequest& request);
  virtual gCStatus Rotate90(uint32_t direction);
  virtual gCStatus Rotate180();
  virtual bool IsEmpty();
  virtual int32_t GetWidth() const;
  virtual int32_t GetHeight() const;
  virtual IPoint GetSize() const;
  virtual gCStatus SetSize(int32_t width, int32_t height);
  virtual gCStatus SetImageSize(int32_t width, int32_t height);
  // kStatusBadParameter between layers of different types. The name is not copied.
  virtual gCStatus CopyFrom(CLayerBase* other);
  // kStatusHandled: nothing to transform there.
  virtual gCStatus BeginTransformAt(FPoint point);
  virtual void AdjustPaperForResize(const CellResizeRequest& request, IPoint oldSize);
  // A marker writes its property records in the variable form.
  virtual gCStatus WriteFile(gCStream* stream, uint32_t selfContained, CImage16* mask,
                             gCProgress* progress);
  // The settings alone, in the fixed-size form (undo records).
  virtual gCStatus Write(gCStream* stream);
  virtual gCStatus WriteRasterCopy(gCStream* stream, uint32_t selfContained, gCProgress* progress);
  virtual gCStatus BeginTransform();
  virtual gCStatus PageOut();
  virtual gCStatus PageIn();
  virtual bool IsResident();

  // Reads `length` bytes of this layer's records from the position. Every record must lie
  // inside the records around it: kStatusInvalidFile for one that does not (or a negative size), a
  // reader's status for damage inside; what was read before stays. A null context reads as the
  // clipboard and the undo journal do.
  gCStatus ReadRecords(gCStream* stream, int64_t length, gCProgress* progress,
                       const LayerReadContext* context = nullptr);
  // One record, the stream after its header; `size` may grow when the reader took following
  // records itself. Unknown tags are skipped with kStatusOk.
  virtual gCStatus ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                                  const LayerReadScope& scope);
  // After every record of one ReadRecords call was read: a layer whose content is built from
  // its records (the text layer) builds it once here.
  virtual gCStatus FinishReadRecords(const LayerReadContext* context) {
    (void)context;
    return kStatusOk;
  }

  // The property container: fixed-size (every name padded to 250 characters) or variable. A
  // longer name is cut to 250 characters first, here too. kStatusReadWrite when the container did
  // not come out at its computed size.
  gCStatus WriteProperties(gCStream* stream, uint32_t fixedSize);

  // Empty or null empties the name; when memory runs out the old name stays.
  gCStatus SetName(const gCString& name);
  const gCString& GetName() const { return name_; }

  // Refuses a change for the locks: tells the UI (0xFF0010CF) and returns its answer.
  gCStatus RefuseLocked();

  // Band rows. Every band index (clamped to 0..7) has its entry; Ensure sizes the band's row
  // to the layer's width, cleared, when it is shorter (the layer widened since). When memory
  // runs out the row stays as it was. Widths change only between renders.
  void EnsureBandBuffers(int32_t band);
  void SetBandBuffer(uint32_t* saved, int32_t band);
  uint32_t* GetBandBuffer(int32_t band);
  // The opacity multiplier a group's begin marker restores. Per band: bands run at once.
  void SetBandMultiplier(float multiplier, int32_t band) { Band(band).multiplier = multiplier; }
  float GetBandMultiplier(int32_t band) { return Band(band).multiplier; }
  // The row and how many pixels it holds (0 and null when it could not be made).
  uint32_t* GetBandRow(int32_t band);
  int64_t GetBandRowLength(int32_t band);

  // Group steps of a bottom-to-top compositing pass, for every group marker met (others are
  // ignored). The row form composites `count` pixels of a row through band 0 with each
  // group's own blend; the pixel form one pixel through the caller's band and function.
  static void CompositeGroupRow(CLayerBase* marker, CLayerBase* const* list, int32_t listCount,
                                int32_t index, int32_t count, int32_t row, uint32_t*& target,
                                float& multiplier, const GammaTables* gamma);
  static void CompositeGroupPixel(CLayerBase* marker, int32_t band, CLayerBase* const* list,
                                  int32_t listCount, uint32_t*& target, float& multiplier,
                                  PaintBlendFunction function, PaintBlendPass* pass);

  // Properties.
  float GetOpacity() const { return opacity_; }
  void SetOpacity(float opacity) { opacity_ = opacity; }
  uint32_t GetVisible() const { return visible_; }
  void SetVisible(uint32_t visible) { visible_ = visible ? 1 : 0; }
  uint32_t GetBlendMode() const { return blendMode_; }
  void SetBlendMode(uint32_t mode) { blendMode_ = mode; }
  uint32_t GetBumpBlend() const { return bumpBlend_; }
  void SetBumpBlend(uint32_t mode) { bumpBlend_ = mode; }
  int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  uint32_t GetLocked() const { return locked_; }
  void SetLocked(uint32_t v) { locked_ = v ? 1 : 0; }
  uint32_t GetPaintLocked() const { return paintLocked_; }
  void SetPaintLocked(uint32_t v) { paintLocked_ = v ? 1 : 0; }
  uint32_t GetPositionLocked() const { return positionLocked_; }
  void SetPositionLocked(uint32_t v) { positionLocked_ = v ? 1 : 0; }
  uint32_t GetLockAll() const { return lockAll_; }
  void SetLockAll(uint32_t v) { lockAll_ = v ? 1 : 0; }
  uint32_t GetAuxFlag() const { return auxFlag_; }
  void SetAuxFlag(uint32_t v) { auxFlag_ = v ? 1 : 0; }
  FPoint GetContentOffset() const { return contentOffset_; }
  uint32_t GetPaperOffsetRead() const { return paperOffsetRead_; }
  uint32_t GetFresh() const { return fresh_; }
  void SetFresh(uint32_t v) { fresh_ = v; }
  uint32_t GetUniqueId() const { return uniqueId_; }

  // Written by the layer manager's group pass.
  int32_t groupDepth = 0;
  int32_t groupBeginIndex = -1;
  float effectiveOpacity = 1.0f;
  uint32_t effectiveExpanded = 1;
  uint32_t effectiveVisible = 1;

 protected:
  bool PaintLockedOrAll() const { return paintLocked_ || lockAll_; }
  bool PositionLockedOrAll() const { return positionLocked_ || lockAll_; }

  float opacity_ = 1.0f;
  uint32_t visible_ = 1;
  uint32_t blendMode_ = 0;
  uint32_t bumpBlend_ = 0;
  gCString name_;
  int32_t type_ = kLayerUntyped;
  uint32_t locked_ = 0;
  uint32_t paintLocked_ = 0;
  uint32_t positionLocked_ = 0;
  uint32_t lockAll_ = 0;
  uint32_t auxFlag_ = 0;
  FPoint contentOffset_;
  uint32_t paperOffsetRead_ = 0;
  uint32_t fresh_ = 0;
  uint32_t height_ = 0;
  uint32_t width_ = 0;

 protected:
  // Opacity, visibility, blend modes and the lock flags: what a copy of a layer takes.
  void CopySettingsFrom(const CLayerBase& other);

 private:
  LayerBandEntry& Band(int32_t band);
  // A pass-through group's step: the band's multiplier saved and scaled at its end marker,
  // restored at its begin marker. False for an isolated group.
  static bool PassThroughStep(const CLayerBase* marker, CLayerBase* group, int32_t band,
                              float& multiplier);

  LayerBandEntry bands_[kLayerBandCount];
  std::mutex bandLock_;
  uint32_t uniqueId_;
};
