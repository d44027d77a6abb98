// Sticker drawing and sheet reading on one worker: a 512 x 512 colour sticker at scale 0.7
// and a tenth of a turn beside pixman's bilinear affine composite of the same image with the
// same matrix into an image of the work rectangle's size; the same sticker with all eight
// slots, the light map and a shadow of blur 4; and reading a sheet of 24 stickers beside
// decoding its PNG payloads with libpng.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"

#if __has_include(<pixman.h>)
#include "PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

// All three constants describe the one sticker that the draws and the pixman peer share, so a
// change here moves both sides together. The turn is a fraction of a full circle: 0.1 is 36
// degrees.
constexpr int32_t kSide = 512;
constexpr float kScale = 0.7f;
constexpr float kTurn = 0.1f;

// Opaque noisy colour inside a disc, clear outside: the edges take the general "over".
CImage* Colour(uint32_t seed) {
  auto* image = new CImage(kSide, kSide);
  CImNav nav(image);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const int32_t dx = x - kSide / 2, dy = y - kSide / 2;
      // The disc's radius is 254, two pixels short of half the side. On the middle row x = 2 gives
      // dx = -254, whose square is not below 254 * 254, so it stays clear and x = 3 is the first
      // opaque pixel. The generator advances only inside the disc, and the fixed seed gives the
      // same noise on every run.
      nav.Row(y)[x] = dx * dx + dy * dy < (kSide / 2 - 2) * (kSide / 2 - 2)
                          ? 0xFF000000u | (rng() & 0xFFFFFFu)
                          : 0u;
    }
  return image;
}

CImage8* Plane(uint32_t seed) {
  auto* image = new CImage8(kSide, kSide);
  CImNav8 nav(image);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) nav.Row(y)[x] = static_cast<uint8_t>(rng() & 0xFFu);
  return image;
}

// One sticker, ready to draw, with what it points to. The constructor fills the slots of sticker
// 0, sets its placement and draws it once; the benchmarks then repeat that draw or read its
// picture and bounds. It installs its own renderer for all sticker drawing, so two of these must
// not be alive with all slots at once.
struct Drawn {
  explicit Drawn(bool allSlots) {
    // The draw is held to one thread, as the pixman call it is measured against runs on one.
    WorkerJob::SetWorkerCount(1);
    (void)sheet.SetStickerImage(0, 4, Colour(1));
    if (allSlots) {
      (void)sheet.SetStickerImage(0, 0, Colour(2));
      // Slots 0 and 4 take colour images and the other six take 8-bit planes. The slot number is
      // also the seed, so no two planes are alike.
      for (const int32_t slot : {1, 2, 3, 5, 6, 7})
        (void)sheet.SetStickerImage(0, slot, Plane(static_cast<uint32_t>(slot)));
      map.reset(new CImage8(64, 64));
      CImNav8 m(map.get());
      // The light falls from 255 in one corner to 255 - 126 * 2 = 3 in the opposite one, so the
      // cast to a byte never wraps.
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) m.Row(y)[x] = static_cast<uint8_t>(255 - (x + y) * 2);
      (void)renderer.InstallDefaultLights();
      renderer.SetLightMap(map.get());
      SetStickerRenderer(&renderer);
    }
    sheet.SetStickerSize({kSide, kSide});
    placed.sheet = &sheet;
    placed.baseSize = static_cast<float>(kSide);
    placed.scale = kScale;
    placed.rotation = kTurn;
    placed.position = {400.25f, 300.5f};
    // The blur below is set in both cases; what differs is the colour, whose alpha is 0xA0 with
    // all slots and 0 with colour alone.
    placed.shadowColour = allSlots ? 0xA0000000u : 0u;
    placed.shadowBlur = 4.0f;
    // This first draw also fills in placed.image and placed.bounds, which the benchmarks read, and
    // keeps one-time work out of the timed loop.
    ok = DrawStickerImage(&placed, 0) == kStatusOk && placed.image;  // builds the pyramids
  }
  // The body runs before any member is destroyed, so neither the installed renderer nor its light
  // map is left pointing at something already gone.
  ~Drawn() {
    SetStickerRenderer(nullptr);
    renderer.SetLightMap(nullptr);
  }
  // Members are destroyed from the last to the first: the renderer goes before the map it was
  // given, and the placed sticker before the sheet it points to. Keep this order.
  CStickerSheet sheet;
  PlacedSticker placed;
  std::unique_ptr<CImage8> map;
  CKV3Renderer renderer;
  bool ok = false;
};

void RunDraw(benchmark::State& state, bool allSlots) {
  Drawn d(allSlots);
  if (!d.ok) state.SkipWithError("set-up failed");
  for (auto _ : state) {
    if (DrawStickerImage(&d.placed, 0) != kStatusOk) state.SkipWithError("draw failed");
    benchmark::DoNotOptimize(d.placed.image);
  }
  // An item is one pixel of the work rectangle, its empty corners included, which is also what the
  // pixman peer counts.
  const IRect& b = d.placed.bounds;
  state.SetItemsProcessed(state.iterations() * int64_t{b.right - b.left} * (b.bottom - b.top));
}

void BM_StickerColourOnly(benchmark::State& state) { RunDraw(state, false); }
BENCHMARK(BM_StickerColourOnly)->Unit(benchmark::kMillisecond);

void BM_StickerAllSlotsLitShadowed(benchmark::State& state) { RunDraw(state, true); }
BENCHMARK(BM_StickerAllSlotsLitShadowed)->Unit(benchmark::kMillisecond);

#if KOLVANE_HAVE_PIXMAN
// The work rectangle's size, the sticker's centre on the rectangle's point of the same place.
void BM_PixmanStickerPeer(benchmark::State& state) {
  // A full set-up is made just to borrow its picture, placement and bounds, so the peer composites
  // over exactly as many pixels as the draw does.
  Drawn d(false);
  if (!d.ok) state.SkipWithError("set-up failed");
  const IRect r = d.placed.bounds;
  const int32_t dw = r.right - r.left, dh = r.bottom - r.top;
  std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh);
  CImageBase* source = d.sheet.GetSticker(0)->GetImage(4);
  // Pixman wraps the pixels without copying them: the sheet inside d and the vector dst must
  // outlive s and t, and the unref calls below free only the wrappers. The last argument is the
  // row length in bytes.
  pixman_image_t* s = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kSide, kSide, reinterpret_cast<uint32_t*>(source->GetPixels()), kSide * 4);
  pixman_image_t* t = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst.data(), dw * 4);
  // The angle is passed in radians: 0.1 turn is about 0.628.
  SetPixmanTurnAndScale(s, kTurn * 6.283185307179586, kScale, kSide / 2.0, kSide / 2.0,
                        d.placed.position.x - r.left, d.placed.position.y - r.top);
  for (auto _ : state) {
    std::memset(dst.data(), 0, dst.size() * 4);  // as the draw starts from a clear image
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, t, 0, 0, 0, 0, 0, 0, dw, dh);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(t);
  state.SetItemsProcessed(state.iterations() * int64_t{dw} * dh);
}
BENCHMARK(BM_PixmanStickerPeer)->Unit(benchmark::kMillisecond);
#endif

// A sheet of 24 stickers of 96 x 96, each a colour image and a relief plane, written once.
struct WrittenSheet {
  WrittenSheet() {
    InstallImageCodecs();
    (void)EnumerateImageCodecs();
    CStickerSheet sheet;
    std::mt19937 rng(7);
    for (int32_t i = 0; i < 24; ++i) {
      auto* colour = new CImage(96, 96);
      auto* relief = new CImage8(96, 96);
      CImNav c(colour);
      CImNav8 p(relief);
      // One tint for each sticker, from a fixed seed, so every run writes the same sheet.
      const uint32_t tint = rng() & 0xFFFFFFu;
      for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 96; ++x) {
          const int32_t dx = x - 48, dy = y - 48;
          const bool in = dx * dx + dy * dy < 44 * 44;
          // The sum is masked to 24 bits, so a tint near the top wraps round within the colour and
          // never disturbs the opaque alpha.
          c.Row(y)[x] =
              in ? 0xFF000000u | ((tint + static_cast<uint32_t>(x * 3 + y)) & 0xFFFFFFu) : 0u;
          // A dome: 255 at the centre, and at the rim, where the squares sum to just under 44 * 44
          // = 1936, 255 - 241 = 14. The value stays within a byte.
          p.Row(y)[x] = in ? static_cast<uint8_t>(255 - (dx * dx + dy * dy) / 8) : 0;
        }
      c.Release();
      p.Release();
      (void)sheet.SetStickerImage(i, 4, colour);
      (void)sheet.SetStickerImage(i, 5, relief);
      // Colour goes in before relief, so colour payloads have even indexes and relief planes odd
      // ones: sticker 3 gives 6 and 7. BM_LoaderPayloads picks its image type by this.
      payloads.push_back(Png(sheet.GetSticker(i)->GetImage(4)));
      payloads.push_back(Png(sheet.GetSticker(i)->GetImage(5)));
    }
    // The three sizes must agree: 6 x 4 cells hold the 24 stickers, and cells of 96 make 576 x
    // 384.
    sheet.SetGrid({6, 4});
    sheet.SetStickerSize({96, 96});
    sheet.SetSheetSize({576, 384});
    ok = sheet.Write(&file, false) == kStatusOk;
    // The sheet's own image, if there is one, comes last, at the even index 48.
    if (sheet.GetSheetImage()) payloads.push_back(Png(sheet.GetSheetImage()));
  }
  static std::vector<uint8_t> Png(CImageBase* image) {
    gCMemFile out;
    (void)SaveImageAs(&out, image, gCString(u"PNG"), DefaultImageSaveParams);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
  }
  gCMemFile file;
  std::vector<std::vector<uint8_t>> payloads;
  bool ok = false;
};

void BM_StickerSheetRead(benchmark::State& state) {
  WrittenSheet w;
  if (!w.ok) state.SkipWithError("set-up failed");
  for (auto _ : state) {
    // A new sheet for each pass, so every read fills an empty one; making and destroying it is
    // part of the time.
    CStickerSheet sheet;
    (void)w.file.Rewind();
    if (sheet.Read(&w.file) != kStatusOk) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(sheet.GetStickerCount());
  }
  state.SetBytesProcessed(state.iterations() * w.file.GetSize());
}
BENCHMARK(BM_StickerSheetRead)->Unit(benchmark::kMillisecond);

// The same PNG files through our image loader alone, into images of the slots' depths: what
// of the read is the loader's and what the sheet record's.
void BM_LoaderPayloads(benchmark::State& state) {
  WrittenSheet w;
  if (!w.ok) state.SkipWithError("set-up failed");
  for (auto _ : state) {
    for (size_t i = 0; i < w.payloads.size(); ++i) {
      CMemBlock block;
      (void)block.SetSize(w.payloads[i].size(), 0);
      // The copy into a new block is timed along with the decoding.
      std::memcpy(block.GetData(), w.payloads[i].data(), w.payloads[i].size());
      std::unique_ptr<CImageBase> image;
      // With 49 payloads the planes are 1, 3 and so on up to 47; everything else loads as colour.
      if (i % 2 == 1 && i + 1 < w.payloads.size())
        image = std::make_unique<CImage8>();
      else
        image = std::make_unique<CImage>();
      if (LoadImageFromMemory(&block, image.get()) != kStatusOk) state.SkipWithError("load failed");
      benchmark::DoNotOptimize(image.get());
    }
  }
  // The bytes are the whole sheet file's, not the payloads' sum, so that the three reading
  // benchmarks divide the same number by their times and their rates compare directly.
  state.SetBytesProcessed(state.iterations() * w.file.GetSize());
}
BENCHMARK(BM_LoaderPayloads)->Unit(benchmark::kMillisecond);

// The same PNG files decoded by libpng into buffers of their own formats.
void BM_LibpngPayloadsPeer(benchmark::State& state) {
  WrittenSheet w;
  if (!w.ok) state.SkipWithError("set-up failed");
  // Kept outside the loop so that its memory is reused; only the first passes have to grow it.
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& file : w.payloads) {
      png_image image;
      // Libpng's simplified reader needs the structure zeroed and its version set before the first
      // call.
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) std::abort();
      // Beginning the read put the file's own format here. It is replaced by four bytes a pixel
      // for colour or one for grey, and that must come before PNG_IMAGE_SIZE, which is computed
      // from the format.
      image.format = (image.format & PNG_FORMAT_FLAG_COLOR) ? PNG_FORMAT_BGRA : PNG_FORMAT_GRAY;
      pixels.resize(PNG_IMAGE_SIZE(image));
      // A row stride of 0 means tightly packed rows. Finishing also releases what the begin call
      // allocated, so nothing is left to free.
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) std::abort();
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * w.file.GetSize());
}
BENCHMARK(BM_LibpngPayloadsPeer)->Unit(benchmark::kMillisecond);

}  // namespace
