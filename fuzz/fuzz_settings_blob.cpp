// Reads arbitrary bytes as the settings file and asks for the value of every tag the reader
// knows, each into a destination of its kind. No input may crash, hang, read past a record or
// allocate beyond what the file holds.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "FuzzSettingsFile.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCString.h"
#include "ui/data/SettingsTagKinds.h"

// Statuses are dropped on purpose, marked (void): the target checks only that reading survives,
// and its seeds are written to memory, which takes every write.

namespace {

void WriteSeeds() {
  gCMemFile file;
  (void)WriteChunkInt32(&file, 0xFF003F85u, 2);
  (void)WriteChunkInt64(&file, 0xFF003280u, 123456789);
  (void)WriteChunkFloat32(&file, 0xFF003F8Cu, 1.25f);
  const IPoint size{1280, 1024};
  (void)WriteChunkIPoint(&file, 0xFF003F86u, &size);
  (void)WriteChunkString(&file, 0xFF004201u, gCString(u"/home/user/work"));
  const uint8_t block[6] = {0, 0, 0, 0, 1, 2};
  (void)WriteChunk(&file, 0xFF004100u, block, 6);
  (void)WriteChunkInt32(&file, 0xFF003F85u, 5);
  WriteFuzzSeed("every-kind", MemBytes(file));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  std::unique_ptr<CKV3PersistencyManager> persistency = UseFuzzSettings(data, size);
  if (!persistency) return 0;
  uint32_t count = 0;
  const SettingsTagRange* ranges = SettingsTagRanges(&count);
  for (uint32_t r = 0; r < count; ++r) {
    for (uint32_t tag = ranges[r].first; tag <= ranges[r].last; ++tag) {
      switch (ranges[r].kind) {
        case SettingsValueKind::kInt32: {
          int32_t value = 0;
          (void)persistency->ReadBlob(tag, static_cast<void*>(&value));
          break;
        }
        case SettingsValueKind::kInt64: {
          int64_t value = 0;
          (void)persistency->ReadBlob(tag, static_cast<void*>(&value));
          break;
        }
        case SettingsValueKind::kReal: {
          float value = 0;
          (void)persistency->ReadBlob(tag, static_cast<void*>(&value));
          break;
        }
        case SettingsValueKind::kPoint: {
          IPoint value{};
          (void)persistency->ReadBlob(tag, static_cast<void*>(&value));
          break;
        }
        case SettingsValueKind::kText: {
          gCString value;
          (void)persistency->ReadBlob(tag, static_cast<void*>(&value));
          break;
        }
        case SettingsValueKind::kBlock: {
          gCMemFile value;
          (void)persistency->ReadBlob(tag, &value);
          // A block never holds more than the file.
          if (value.GetSize() > static_cast<int64_t>(size)) __builtin_trap();
          break;
        }
        case SettingsValueKind::kUnknown:
          break;
      }
    }
  }
  GetUiDataManagers().Clear();
  return 0;
}
