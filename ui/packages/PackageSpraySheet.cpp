/*
 * Finds the sheet file that a sticker-spray preset depends on. The preset is read, an installed
 * reader takes the sheet id from its settings, and a lookup function turns the id into a path. The
 * reader is one pointer shared by the whole program and must be set beforehand. A step that fails
 * gives an empty path, without saying which one it was.
 */
#include "ui/packages/PackageSpraySheet.h"

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "ui/data/CKV3ToolPreset.h"

namespace {

SpraySheetReader gSpraySheetReader = nullptr;

}  // namespace

void SetSpraySheetReader(SpraySheetReader reader) { gSpraySheetReader = reader; }

SpraySheetReader GetSpraySheetReader() { return gSpraySheetReader; }

gCString FindLibrarySheetPath(const uint8_t sheetId[16]) {
  gCCmdTarget* engine = GetEngineCommandTarget();
  if (engine == nullptr) return gCString();
  // Stays null when nothing answers the message, which is told apart only by the test below.
  CStickerManager* manager = nullptr;
  (void)engine->ForwardToEngineNoFlag(stickermsg::kManager, 0,
                                      reinterpret_cast<uintptr_t>(&manager));
  if (manager == nullptr) return gCString();
  const CStickerSheet* sheet = manager->FindSheet(sheetId);
  // A sheet outside the library is the tool's own: no other painter has its file.
  if (sheet == nullptr || manager->IndexOfLibrarySheet(sheet) < 0) return gCString();
  gCString path;
  sheet->GetPath().GetPath(&path);
  return path;
}

// The lookup is a parameter; FindLibrarySheetPath has the matching signature.
gCString SpraySheetOfPreset(const gCString& presetPath,
                            gCString (*locate)(const uint8_t sheetId[16])) {
  const SpraySheetReader reader = gSpraySheetReader;
  if (reader == nullptr || locate == nullptr) return gCString();
  CKV3ToolPreset preset;
  const gCFPath path(presetPath);
  if (preset.Read(&path, 0) != kStatusOk || preset.GetTool() != kSprayToolCommand ||
      preset.GetSettings() == nullptr)
    return gCString();
  // The settings are used only while `preset` is alive, and are rewound so that the reader starts
  // at their first byte.
  gCMemFile* settings = preset.GetSettings();
  if (settings->Rewind() != kStatusOk) return gCString();
  uint8_t id[16] = {};
  if (!reader(*settings, id)) return gCString();
  return locate(id);
}
