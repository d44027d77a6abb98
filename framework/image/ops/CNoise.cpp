/*
 * Holds the settings of a noise effect and loads and saves them as a record of tagged chunks. The
 * setters keep the cached generator and combine functions in step with the type and blend mode,
 * and raise changed_. Read walks the record and passes each child to ReadChild, which goes through
 * those setters wherever a value has others derived from it. Children take effect as they are
 * read, so a failure part way keeps the ones before it.
 */
#include "framework/image/ops/CNoise.h"

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"

CNoise::CNoise() : gradient_(0xFF000000u, 0xFFFFFFFFu) {
  // The table is shared by all noise objects, so it is filled only when that has not been done
  // yet.
  if (!IsNoiseGradientTableFilled()) FillNoiseGradientTable();
  generator_ = GetNoiseGenerator(type_);
  combine_ = GetNoiseCombineFunction(blendMode_);
}

void CNoise::SetType(uint32_t type) {
  type_ = type;
  changed_ = 1;
  generator_ = GetNoiseGenerator(type);
}

void CNoise::SetBlendMode(uint32_t mode) {
  blendMode_ = mode;
  changed_ = 1;
  combine_ = GetNoiseCombineFunction(mode);
  // Mode 11 also needs a second generator, drawn anew on each call, including the one ReadChild
  // makes; Write does not store the drawn type.
  if (mode != 11) return;
  AdvanceNoiseSeed();
  const uint32_t* seed = NoiseSeedWords();
  // Scales 16 random bits to 0 .. kNoiseTypeCount - 1 without a division. With ten types, 0x8000
  // would give 5.
  const uint32_t drawn = (((seed[0] ^ seed[1]) & 0xFFFFu) * kNoiseTypeCount) >> 16;
  const uint32_t kept = type_;
  // SetType is borrowed to look up the drawn generator, which is copied before the second call
  // restores the real type and its generator.
  SetType(drawn);
  secondGenerator_ = generator_;
  secondType_ = drawn;
  SetType(kept);
}

void CNoise::SetScaleX(float value) {
  scaleX_ = value;
  // The other scale is pulled to within a factor of 30 of the new one: setting X to 2 brings a Y
  // of 100 down to 60, and setting X to 90 lifts a Y of 1 to 3. A value of 0 forces both to 0.
  const float upper = scaleY_ < value * 30.0f ? scaleY_ : value * 30.0f;
  scaleY_ = upper <= value / 30.0f ? value / 30.0f : upper;
  changed_ = 1;
}

void CNoise::SetScaleY(float value) {
  scaleY_ = value;
  const float upper = scaleX_ < value * 30.0f ? scaleX_ : value * 30.0f;
  scaleX_ = upper <= value / 30.0f ? value / 30.0f : upper;
  changed_ = 1;
}

gCStatus CNoise::ReadChild(gCStream* stream, uint32_t tag, int64_t size) {
  gCStatus status = 0;
  // A child too short for its value is skipped like an unknown one.
  auto has = [&](int64_t bytes) { return size >= bytes; };
  switch (tag) {
    case kNoiseGradientTag:
      return gradient_.ReadFromStream(stream);
    case kNoiseActiveTag:
      if (has(4) && (status = stream->ReadInt32(&active_)) == 0) changed_ = 1;
      return status;
    case kNoiseAngleTag:
      if (has(4) && (status = stream->ReadFloat(&angle_)) == 0) changed_ = 1;
      return status;
    case kNoiseAmountTag:
      if (has(4) && (status = stream->ReadFloat(&blendAmount_)) == 0) changed_ = 1;
      return status;
    case kNoisePanTag:
      if (has(8) && (status = stream->ReadFloat(&panX_)) == 0 &&
          (status = stream->ReadFloat(&panY_)) == 0)
        changed_ = 1;
      return status;
    case kNoiseSeedTag:
      if (has(8) && (status = stream->ReadUInt64(&seed_)) == 0) changed_ = 1;
      return status;
    case kNoiseScaleTag: {
      float x = 0, y = 0;
      if (!has(8)) return 0;
      if ((status = stream->ReadFloat(&x)) != 0 || (status = stream->ReadFloat(&y)) != 0)
        return status;
      // Both values are read before either is set. Y is set last and so is kept exactly, while X
      // may be pulled towards it: a stored 100 and 1 end as 30 and 1.
      SetScaleX(x);
      SetScaleY(y);
      return 0;
    }
    case kNoiseTypeTag:
    case kNoiseBlendTag: {
      uint32_t value = 0;
      if (!has(4)) return 0;
      if ((status = stream->ReadUInt32(&value)) != 0) return status;
      if (tag == kNoiseTypeTag) {
        SetType(value);
      } else {
        SetBlendMode(value);
      }
      return 0;
    }
    default:
      return 0;
  }
}

gCStatus CNoise::Read(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  uint32_t tag = 0;
  uint64_t size = 0;
  gCStatus status = stream->ReadUInt32(&tag);
  if (status != 0) return status;
  if (tag != kNoiseRecordTag) return kStatusBadParameter;
  if ((status = stream->ReadUInt64(&size)) != 0) return status;
  if (stream->IsEOF()) return 0;
  const int64_t length = stream->GetLength();
  // What is left of the record: at most what the stream holds after its header.
  uint64_t left = size;
  while (left >= 1) {
    const int64_t pos = stream->Tell();
    ChunkHeader child;
    if (pos < 0) return kStatusReadWrite;
    if ((status = ReadChunkHeader(stream, &child)) != 0) return status;
    // Each child must fit both in the record and in the stream: a size that does not can only
    // be damage, and following it could seek anywhere.
    const int64_t room = length - pos - static_cast<int64_t>(kChunkHeaderSize);
    if (child.size < 0 || child.size > room ||
        static_cast<uint64_t>(child.size) + kChunkHeaderSize > left)
      return kStatusInvalidFile;
    // The check above keeps this unsigned subtraction from wrapping round to a huge remainder.
    left -= kChunkHeaderSize + static_cast<uint64_t>(child.size);
    if ((status = ReadChild(stream, child.tag, child.size)) != 0) return status;
    // The next child is found from this one's start and size, not from where ReadChild stopped, so
    // unknown tags, short values and extra bytes are all passed over.
    const uint64_t end =
        static_cast<uint64_t>(pos) + kChunkHeaderSize + static_cast<uint64_t>(child.size);
    if ((status = stream->Seek(end)) != 0) return status;
    // Once the stream reports its end after a whole child, the read succeeds even if the declared
    // size has bytes left.
    if (stream->IsEOF()) break;
  }
  return 0;
}

gCStatus CNoise::Write(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  ChunkSizePatch record, gradient;
  const FPoint scale{scaleX_, scaleY_};
  const FPoint pan{panX_, panY_};
  gCStatus status = BeginChunk(stream, kNoiseRecordTag, &record);
  if (status == 0) status = WriteChunkFPoint(stream, kNoiseScaleTag, &scale);
  if (status == 0) status = WriteChunkFloat32(stream, kNoiseAngleTag, angle_);
  if (status == 0) status = WriteChunkInt32(stream, kNoiseActiveTag, active_);
  if (status == 0) status = WriteChunkFPoint(stream, kNoisePanTag, &pan);
  if (status == 0) status = WriteChunkFloat32(stream, kNoiseAmountTag, blendAmount_);
  if (status == 0) status = WriteChunkUInt32(stream, kNoiseTypeTag, type_);
  if (status == 0) status = WriteChunkUInt32(stream, kNoiseBlendTag, blendMode_);
  // The gradient writes its own tag and version inside this chunk, which ReadFromStream expects
  // after the chunk header. The chunk must be closed before the record that encloses it.
  if (status == 0) status = BeginChunk(stream, kNoiseGradientTag, &gradient);
  if (status == 0) status = gradient_.Write(stream);
  if (status == 0) status = EndChunk(stream, gradient);
  if (status == 0) status = WriteChunkUInt64(stream, kNoiseSeedTag, seed_);
  if (status == 0) status = EndChunk(stream, record);
  return status;
}
