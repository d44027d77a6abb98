// Walks arbitrary bytes as tagged records, the way every binary format reads them: each record
// is tried as a container walked by a walker of its own, as a string payload and as values, and
// a second pass walks into records in place. No input may crash, hang or allocate beyond what
// the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ChunkWalker.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

constexpr int kMaxNesting = 16;
constexpr uint32_t kTagValue = 0xFF003201;
constexpr uint32_t kTagGroup = 0x67727570;  // 'grup'
constexpr uint32_t kTagText = 0xFF003203;

void Walk(gCStream* stream, uint64_t limit, int depth) {
  ChunkWalker walker(stream, limit);
  ChunkHeader header;
  while (walker.Next(&header) == 0 && !walker.Done()) {
    const uint64_t payload = walker.PayloadStart();
    gCString text;
    (void)ReadChunkString(stream, header.size, &text);
    (void)stream->Seek(payload);
    IRect rect;
    (void)stream->ReadIRect(&rect);
    if (depth < kMaxNesting && stream->Seek(payload) == 0) Walk(stream, header.size, depth + 1);
  }
}

// Walks into every record that could hold a child, as readers do with their containers.
void WalkInPlace(gCStream* stream) {
  ChunkWalker walker(stream);
  ChunkHeader header;
  while (walker.Next(&header) == 0 && !walker.Done()) {
    if (header.size >= static_cast<int64_t>(kChunkHeaderSize) && walker.Enter() != 0) break;
  }
}

std::vector<uint8_t> MakeSeed() {
  gCMemFile stream;
  const IPoint point{1, 2};
  const float three[3] = {0.5f, 1.5f, 2.5f};
  ChunkSizePatch group, inner;
  (void)WriteChunkInt32(&stream, kTagValue, 42);
  (void)BeginChunk(&stream, kTagGroup, &group);
  gCString text;
  (void)text.AssignAnsi("seed text");
  (void)WriteChunkString(&stream, kTagText, text);
  (void)WriteChunkIPoint(&stream, kTagValue, &point);
  (void)BeginChunk(&stream, kTagGroup, &inner);
  (void)WriteChunkFloat3(&stream, kTagValue, three);
  (void)WriteChunk(&stream, 0xFF0032FF, "payload", 7);
  (void)EndChunk(&stream, inner);
  (void)EndChunk(&stream, group);
  (void)WriteChunkUInt64(&stream, kTagValue, 0x0102030405060708ull);
  const uint8_t* data = stream.GetData();
  return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteFuzzSeed("chunk_walker", MakeSeed());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 0;
  for (uint32_t eightBit : {0u, 1u}) {
    stream.SetTextMode8(eightBit);
    (void)stream.Rewind();
    Walk(&stream, UINT64_MAX, 0);
  }
  (void)stream.Rewind();
  WalkInPlace(&stream);
  return 0;
}
