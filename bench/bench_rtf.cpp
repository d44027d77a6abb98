// RTF reading and writing of a document of about 1 MB of RTF (many runs, twenty fonts, colours,
// \u escapes), beside a plain read of the same bytes into a string: the peer that says how
// much the keyword table, the states and the runs cost on top of touching every byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/RtfWriter.h"

namespace {

CRichText* MakeDocument() {
  auto* doc = new CRichText();
  for (uint32_t i = 0; i < 20; ++i) {
    RichTextFontEntry entry;
    entry.id = i;
    entry.family = i % 6;
    (void)entry.face.Assign(gCString::FromUInt(i).Concat(gCString(u" Sans Serif")));
    (void)doc->AddFont(entry);
  }
  const char16_t words[][12] = {u"painting ",  u"brush ",    u"canvas\n",
                                u"caf\u00e9 ", u"\u20ac12 ", u"\u0416\u0438\u0432 ",
                                u"{note} ",    u"a\\b "};
  std::vector<char16_t> text;
  uint32_t state = 12345;
  int32_t runStart = 0;
  while (text.size() < 700000) {
    state = state * 1103515245u + 12345u;
    const char16_t* word = words[(state >> 16) % 8];
    for (const char16_t* c = word; *c; ++c) text.push_back(*c);
    if (static_cast<int32_t>(text.size()) - runStart > 24) {
      RichTextStyle run;
      run.start = runStart;
      run.bold = static_cast<uint8_t>(state >> 3 & 1);
      run.italic = static_cast<uint8_t>(state >> 5 & 1);
      run.font = (state >> 8) % 20;
      run.size = 8.0f + static_cast<float>((state >> 12) % 40) * 0.5f;
      run.colour = 0xFF000000u | ((state >> 4) % 16) * 0x0F0F0Fu;
      (void)doc->AddStyle(run);
      runStart = static_cast<int32_t>(text.size());
    }
  }
  (void)doc->AppendUnits(text.data(), static_cast<int64_t>(text.size()));
  return doc;
}

const CRichText& Document() {
  static const CRichText* doc = MakeDocument();
  return *doc;
}

gCMemFile& Rtf() {
  static gCMemFile* rtf = [] {
    auto* file = new gCMemFile();
    CRTFParser writer;
    (void)WriteRichTextAsRtf(&writer, file, &Document(), 0, 0xFFFFFF);
    return file;
  }();
  return *rtf;
}

// The peer: the same bytes read from a memory stream into a string, one unit per byte.
void BM_PlainRead(benchmark::State& state) {
  gCMemFile& rtf = Rtf();
  std::vector<char> bytes(static_cast<size_t>(rtf.GetSize()));
  for (auto _ : state) {
    (void)rtf.Rewind();
    (void)rtf.ReadBytes(bytes.data(), bytes.size());
    gCString text;
    (void)text.AssignAnsiN(bytes.data(), static_cast<int64_t>(bytes.size()));
    benchmark::DoNotOptimize(text.Text());
  }
  state.SetBytesProcessed(state.iterations() * rtf.GetSize());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
  gCMemFile& rtf = Rtf();
  rtf.SetTextMode8(1);
  for (auto _ : state) {
    (void)rtf.Rewind();
    CRichText doc;
    CRTFParser parser;
    if (parser.Parse(&rtf, &doc, 0) != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.GetText());
  }
  state.SetBytesProcessed(state.iterations() * rtf.GetSize());
  state.counters["runs"] = Document().StyleCount();
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    // A new stream each time, as a copy to the clipboard or a save makes: its growth counts.
    gCMemFile out;
    CRTFParser writer;
    if (WriteRichTextAsRtf(&writer, &out, &Document(), 0, 0xFFFFFF) != 0) {
      state.SkipWithError("write failed");
    }
    size = out.Tell();
    benchmark::DoNotOptimize(out.GetData());
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

}  // namespace
