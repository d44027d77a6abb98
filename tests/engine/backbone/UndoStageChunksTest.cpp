// Staged elements cut into chunks spread over several staging files, claimed by workers with no
// lock: the journal gets the elements one caller writing each straight to its place would give,
// whatever the chunk size, element size and number of workers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "UndoTestSupport.h"
#include "engine/backbone/undo/UndoStageRing.h"
#include "framework/core/gCMessageBox.h"
#include "support/ScopedAllocFailure.h"

namespace stage55test {
namespace {

using undotest::Cell;
using undotest::FileBytes;
using undotest::Painting;
using undotest::SegmentPath;

constexpr int32_t kWidth = 250;  // 16 x 11 tiles, the last column and row clipped
constexpr int32_t kHeight = 170;

// Every 16-pixel run of a row its own colour, and a mask of its own value at every pixel, so
// that an element's bytes tell where they came from.
void PaintPattern(Painting& p) {
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; x += 16)
      p.Fill(0, {x, y, std::min(x + 16, kWidth), y + 1},
             Cell(0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x >> 4),
                  static_cast<uint16_t>(y + x)));
  CImage16* mask = p.canvas.GetSelectionMask();
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const auto v = static_cast<uint16_t>((x * 7 + y * 13) << 8 | (x ^ y));
      std::memcpy(mask->GetPixels() + y * mask->GetStride() + x * 2, &v, 2);
    }
}

// The upper bytes, those a mask record keeps.
std::vector<uint8_t> MaskBytes(Painting& p) {
  CImage16* mask = p.canvas.GetSelectionMask();
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint16_t v;
      std::memcpy(&v, mask->GetPixels() + y * mask->GetStride() + x * 2, 2);
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  return out;
}

// Worker `w` of `workers` stages overlapping bands of the canvas, starting at its own band; one
// worker stages the whole canvas in one call, as the reference does.
void StageBands(Painting& p, int workers) {
  if (workers == 1) {
    ASSERT_EQ(p.journal.SaveTiles(p.Paint(0), {0, 0, kWidth, kHeight}), kStatusOk);
    return;
  }
  constexpr int32_t kBands = 9;
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&p, w] {
      for (int32_t k = 0; k < kBands; ++k) {
        const int32_t band = (k + w * 4) % kBands;
        const int32_t top = band * 20 - 3;
        EXPECT_EQ(p.journal.SaveTiles(p.Paint(0), {band % 3, top, kWidth, top + 26}), kStatusOk);
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

// The record's elements, each as its bytes, in order.
std::vector<std::vector<uint8_t>> Elements(const std::vector<uint8_t>& record, uint32_t size) {
  std::vector<std::vector<uint8_t>> out;
  for (size_t at = 16; at + size + 16 <= record.size(); at += size)
    out.emplace_back(record.begin() + static_cast<std::ptrdiff_t>(at),
                     record.begin() + static_cast<std::ptrdiff_t>(at + size));
  return out;
}

TEST(UndoStageChunks, ChunkedWorkersGiveTheElementsOfTilesWrittenOneByOne) {
  for (const uint32_t type : {kUndoTiles, kUndoSelectionMask}) {
    const uint32_t size = UndoElementSize(type);
    // The reference: one caller, no buffers, every element written to its place on its own.
    std::vector<uint8_t> reference;
    {
      Painting p(kWidth, kHeight);
      p.Paint(0)->SetFresh(0);
      PaintPattern(p);
      ASSERT_EQ(p.canvas.UndoBeginTileRecord(type), kStatusOk);
      {
        ScopedAllocFailure failing(1, true);
        StageBands(p, 1);
        ASSERT_GT(failing.Attempts(), 0u);
      }
      ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
      reference = FileBytes(SegmentPath(p.journal, 0));
      ASSERT_EQ(reference.size(), 32u + 16u * 11u * size);
    }
    auto sortedReference = Elements(reference, size);
    std::sort(sortedReference.begin(), sortedReference.end());

    struct Case {
      uint64_t chunk;  // 0: the default megabyte
      const char* why;
      uint32_t kept = 16;  // chunks kept in memory at most, the rest on the files
    };
    const Case chunks[] = {
        {0, "one chunk, one file"},
        {4096, "one pixel element to a chunk, buffers reused many times, eight files"},
        {4112, "chunks of exactly two pixel elements"},
        {5000, "chunks a multiple of neither element"},
        {4096, "every chunk on the files", 0},
        {5000, "up to 64 chunks kept", 64},
    };
    for (const Case& c : chunks) {
      for (const int workers : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::string(type == kUndoTiles ? "pixels, " : "mask, ") + c.why + ", " +
                     std::to_string(workers) + " workers");
        Painting p(kWidth, kHeight);
        p.Paint(0)->SetFresh(0);
        PaintPattern(p);
        p.journal.SetStageChunkBytes(c.chunk);
        p.journal.SetKeptStageChunks(c.kept);
        ASSERT_EQ(p.journal.Reset(kWidth, kHeight), kStatusOk);
        EXPECT_EQ(p.journal.GetStagingFileCount(), c.chunk == 0 ? 1u : 8u);
        const auto before = p.State();
        const auto maskBefore = MaskBytes(p);
        ASSERT_EQ(p.canvas.UndoBeginTileRecord(type), kStatusOk);
        StageBands(p, workers);
        ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
        const auto bytes = FileBytes(SegmentPath(p.journal, 0));
        ASSERT_EQ(bytes.size(), reference.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 16, reference.begin()));
        EXPECT_TRUE(std::equal(bytes.end() - 16, bytes.end(), reference.end() - 16));
        if (workers == 1) {
          EXPECT_EQ(bytes, reference);
        } else {
          auto elements = Elements(bytes, size);
          std::sort(elements.begin(), elements.end());
          EXPECT_EQ(elements, sortedReference);
        }
        // Painted over, then undone exactly.
        p.Fill(0, {0, 0, kWidth, kHeight}, Cell(0xFF0000FFu, 9));
        p.canvas.SetSelectionOn(1);
        CImage16* mask = p.canvas.GetSelectionMask();
        for (int32_t y = 0; y < kHeight; ++y)
          std::memset(mask->GetPixels() + y * mask->GetStride(), 0, kWidth * 2);
        p.journal.Step(1);
        if (type == kUndoTiles) {
          EXPECT_EQ(p.State(), before);
        } else {
          EXPECT_EQ(MaskBytes(p), maskBefore);
        }
      }
    }
  }
}

// A chunk's write failing in whichever worker fills it fails the stroke's record once, even
// when the disk has room again before the flush; the next stroke records and undoes.
TEST(UndoStageChunks, AWorkersChunkWriteFailingFailsTheRecordOnce) {
  struct Case {
    int64_t fail;  // writes that succeed first
    bool fullToTheEnd;
  };
  for (const Case c : {Case{0, false}, Case{5, false}, Case{60, false}, Case{20, true}}) {
    SCOPED_TRACE(std::to_string(c.fail) + (c.fullToTheEnd ? " full disk" : " one failure"));
    Painting p(kWidth, kHeight);
    p.Paint(0)->SetFresh(0);
    p.journal.SetStageChunkBytes(4096);
    ASSERT_EQ(p.journal.Reset(kWidth, kHeight), kStatusOk);
    ASSERT_EQ(p.Stroke(0, {0, 0, 20, 20}, Cell(0xFF0000FFu, 2)), kStatusOk);
    ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
    SetUndoWriteFailureAfter(c.fail);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
      workers.emplace_back([&p, w] {
        const int32_t top = w * 21;
        (void)p.journal.SaveTiles(p.Paint(0), {0, top, kWidth, top + 30});  // failure told below
      });
    for (std::thread& t : workers) t.join();
    undotest::ExpectFailedRecordThenNextStrokeRecords(p, {0, 0, kWidth, kHeight},
                                                      {100, 30, 240, 160}, c.fullToTheEnd);
  }
}

// The extra staging files live in the run folder like the first, follow the canvas's size on
// a reset and go with the journal.
TEST(UndoStageChunks, StagingFilesFollowTheCanvasAndGoWithTheJournal) {
  namespace fs = std::filesystem;
  Painting p(64, 64);
  const auto filesInRun = [&] {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(p.journal.GetRunFolder())) {
      struct stat info {};
      EXPECT_EQ(::stat(entry.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
      ++files;
    }
    return files;
  };
  EXPECT_EQ(p.journal.GetStagingFileCount(), 1u);
  EXPECT_EQ(filesInRun(), 2);          // lock, staging file
  p.journal.SetStageChunkBytes(4096);  // 16 tiles: nine chunks, eight files
  ASSERT_EQ(p.journal.Reset(64, 64), kStatusOk);
  EXPECT_EQ(p.journal.GetStagingFileCount(), 8u);
  EXPECT_EQ(filesInRun(), 9);
  ASSERT_EQ(p.Stroke(0, {0, 0, 64, 64}, Cell(0xFF123456u, 1)), kStatusOk);
  EXPECT_EQ(filesInRun(), 10);  // and a segment
  // A smaller canvas needs fewer: the others are deleted, and strokes stage as before.
  ASSERT_EQ(p.journal.Reset(40, 16), kStatusOk);  // three tiles, two chunks
  EXPECT_EQ(p.journal.GetStagingFileCount(), 2u);
  EXPECT_EQ(filesInRun(), 4);
  const auto before = p.State();
  ASSERT_EQ(p.Stroke(0, {0, 0, 40, 16}, Cell(0xFF654321u, 2)), kStatusOk);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
  const std::string run = p.journal.GetRunFolder();
  p.journal.Close();
  EXPECT_FALSE(fs::exists(run));
}

// The flush waits for a caller still staging, then writes the chunks left open; the staged
// bytes read back as one stream across chunks and files.
TEST(UndoStageChunks, TheFlushWaitsForCallersStillStaging) {
  ScopedTempFolder folder;
  int fds[2];
  for (int i = 0; i < 2; ++i) {
    fds[i] = ::open((folder.Path() + "/stage" + std::to_string(i)).c_str(),
                    O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fds[i], 0);
  }
  CUndoStageRing ring;
  ring.SetChunkBytes(4096);
  ring.SetFiles(fds, 2, 65536);
  ring.Reset();
  std::vector<uint8_t> first(10000), second(3000);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 3 + 1);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(200 - i);
  {
    CUndoStageRing::Caller caller(ring);
    for (size_t at = 0; at < first.size(); at += 1000)
      ASSERT_EQ(caller.Put(first.data() + at, 1000), kStatusOk);
  }
  std::atomic<bool> started{false};
  std::thread late([&] {
    CUndoStageRing::Caller caller(ring);
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(caller.Put(second.data(), 3000), kStatusOk);
  });
  while (!started) std::this_thread::yield();
  EXPECT_EQ(ring.Flush(), kStatusOk);
  late.join();
  ASSERT_EQ(ring.GetStaged(), 13000u);
  std::vector<uint8_t> back(13000);
  ASSERT_EQ(ring.Read(back.data(), back.size(), 0), kStatusOk);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin()));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), back.begin() + 10000));
  for (const int fd : fds) ::close(fd);
}

}  // namespace
}  // namespace stage55test
