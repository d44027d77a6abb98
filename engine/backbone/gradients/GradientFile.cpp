/*
 * Writes, reads and recognises gradient files as a flat run of tagged records. The writer puts out
 * the header, the version, a preview if one can be made and then the data block, and the reader
 * depends on header and version coming before the data. Reading and recognising share NextRecord
 * and SkipPayload, and return to the payload's start before a skip, so it does not matter how much
 * of a payload was consumed.
 */
#include "engine/backbone/gradients/GradientFile.h"

#include "engine/backbone/detail/GradientRecordIO.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

constexpr char16_t kHeaderText[] = u"Kolvane Gradient File";

// The next record's header, when the stream holds one; false at the end or when the bytes run
// short.
bool NextRecord(gCStream* stream, uint32_t* tag, uint64_t* size) {
  if (gradientio::Remaining(stream) < 4 || stream->ReadUInt32(tag) != kStatusOk) return false;
  if (gradientio::Remaining(stream) < 8 || stream->ReadUInt64(size) != kStatusOk) return false;
  return true;
}

// Past a record's payload; false when its size reaches beyond the stream (seeking there by a
// size that wraps could move backwards, and the walk would never end).
bool SkipPayload(gCStream* stream, uint64_t size) {
  if (size > gradientio::Remaining(stream)) return false;
  return stream->Seek(gradientio::Position(stream) + size) == kStatusOk;
}

// The status tells an unreadable line from one with other text: ReadGradientFile reports the first
// as kStatusReadWrite and the second as kStatusBadParameter.
bool HeaderMatches(gCStream* stream, uint64_t size, gCStatus* status) {
  gCString text;
  *status = gradientio::ReadTrimmedLine(stream, size, &text);
  return *status == kStatusOk && text == kHeaderText;
}

gCStatus WritePreview(const CGradientDef& gradient, gCStream* stream,
                      const GradientColours& colours) {
  CImage image(kGradientPreviewWidth, kGradientPreviewHeight);
  if (!image.IsAllocated()) return kStatusOk;
  gCMemFile png;
  {
    // With keepAlpha 0 the preview's opaque checkerboard pixels replace whatever the new image
    // held. nav goes out of scope before the image is encoded.
    CImNav nav(&image);
    if (gradient.RenderPreview(nav, 0, 0, colours) != kStatusOk) return kStatusOk;
  }
  if (SaveImageAs(&png, &image, gCString(u"PNG"), DefaultImageSaveParams) != kStatusOk)
    return kStatusOk;
  // This write alone can fail the preview step; the earlier exits return kStatusOk with nothing
  // yet put into the stream, so the file simply goes without this record.
  return gradientio::WriteWholeRecord(stream, kGradientFilePreview, &png);
}

}  // namespace

gCStatus WriteGradientFile(const CGradientDef& gradient, gCStream* stream,
                           const GradientColours& colours) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->Rewind();
  const gCString header(kHeaderText);
  // Unlike a gradient's name, the header line has no closing zero: 21 units give 21 * 2 + 4 = 46
  // bytes, the 4 being the CR and LF written below.
  if (status == kStatusOk)
    status = WriteChunkHeader(stream, kGradientFileHeader, header.GetLength() * 2 + 4);
  for (int64_t i = 0; i < header.GetLength() && status == kStatusOk; ++i)
    status = stream->WriteUInt16(static_cast<uint16_t>(header.CharAt(i)));
  if (status == kStatusOk) status = stream->WriteUInt16(0x000D);
  if (status == kStatusOk) status = stream->WriteUInt16(0x000A);
  if (status == kStatusOk) status = WriteChunkInt32(stream, kGradientFileVersion, 1);
  if (status != kStatusOk) return kStatusReadWrite;
  status = WritePreview(gradient, stream, colours);
  if (status != kStatusOk) return status;
  gCMemFile block;
  // WriteData begins with the name's size, so the tag belonging to it is written here; without it
  // ReadData would take the size's bytes for a tag.
  status = block.WriteUInt32(kGradientName);
  if (status == kStatusOk) status = gradient.WriteData(&block);
  if (status == kStatusOk) status = gradientio::WriteWholeRecord(stream, kGradientFileData, &block);
  return status;
}

gCStatus ReadGradientFile(CGradientDef* gradient, gCStream* stream) {
  if (!gradient || !stream) return kStatusBadParameter;
  bool headerSeen = false;
  int32_t version = 0;
  uint32_t tag = 0;
  uint64_t size = 0;
  while (NextRecord(stream, &tag, &size)) {
    const uint64_t payloadAt = gradientio::Position(stream);
    if (tag == kGradientFileHeader) {
      gCStatus status = kStatusOk;
      if (!HeaderMatches(stream, size, &status))
        return status != kStatusOk ? kStatusReadWrite : kStatusBadParameter;
      headerSeen = true;
    } else if (tag == kGradientFileVersion) {
      if (size < 4 || stream->ReadInt32(&version) != kStatusOk) return kStatusReadWrite;
    } else if (tag == kGradientFileData) {
      // version starts at 0, so data ahead of the version record is refused as well.
      if (!headerSeen || version != 1) return kStatusBadParameter;
      // Held to the bytes the file has, whatever the size claims.
      if (size > gradientio::Remaining(stream)) return kStatusCreateFailed;
      gCMemFile block;
      // ReadData takes its records from the stream's current position, so the copy has to be
      // rewound first.
      if (block.CopyFrom(stream, payloadAt, size) != kStatusOk || block.Rewind() != kStatusOk)
        return kStatusCreateFailed;
      const gCStatus status = gradient->ReadData(&block, static_cast<int64_t>(size));
      if (status != kStatusOk) return status;
    }
    // A last record whose size runs past the end stops the loop, and the result is still
    // kStatusOk.
    if (stream->Seek(payloadAt) != kStatusOk || !SkipPayload(stream, size)) break;
  }
  return kStatusOk;
}

uint32_t IsGradientFile(gCStream* stream) {
  if (!stream) return 0;
  uint32_t found = 0;
  uint32_t tag = 0;
  uint64_t size = 0;
  while (found == 0 && NextRecord(stream, &tag, &size)) {
    const uint64_t payloadAt = gradientio::Position(stream);
    gCStatus status = kStatusOk;
    // A header with other text is skipped and the search goes on, while ReadGradientFile gives up
    // at the first such header.
    if (tag == kGradientFileHeader && HeaderMatches(stream, size, &status)) found = 1;
    if (found == 0 && (stream->Seek(payloadAt) != kStatusOk || !SkipPayload(stream, size))) break;
  }
  (void)stream->Rewind();  // a stream that cannot rewind has nothing more to lose
  return found;
}

// Gives the test the bool signature that GradientLibrary::Init takes for isItem.
bool IsGradientFileStream(gCStream* stream) { return IsGradientFile(stream) != 0; }

gCStatus SaveGradientFile(const CGradientDef& gradient, const gCString& path,
                          const GradientColours& colours) {
  gCMemFile bytes;
  const gCStatus status = WriteGradientFile(gradient, &bytes, colours);
  // Returning here leaves the path untouched, as SaveFileAtomically has not been called yet.
  if (status != kStatusOk) return status;
  const int64_t size = bytes.GetSize();
  return SaveFileAtomically(path, [&](gCStream& out) -> gCStatus {
    return size > 0 ? out.WriteBytes(bytes.GetData(), static_cast<uint64_t>(size)) : kStatusOk;
  });
}
