// A painting read from arbitrary bytes without complaint must save, read back and save again
// to the same bytes: the writer and the reader agree on everything the reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PtgFuzzEngine.h"

namespace {

bool ReadWhole(ptgfuzz::FuzzEngine& engine, gCStream* stream, int64_t size) {
  const gCStatus status =
      ReadProjectIntoCanvas(engine, stream, size, gCString(u"R"), &engine.info, &engine.canvas);
  const ProjectReadState& state = GetProjectReadState();
  return status == 0 && !state.lostRecords && !state.truncated;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return ptgfuzz::InitialisePaintingFuzzing(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (!ptgfuzz::CopyInput(data, size, &block)) return 0;
  gCMemFile stream(&block);
  ptgfuzz::FuzzEngine first;
  if (!ReadWhole(first, &stream, static_cast<int64_t>(size))) return 0;
  const std::vector<uint8_t> saved = ptgfuzz::SaveToMemory(first, kProjectContentAll);
  gCMemFile again;
  (void)again.WriteBytes(saved.data(), saved.size());
  (void)again.Rewind();
  ptgfuzz::FuzzEngine second;
  if (!ReadWhole(second, &again, static_cast<int64_t>(saved.size()))) std::abort();
  if (ptgfuzz::SaveToMemory(second, kProjectContentAll) != saved) std::abort();
  return 0;
}
