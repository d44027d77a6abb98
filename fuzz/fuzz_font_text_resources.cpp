// Reads arbitrary bytes as a resource file holding 'font' and 'text' blocks, the ways the
// program loads them: texts and fonts by every indexed id and name, and each font that opens
// sized, measured and drawn once. No input may crash, hang, or allocate beyond its block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/CText.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/ResourcePayloads.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImage.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"

namespace {

constexpr int32_t kMaxEntries = 32;

// A bitmap font FreeType opens and the loader must refuse, and damaged counts around it.
const char kBitmapFont[] =
    "STARTFONT 2.1\nFONT -Kolvane-Bitmapped-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
    "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 1\nFONT_ASCENT 8\nENDPROPERTIES\n"
    "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
    "18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";

std::vector<uint8_t> Seed(const char* fontFile) {
  gCMemFile out;
  // Seeds are best effort: a failed write only makes a poorer seed.
  (void)WriteResourceVersion(&out, 3);
  gCMemFile text;
  (void)WriteTextPayload(&text, gCString(u"Hello, wide world"));
  (void)WriteResourceBlock(&out, kResourceText, 1, gCString(u"greeting"), text.GetData(),
                           static_cast<uint64_t>(text.GetSize()));
  gCMemFile font;
  if (fontFile) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(fontFile, "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
    }
    (void)WriteFontPayload(&font, bytes.data(), bytes.size());
  } else {
    (void)WriteFontPayload(&font, kBitmapFont, sizeof kBitmapFont - 1);
  }
  (void)WriteResourceBlock(&out, kResourceFont, 2, gCString(u"face"), font.GetData(),
                           static_cast<uint64_t>(font.GetSize()));
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

void Exercise(gCFont& font) {
  if (!font.GetFace() || font.SetPixelSize(12, 1.0f) != 0) return;
  CTextRenderer renderer;
  renderer.underline = 1;
  CImage8 mask(48, 24);
  renderer.MeasureText(font.GetFace(), u"Kolvane \u00E9\u20AC", 0);
  // Any answer will do: the input only must not break the reader.
  (void)renderer.DrawText(font.GetFace(), u"Ag \uE000", &mask, 1.0f, 1.0f, 0, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (InitFontEngine() != 0) return 1;
  SetTextGamma(1.0f);
  WriteFuzzSeed("text-and-bitmap-font", Seed(nullptr));
  // A real outline font when the machine has the test fixture's.
  WriteFuzzSeed("text-and-font", Seed("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile file;
  if (size > 0 && file.WriteBytes(data, size) != 0) return 0;
  ResourceIndex index;
  (void)LoadResourceIndex(&index, &file);  // a damaged index still lists what it read
  for (int32_t i = 0; i < index.Count() && i < kMaxEntries; ++i) {
    const ResourceIndexEntry* entry = index.GetEntry(i);
    CText text;
    (void)text.LoadById(entry->id, &file, &index);
    (void)text.LoadByName(entry->name, &file, &index);
    gCFont font;
    (void)font.LoadById(entry->id, &file, &index);
    Exercise(font);
    (void)font.LoadByName(entry->name, &file, nullptr);
    Exercise(font);
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
