/*
 * Gives a layer without content its default answers and keeps the scratch rows that group
 * compositing works in. Resize, Rotate90 and CopyFrom all end in the virtual SetSize, so a class
 * that overrides it is reached from each of them. A size change touches no band row: the row
 * accessors below call EnsureBandBuffers first, which grows a row to the current width on demand.
 */
#include "engine/layers/base/CLayerBase.h"

#include <atomic>

namespace {
// Ids are never reused, so a stale id can never name another layer.
std::atomic<uint32_t> gNextLayerId{1};
}  // namespace

// Relaxed order is enough: the increment is atomic, so two threads get different ids, and no other
// data is published through the counter.
CLayerBase::CLayerBase() : uniqueId_(gNextLayerId.fetch_add(1, std::memory_order_relaxed)) {}

CLayerBase::~CLayerBase() = default;

int64_t CLayerBase::HandleMessage(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }

gCStatus CLayerBase::Resize(const CellResizeRequest& request) {
  return SetSize(request.width, request.height);
}

gCStatus CLayerBase::Rotate90(uint32_t) { return SetSize(GetHeight(), GetWidth()); }
gCStatus CLayerBase::Rotate180() { return kStatusOk; }
bool CLayerBase::IsEmpty() { return true; }
int32_t CLayerBase::GetWidth() const { return static_cast<int32_t>(width_); }
int32_t CLayerBase::GetHeight() const { return static_cast<int32_t>(height_); }
IPoint CLayerBase::GetSize() const { return {GetWidth(), GetHeight()}; }

// Negative sides are refused before either field is written, so a failed call keeps the old size;
// zero is accepted.
gCStatus CLayerBase::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return kStatusBadParameter;
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
  return kStatusOk;
}

gCStatus CLayerBase::SetImageSize(int32_t, int32_t) { return kStatusOk; }

// The size goes first because it can fail, and then this layer's settings are still its own.
gCStatus CLayerBase::CopyFrom(CLayerBase* other) {
  if (!other || other->type_ != type_) return kStatusBadParameter;
  const gCStatus status = SetSize(other->GetWidth(), other->GetHeight());
  if (status != 0) return status;
  CopySettingsFrom(*other);
  return kStatusOk;
}

void CLayerBase::CopySettingsFrom(const CLayerBase& other) {
  opacity_ = other.opacity_;
  visible_ = other.visible_;
  blendMode_ = other.blendMode_;
  bumpBlend_ = other.bumpBlend_;
  locked_ = other.locked_;
  auxFlag_ = other.auxFlag_;
  paintLocked_ = other.paintLocked_;
  positionLocked_ = other.positionLocked_;
  lockAll_ = other.lockAll_;
}

gCStatus CLayerBase::BeginTransformAt(FPoint) { return kStatusHandled; }
void CLayerBase::AdjustPaperForResize(const CellResizeRequest&, IPoint) {}

gCStatus CLayerBase::WriteFile(gCStream* stream, uint32_t, CImage16*, gCProgress*) {
  return WriteProperties(stream, 0);
}

gCStatus CLayerBase::Write(gCStream* stream) { return WriteProperties(stream, 1); }
gCStatus CLayerBase::WriteRasterCopy(gCStream*, uint32_t, gCProgress*) { return kStatusOk; }
gCStatus CLayerBase::BeginTransform() { return kStatusOk; }
gCStatus CLayerBase::PageOut() { return kStatusOk; }
gCStatus CLayerBase::PageIn() { return kStatusOk; }
bool CLayerBase::IsResident() { return true; }

gCStatus CLayerBase::SetName(const gCString& name) { return name_.Assign(name); }

gCStatus CLayerBase::RefuseLocked() {
  return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
}

// Clamps instead of failing: band -1 uses entry 0, and a band past the end shares the last entry.
LayerBandEntry& CLayerBase::Band(int32_t band) {
  if (band < 0) band = 0;
  if (band >= kLayerBandCount) band = kLayerBandCount - 1;
  return bands_[band];
}

// Rows only grow: a layer narrowed from 800 to 600 keeps its 800 pixels.
void CLayerBase::EnsureBandBuffers(int32_t band) {
  LayerBandEntry& entry = Band(band);
  const int32_t width = GetWidth();
  const uint64_t need = width > 0 ? static_cast<uint64_t>(width) : 0;
  if (entry.row.GetSize() >= need) return;
  // Each band grows only its own row, but allocation goes under the lock all the same, so
  // that the renderers' first calls of a band never race on one entry.
  std::lock_guard<std::mutex> lock(bandLock_);
  // Checked again because another thread may have grown the row while this one waited for the
  // lock.
  if (entry.row.GetSize() < need) {
    // Without memory the row stays as it was; callers read its length.
    (void)entry.row.SetSize(need, 1);
  }
}

// Stores only the pointer; the pixels stay the caller's and must outlive the band's stay in the
// group.
void CLayerBase::SetBandBuffer(uint32_t* saved, int32_t band) {
  EnsureBandBuffers(band);
  Band(band).saved = saved;
}

uint32_t* CLayerBase::GetBandBuffer(int32_t band) {
  EnsureBandBuffers(band);
  return Band(band).saved;
}

uint32_t* CLayerBase::GetBandRow(int32_t band) {
  EnsureBandBuffers(band);
  return Band(band).row.GetData();
}

// Can exceed the width after narrowing, or fall short of it when allocation failed.
int64_t CLayerBase::GetBandRowLength(int32_t band) {
  EnsureBandBuffers(band);
  return static_cast<int64_t>(Band(band).row.GetSize());
}
