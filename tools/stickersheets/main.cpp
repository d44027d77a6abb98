// Writes a sample sticker sheet file for the program's library with the sticker library's own
// writer, so the shipped files are the ones the program reads. The preview stored in the file
// is lit as the canvas lights stickers: the standard lights and the program's light map, without
// which metal reflects nothing and draws black.
#include <cstdio>
#include <string>

#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCStringTable.h"
#include "tools/stickersheets/SheetSource.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "kv_stickersheets: %s\n", message.c_str());
  return 1;
}

gCString Path(const char* text) {
  gCString path;
  (void)path.AssignUtf8(text);  // an empty name fails the open that follows
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5)
    return Fail("usage: kv_stickersheets <system.bsf> <lightmap.png> <source.sheet> <output.stk>");
  InstallImageCodecs();
  if (EnumerateImageCodecs() != kStatusOk) return Fail("the image codecs cannot be listed");
  // The header line is the program's own text, read from the string table the build packed.
  gCFile stringFile;
  const gCFRef stringRef(Path(argv[1]));
  gCStringTable strings;
  if (stringFile.OpenExisting(&stringRef, FileAccessMode::kRead) != kStatusOk ||
      strings.Load(&stringFile, 1) != kStatusOk)
    return Fail(std::string(argv[1]) + ": cannot be read");
  (void)stringFile.Close();  // read only
  AppResourceSet set;
  set.strings = &strings;
  SetAppResources(&set);

  CImage8 lightMap;
  if (LoadImageFromFile(gCFRef(Path(argv[2])), &lightMap) != kStatusOk)
    return Fail(std::string(argv[2]) + ": cannot be read");
  CKV3Renderer renderer;
  if (renderer.InstallDefaultLights() != kStatusOk) return Fail("the lights cannot be set up");
  renderer.SetLightMap(&lightMap);
  SetStickerRenderer(&renderer);

  std::string error;
  int code = 0;
  {
    CStickerSheet sheet;
    if (!ReadSheetSource(argv[3], &sheet, &error)) {
      code = Fail(error);
    } else {
      const gCStatus status =
          SaveFileAtomically(Path(argv[4]), [&](gCStream& out) { return sheet.Write(&out, true); });
      if (status != kStatusOk)
        code = Fail(std::string(argv[4]) + ": cannot be written (status " + std::to_string(status) +
                    ")");
    }
  }
  SetStickerRenderer(nullptr);
  renderer.SetLightMap(nullptr);
  SetAppResources(nullptr);
  return code;
}
