// Parses arbitrary bytes as the engine data of a text layer, and reads them as the data of a
// text block in both forms. No input may crash, hang or nest or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/psd/PsdEngineData.h"
#include "framework/image/psd/PsdTextLayer.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> out = {0xFE, 0xFF};
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
  }
  return out;
}

void Append(std::vector<uint8_t>& out, const std::string& ascii) {
  out.insert(out.end(), ascii.begin(), ascii.end());
}

// Engine data has no writer of ours: the seed is the text of a small document.
std::vector<uint8_t> EngineDataSeed() {
  std::vector<uint8_t> out;
  Append(out, "\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (");
  const std::vector<uint8_t> text = Utf16(u"Seed text\r");
  out.insert(out.end(), text.begin(), text.end());
  Append(out,
         ")\n\t\t>>\n\t\t/ParagraphRun\n\t\t<<\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t"
         "/Properties\n\t\t\t\t<<\n\t\t\t\t\t/Justification 2\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n"
         "\t\t>>\n\t\t/StyleRun\n\t\t<<\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/StyleSheet\n"
         "\t\t\t\t<<\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Font 0\n"
         "\t\t\t\t\t\t/FontSize 24.0\n\t\t\t\t\t\t/FauxBold true\n\t\t\t\t\t\t/FillColor\n"
         "\t\t\t\t\t\t<<\n\t\t\t\t\t\t\t/Values [ 1.0 0.5 0.25 0.0 ]\n\t\t\t\t\t\t>>\n"
         "\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t\t/RunLengthArray [ 10 ]\n\t\t>>\n"
         "\t\t/GridInfo\n\t\t<<\n\t\t>>\n\t>>\n\t/ResourceDict\n\t<<\n\t\t/FontSet [\n\t\t<<\n"
         "\t\t\t/Name (");
  const std::vector<uint8_t> font = Utf16(u"Arial");
  out.insert(out.end(), font.begin(), font.end());
  Append(out, ")\n\t\t>>\n\t\t]\n\t>>\n>>");
  return out;
}

std::vector<uint8_t> OldFormSeed() {
  gCPsdIO::CLayerRecord layer;
  layer.textData = new PsdTextLayerData;
  if (!layer.textData) return {};
  (void)layer.textData->text.AppendText(gCString(u"Two\rlines"));
  RichTextStyle run;
  run.size = 11;
  (void)layer.textData->text.AddStyle(run);
  layer.textData->rotation = 0.125f;
  gCMemFile block;
  (void)WritePsdTextLayerBlock(&block, &layer);
  const uint8_t* data = block.GetData();
  // The text reader starts at the block's data, after signature, key and length.
  return data && block.GetSize() > 12 ? std::vector<uint8_t>(data + 12, data + block.GetSize())
                                      : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteFuzzSeed("engine_data", EngineDataSeed());
  WriteFuzzSeed("old_form_text", OldFormSeed());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 0;
  (void)stream.Rewind();
  PsdTextLayerData text;
  EngineDataParser parser;
  (void)ParseEngineData(&parser, &stream, &text, 0);
  for (uint32_t key : {kPsdKeyTextLayer, kPsdKeyOldTextLayer}) {
    gCPsdIO::CLayerRecord layer;
    (void)stream.Rewind();
    (void)ReadPsdTextLayer(&stream, &layer, key);
  }
  return 0;
}
