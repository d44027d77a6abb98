// Reads arbitrary bytes as the payload of the hidden pods' settings record. No input may crash,
// hang or read past itself: every sub-record is bounded by the bytes left, so at most one id
// is read for every 16 bytes, and the ids read write again and read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "ui/pods/PodHiddenRecord.h"

namespace {

// The record's payload as the writer makes it: the 12-byte record header left off.
std::vector<uint8_t> PayloadOf(const gCArray<uint32_t>& ids) {
  gCMemFile file;
  if (WriteHiddenPods(&file, ids) != kStatusOk) return {};
  const int64_t length = file.GetLength();
  std::vector<uint8_t> bytes(static_cast<size_t>(length > 12 ? length - 12 : 0));
  if (!bytes.empty() &&
      (file.Seek(12) != kStatusOk || file.ReadBytes(bytes.data(), bytes.size()) != kStatusOk))
    return {};
  return bytes;
}

void WriteSeeds() {
  gCArray<uint32_t> one, three;
  (void)one.Add(109021u);
  for (uint32_t id : {109020u, 109035u, 109045u}) (void)three.Add(id);
  WriteFuzzSeed("one-pod", PayloadOf(one));
  WriteFuzzSeed("three-pods", PayloadOf(three));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile payload;
  if (size > 0 && payload.WriteBytes(data, size) != kStatusOk) return 0;
  gCArray<uint32_t> ids;
  (void)ReadHiddenPods(&payload, &ids);
  if (static_cast<size_t>(ids.Count()) > size / 16) __builtin_trap();
  const std::vector<uint8_t> again = PayloadOf(ids);
  gCMemFile reread;
  if (!again.empty() && reread.WriteBytes(again.data(), again.size()) != kStatusOk) return 0;
  gCArray<uint32_t> back;
  if (ReadHiddenPods(&reread, &back) != kStatusOk || back.Count() != ids.Count()) __builtin_trap();
  for (int32_t i = 0; i < ids.Count(); ++i)
    if (back[i] != ids[i]) __builtin_trap();
  return 0;
}
