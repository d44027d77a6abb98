// Reads arbitrary bytes as a painting file, of the current layout and record by record as an
// older one, into a headless engine. No input may crash, hang or allocate beyond what its
// bytes can describe.
#include <cstddef>
#include <cstdint>

#include "PtgFuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return ptgfuzz::InitialisePaintingFuzzing(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (!ptgfuzz::CopyInput(data, size, &block)) return 0;
  gCMemFile stream(&block);
  ptgfuzz::FuzzEngine engine;
  (void)ReadProjectIntoCanvas(engine, &stream, static_cast<int64_t>(size), gCString(u"F"),
                              &engine.info, &engine.canvas);
  // The older layout's records, walked as its reader walks them.
  ptgfuzz::FuzzEngine older;
  older.info.width = 0;
  older.info.height = 0;
  (void)stream.Rewind();
  gCString line;
  (void)ReadProjectHeaderLine(&stream, &line);
  (void)ReadProjectHeaderLine(&stream, &line);
  uint32_t version = 0;
  (void)stream.ReadUInt32(&version);
  for (int records = 0; records < 4096; ++records) {
    const int64_t at = stream.Tell();
    ChunkHeader header;
    if (ReadChunkHeader(&stream, &header) != 0 || header.size < 1 ||
        header.size > static_cast<int64_t>(size) - at - 12)
      break;
    if (ReadProjectRecord(older, &stream, header.tag, header.size) != 0) break;
    if (stream.Seek(static_cast<uint64_t>(at + 12 + header.size)) != 0) break;
  }
  return 0;
}
