/*
 * Connects the oil brush's settings to the property interface and to the settings stream. The same
 * ten ids are listed, set and read back as floats, with flags travelling as 0.0 or 1.0, while
 * seven of the underlying fields are saved and loaded in a fixed order. A change to a setting
 * other than the size, and a completed load, end in SetUpHead so that the head follows the new
 * values.
 */
#include <cstdint>
#include <iterator>

#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/OilBrush.h"
#include "framework/core/gCStream.h"

gCStatus COilPaintNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  // An id added here also needs a case in SetProperty and in GetProperty; without one a set stores
  // nothing and a get returns 0.
  const CToolProperty rows[] = {
      {kPropWeight, kPropertySlider},    {kPropThinning, kPropertySlider},
      {kPropLoading, kPropertySlider},   {kPropDryPaint, kPropertyFlag},
      {kPropAutoClean, kPropertyFlag},   {kPropHeadAspect, kPropertySlider},
      {kPropHeadAngle, kPropertySlider}, {kPropStreakMix, kPropertySlider},
      {kPropBlunt, kPropertyFlag},       {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus COilPaintNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropThinning:
      thinning_ = value;
      break;
    case kPropLoading:
      loading_ = value;
      break;
    case kPropAutoClean:
      SetAutoClean(value != 0.0f ? 1u : 0u);
      break;
    case kPropDryPaint:
      dryPaint_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropHeadAspect:
      headAspect_ = value;
      break;
    case kPropHeadAngle:
      headAngle_ = value;
      break;
    case kPropStreakMix:
      streakMix_ = value;
      break;
    case kPropBlunt:
      blunt_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSize:
      // Returns here instead of breaking, so a size change skips the SetUpHead below. Unknown ids
      // do reach it, but store nothing.
      SetSize(value);
      return 0;
    default:
      break;
  }
  SetUpHead();
  return 0;
}

float COilPaintNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropThinning:
      return thinning_;
    case kPropLoading:
      return loading_;
    case kPropAutoClean:
      return autoClean_ != 0 ? 1.0f : 0.0f;
    case kPropDryPaint:
      return dryPaint_ != 0 ? 1.0f : 0.0f;
    case kPropHeadAspect:
      return headAspect_;
    case kPropHeadAngle:
      return headAngle_;
    case kPropStreakMix:
      return streakMix_;
    case kPropBlunt:
      return blunt_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

// The order is the format: ReadOwnSettings takes the fields back by position, seven of 4 bytes
// each, 28 in all. The first failing write stops the rest and its status is returned.
gCStatus COilPaintNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(thinning_);
  if (status == 0) status = stream->WriteFloat(loading_);
  if (status == 0) status = stream->WriteUInt32(blunt_);
  if (status == 0) status = stream->WriteUInt32(dryPaint_);
  if (status == 0) status = stream->WriteFloat(headAspect_);
  if (status == 0) status = stream->WriteFloat(headAngle_);
  if (status == 0) status = stream->WriteFloat(streakMix_);
  return status;
}

gCStatus COilPaintNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  // Each field only while the block still holds it: a short block from an older file keeps
  // the current values and never reads into the next record.
  uint32_t read = 0;
  auto real = [&](float* field) -> gCStatus {
    // With a length of 12, thinning, loading and blunt are read and the four later calls return
    // here with success. A failed read leaves its field untouched.
    if (read + 4 > length) return kStatusOk;
    float value = 0.0f;
    const gCStatus status = stream->ReadFloat(&value);
    if (status != 0) return status;
    read += 4;
    *field = ClampSetting(value, 0.0f, 1.0f);
    return kStatusOk;
  };
  auto flag = [&](uint32_t* field) -> gCStatus {
    if (read + 4 > length) return kStatusOk;
    uint32_t value = 0;
    const gCStatus status = stream->ReadUInt32(&value);
    if (status != 0) return status;
    read += 4;
    *field = value != 0 ? 1u : 0u;
    return kStatusOk;
  };
  gCStatus status = real(&thinning_);
  if (status == 0) status = real(&loading_);
  if (status == 0) status = flag(&blunt_);
  if (status == 0) status = flag(&dryPaint_);
  if (status == 0) status = real(&headAspect_);
  if (status == 0) status = real(&headAngle_);
  if (status == 0) status = real(&streakMix_);
  if (status != 0) return status;
  // Runs once, after the last field, so the head is built from the complete set of values.
  SetUpHead();
  return 0;
}
