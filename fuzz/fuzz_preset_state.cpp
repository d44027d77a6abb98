// Reads arbitrary bytes as the payload of the tool presets' state record. No input may crash
// or hang; every collection it makes belongs to a command of the command table, and the walk
// ends in 0 or the one shown error (2).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzLibrarySupport.h"
#include "FuzzSeeds.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/shell/CAppBase.h"
#include "ui/data/CKV3PresetManager.h"

namespace {

std::string gScratch;

void RemoveScratch() {
  std::error_code error;
  std::filesystem::remove_all(gScratch, error);  // what is left goes with the temporary folder
}

// The collections' folders go into a scratch tree of this process, never the user's own, and
// it goes when the process ends.
void UseScratchFolders() {
  char pattern[] = "/tmp/kolvane-fuzz-presets-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) std::abort();
  const std::string base(root);
  gScratch = base;
  std::atexit(RemoveScratch);
  setenv("HOME", base.c_str(), 1);
  setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
  gCString program;
  (void)program.AssignUtf8((base + "/program/").c_str());
  CoreFolders().programFolder = program;
  const struct {
    uint32_t id;
    const char16_t* text;
  } texts[] = {{234, u"Resources:Tool Presets:|Tool Presets"}, {284, u"Content"}};
  for (const auto& t : texts) {
    gCMemFile record;
    if (WriteStringRecord(&record, t.id, gCString(), gCString(t.text)) == 0 && GetApp())
      (void)GetApp()->GetStringTable().Load(&record, 1);
  }
}

void WriteSeeds() {
  gCMemFile payload;
  if (WriteChunkString(&payload, 0, gCString(u"-1293967249|Mine|/kept/Soft.kpr")) != kStatusOk ||
      WriteChunkString(&payload, 0, gCString(u"-1293967248")) != kStatusOk)
    return;
  WriteFuzzSeed("preset-state",
                std::vector<uint8_t>(payload.GetData(), payload.GetData() + payload.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFuzzLibraryProgram();
  static const bool ready = (UseScratchFolders(), WriteSeeds(), true);
  (void)ready;
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != kStatusOk) return 0;
  if (stream.Rewind() != kStatusOk) return 0;
  CKV3PresetManager manager;
  const gCStatus status = manager.ReadPresetState(&stream);
  if (status != kStatusOk && status != kStatusHandled) __builtin_trap();
  // Every collection was asked for by a command that has a name.
  for (size_t i = 0; i < manager.CountCollections(); ++i)
    if (GetCommandName(manager.CollectionAt(i)->GetOwnerId()).IsEmpty()) __builtin_trap();
  return 0;
}
