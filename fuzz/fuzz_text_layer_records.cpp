// Any bytes as the child records of a text layer's record (its RTF text, frame, turn and the
// journal form's padding, among the paint layer's own records), read into a 64 x 64 text layer.
// No input may crash, hang, read past its bytes or leave the stream in 8-bit text mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/FontEngine.h"

namespace {

CRichText SeedText() {
  CRichText doc;
  (void)doc.AppendText(gCString(u"Seed {text}\nsecond line \\ with \u00e9"));
  RichTextStyle run;
  run.size = 20.0f;
  (void)doc.AddStyle(run);
  run.start = 5;
  run.bold = 1;
  (void)doc.AddStyle(run);
  RichTextParagraph paragraph;
  paragraph.alignment = 1;
  (void)doc.AddParagraph(paragraph);
  return doc;
}

void UseOneFont() {
  gCArray<gCString> paths;
  const std::string file = KV_FUZZ_TEXT_FONT;
  if (paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())) != kStatusOk) return;
  static SystemFontSource* source = SystemFontSource::CreateFromFiles(paths);
  SetSystemFontSource(source);
}

void WriteSeeds() {
  CTextLayer layer;
  if (layer.SetSize(64, 64) != kStatusOk) return;
  if (layer.Editor().SetDocument(SeedText(), 0) != kStatusOk) return;
  layer.Editor().location = {3.5f, -2.0f};
  layer.Editor().rotation = 0.1f;
  gCMemFile painting;
  if (layer.WriteExtraRecords(&painting, nullptr) == kStatusOk)
    WriteFuzzSeed("painting-form", std::vector<uint8_t>(painting.GetData(),
                                                        painting.GetData() + painting.GetSize()));
  gCMemFile journal;
  if (layer.Write(&journal) == kStatusOk)
    WriteFuzzSeed("journal-form",
                  std::vector<uint8_t>(journal.GetData(), journal.GetData() + journal.GetSize()));
}

}  // namespace

// The font library keeps what it parsed of the font file for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = ((void)InitFontEngine(), UseOneFont(), fuzzimage::SetUpCodecs(),
                              WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CTextLayer layer;
  if (layer.SetSize(64, 64) != kStatusOk) return 0;
  (void)layer.ReadRecords(&in, int64_t(size), nullptr);
  if (in.IsTextMode8() != 0) std::abort();
  IRect all{0, 0, 64, 64};
  (void)layer.RenderIntoCells(all, 0, 0);
  return 0;
}
