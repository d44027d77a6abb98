// A record's first chunks kept in memory instead of on the staging files: the journal holds the
// bytes the staging files gave before, byte for byte, whichever chunks were kept, and a kept
// buffer that cannot be had only sends its chunk to the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UndoTestSupport.h"
#include "engine/backbone/undo/UndoStageRing.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedAllocFailure.h"

namespace keptchunkstest {
namespace {

using undotest::Cell;
using undotest::FileBytes;
using undotest::Painting;
using undotest::SegmentPath;

// 32 x 32 mask tiles, the last column and row clipped: 1024 elements, five chunks of 248.
constexpr int32_t kMaskWidth = 510;
constexpr int32_t kMaskHeight = 508;
constexpr uint64_t kMaskChunk = 65536;
// 16 x 16 pixel tiles: 256 elements, five chunks of 63.
constexpr int32_t kPixelWidth = 256;
constexpr int32_t kPixelHeight = 252;
constexpr uint64_t kPixelChunk = 131072;

// Chunks of `bytes`, with the staging files they spread over.
void UseChunks(Painting& p, uint64_t bytes) {
  p.journal.SetStageChunkBytes(bytes);
  ASSERT_EQ(p.journal.Reset(p.canvas.GetWidth(), p.canvas.GetHeight()), kStatusOk);
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A mask whose upper byte tells the pixel it lies on, and whose lower byte must stay.
void PaintKeptMask(Painting& p) {
  CImage16* mask = p.canvas.GetSelectionMask();
  for (int32_t y = 0; y < mask->GetHeight(); ++y) {
    auto* row = reinterpret_cast<uint16_t*>(mask->GetPixels() + y * mask->GetStride());
    for (int32_t x = 0; x < mask->GetWidth(); ++x)
      row[x] = static_cast<uint16_t>((x * 5 + y * 11) << 8 | ((x + y) & 0xFF));
  }
  p.canvas.SetSelectionOn(1);
}

std::vector<uint16_t> KeptMaskPixels(Painting& p) {
  CImage16* mask = p.canvas.GetSelectionMask();
  std::vector<uint16_t> out;
  for (int32_t y = 0; y < mask->GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(mask->GetPixels() + y * mask->GetStride());
    out.insert(out.end(), row, row + mask->GetWidth());
  }
  return out;
}

// The type-25 record of the whole mask written from its definition: header, one element a tile
// in rows of tiles (column, row, the upper bytes of the clipped tile packed at its width, zeros
// after them), the header again.
std::vector<uint8_t> WholeMaskRecord(Painting& p) {
  CImage16* mask = p.canvas.GetSelectionMask();
  const int32_t w = mask->GetWidth(), h = mask->GetHeight();
  const int32_t columns = (w + 15) / 16, rows = (h + 15) / 16;
  std::vector<uint8_t> header;
  for (const uint32_t v :
       {static_cast<uint32_t>(kUndoSelectionMask), 1u, 1u, static_cast<uint32_t>(columns * rows)})
    PutU32(&header, v);
  std::vector<uint8_t> out = header;
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t column = 0; column < columns; ++column) {
      const size_t start = out.size();
      PutU32(&out, static_cast<uint32_t>(column));
      PutU32(&out, static_cast<uint32_t>(row));
      for (int32_t y = row * 16; y < std::min(h, row * 16 + 16); ++y)
        for (int32_t x = column * 16; x < std::min(w, column * 16 + 16); ++x) {
          uint16_t v;
          std::memcpy(&v, mask->GetPixels() + y * mask->GetStride() + x * 2, 2);
          out.push_back(static_cast<uint8_t>(v >> 8));
        }
      out.resize(start + kUndoMaskElement, 0);
    }
  out.insert(out.end(), header.begin(), header.end());
  return out;
}

// How the record's chunks are held, and what the last record kept.
struct KeptCase {
  const char* why;
  uint32_t kept;    // chunks kept at most (16, the ring's own count)
  uint64_t failAt;  // 0: no failing allocation; else the nth from the record's start on fails
  bool sticky;
  uint64_t keptChunks;  // what the record kept
};

// One record of `type` over the whole canvas, staged by one caller: its bytes in the segment.
// `warm`: a record of one tile first, none kept, so that the ring's buffers exist before any
// allocation fails and no kept buffer does.
std::vector<uint8_t> RecordOnce(Painting& p, uint32_t type, const KeptCase& c, bool warm,
                                uint64_t* attempts = nullptr) {
  const IRect all{0, 0, p.canvas.GetWidth(), p.canvas.GetHeight()};
  if (warm) {
    p.journal.SetKeptStageChunks(0);
    EXPECT_EQ(p.canvas.UndoBeginTileRecord(kUndoSelectionMask), kStatusOk);
    EXPECT_EQ(p.canvas.UndoSaveTilesInRect(nullptr, IRect{0, 0, 16, 16}), kStatusOk);
    EXPECT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  }
  p.journal.SetKeptStageChunks(c.kept);
  EXPECT_EQ(p.canvas.UndoBeginTileRecord(type), kStatusOk);
  {
    std::unique_ptr<ScopedAllocFailure> failing;
    if (c.failAt > 0) failing = std::make_unique<ScopedAllocFailure>(c.failAt, c.sticky);
    EXPECT_EQ(p.canvas.UndoSaveTilesInRect(type == kUndoTiles ? p.Paint(0) : nullptr, all),
              kStatusOk);
    EXPECT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
    if (attempts) *attempts = failing ? failing->Attempts() : 0;
  }
  EXPECT_EQ(p.journal.GetKeptStageChunks(), c.keptChunks);
  // The last record of the open segment, found by its trailer.
  const auto bytes = FileBytes(SegmentPath(p.journal, p.journal.GetSegmentIndex()));
  EXPECT_EQ(p.journal.GetEndOffset(), static_cast<int64_t>(bytes.size()));
  if (bytes.size() < 32) return {};
  const uint64_t length = 32 + uint64_t{undotest::U32At(bytes, bytes.size() - 4)} *
                                   UndoElementSize(undotest::U32At(bytes, bytes.size() - 16));
  if (length > bytes.size()) return {};
  return std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(length), bytes.end());
}

// Of the record's five chunks: all kept, or all but the one whose buffer could not be had.
constexpr uint64_t kAllThatCan = 999;

const KeptCase kKeptCases[] = {
    {"every chunk on the staging files, as before", 0, 0, false, 0},
    {"every chunk kept", 16, 0, false, kAllThatCan},
    {"the first two kept, the rest on the files", 2, 0, false, 2},
    {"no kept buffer to be had", 16, 1, true, 0},
    {"the second kept buffer not to be had", 16, 2, false, kAllThatCan},
};

// The case's record of `type`, five chunks long, on a fresh painting.
std::vector<uint8_t> RecordCase(Painting& p, uint32_t type, const KeptCase& c) {
  KeptCase expect = c;
  if (c.keptChunks == kAllThatCan) expect.keptChunks = c.failAt == 2 ? 4 : 5;
  uint64_t attempts = 0;
  auto record = RecordOnce(p, type, expect, true, &attempts);
  if (c.failAt > 0) {
    EXPECT_GT(attempts, 0u);
  }
  return record;
}

TEST(UndoKeptChunks, AWholeMaskRecordHoldsTheSameBytesWhereverItsChunksWere) {
  std::vector<uint8_t> reference;
  for (const KeptCase& c : kKeptCases) {
    SCOPED_TRACE(c.why);
    Painting p(kMaskWidth, kMaskHeight);
    UseChunks(p, kMaskChunk);
    PaintKeptMask(p);
    const auto before = KeptMaskPixels(p);
    const auto record = RecordCase(p, kUndoSelectionMask, c);
    if (reference.empty()) {
      reference = record;
      ASSERT_EQ(reference, WholeMaskRecord(p));
    }
    EXPECT_EQ(record, reference);
    // Cleared, then undone and redone exactly, the mask's lower bytes untouched.
    CImage16* mask = p.canvas.GetSelectionMask();
    for (int32_t y = 0; y < kMaskHeight; ++y)
      for (int32_t x = 0; x < kMaskWidth; ++x) {
        auto* v = reinterpret_cast<uint16_t*>(mask->GetPixels() + y * mask->GetStride()) + x;
        *v = static_cast<uint16_t>(*v & 0xFF);
      }
    const auto cleared = KeptMaskPixels(p);
    p.journal.Step(1);
    EXPECT_TRUE(KeptMaskPixels(p) == before);
    p.journal.Step(0);
    EXPECT_TRUE(KeptMaskPixels(p) == cleared);
  }
}

TEST(UndoKeptChunks, AWholeLayerRecordHoldsTheSameBytesWhereverItsChunksWere) {
  std::vector<uint8_t> reference;
  for (const KeptCase& c : kKeptCases) {
    SCOPED_TRACE(c.why);
    Painting p(kPixelWidth, kPixelHeight);
    UseChunks(p, kPixelChunk);
    p.Paint(0)->SetFresh(0);
    for (int32_t y = 0; y < kPixelHeight; y += 4)
      p.Fill(0, {0, y, kPixelWidth, y + 4},
             Cell(0xFF000000u | static_cast<uint32_t>(y) << 4, static_cast<uint16_t>(y)));
    p.Fill(0, {100, 0, 103, kPixelHeight}, Cell(0xFF00FF00u, 3));
    const auto before = p.State();
    const auto record = RecordCase(p, kUndoTiles, c);
    if (reference.empty()) {
      reference = record;
      ASSERT_EQ(reference.size(), 32u + 16u * 16u * kUndoPixelElement);
      EXPECT_EQ(undotest::U32At(reference, 0), static_cast<uint32_t>(kUndoTiles));
      EXPECT_EQ(undotest::U32At(reference, 12), 16u * 16u);
    }
    EXPECT_EQ(record, reference);
    p.Fill(0, {0, 0, kPixelWidth, kPixelHeight}, Cell(0xFF0000FFu, 9));
    const auto painted = p.State();
    p.journal.Step(1);
    EXPECT_EQ(p.State(), before);
    p.journal.Step(0);
    EXPECT_EQ(p.State(), painted);
  }
}

// Kept buffers that could not be had are asked for again by the next record; those had stay
// for the records after it, which keep their chunks with no allocation; a smaller count keeps
// fewer from then on.
TEST(UndoKeptChunks, KeptBuffersMissingOnceAreAskedForAgain) {
  Painting p(kMaskWidth, kMaskHeight);
  UseChunks(p, kMaskChunk);
  PaintKeptMask(p);
  const auto reference =
      RecordOnce(p, kUndoSelectionMask, {"none to be had", 16, 1, true, 0}, true);
  const KeptCase next[] = {
      {"all to be had", 16, 0, false, 5},
      {"all kept again, no allocation to be had", 16, 1, true, 5},
      {"three at most", 3, 0, false, 3},
      {"none wanted", 0, 0, false, 0},
      {"all again", 16, 0, false, 5},
  };
  ASSERT_EQ(reference, WholeMaskRecord(p));
  for (const KeptCase& c : next) {
    SCOPED_TRACE(c.why);
    uint64_t attempts = 0;
    EXPECT_EQ(RecordOnce(p, kUndoSelectionMask, c, false, &attempts), reference);
    // The buffers of the record before serve: none asked for.
    if (c.failAt > 0) {
      EXPECT_EQ(attempts, 0u);
    }
  }
  // Every record undoes in turn: the mask is what it was each time, since nothing changed it.
  const auto before = KeptMaskPixels(p);
  for (int i = 0; i < 10; ++i) p.journal.Step(1);
  EXPECT_TRUE(KeptMaskPixels(p) == before);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
}

// The staged stream, written to a stream, is the one read back, whether its chunks were kept,
// partly kept or all on the files, through a piece far smaller than a chunk and without the
// large piece.
TEST(UndoKeptChunks, TheStagedStreamWritesOutAsItReadsBack) {
  ScopedTempFolder folder;
  int fds[3];
  for (int i = 0; i < 3; ++i) {
    fds[i] = ::open((folder.Path() + "/kept" + std::to_string(i)).c_str(),
                    O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fds[i], 0);
  }
  std::vector<uint8_t> data(30000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  struct Case {
    uint32_t kept;
    bool largeFails;
    uint64_t keptChunks;
  };
  // 1000-byte puts into 4096-byte chunks: four puts to a chunk, eight chunks.
  for (const Case c : {Case{0, false, 0}, Case{3, false, 3}, Case{64, false, 8}, Case{3, true, 3},
                       Case{0, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.kept) + (c.largeFails ? " kept, no large piece" : " kept"));
    CUndoStageRing ring;
    ring.SetChunkBytes(4096);
    ring.SetKeptChunks(c.kept);
    ring.SetFiles(fds, 3, 65536);
    ring.Reset();
    {
      CUndoStageRing::Caller caller(ring);
      for (size_t at = 0; at < data.size(); at += 1000)
        ASSERT_EQ(caller.Put(data.data() + at, 1000), kStatusOk);
    }
    ASSERT_EQ(ring.Flush(), kStatusOk);
    EXPECT_EQ(ring.GetKeptChunks(), c.keptChunks);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(ring.Read(back.data(), back.size(), 0), kStatusOk);
    EXPECT_EQ(back, data);
    // Across a chunk's end, from inside one.
    ASSERT_EQ(ring.Read(back.data(), 5000, 3500), kStatusOk);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 5000, data.begin() + 3500));
    gCMemFile out;
    ASSERT_EQ(out.SetLength(data.size()), kStatusOk);
    ASSERT_EQ(out.Rewind(), kStatusOk);
    uint8_t piece[300];
    {
      std::unique_ptr<ScopedAllocFailure> failing;
      if (c.largeFails) failing = std::make_unique<ScopedAllocFailure>(1, true);
      ASSERT_EQ(ring.WriteTo(&out, piece, sizeof piece), kStatusOk);
    }
    ASSERT_EQ(out.GetSize(), static_cast<int64_t>(data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.GetData()));
  }
  for (const int fd : fds) ::close(fd);
}

}  // namespace
}  // namespace keptchunkstest
