// The rich-text widget: composing a 600 x 400 view of cached line images (text over an opaque
// sheet, a selection over several lines, the soft shadow) beside pixman laying the same line
// images over the same target; and typing one character in the middle of a 3,000-character
// document, which lays out and renders the lines from the caret's down.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FontBenchSupport.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/textwidgets/CRichTextWidget.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif
#include <algorithm>

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 400;
constexpr int32_t kLength = 3000;

std::string Text() {
  const char* words[] = {"wet", "paint",  "lives", "in",    "cells",  "that",   "mix",
                         "and", "smear;", "oil,",  "water", "colour", "pencil", "lay",
                         "it",  "on",     "a",     "paper", "grain",  "under",  "canvas"};
  std::string text;
  size_t i = 0;
  for (int n = 0; text.size() < size_t(kLength); ++n, i = (i * 5 + 3) % std::size(words)) {
    text += words[i];
    text += n % 23 == 22 ? '\n' : ' ';
  }
  text.resize(kLength);
  return text;
}

struct WidgetWorld : FontBenchWorld {
  explicit WidgetWorld(bool shadow)
      : FontBenchWorld({KOLVANE_DEJAVU_SANS, KOLVANE_DEJAVU_SERIF, KOLVANE_DEJAVU_MONO}) {
    CRichText doc;
    ok = ok && doc.AppendText(BenchUtf16(Text())) == 0;
    const char* faces[] = {"DejaVu Sans", "DejaVu Serif"};
    for (uint32_t f = 0; f < 2; ++f) {
      RichTextFontEntry entry;
      entry.id = f;
      ok = ok && entry.face.Assign(BenchUtf16(faces[f])) == 0 && doc.AddFont(entry) == 0;
    }
    for (int32_t r = 0; r < 60; ++r) {
      RichTextStyle run;
      run.start = r * (kLength / 60);
      run.font = uint32_t(r % 2);
      run.size = float(12 + (r * 5) % 9);
      run.bold = uint8_t(r % 5 == 0);
      run.colour = r % 3 == 0 ? 0xFF8A2A10u : 0xFF101010u;
      ok = ok && doc.AddStyle(run) == 0;
    }
    widget = std::make_unique<CRichTextWidget>();
    widget->SetVisible(1, 0);
    ok = ok && widget->SetShadowEnabled(shadow ? 1 : 0, 0) == 0 &&
         widget->SetColour(0xFFFCFAF4u, 0) == 0 && widget->SetSize(kWidth, kHeight, 0) == 0 &&
         widget->SetDocument(doc, 0) == 0 && widget->RebuildShadowsIfDirty() == 0;
  }
  std::unique_ptr<CRichTextWidget> widget;
};

void Fill(CImage& image, uint32_t colour) {
  CImNav nav(&image);
  nav.Fill(&colour);
}

void BM_ComposeView(benchmark::State& state) {
  WidgetWorld world(state.range(0) != 0);
  if (!world.ok || world.widget->SetSelection(900, 200, 0) != 0) {
    state.SkipWithError("no widget");
    return;
  }
  CImage target(kWidth, kHeight);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(target, 0xFF808080u);
    state.ResumeTiming();
    BlendContext blend;
    benchmark::DoNotOptimize(
        world.widget->DrawContent(IRect{0, 0, kWidth, kHeight}, &target, 255, blend));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ComposeView)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef KOLVANE_HAVE_PIXMAN
// The same visible line images laid over the target by pixman's premultiplied OVER: the bare
// cost of compositing, without selection, shadow or background.
void BM_ComposeViewPixman(benchmark::State& state) {
  WidgetWorld world(false);
  if (!world.ok) {
    state.SkipWithError("no widget");
    return;
  }
  std::vector<uint32_t> target(size_t(kWidth) * kHeight);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
  std::vector<pixman_image_t*> lines;
  std::vector<int32_t> tops;
  std::vector<std::vector<uint32_t>> copies;
  for (int32_t i = 0; i < int32_t(world.widget->GetLineCount()); ++i) {
    const RichTextLine& line = world.widget->GetLine(i);
    if (int32_t(line.top) >= kHeight) break;
    CImNav nav(line.textImage);
    std::vector<uint32_t> premultiplied(size_t(nav.GetWidth()) * nav.GetHeight());
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        const uint32_t p = nav.Row(y)[x];
        const uint32_t a = p >> 24;
        uint32_t out = a << 24;
        for (int s = 0; s <= 16; s += 8) out |= (((p >> s) & 0xFFu) * a + 127) / 255 << s;
        premultiplied[size_t(y) * nav.GetWidth() + x] = out;
      }
    }
    copies.push_back(std::move(premultiplied));
    lines.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, nav.GetWidth(), nav.GetHeight(),
                                             copies.back().data(), nav.GetWidth() * 4));
    tops.push_back(int32_t(line.top));
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(target.begin(), target.end(), 0xFF808080u);
    state.ResumeTiming();
    for (size_t i = 0; i < lines.size(); ++i) {
      pixman_image_composite32(PIXMAN_OP_OVER, lines[i], nullptr, d, 0, 0, 0, 0, 0, tops[i], kWidth,
                               kHeight - tops[i]);
    }
    benchmark::DoNotOptimize(target.data());
  }
  for (pixman_image_t* line : lines) pixman_image_unref(line);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ComposeViewPixman)->Unit(benchmark::kMicrosecond);
#endif

// A character typed at the middle of the document and deleted again: each lays out and
// renders the lines from the one before the caret to the end.
void BM_TypeInTheMiddle(benchmark::State& state) {
  WidgetWorld world(false);
  if (!world.ok || world.widget->SetCaretIndex(kLength / 2, 0) != 0) {
    state.SkipWithError("no widget");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.widget->InsertChar(u'x'));
    benchmark::DoNotOptimize(world.widget->DeleteChar(1));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeInTheMiddle)->Unit(benchmark::kMillisecond);

}  // namespace
