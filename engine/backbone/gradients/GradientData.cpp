/*
 * Turns a gradient into the tagged records of a data block and back. Writing puts out the name,
 * the smoothness and, for each non-empty point list, a count followed by one nested record per
 * point. Reading uses WalkRecords at two levels: over the block, and inside each point record for
 * its fields. WriteData expects its caller to have written the kGradientName tag already, while
 * ReadData needs that tag at the stream's position.
 */
#include "engine/backbone/detail/GradientRecordIO.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"

namespace {

// Walks the records of [start, start + size): `visit` gets each record whose payload lies inside,
// with the stream at its payload. A header cut short or a size past the end stops the walk at
// the end, so no damaged size moves the reader outside its block.
template <typename Visit>
gCStatus WalkRecords(gCStream* stream, uint64_t start, uint64_t size, Visit&& visit) {
  uint64_t consumed = 0;
  while (consumed < size) {
    const uint64_t left = size - consumed;
    // Stopping here, or at an oversized payload below, still gives kStatusOk when the final seek
    // works, so a cut block is no error in itself; ReadData notices lost points by its counts.
    if (left < kChunkHeaderSize) break;
    uint32_t tag = 0;
    uint64_t length = 0;
    gCStatus status = stream->ReadUInt32(&tag);
    if (status == kStatusOk) status = stream->ReadUInt64(&length);
    if (status != kStatusOk) return status;
    // left is at least kChunkHeaderSize here, so the subtraction cannot wrap, whereas adding the
    // header size to a length near the 64-bit limit could.
    if (length > left - kChunkHeaderSize) break;
    visit(tag, length);
    consumed += kChunkHeaderSize + length;
    // The seek is absolute, so a visitor may read part of a payload or none of it and the next
    // header is still found.
    status = stream->Seek(start + consumed);
    if (status != kStatusOk) return status;
  }
  return stream->Seek(start + size);
}

// A field's value when the record holds it; a shorter record leaves the field as it was.
bool ReadFieldFloat(gCStream* stream, uint64_t size, float* value) {
  float v = 0.0f;
  if (size < 4 || stream->ReadFloat(&v) != kStatusOk) return false;
  *value = ClampGradientUnit(v);
  return true;
}

// A colour point's payload is itself a run of records. The source is set first, so a point without
// a source record gets kGradientFirstColour; other missing fields keep what the caller's point
// held.
gCStatus ReadColourPoint(gCStream* stream, uint64_t size, KVGradientPoint* point) {
  point->colourSource = kGradientFirstColour;
  return WalkRecords(stream, gradientio::Position(stream), size, [&](uint32_t tag, uint64_t n) {
    switch (tag) {
      case kColourPointSource: {
        int32_t source = 0;
        if (n < 4 || stream->ReadInt32(&source) != kStatusOk) break;
        // Held to 0..2: a stored -1 becomes 0 and a stored 7 becomes 2.
        point->colourSource = source < 0 ? 0u : (source > 2 ? 2u : static_cast<uint32_t>(source));
        break;
      }
      case kColourPointColour: {
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        if (n < 12 || stream->ReadFloat3(&rgb[0], &rgb[1], &rgb[2]) != kStatusOk) break;
        point->red = ClampGradientUnit(rgb[0]);
        point->green = ClampGradientUnit(rgb[1]);
        point->blue = ClampGradientUnit(rgb[2]);
        break;
      }
      case kColourPointPosition:
        (void)ReadFieldFloat(stream, n, &point->position);  // a short field is passed over
        break;
      case kColourPointMidpoint:
        (void)ReadFieldFloat(stream, n, &point->midpoint);
        break;
      default:
        break;
    }
  });
}

gCStatus ReadAlphaPoint(gCStream* stream, uint64_t size, KVAlphaPoint* point) {
  return WalkRecords(stream, gradientio::Position(stream), size, [&](uint32_t tag, uint64_t n) {
    // Short fields are passed over, as unknown ones are.
    if (tag == kAlphaPointAlpha) (void)ReadFieldFloat(stream, n, &point->alpha);
    if (tag == kAlphaPointPosition) (void)ReadFieldFloat(stream, n, &point->position);
    if (tag == kAlphaPointMidpoint) (void)ReadFieldFloat(stream, n, &point->midpoint);
  });
}

}  // namespace

gCStatus CGradientDef::WriteData(gCStream* stream) const {
  // Two bytes per UTF-16 unit plus six for the CR, LF and zero that WriteTextLine adds: a
  // four-letter name gives 4 * 2 + 6 = 14. The two must agree, or the reader would look for the
  // next header in the wrong place.
  const uint64_t nameSize = name_.IsEmpty() ? 0 : static_cast<uint64_t>(name_.GetLength()) * 2 + 6;
  gCStatus status = stream->WriteUInt64(nameSize);
  if (status == kStatusOk && nameSize != 0) status = gradientio::WriteTextLine(stream, name_);
  if (status == kStatusOk) status = WriteChunkFloat32(stream, kGradientSmoothness, smoothness_);
  // The count has to precede its points, since ReadData drops a point that no count has announced.
  // An empty list writes neither, which reads back as zero announced and zero held.
  if (status == kStatusOk && colourPoints_.Count() > 0) {
    status = WriteChunkUInt32(stream, kGradientColourCount,
                              static_cast<uint32_t>(colourPoints_.Count()));
    for (const KVGradientPoint& point : colourPoints_) {
      if (status != kStatusOk) break;
      // The fields are gathered in memory because the point record's header, which holds the
      // payload size, goes out before the payload.
      gCMemFile fields;
      const float rgb[3] = {point.red, point.green, point.blue};
      status = WriteChunkUInt32(&fields, kColourPointSource, point.colourSource);
      if (status == kStatusOk) status = WriteChunkFloat3(&fields, kColourPointColour, rgb);
      if (status == kStatusOk)
        status = WriteChunkFloat32(&fields, kColourPointPosition, point.position);
      if (status == kStatusOk)
        status = WriteChunkFloat32(&fields, kColourPointMidpoint, point.midpoint);
      if (status == kStatusOk)
        status = gradientio::WriteWholeRecord(stream, kGradientColourPoint, &fields);
    }
  }
  if (status == kStatusOk && alphaPoints_.Count() > 0) {
    status =
        WriteChunkUInt32(stream, kGradientAlphaCount, static_cast<uint32_t>(alphaPoints_.Count()));
    for (const KVAlphaPoint& point : alphaPoints_) {
      if (status != kStatusOk) break;
      gCMemFile fields;
      status = WriteChunkFloat32(&fields, kAlphaPointAlpha, point.alpha);
      if (status == kStatusOk)
        status = WriteChunkFloat32(&fields, kAlphaPointPosition, point.position);
      if (status == kStatusOk)
        status = WriteChunkFloat32(&fields, kAlphaPointMidpoint, point.midpoint);
      if (status == kStatusOk)
        status = gradientio::WriteWholeRecord(stream, kGradientAlphaPoint, &fields);
    }
  }
  return status;
}

gCStatus CGradientDef::ReadData(gCStream* stream, int64_t size) {
  // Checked before Clear, so a size that cannot be right leaves the gradient as it was. A later
  // failure leaves whatever had been read by then.
  if (size < 0 || static_cast<uint64_t>(size) > gradientio::Remaining(stream))
    return kStatusReadWrite;
  Clear();
  uint32_t announcedColours = 0, announcedAlphas = 0;
  const gCStatus status = WalkRecords(
      stream, gradientio::Position(stream), static_cast<uint64_t>(size),
      [&](uint32_t tag, uint64_t n) {
        switch (tag) {
          case kGradientName:
            // WriteData stores an empty name as size 0, so an unnamed gradient comes back as
            // "Fred".
            if (n == 0) {
              (void)name_.Assign(u"Fred");  // a name that cannot be held stays empty
            } else {
              gCString text;
              if (gradientio::ReadTrimmedLine(stream, n, &text) == kStatusOk)
                name_ = std::move(text);
            }
            break;
          case kGradientSmoothness:
            (void)ReadFieldFloat(stream, n, &smoothness_);  // a short field is passed over
            break;
          case kGradientColourCount: {
            uint32_t count = 0;
            // A count is taken until the first colour point is stored; later ones are ignored, so
            // the limit cannot move while points are being added.
            if (colourPoints_.Count() == 0 && n >= 4 && stream->ReadUInt32(&count) == kStatusOk)
              announcedColours = count;
            break;
          }
          case kGradientAlphaCount: {
            uint32_t count = 0;
            if (alphaPoints_.Count() == 0 && n >= 4 && stream->ReadUInt32(&count) == kStatusOk)
              announcedAlphas = count;
            break;
          }
          case kGradientColourPoint: {
            // Points ahead of their count or beyond it are dropped: with 2 announced, a third is
            // passed over.
            if (announcedColours <= static_cast<uint32_t>(colourPoints_.Count())) break;
            KVGradientPoint point;
            // A point whose fields cannot all be walked is left out; so is one that cannot be
            // held, which the count check below then reports.
            if (ReadColourPoint(stream, n, &point) == kStatusOk) (void)colourPoints_.AddKey(point);
            break;
          }
          case kGradientAlphaPoint: {
            if (announcedAlphas <= static_cast<uint32_t>(alphaPoints_.Count())) break;
            KVAlphaPoint point;
            if (ReadAlphaPoint(stream, n, &point) == kStatusOk) (void)alphaPoints_.AddKey(point);
            break;
          }
          default:
            break;
        }
      });
  if (status != kStatusOk) return status;
  // An announced 3 with 2 points held gives kStatusInvalidFile, although the gradient keeps those
  // 2.
  if (static_cast<uint32_t>(colourPoints_.Count()) != announcedColours ||
      static_cast<uint32_t>(alphaPoints_.Count()) != announcedAlphas)
    return kStatusInvalidFile;
  return kStatusOk;
}
