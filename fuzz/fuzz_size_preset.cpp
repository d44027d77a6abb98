// Reads arbitrary bytes as a size preset file. No input may crash or hang; the reals read are
// finite or still unset, and what is read writes again and reads back to the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzLibrarySupport.h"
#include "FuzzSeeds.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/data/PresetLines.h"

namespace {

void WriteSeeds() {
  CKV3SizePreset preset;
  preset.width = 1920.0f;
  preset.height = 1080.0f;
  preset.resolution = 150.0f;
  preset.unit = 0;
  preset.pixelPage = 1;
  gCMemFile file;
  (void)WritePresetLine(&file, gCString(u"Kolvane Size Preset 2"));
  (void)preset.Write(&file);
  WriteFuzzSeed("size-preset",
                std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
}

bool Settled(float value) { return std::isfinite(value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFuzzLibraryProgram();
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  CMemBlock bytes;
  if (bytes.SetSize(size, 0) == 0 && size > 0) return 0;
  for (size_t i = 0; i < size; ++i) bytes.GetData()[i] = data[i];
  gCMemFile stream(&bytes);
  (void)CKV3SizePreset::IsSizePresetStream(&stream);
  (void)stream.Rewind();
  gCString line;
  if (ReadPresetLine(&stream, &line) != kStatusOk) return 0;
  CKV3SizePreset preset;
  const gCStatus status = preset.ReadValues(&stream);
  if (!Settled(preset.width) || !Settled(preset.height) || !Settled(preset.resolution))
    __builtin_trap();
  if (status != kStatusOk) return 0;
  gCMemFile again;
  if (preset.Write(&again) != kStatusOk || again.Rewind() != kStatusOk) __builtin_trap();
  CKV3SizePreset reread;
  if (reread.ReadValues(&again) != kStatusOk) __builtin_trap();
  if (reread.width != preset.width || reread.height != preset.height ||
      reread.resolution != preset.resolution || reread.unit != preset.unit ||
      reread.pixelPage != preset.pixelPage)
    __builtin_trap();
  return 0;
}
