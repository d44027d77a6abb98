/*
 * Lists, sets, reports, saves and loads the palette knife's settings, which are members shared by
 * all five methods. The mode and the fixed-angle flag decide which rows the panel shows, so
 * SetProperty announces a new list when either is set. Setting a value, apart from the size, and
 * loading a record both end in SetUpHead, so the head follows the new values. WriteOwnSettings and
 * ReadOwnSettings must keep the same order of fields, because the record carries no names.
 */
#include <cstdint>

#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "framework/core/gCStream.h"

namespace {

// Holds values from a stream to 0 to 1; SetProperty stores most of its floats as they are given.
float ReadClamped(float value) { return ClampSetting(value, 0.0f, 1.0f); }

}  // namespace

// The fullest case is eight rows: mode and weight, five for the blob and edge settings, and size.
// A new row must still fit the sixteen.
gCStatus CPaletteKnifeNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  CToolProperty rows[16];
  int32_t n = 0;
  rows[n++] = {kPropKnifeMode, kPropertyImageChoice, 5, 50130, 50135};
  rows[n++] = {kPropWeight, kPropertySlider};
  if (Blade()) {
    rows[n++] = {kPropLoading, kPropertySlider};
    rows[n++] = {kPropAutoClean, kPropertyFlag};
    rows[n++] = {kPropFixedHeadAngle, kPropertyFlag};
    if (fixedHeadAngle_ != 0) rows[n++] = {kPropHeadAngle, kPropertySlider};
  } else if (mode_ == kSmudgeSmear) {
    rows[n++] = {kPropSmearCarry, kPropertySlider};
  } else if (mode_ == kSmudgeBlur) {
    rows[n++] = {kPropBlurAmount, kPropertySlider};
  } else {
    for (uint32_t id :
         {kPropEdgeSoftness, kPropBlobSize, kPropBlobShape, kPropBlobSoftness, kPropBlobTravel})
      rows[n++] = {id, kPropertySlider};
  }
  rows[n++] = {kPropSize, kPropertySize};
  return AppendToolProperties(list, rows, n);
}

gCStatus CPaletteKnifeNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropKnifeMode: {
      const int32_t m = paint::Round(value);
      // Rounds first, then holds to 0 to 4, so 7 selects mode 4 and -1 selects mode 0.
      mode_ = static_cast<uint32_t>(m < 0 ? 0 : (m > 4 ? 4 : m));
      if (!IsSilentClone()) {
        // The panels only listen; their answers change nothing here.
        (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this),
                          kPropKnifeMode);
        // Modes from kSmudgeSmear up report auto clean as on, while autoClean_ keeps its own value
        // for the other modes. The message carries the address of this local, which is good only
        // until ForwardToUI returns.
        uint32_t flag = autoClean_ != 0 || mode_ >= kSmudgeSmear ? 1u : 0u;
        (void)ForwardToUI(kMsgAutoCleanChanged, reinterpret_cast<uintptr_t>(this),
                          reinterpret_cast<uintptr_t>(&flag));
      }
      break;
    }
    case kPropFixedHeadAngle:
      fixedHeadAngle_ = value != 0.0f ? 1u : 0u;
      if (!IsSilentClone())
        (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this),
                          kPropFixedHeadAngle);  // the panel only listens
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropLoading:
      paintAmount_ = value;
      break;
    case kPropBlurAmount:
      blurAmount_ = value;
      break;
    case kPropAutoClean:
      SetAutoClean(value != 0.0f ? 1u : 0u);
      break;
    case kPropHeadAngle:
      headAngle_ = value;
      break;
    case kPropEdgeSoftness:
      edgeSoftness_ = value;
      break;
    case kPropBlobSize:
      blobSize_ = value;
      break;
    case kPropBlobShape:
      blobShape_ = value;
      break;
    case kPropBlobSoftness:
      blobSoftness_ = value;
      break;
    case kPropBlobTravel:
      blobTravel_ = value;
      break;
    case kPropSmearCarry:
      smearCarry_ = value;
      break;
    case kPropSize:
      SetSize(value);
      // Returns before the SetUpHead below, unlike the other cases.
      return kStatusOk;
    default:
      break;
  }
  // An unknown id also gets here: it changes no setting, yet the head is set up again and the
  // status is ok.
  SetUpHead();
  return kStatusOk;
}

// Flags come back as 1 or 0 and the mode as a whole number. An unknown id gives 0, which looks the
// same as a setting of 0.
float CPaletteKnifeNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropKnifeMode:
      return static_cast<float>(mode_);
    case kPropWeight:
      return GetWeight();
    case kPropLoading:
      return paintAmount_;
    case kPropBlurAmount:
      return blurAmount_;
    case kPropAutoClean:
      return autoClean_ != 0 ? 1.0f : 0.0f;
    case kPropFixedHeadAngle:
      return fixedHeadAngle_ != 0 ? 1.0f : 0.0f;
    case kPropHeadAngle:
      return headAngle_;
    case kPropEdgeSoftness:
      return edgeSoftness_;
    case kPropBlobSize:
      return blobSize_;
    case kPropBlobShape:
      return blobShape_;
    case kPropBlobSoftness:
      return blobSoftness_;
    case kPropBlobTravel:
      return blobTravel_;
    case kPropSmearCarry:
      return smearCarry_;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

// Twelve values, 48 bytes by the reader's count. The first failed write stops the rest and its
// status is returned.
gCStatus CPaletteKnifeNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteInt32(static_cast<int32_t>(mode_));
  for (float v : {blurAmount_, smearCarry_, edgeSoftness_, blobSize_, blobShape_, blobSoftness_,
                  blobTravel_, paintAmount_})
    if (status == 0) status = stream->WriteFloat(v);
  if (status == 0) status = stream->WriteUInt32(autoClean_ != 0 ? 1u : 0u);
  if (status == 0) status = stream->WriteUInt32(fixedHeadAngle_ != 0 ? 1u : 0u);
  if (status == 0) status = stream->WriteFloat(headAngle_);
  return status;
}

// length may end a record early, after 4, 8, 12, 32 or 48 bytes; it is checked ahead of each
// group, not inside one. Settings past the end keep their present values. A failed read returns at
// once, with the fields read so far already replaced and SetUpHead not run.
gCStatus CPaletteKnifeNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  int32_t mode = 0;
  gCStatus status = stream->ReadInt32(&mode);
  if (status != 0) return status;
  // A negative stored mode loads as 1, one above 4 as 4.
  mode_ = static_cast<uint32_t>(mode < 0 ? 1 : (mode > 4 ? 4 : mode));
  uint32_t read = 4;
  auto readFloat = [&](float* field) {
    float v = 0.0f;
    const gCStatus s = stream->ReadFloat(&v);
    if (s == 0) *field = ReadClamped(v);
    read += 4;
    return s;
  };
  auto readFlag = [&](uint32_t* field) {
    uint32_t v = 0;
    const gCStatus s = stream->ReadUInt32(&v);
    if (s == 0) *field = v != 0 ? 1u : 0u;
    read += 4;
    return s;
  };
  if (read < length && (status = readFloat(&blurAmount_)) != 0) return status;
  if (read < length && (status = readFloat(&smearCarry_)) != 0) return status;
  if (read < length) {
    for (float* field : {&edgeSoftness_, &blobSize_, &blobShape_, &blobSoftness_, &blobTravel_})
      if ((status = readFloat(field)) != 0) return status;
  }
  if (read < length) {
    if ((status = readFloat(&paintAmount_)) != 0) return status;
    if ((status = readFlag(&autoClean_)) != 0) return status;
    if ((status = readFlag(&fixedHeadAngle_)) != 0) return status;
    if ((status = readFloat(&headAngle_)) != 0) return status;
  }
  SetUpHead();
  return kStatusOk;
}
