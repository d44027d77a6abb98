// The swatch file and the swatch block: a count, the colours, a version line and the names.
#include <algorithm>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/PresetLines.h"
#include "ui/data/SwatchToolboxHost.h"

namespace {

// Ids come from this running counter and are not stored in swatch files, so reading the same file
// twice gives its swatches different ids.
uint32_t gNextSwatchId = 0;

// Reading treats version 2 and above alike: names follow the version line.
constexpr int32_t kWrittenVersion = 3;

}  // namespace

CKV3SwatchInfo::CKV3SwatchInfo(uint32_t listNumber) : id(gNextSwatchId++), list(listNumber) {}

// Moves the stream: it is rewound first and left after the header line, so a caller must
// reposition it before reading anything else.
uint32_t CKV3SwatchManager::IsSwatchStream(gCStream* stream) {
  if (stream == nullptr || stream->Rewind() != kStatusOk) return 0;
  gCString line;
  if (ReadPresetLine(stream, &line) != kStatusOk) return 0;
  TrimPresetLine(&line);
  return line == LibraryText(kSwatchHeaderText) ? 1 : 0;
}

// Reads a whole swatch file: header line, record tag, 64-bit size, then the block. With a null
// target the swatches go to the manager's own list and messages are sent; a caller's own target is
// filled silently.
gCStatus CKV3SwatchManager::ParseSwatches(uint32_t list, gCStream* stream, uint32_t replace,
                                          SwatchList* target) {
  if (stream == nullptr) return kStatusOk;
  const bool own = target == nullptr;
  if (own && (target = GetList(list)) == nullptr) return kStatusBadParameter;
  if (const gCStatus status = stream->Rewind()) return status;
  gCString line;
  if (const gCStatus status = ReadPresetLine(stream, &line)) return status;
  TrimPresetLine(&line);
  if (line != LibraryText(kSwatchHeaderText)) return kStatusInvalidFile;
  uint32_t tag = 0;
  if (const gCStatus status = stream->ReadUInt32(&tag)) return status;
  if (tag != kSwatchRecord) return kStatusInvalidFile;
  int64_t size = 0;
  if (const gCStatus status = stream->ReadInt64(&size)) return status;
  // Read aside: a damaged file leaves the list as it was.
  SwatchList read;
  if (const gCStatus status = ReadSwatchBlock(list, stream, &read)) return status;
  if (replace) {
    if (own) {
      // An id of 0xFFFFFFFF with a real list number means the whole list goes. The message is sent
      // before the clear, while the swatches still exist.
      SwatchRemoval cleared{0xFFFFFFFFu, list};
      (void)ForwardToUI(kMsgSwatchRemoved, reinterpret_cast<uint64_t>(this),
                        reinterpret_cast<uint64_t>(&cleared));
    }
    target->clear();
  }
  for (auto& swatch : read) target->push_back(std::move(swatch));
  // Only list 1 tells the engine that the painting changed; both lists tell the interface.
  if (own) {
    if (list == 1) Changed();
    ListChanged(list);
  }
  return kStatusOk;
}

// Appends to the target and never clears it. The version line lies behind the colours, so the
// method first jumps ahead to learn the version, then returns to the start and reads in order.
gCStatus CKV3SwatchManager::ReadSwatchBlock(uint32_t list, gCStream* stream, SwatchList* target) {
  if (stream == nullptr) return kStatusOk;
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  const bool own = target == nullptr;
  if (own && (target = GetList(list)) == nullptr) return kStatusBadParameter;
  // Nothing left to read means no swatches, which matches WriteSwatchBlock writing nothing for an
  // empty list.
  if (stream->IsEOF()) return kStatusOk;
  int32_t count = 0;
  if (const gCStatus status = stream->ReadInt32(&count)) return status;
  if (count < 0) return kStatusInvalidFile;
  const int64_t length = stream->GetLength();
  const int64_t left = length - start;
  // Computed in 64 bits, because a large count times 4 would overflow 32. With 3 colours this is
  // 12, so the version line is sought at start + 16, and only if more than 16 bytes are left.
  const int64_t colourBytes = static_cast<int64_t>(count) * 4;
  const gCString prefix = LibraryText(kSwatchVersionText);
  int32_t version = 1;
  if (left > colourBytes + 4) {
    gCString line;
    if (stream->Seek(static_cast<uint64_t>(start + 4 + colourBytes)) == kStatusOk &&
        ReadNulText(stream, &line) == kStatusOk) {
      TrimPresetLine(&line);
      // At least one character must follow the prefix. Otherwise the version stays 1 and no names
      // are read.
      if (line.GetLength() > prefix.GetLength() && BeginsWith(line, prefix))
        version = line.MidToEnd(prefix.GetLength()).ToInt();
    }
  }
  if (const gCStatus status = stream->Seek(static_cast<uint64_t>(start))) return status;
  if (stream->IsEOF()) return kStatusOk;
  if (const gCStatus status = stream->ReadInt32(&count)) return status;
  // No more colours than the bytes hold, however large the count.
  const int64_t present = std::min<int64_t>(count, (left - 4) / 4);
  // A count of 1000 with 24 bytes left gives (24 - 4) / 4 = 5 colours. The swatches gather here
  // first, so an error further down leaves the target untouched.
  SwatchList read;
  read.reserve(static_cast<size_t>(std::max<int64_t>(present, 0)));
  for (int64_t i = 0; i < present && !stream->IsEOF(); ++i) {
    uint32_t colour = 0;
    if (const gCStatus status = stream->ReadUInt32(&colour)) return status;
    auto swatch = std::make_unique<CKV3SwatchInfo>(list);
    swatch->colour = colour;
    read.push_back(std::move(swatch));
  }
  if (version >= 2) {
    gCString line;
    // Reads the version line again just to step past it to the first name.
    if (const gCStatus status = ReadNulText(stream, &line)) return status;
    for (auto& swatch : read) {
      // Names match colours by position. If the stream ends early, the remaining swatches stay
      // unnamed.
      if (stream->IsEOF()) break;
      if (const gCStatus status = ReadNulText(stream, &swatch->name)) return status;
    }
  }
  for (auto& swatch : read) {
    // Pins need the id, which is read before the move empties the pointer.
    if (version >= 2 && list == 1) GetSwatchToolboxHost()->Pin(swatch->id);
    target->push_back(std::move(swatch));
  }
  return kStatusOk;
}

// The interface is told even when reading fails. Changed is not called, so loading does not send
// kMsgPaintingChanged.
gCStatus CKV3SwatchManager::ReadPaintingSwatches(gCStream* stream) {
  const gCStatus status = ReadSwatchBlock(1, stream, nullptr);
  ListChanged(1);
  return status;
}

// The header text is checked before the first write, so a missing text puts nothing in the stream.
gCStatus CKV3SwatchManager::WriteSwatches(uint32_t list, gCStream* stream,
                                          const SwatchList* source) {
  if (stream == nullptr) return kStatusOk;
  const gCString header = LibraryText(kSwatchHeaderText);
  if (IsMissingLibraryText(header)) return kStatusCreateFailed;
  if (const gCStatus status = WritePresetLine(stream, header)) return status;
  return WriteSwatchBlock(list, stream, source);
}

gCStatus CKV3SwatchManager::WriteSwatchBlock(uint32_t list, gCStream* stream,
                                             const SwatchList* source) {
  if (stream == nullptr) return kStatusOk;
  if (source == nullptr && (source = GetList(list)) == nullptr) return kStatusBadParameter;
  if (source->empty()) return kStatusOk;
  // The chunk header holds the size and comes before the data, so the block is built in memory
  // first.
  gCMemFile block;
  if (const gCStatus status = block.WriteInt32(static_cast<int32_t>(source->size()))) return status;
  for (const auto& swatch : *source)
    if (const gCStatus status = block.WriteUInt32(swatch->colour)) return status;
  const gCString version =
      LibraryText(kSwatchVersionText).Concat(gCString::FromInt(kWrittenVersion));
  if (const gCStatus status = WriteNulText(&block, version)) return status;
  // An unnamed swatch is written as "%%", so each colour has a name entry that is not empty.
  for (const auto& swatch : *source)
    if (const gCStatus status =
            WriteNulText(&block, swatch->name.IsEmpty() ? gCString(u"%%") : swatch->name))
      return status;
  const int64_t size = block.GetSize();
  if (const gCStatus status = WriteChunkHeader(stream, kSwatchRecord, size)) return status;
  return stream->WriteBytes(block.GetData(), static_cast<uint64_t>(size));
}
