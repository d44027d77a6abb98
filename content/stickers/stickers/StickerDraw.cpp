// DrawStickerImage: the lookup, the geometry of the work rectangle, the slot renders (in
// parallel when tall enough) and the order of the passes that build the image.
#include <algorithm>
#include <cmath>
#include <memory>

#include "content/stickers/detail/StickerDrawing.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/SinCosTable.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"

using stickerdraw::SetRenders;
using stickerdraw::StickerDrawing;

namespace {

constexpr float kTwoPi = 6.2831855f;
// Past this many pixels from the origin a work rectangle cannot be held in 32-bit rectangles.
constexpr double kReach = 1073741824.0;
constexpr int64_t kReachPixels = int64_t{1} << 30;
constexpr int32_t kParallelSlotRows = 40;
constexpr int32_t kBandedRows = 12;

enum JobArray : int32_t { kSlotJobs = 0, kCompositeJobs, kLitJobs, kBloomJobs, kShadowJobs };
enum BandKind : uint32_t { kComposite = 0, kBloom, kShadow };

bool AllFinite(const PlacedStickerState& s) {
  const float fields[] = {s.position.x,     s.position.y,      s.scale,   s.rotation, s.hueShift,
                          s.lightnessShift, s.saturationShift, s.opacity, s.baseSize, s.shadowBlur};
  for (const float f : fields)
    if (!std::isfinite(f)) return false;
  return true;
}

bool Threaded() { return WorkerJob::Threading() != 0 && WorkerJob::WorkerCount() >= 2; }

// Owns the intermediate images of one draw.
struct Intermediates {
  std::unique_ptr<CImageBase> renders[2][4];
  std::unique_ptr<CImage16> mask;
  std::unique_ptr<CImage> glint;
};

gCStatus MakeRender(int32_t slot, int32_t width, int32_t height, std::unique_ptr<CImageBase>& out) {
  CImageBase* image = nullptr;
  if (slot == 0 || slot == 4)
    image = new CImage();
  else
    image = new CImage8();
  out.reset(image);
  if (!image || image->Create(width, height) != kStatusOk) return kStatusNoMemory;
  return kStatusOk;
}

// The slots of one set rendered into their intermediates: one job each when the work is tall
// and there are two images or more, else one after another.
gCStatus RenderSet(PlacedSticker* record, const StickerDrawing& d, int32_t firstSlot,
                   Intermediates& im, SetRenders& set) {
  const int32_t width = d.work.right - d.work.left, height = d.work.bottom - d.work.top;
  const int32_t which = firstSlot == 4 ? 0 : 1;
  set = SetRenders{};
  for (int32_t i = 0; i < 4; ++i) {
    if (!d.sticker->GetImage(firstSlot + i)) continue;
    const gCStatus status = MakeRender(firstSlot + i, width, height, im.renders[which][i]);
    if (status != kStatusOk) return status;
    set.slot[i] = im.renders[which][i].get();
    ++set.count;
  }
  gCArray<StickerJob>& jobs = record->jobs[kSlotJobs];
  if (Threaded() && height >= kParallelSlotRows && set.count >= 2 &&
      jobs.Reserve(set.count) == kStatusOk) {
    jobs.RemoveAt(0, jobs.Count());
    for (int32_t i = 0; i < 4; ++i)
      if (set.slot[i])
        (void)jobs.Add(StickerJob{const_cast<StickerDrawing*>(&d), firstSlot + i, 0, 0, kStatusOk,
                                  set.slot[i]});  // room reserved above
    WorkerJob group;
    group.Init();
    auto run = [](void* object, uint64_t) -> uint32_t {
      auto* job = static_cast<StickerJob*>(object);
      job->status = stickerdraw::RenderSlot(*job->drawing, job->first, job->into);
      return 0;
    };
    for (StickerJob& job : jobs)
      if (group.Queue(run, &job, 0) != kStatusOk) (void)run(&job, 0);
    group.Wait();
    group.Destroy();
    for (const StickerJob& job : jobs)
      if (job.status != kStatusOk) return job.status;
    return kStatusOk;
  }
  for (int32_t i = 0; i < 4; ++i) {
    if (!set.slot[i]) continue;
    const gCStatus status = stickerdraw::RenderSlot(d, firstSlot + i, set.slot[i]);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

uint32_t RunBand(void* object, uint64_t /*argument*/) {
  const auto* job = static_cast<const StickerJob*>(object);
  const StickerDrawing& d = *job->drawing;
  if (job->kind == kComposite)
    stickerdraw::CompositeRows(d, job->first, job->last);
  else if (job->kind == kBloom)
    stickerdraw::BloomRows(d, job->first, job->last);
  else
    stickerdraw::ShadowRows(d, job->first, job->last);
  return 0;
}

// Image rows [first, last) in bands on the worker pool: min(2n + 1, 8) jobs for n workers of
// at least four rows each. Bands start on even rows, so that no two share a row of the
// half-resolution glint buffer and the pixels never depend on the split.
void RunBands(gCArray<StickerJob>& jobs, StickerDrawing& d, uint32_t kind, int32_t first,
              int32_t last) {
  const int32_t rows = last - first;
  if (rows <= 0) return;
  if (!Threaded() || rows < kBandedRows) {
    StickerJob whole{&d, first, last, kind, 0};
    (void)RunBand(&whole, 0);
    return;
  }
  const int32_t n = WorkerJob::WorkerCount();
  const int32_t count = static_cast<int32_t>(std::min<int64_t>(2 * int64_t{n} + 1, 8));
  int32_t band = std::max(4, rows / (count - 1) + 1);
  band += band & 1;
  jobs.RemoveAt(0, jobs.Count());
  for (int32_t start = first; start < last;) {
    int32_t end = start == first ? ((first + band + 1) & ~1) : start + band;
    if (end <= start) end = start + band;
    end = std::min(end, last);
    if (jobs.Add(StickerJob{&d, start, end, kind, 0}) != kStatusOk) {
      // Without room for the job list the rest runs here.
      StickerJob rest{&d, start, last, kind, 0};
      (void)RunBand(&rest, 0);
      break;
    }
    start = end;
  }
  WorkerJob group;
  group.Init();
  for (StickerJob& job : jobs)
    if (group.Queue(RunBand, &job, 0) != kStatusOk) (void)RunBand(&job, 0);
  group.Wait();
  group.Destroy();
}

}  // namespace

gCStatus DrawStickerImage(PlacedSticker* record, uint32_t compress) {
  if (!record || !record->sheet || !AllFinite(*record) || record->scale == 0.0f) return kStatusOk;
  CStickerSheet* sheet = record->sheet;
  CSticker* sticker = sheet->GetSticker(record->stickerIndex);
  if (!sticker || !sticker->HasImage()) return kStatusOk;
  gCStatus status = sticker->Prepare();
  if (status != kStatusOk) return status;
  const int32_t m = std::max(sheet->GetStickerSize().x, sheet->GetStickerSize().y);
  if (m <= 0) return kStatusOk;

  StickerDrawing d;
  d.record = record;
  d.sticker = sticker;
  const float k = record->baseSize / static_cast<float>(m) * record->scale;
  d.drawnWidth = static_cast<float>(sticker->GetSize().x) * k;
  d.drawnHeight = static_cast<float>(sticker->GetSize().y) * k;
  float angle = record->rotation * kTwoPi;
  if (angle < 0.0f) angle += kTwoPi;
  SinCosTable::Get().Lookup(angle, d.sine, d.cosine);
  // The rectangle's corners turned about the centre, and their box.
  const double px = record->position.x, py = record->position.y;
  const double hw = d.drawnWidth / 2.0, hh = d.drawnHeight / 2.0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const double cx : {-hw, hw})
    for (const double cy : {-hh, hh}) {
      const double x = px + cx * d.cosine - cy * d.sine, y = py + cx * d.sine + cy * d.cosine;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  if (!(x1 > x0) || !(y1 > y0)) return kStatusOk;
  if (x0 < -kReach || y0 < -kReach || x1 > kReach || y1 > kReach) return kStatusOk;
  d.work = {static_cast<int32_t>(std::trunc(x0 - 1.0)), static_cast<int32_t>(std::trunc(y0 - 1.0)),
            static_cast<int32_t>(std::trunc(x1 + 1.5)), static_cast<int32_t>(std::trunc(y1 + 1.5))};
  // Sizes in 64 bits: a rectangle 2^31 pixels wide is no 32-bit width.
  if (int64_t{d.work.right} - d.work.left > INT32_MAX ||
      int64_t{d.work.bottom} - d.work.top > INT32_MAX)
    return kStatusNoMemory;
  d.relief = static_cast<int64_t>(
      std::round(double(record->baseSize) * double(record->scale) / 200.0 * 1794.0));
  d.opacity = std::clamp(record->opacity, 0.0f, 1.0f);
  for (uint32_t a = 0; a < 256; ++a)
    d.alphaTimesOpacity[a] = static_cast<uint8_t>(std::lround(static_cast<float>(a) * d.opacity));
  d.recolour =
      record->hueShift != 0.0f || record->lightnessShift != 0.0f || record->saturationShift != 0.0f;
  d.renderer = &GetStickerRenderer();

  Intermediates im;
  SetRenders base, upper;
  // 1: the base set.
  if ((status = RenderSet(record, d, 4, im, base)) != kStatusOk) return status;
  // 2: the shadow mask from the base colour.
  const bool withShadow = (record->shadowColour >> 24) != 0;
  int32_t radius = 0;
  if (withShadow) {
    radius = static_cast<int32_t>(std::min(std::round(double(record->shadowBlur) * 2.5), 1e6));
    radius = std::max(radius, 0);
    const int64_t left = int64_t{d.work.left} - radius + record->shadowOffset.x;
    const int64_t top = int64_t{d.work.top} - radius + record->shadowOffset.y;
    const int64_t right = int64_t{d.work.right} + radius + record->shadowOffset.x;
    const int64_t bottom = int64_t{d.work.bottom} + radius + record->shadowOffset.y;
    if (std::min(left, top) < -int64_t{kReachPixels} || std::max(right, bottom) > kReachPixels)
      return kStatusOk;
    if (right - left > INT32_MAX || bottom - top > INT32_MAX) return kStatusNoMemory;
    d.shadow = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    im.mask = std::make_unique<CImage16>();
    if (!im.mask || im.mask->Create(d.shadow.right - d.shadow.left,
                                    d.shadow.bottom - d.shadow.top) != kStatusOk)
      return kStatusNoMemory;
    CImNav16 mask(im.mask.get());
    CImNav colour(base.slot[0]);
    if (!mask.IsLocked()) return kStatusNoMemory;
    if (colour.IsLocked())
      for (int32_t y = 0; y < colour.GetHeight(); ++y)
        for (int32_t x = 0; x < colour.GetWidth(); ++x) {
          const uint32_t a = colour.Row(y)[x] >> 24;
          if (a) mask.Row(y + radius)[x + radius] = static_cast<uint16_t>(a * 257u);
        }
    d.mask = im.mask.get();
  }
  // 3: the image.
  d.bounds = d.work;
  if (withShadow)
    d.bounds = {std::min(d.work.left, d.shadow.left), std::min(d.work.top, d.shadow.top),
                std::max(d.work.right, d.shadow.right), std::max(d.work.bottom, d.shadow.bottom)};
  delete record->image;
  record->image = nullptr;
  if (int64_t{d.bounds.right} - d.bounds.left > INT32_MAX ||
      int64_t{d.bounds.bottom} - d.bounds.top > INT32_MAX)
    return kStatusNoMemory;
  auto* image = new CImage();
  if (!image ||
      image->Create(d.bounds.right - d.bounds.left, d.bounds.bottom - d.bounds.top) != kStatusOk) {
    delete image;
    return kStatusNoMemory;
  }
  record->image = image;
  record->bounds = d.bounds;
  CImNav out(image);
  if (!out.IsLocked()) return kStatusNoMemory;
  d.image = &out;
  // 4: the glint buffer, when a set is complete.
  std::unique_ptr<CImNav> glintNav;
  if (base.Complete() || (sticker->GetImage(0) && sticker->GetImage(1) && sticker->GetImage(2) &&
                          sticker->GetImage(3))) {
    im.glint = std::make_unique<CImage>();
    if (im.glint &&
        im.glint->Create(image->GetWidth() / 2 + 2, image->GetHeight() / 2 + 2) == kStatusOk) {
      glintNav = std::make_unique<CImNav>(im.glint.get());
      if (glintNav && glintNav->IsLocked()) d.glint = glintNav.get();
    }
  }
  std::unique_ptr<CImNav8> lightMap;
  if (CImage8* map = d.renderer->GetLightMap()) {
    lightMap = std::make_unique<CImNav8>(map);
    if (lightMap && lightMap->IsLocked()) d.lightMap = lightMap.get();
  }
  // The dome's slope of every column, taken once for all the lit rows; without memory for it
  // each pixel works its own out.
  CMemBlockT<int64_t> domeX;
  if (d.lightMap && domeX.SetSize(uint64_t(d.work.right - d.work.left), 0)) {
    for (int32_t x = 0; x < d.work.right - d.work.left; ++x)
      domeX.GetData()[x] = stickerdraw::DomeTilt(x, image->GetWidth() / 2);
    d.domeX = domeX.GetData();
  }
  const int32_t rowsFirst = d.work.top - d.bounds.top;
  const int32_t rowsLast = rowsFirst + (d.work.bottom - d.work.top);
  auto composite = [&](const SetRenders& set) {
    if (!set.slot[0] && !set.HasPlanes()) return;
    d.set = &set;
    d.setGlints = d.glint && set.Complete();
    RunBands(record->jobs[set.HasPlanes() ? kLitJobs : kCompositeJobs], d, kComposite, rowsFirst,
             rowsLast);
  };
  // 5: the base set laid down.
  composite(base);
  // 6: the upper set, raising the mask, which is then blurred.
  if ((status = RenderSet(record, d, 0, im, upper)) != kStatusOk) return status;
  if (withShadow) {
    CImNav16 mask(im.mask.get());
    CImNav colour(upper.slot[0]);
    if (!mask.IsLocked()) return kStatusNoMemory;
    if (colour.IsLocked())
      for (int32_t y = 0; y < colour.GetHeight(); ++y)
        for (int32_t x = 0; x < colour.GetWidth(); ++x) {
          const uint32_t a = colour.Row(y)[x] >> 24;
          if (!a) continue;
          uint16_t& v = mask.Row(y + radius)[x + radius];
          v = static_cast<uint16_t>(v + (((65535u - v) * (a * 257u)) >> 16));
        }
    mask.Release();
    if (BlurImage16(im.mask.get(), record->shadowBlur) == 0) return kStatusNoMemory;
  }
  // 7: the upper set laid down.
  composite(upper);
  // 8: glints smoothed twice, bloomed when bright pixels remain.
  if (d.glint && CKV3Renderer::SmoothRow(*d.glint, *d.glint, 1) != 0 &&
      CKV3Renderer::SmoothRow(*d.glint, *d.glint, 0) != 0)
    RunBands(record->jobs[kBloomJobs], d, kBloom, 0, image->GetHeight());
  // 9: the shadow under the image.
  if (withShadow) RunBands(record->jobs[kShadowJobs], d, kShadow, 0, image->GetHeight());
  out.Release();
  // 10: kept run-length coded where that is smaller; a failed coding keeps the pixels.
  if (compress) (void)image->Compress();
  return kStatusOk;
}
