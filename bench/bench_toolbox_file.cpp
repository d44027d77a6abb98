// The toolbox block of a well-filled toolbox, 200 presets with 50 x 50 thumbnails, 50 pickers
// and 500 local swatches, written and read, beside the PNG work alone: encoding and decoding the
// same 200 thumbnails. The records themselves should cost little next to the PNG work (the
// goal: the block within 1.3 times the PNG figure).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"

namespace {

constexpr int kPresets = 200;
constexpr int kPickers = 50;
constexpr int kSwatches = 500;
// Thumbnail() centres its dab at 25, half of this side, so the two must change together.
constexpr int32_t kThumb = 50;

// The swatch manager's local list, in memory.
class BenchToolboxHost final : public ToolboxHost {
 public:
  bool HasSwatchManager() override { return true; }
  int32_t LocalSwatchCount() override { return static_cast<int32_t>(colours.size()); }
  // Ids are the index plus one: index 0 has id 1, and no swatch gets id 0. AddLocalSwatch and
  // IndexOfSwatchItem keep to the same numbering.
  gCStatus LocalSwatchAt(int32_t index, ToolboxSwatch* out) override {
    if (index < 0 || index >= LocalSwatchCount()) return kStatusOutOfRange;
    out->id = static_cast<uint32_t>(index) + 1;
    out->colour = colours[static_cast<size_t>(index)];
    return out->name.Assign(u"Swatch name");
  }
  void ClearLocalSwatches(bool) override { colours.clear(); }
  // The name is dropped, since LocalSwatchAt gives every swatch the same one. The id is the count
  // after the push, so the first swatch added gets 1.
  gCStatus AddLocalSwatch(uint32_t colour, const gCString&, uint32_t* id) override {
    colours.push_back(colour);
    *id = static_cast<uint32_t>(colours.size());
    return kStatusOk;
  }
  // Undoes the id numbering without a range check: id 0 gives -1, and an id past the end gives an
  // index that LocalSwatchAt refuses.
  int32_t IndexOfSwatchItem(uint32_t swatchId) override {
    return static_cast<int32_t>(swatchId) - 1;
  }
  std::vector<uint32_t> colours;
};

// A tool-icon-like thumbnail: a soft round dab on transparency, different for each preset.
CImage* Thumbnail(int n) {
  // The caller takes the raw pointer; Stand keeps it in its thumbnails list.
  auto* image = new CImage(kThumb, kThumb);
  uint8_t* first = nullptr;
  (void)image->LockAll(&first);  // a fresh image always locks
  auto* pixels = reinterpret_cast<uint32_t*>(first);
  for (int32_t y = 0; y < kThumb; ++y)
    for (int32_t x = 0; x < kThumb; ++x) {
      const int32_t dx = x - 25, dy = y - 25;
      const int32_t d = dx * dx + dy * dy;
      // The cut-off at 500 keeps the subtraction positive: alpha is 255 at the centre and never
      // below 6 inside the dab. Without it a corner, with d = 1250, would give 255 - 625 and wrap
      // as unsigned.
      const uint32_t alpha = d < 500 ? static_cast<uint32_t>(255 - d / 2) : 0u;
      // 37 is odd, so n * 37 modulo 256 differs for each of the 200 presets; preset 7 starts its
      // red at 259 & 255 = 3.
      pixels[y * kThumb + x] = (alpha << 24) | (static_cast<uint32_t>((n * 37 + x) & 255) << 16) |
                               (static_cast<uint32_t>((n * 11 + y) & 255) << 8) | 0x40u;
    }
  return image;
}

struct Stand {
  Stand() {
    InstallImageCodecs();
    (void)EnumerateImageCodecs();
    // The host is a member of this object, so the registered address holds only while the Stand
    // stays alive and in place.
    SetToolboxHost(&host);
    for (int i = 0; i < kPresets; ++i) thumbnails.push_back(Thumbnail(i));
    for (int i = 0; i < kPresets; ++i) {
      auto* preset = new CKV4ToolboxPreset();
      (void)preset->SetPreset(gCString(u"Soft Brushes"),
                              gCString(u"/home/user/.local/share/Kolvane/Presets/Brush ")
                                  .Concat(gCString::FromInt(i))
                                  .Concat(gCString(u".kvp")),
                              thumbnails[static_cast<size_t>(i)], 0xB2DFA0B0u);
      (void)toolbox.AddObject(preset, 1);
    }
    for (int i = 0; i < kPickers; ++i)
      (void)toolbox.AddObject(
          new CKV4ToolboxPicker(gCString(u"Warm"),
                                gCString(u"/pickers/p").Concat(gCString::FromInt(i))),
          1);
    // The swatches go into the host, not the toolbox, and must be there before the block is
    // written below.
    for (int i = 0; i < kSwatches; ++i)
      host.colours.push_back(0x102030u * static_cast<uint32_t>(i));
    (void)toolbox.WriteObjects(&block, 0);
    for (CImage* thumbnail : thumbnails) {
      auto* png = new gCMemFile();
      (void)SaveImageAs(png, thumbnail, gCString(u"PNG"), DefaultImageSaveParams);
      pngs.push_back(png);
    }
  }
  BenchToolboxHost host;
  CKV4Toolbox toolbox;
  std::vector<CImage*> thumbnails;
  std::vector<gCMemFile*> pngs;
  gCMemFile block;
};

// Built on the first call and never deleted, so the benchmarks share one set of data. Each calls
// this before its timed loop, which keeps the setup out of the figures.
Stand& TheStand() {
  static Stand* stand = new Stand();
  return *stand;
}

void BM_WriteObjects(benchmark::State& state) {
  Stand& s = TheStand();
  for (auto _ : state) {
    gCMemFile out;
    benchmark::DoNotOptimize(s.toolbox.WriteObjects(&out, 0));
  }
  state.counters["bytes"] = static_cast<double>(s.block.GetSize());
}
BENCHMARK(BM_WriteObjects)->Unit(benchmark::kMillisecond);

// One iteration encodes all the thumbnails, so its time compares directly with one WriteObjects
// pass.
void BM_PngEncodeAlone(benchmark::State& state) {
  Stand& s = TheStand();
  for (auto _ : state)
    for (CImage* thumbnail : s.thumbnails) {
      gCMemFile out;
      benchmark::DoNotOptimize(
          SaveImageAs(&out, thumbnail, gCString(u"PNG"), DefaultImageSaveParams));
    }
}
BENCHMARK(BM_PngEncodeAlone)->Unit(benchmark::kMillisecond);

void BM_ReadObjects(benchmark::State& state) {
  Stand& s = TheStand();
  // Holds the block without its first 12 bytes, copied once so that the loop pays only for a
  // rewind and the read.
  gCMemFile payload;
  (void)payload.WriteBytes(s.block.GetData() + 12, static_cast<uint64_t>(s.block.GetSize() - 12));
  for (auto _ : state) {
    (void)payload.Rewind();
    benchmark::DoNotOptimize(s.toolbox.ReadObjects(&payload));
  }
  // Stand added 250 objects, 200 presets and 50 pickers; the reads go into that same toolbox, and
  // this is the count they leave.
  state.counters["objects"] = static_cast<double>(s.toolbox.GetObjectCount());
}
BENCHMARK(BM_ReadObjects)->Unit(benchmark::kMillisecond);

void BM_PngDecodeAlone(benchmark::State& state) {
  Stand& s = TheStand();
  for (auto _ : state)
    for (gCMemFile* png : s.pngs) {
      CImage image;
      benchmark::DoNotOptimize(LoadImageFromMemory(png->GetBlock(), &image));
    }
}
BENCHMARK(BM_PngDecodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace
