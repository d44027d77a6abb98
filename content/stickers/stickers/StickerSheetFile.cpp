// The sheet record: the writer, the full reader, the summary reader and the two stream tests.
#include <algorithm>
#include <cstring>

#include "content/stickers/detail/StickerSheetTags.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/Uuid.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"

namespace {

constexpr uint32_t kHeaderTextId = 279;
constexpr int32_t kMaxIndex = 50000;
constexpr int32_t kMaxSheetSide = 50000;
constexpr int32_t kMaxGrid = 50;

// The header line's text from the string table; false when the table has none.
bool HeaderText(gCString* text) {
  GetAppString(text, kHeaderTextId, 0);
  return !(text->GetLength() >= 2 && text->Text()[0] == u'%' && text->Text()[1] == u'%');
}

// Reads the header's length plus one bytes, the last forced to zero, and tells whether they
// are the header: a text that is not empty, bytes that do not start with zero, and the 8-bit
// text up to the first zero equal to the header text.
gCStatus ReadsAsHeader(gCStream* stream, const gCString& header, uint64_t length, bool* match) {
  *match = false;
  CMemBlock bytes;
  if (!bytes.SetSize(length + 1, 1)) return kStatusNoMemory;
  const gCStatus status = stream->ReadBytes(bytes.GetData(), length + 1);
  if (status != kStatusOk) return status;
  unsigned char* b = bytes.GetData();
  b[length] = 0;
  if (header.IsEmpty()) {
    *match = b[0] == 0;
    return kStatusOk;
  }
  if (b[0] == 0) return kStatusOk;
  gCString text;
  if (text.AssignAnsi(reinterpret_cast<const char*>(b)) != kStatusOk) return kStatusNoMemory;
  *match = text == header;
  return kStatusOk;
}

enum class Header { kNone, kFound, kOther };

// Header recognition from the position: kNone when too few bytes remain to hold one (the
// stream stays), kFound with the stream after it, kOther with the stream back at the start.
gCStatus RecogniseHeader(gCStream* stream, Header* found) {
  *found = Header::kNone;
  const int64_t start = stream->Tell();
  gCString header;
  (void)HeaderText(&header);  // a missing text reads as its placeholder, which never matches
  const gCByteString bytes = header.ToAnsi();
  if (bytes.Failed()) return kStatusNoMemory;
  const uint64_t length = bytes.Size();
  if (start < 0 || stream->GetLength() - start < int64_t(length + 1)) return kStatusOk;
  bool match = false;
  const gCStatus status = ReadsAsHeader(stream, header, length, &match);
  if (status != kStatusOk) return status;
  if (match) {
    *found = Header::kFound;
    return kStatusOk;
  }
  *found = Header::kOther;
  return stream->Seek(uint64_t(start));
}

gCStatus ReadBlock(gCStream* stream, int64_t size, CMemBlock* block) {
  if (!block->SetSize(uint64_t(size), 0)) return kStatusNoMemory;
  return stream->ReadBytes(block->GetData(), uint64_t(size));
}

}  // namespace

namespace stickerfile {

gCStatus WriteImageRecord(gCStream* stream, uint32_t tag, CImageBase* image) {
  if (image->IsCompressed()) {
    const gCStatus status = image->Decompress();
    if (status != kStatusOk) return status;
  }
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(stream, tag, &patch);
  if (status == kStatusOk)
    status = SaveImageAs(stream, image, gCString(u"PNG"), DefaultImageSaveParams);
  if (status == kStatusOk) status = EndChunk(stream, patch);
  return status;
}

gCStatus ReadImagePayload(gCStream* stream, int64_t size, CImageBase* image) {
  const int64_t at = stream->Tell();
  const int64_t end = at + size;
  gCStatus status = kStatusOk;
  // A memory stream's payload is decoded where it lies (the caller has bounded it by the
  // stream's length); a file's is read into a block first.
  auto* memory = dynamic_cast<gCMemFile*>(stream);
  if (memory && memory->GetData() && at >= 0 && end <= memory->GetSize()) {
    gCOSMemBlock view(memory->GetData() + at, uint64_t(size));
    status = LoadImageFromMemory(&view, image);
  } else {
    CMemBlock block;
    status = ReadBlock(stream, size, &block);
    if (status == kStatusOk) status = LoadImageFromMemory(&block, image);
  }
  const gCStatus seek = stream->Seek(uint64_t(end));
  return status != kStatusOk ? status : seek;
}

}  // namespace stickerfile

gCStatus CStickerSheet::Write(gCStream* stream, bool withHeader) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = kStatusOk;
  if (withHeader) {
    gCString header;
    if (!HeaderText(&header)) return kStatusTextResource;
    const gCByteString bytes = header.ToAnsi();
    if (bytes.Failed()) return kStatusNoMemory;
    status = stream->WriteBytes(bytes.CStr(), bytes.Size());
    if (status == kStatusOk) status = stream->WriteUInt8(0);
    if (status != kStatusOk) return status;
  }
  static constexpr uint8_t kNoId[16] = {};
  if (std::memcmp(id_, kNoId, 16) == 0 && (status = CreateUuid(id_)) != kStatusOk) return status;
  if (!sheetImage_ || !sheetImage_->IsAllocated())
    (void)BuildSheetImage();  // a sheet whose preview cannot be drawn is stored without one
  ChunkSizePatch patch;
  status = BeginChunk(stream, stickertags::kSheet, &patch);
  if (status == kStatusOk) status = WriteChunk(stream, stickertags::kId, id_, 16);
  if (status == kStatusOk) {
    // The name is UTF-16 whatever text mode the caller left the stream in.
    const uint32_t mode = stream->IsTextMode8();
    stream->SetTextMode8(0);
    status = WriteChunkString(stream, stickertags::kName, name_);
    stream->SetTextMode8(mode);
  }
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, stickertags::kDropShadow, dropShadow_ ? 1 : 0);
  if (status == kStatusOk && grid_.x >= 1 && grid_.y >= 1)
    status = WriteChunkIPoint(stream, stickertags::kGrid, &grid_);
  if (status == kStatusOk && sheetImage_ && sheetImage_->IsAllocated())
    status = stickerfile::WriteImageRecord(stream, stickertags::kSheetImage, sheetImage_);
  if (status == kStatusOk) status = WriteChunkIPoint(stream, stickertags::kSheetSize, &sheetSize_);
  for (int32_t i = 0; i < stickers_.Count() && status == kStatusOk; ++i) {
    const CSticker* sticker = stickers_[i];
    // A sticker too small to draw is left out together with its index.
    if (!sticker || !sticker->HasImage()) continue;
    status = WriteChunkInt32(stream, stickertags::kIndex, i);
    if (status == kStatusOk) status = sticker->Write(stream);
  }
  if (status == kStatusOk) status = EndChunk(stream, patch);
  return status;
}

gCStatus CStickerSheet::Read(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  Header header;
  gCStatus status = RecogniseHeader(stream, &header);
  if (status != kStatusOk) return status;
  std::memset(id_, 0, sizeof id_);
  grid_ = {-1, -1};
  name_ = gCString();
  ChunkHeader head;
  if ((status = ReadChunkHeader(stream, &head)) != kStatusOk) return status;
  const int64_t at = stream->Tell();
  if (head.tag != stickertags::kSheet || head.size < 0 || head.size > stream->GetLength() - at)
    return kStatusReadWrite;
  readIndex_ = -1;
  Clear();
  const int64_t end = at + head.size;
  if ((status = ReadRecords(stream, end)) != kStatusOk) return status;
  PlaceInGrid();
  const gCStatus seek = stream->Seek(uint64_t(end));
  if (sheetSize_.x < 1 || sheetSize_.y < 1) return kStatusReadWrite;
  if (seek != kStatusOk) return seek;
  loaded_ = 1;
  return kStatusOk;
}

gCStatus CStickerSheet::ReadRecords(gCStream* stream, int64_t end) {
  int64_t at = stream->Tell();
  while (at < end) {
    ChunkHeader record;
    gCStatus status = kStatusOk;
    if (end - at < int64_t(kChunkHeaderSize) ||
        (status = ReadChunkHeader(stream, &record)) != kStatusOk || record.size < 0 ||
        record.size > end - at - int64_t(kChunkHeaderSize)) {
      (void)stream->Seek(uint64_t(end));  // the read fails whether or not the seek does
      return status != kStatusOk ? status : kStatusReadWrite;
    }
    if (HandleRecord(stream, record.tag, record.size, at) == kStatusNoMemory) {
      (void)stream->Seek(uint64_t(end));  // the read fails whether or not the seek does
      return kStatusNoMemory;
    }
    at += int64_t(kChunkHeaderSize) + record.size;
    if ((status = stream->Seek(uint64_t(at))) != kStatusOk) return status;
  }
  return kStatusOk;
}

// One record of the sheet. A refused or damaged record never stops the sheet; only memory
// running out does (kStatusNoMemory), as a sheet read without it would silently lack stickers.
gCStatus CStickerSheet::HandleRecord(gCStream* stream, uint32_t tag, int64_t size, int64_t head) {
  using namespace stickertags;
  switch (tag) {
    case kGrid: {
      IPoint grid;
      if (size >= 8 && stream->ReadIPoint(&grid) == kStatusOk)
        grid_ = {std::clamp(grid.x, 1, kMaxGrid), std::clamp(grid.y, 1, kMaxGrid)};
      return kStatusOk;
    }
    case kIndex: {
      int32_t index = -1;
      if (size < 4 || stream->ReadInt32(&index) != kStatusOk) index = -1;
      readIndex_ = index >= 0 && index <= kMaxIndex ? index : -1;
      return kStatusOk;
    }
    case kSheetImage: {
      if (!sheetImage_) sheetImage_ = new CImage();
      if (!sheetImage_) return kStatusNoMemory;
      const gCStatus status = stickerfile::ReadImagePayload(stream, size, sheetImage_);
      if (status != kStatusOk) sheetImage_->Free();
      return status == kStatusNoMemory ? status : kStatusOk;
    }
    case kId:
      if (size == 16) (void)stream->ReadBytes(id_, 16);  // a short read leaves a partial id
      return kStatusOk;
    case kSheetSize: {
      IPoint s;
      if (size >= 8 && stream->ReadIPoint(&s) == kStatusOk && s.x >= 1 && s.x <= kMaxSheetSide &&
          s.y >= 1 && s.y <= kMaxSheetSide)
        sheetSize_ = s;
      return kStatusOk;
    }
    case kName: {
      CMemBlock block;
      const gCStatus status = ReadBlock(stream, size, &block);
      if (status != kStatusOk) return status == kStatusNoMemory ? status : kStatusOk;
      const auto units = int64_t(size / 2);
      const unsigned char* b = block.GetData();
      int64_t n = 0;
      while (n < units && b[2 * n] + b[2 * n + 1] != 0 &&
             !(b[2 * n + 1] == 0 && (b[2 * n] == 0x0D || b[2 * n] == 0x0A)))
        ++n;
      // Little-endian units put together one by one, so the bytes read alike in either build.
      CMemBlockT<char16_t> text;
      if (!text.SetSize(uint64_t(n) + 1, 0)) return kStatusNoMemory;
      for (int64_t i = 0; i < n; ++i) text.GetData()[i] = char16_t(b[2 * i] | b[2 * i + 1] << 8);
      return name_.AssignN(text.GetData(), n);
    }
    case kDropShadow: {
      int32_t v = 0;
      if (size >= 4 && stream->ReadInt32(&v) == kStatusOk) dropShadow_ = v != 0 ? 1 : 0;
      return kStatusOk;
    }
    case kSticker: {
      // A sticker read while no index is current has nowhere to go.
      if (readIndex_ < 0) return kStatusOk;
      if (stickers_.Count() <= readIndex_) {
        const int32_t from = stickers_.Count();
        if (stickers_.Reserve(readIndex_ + 1) != kStatusOk) return kStatusNoMemory;
        for (int32_t i = from; i <= readIndex_; ++i) (void)stickers_.Add(nullptr);  // reserved
      }
      CSticker*& entry = stickers_[readIndex_];
      if (!entry) entry = new CSticker();
      if (!entry) return kStatusNoMemory;
      if (stream->Seek(uint64_t(head)) != kStatusOk) return kStatusOk;
      const gCStatus status = entry->Read(stream, size + int64_t(kChunkHeaderSize));
      if (status == kStatusOk) {
        stickerSize_.x = std::max(stickerSize_.x, entry->GetSize().x);
        stickerSize_.y = std::max(stickerSize_.y, entry->GetSize().y);
      }
      return status == kStatusNoMemory ? status : kStatusOk;
    }
    default:
      return kStatusOk;
  }
}

// A grid without a size gives the size; stickers without a position sit in their cells.
void CStickerSheet::PlaceInGrid() {
  if (grid_.x < 1 || grid_.y < 1) return;
  if (sheetSize_.x < 1 || sheetSize_.y < 1) {
    const int64_t w = int64_t(stickerSize_.x) * grid_.x, h = int64_t(stickerSize_.y) * grid_.y;
    sheetSize_ = w <= INT32_MAX && h <= INT32_MAX ? IPoint{int32_t(w), int32_t(h)} : IPoint{};
  }
  if (sheetSize_.x < 1 || sheetSize_.y < 1) return;
  const double width = sheetSize_.x, height = sheetSize_.y;
  for (int32_t i = 0; i < stickers_.Count(); ++i) {
    CSticker* sticker = stickers_[i];
    if (!sticker || !(sticker->GetSheetPosition() == FPoint{-1.0f, -1.0f})) continue;
    const int32_t c = i % grid_.x, r = i / grid_.x;
    const double x = (width * c / grid_.x + sticker->GetSize().x / 2.0) / width;
    const double y = (height * r / grid_.y + sticker->GetSize().y / 2.0) / height;
    sticker->SetSheetPosition({float(std::clamp(x, 0.0, 1.0)), float(std::clamp(y, 0.0, 1.0))});
  }
}

gCStatus CStickerSheet::ReadSummary(gCStream* stream, StickerSheetSummary* summary) {
  if (!stream || !summary) return kStatusBadParameter;
  Header header;
  gCStatus status = RecogniseHeader(stream, &header);
  if (status != kStatusOk) return status;
  if (header == Header::kOther) return kStatusReadWrite;
  ChunkHeader head;
  if ((status = ReadChunkHeader(stream, &head)) != kStatusOk) return status;
  int64_t at = stream->Tell();
  if (head.tag != stickertags::kSheet || head.size < 0 || head.size > stream->GetLength() - at)
    return kStatusReadWrite;
  std::memset(summary->id, 0, sizeof summary->id);
  const int64_t end = at + head.size;
  // The records that stand at the front, each only where it comes next.
  static constexpr struct {
    uint32_t tag;
    int64_t least, most;
  } kFront[] = {{stickertags::kId, 16, 16},
                {stickertags::kName, 2, INT64_MAX},
                {stickertags::kDropShadow, 0, INT64_MAX},
                {stickertags::kGrid, 8, 8},
                {stickertags::kSheetImage, 0, INT64_MAX},
                {stickertags::kSheetSize, 8, 8}};
  for (const auto& expected : kFront) {
    if (end - at < int64_t(kChunkHeaderSize)) break;
    ChunkHeader record;
    if ((status = ReadChunkHeader(stream, &record)) != kStatusOk) return status;
    const int64_t payload = at + int64_t(kChunkHeaderSize);
    if (record.tag != expected.tag || record.size < expected.least || record.size > expected.most ||
        record.size > end - payload) {
      if ((status = stream->Seek(uint64_t(at))) != kStatusOk) return status;
      continue;
    }
    if (record.tag == stickertags::kId) {
      status = stream->ReadBytes(summary->id, 16);
    } else if (record.tag == stickertags::kSheetImage) {
      if (!summary->sheetImage) summary->sheetImage = new CImage();
      status = summary->sheetImage
                   ? stickerfile::ReadImagePayload(stream, record.size, summary->sheetImage)
                   : kStatusNoMemory;
    } else if (record.tag == stickertags::kSheetSize) {
      status = stream->ReadIPoint(&summary->sheetSize);
    }
    if (status != kStatusOk) return status;
    at = payload + record.size;
    if ((status = stream->Seek(uint64_t(at))) != kStatusOk) return status;
  }
  return kStatusOk;
}

uint32_t IsStickerSheetStream(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->Rewind();
  Header header;
  if (status == kStatusOk) status = RecogniseHeader(stream, &header);
  uint32_t tag = 0;
  if (status == kStatusOk) status = stream->ReadUInt32(&tag);
  if (status != kStatusOk) return status;
  return tag == stickertags::kSheet ? 1u : 0u;
}

bool IsStickerSheetFile(gCStream* stream) {
  gCString header;
  if (!stream || !HeaderText(&header)) return false;
  if (stream->Rewind() != kStatusOk) return false;
  const gCByteString bytes = header.ToAnsi();
  if (bytes.Failed()) return false;
  if (stream->GetLength() <= int64_t(bytes.Size())) return true;
  bool match = false;
  return ReadsAsHeader(stream, header, bytes.Size(), &match) == kStatusOk && match;
}
