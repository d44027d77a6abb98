// Reading the answer to an update check: a results section and 5000 news items filling about
// 1 MiB, 8-bit alone and 8-bit mixed with UTF-16, beside one 8-bit conversion of the same bytes
// (the text any reader of the answer makes of it).
#include <benchmark/benchmark.h>

#include <string>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "net/CKVUTransferManager.h"
#include "support/UpdateAnswerWriter.h"

namespace {

constexpr int kItems = 5000;

std::string MakeAnswer(bool mixed) {
  std::vector<updatewire::NewsItem> items;
  for (int i = 0; i < kItems; ++i) {
    std::u16string text = u"{TEXTCOL=RGB-0,0,255}News line " + std::u16string(1, u'A' + i % 26);
    // Close to 1 MiB in all: the UTF-16 items take twice the bytes.
    const size_t length = mixed ? 136 : 205;
    while (text.size() < length) text += u"_more text of the item";
    text.resize(length);
    const bool wide = mixed && i % 2 == 1;
    items.push_back({text, wide ? updatewire::Form::kUtf16LE : updatewire::Form::kBytes});
  }
  return updatewire::Answer({"UPTODATE:no", "LATESTVER:4.0", "UPDATEURL:http://u"}, items);
}

void Parse(benchmark::State& state, bool mixed) {
  const std::string bytes = MakeAnswer(mixed);
  gCMemFile body;
  if (body.WriteBytes(bytes.data(), bytes.size()) != kStatusOk) {
    state.SkipWithError("no memory for the answer");
    return;
  }
  CKVUTransferManager manager;
  for (auto _ : state) {
    const gCStatus r = manager.ParseResults(body);
    if (r != kStatusOk) {
      state.SkipWithError("the answer was not read");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void Convert(benchmark::State& state, bool mixed) {
  const std::string bytes = MakeAnswer(mixed);
  for (auto _ : state) {
    gCString text;
    // The whole bytes: a zero byte of a UTF-16 item would end AssignAnsi early.
    const gCStatus r = text.AssignAnsiN(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (r != kStatusOk) {
      state.SkipWithError("no memory for the text");
      return;
    }
    benchmark::DoNotOptimize(text.Text());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseResults8Bit(benchmark::State& state) { Parse(state, false); }
void BM_AssignAnsi8Bit(benchmark::State& state) { Convert(state, false); }
void BM_ParseResultsMixed(benchmark::State& state) { Parse(state, true); }
void BM_AssignAnsiMixed(benchmark::State& state) { Convert(state, true); }

}  // namespace

BENCHMARK(BM_AssignAnsi8Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseResults8Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssignAnsiMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseResultsMixed)->Unit(benchmark::kMicrosecond);
