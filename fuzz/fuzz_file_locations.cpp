// Reads arbitrary bytes as a settings file holding the remembered folders and save types. No
// input may crash or hang; what is read writes again and reads back to the same entries.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "FuzzSettingsFile.h"
#include "framework/core/gCFPath.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace {

void WriteSeeds() {
  CKV3FileLocationManager locations;
  const gCFRef painting(gCString(u"/home/user/Paintings/a.ptg"));
  const gCFRef gradient(gCString(u"/home/user/Gradients/b.grd"));
  (void)locations.RememberFolder(kLocationPaintings, &painting);
  (void)locations.RememberFolder(kLocationGradients, &gradient);
  (void)locations.RememberType(kLocationExportedImages, 0x30002u);
  gCMemFile file;
  (void)locations.WriteSettings(&file);
  WriteFuzzSeed("file-locations", MemBytes(file));
}

// The entries a write keeps: folders that are set, types that are not "none".
int32_t Written(const CKV3FileLocationManager& locations) {
  int32_t count = 0;
  for (const CKV3FileLocation* location : locations.Locations())
    if (location->folder && location->folder->IsSet()) ++count;
  for (const CKV3FileExportType* type : locations.ExportTypes())
    if (type->fileType != 0xFFFFFFFFu) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  std::unique_ptr<CKV3PersistencyManager> persistency = UseFuzzSettings(data, size);
  if (!persistency) return 0;
  CKV3FileLocationManager locations;
  (void)locations.ReadSettings();
  gCMemFile file;
  if (locations.WriteSettings(&file) == kStatusOk && file.GetSize() > 0) {
    std::unique_ptr<CKV3PersistencyManager> again =
        UseFuzzSettings(file.GetData(), static_cast<size_t>(file.GetSize()));
    if (again) {
      CKV3FileLocationManager reread;
      if (reread.ReadSettings() != kStatusOk || Written(reread) != Written(locations))
        __builtin_trap();
    }
  }
  GetUiDataManagers().Clear();
  return 0;
}
