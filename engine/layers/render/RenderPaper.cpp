#include "engine/layers/detail/RenderPaper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/detail/RenderRuns.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"

namespace {

// The widest grain whose row is worked out column by column before it is laid.
constexpr int32_t kGrainRowTable = 1024;
// The most grain pixels whose weighed rows are kept (a megabyte).
constexpr int64_t kKeptGrain = 256 * 1024;

uint32_t RoundedByte(float value, uint32_t scale) {
  const double v = std::round(static_cast<double>(value) * scale);
  if (!(v > 0.0)) return 0;
  return v >= 255.0 ? 255u : static_cast<uint32_t>(v);
}

// A position wrapped into 0 .. side x 65536.
int64_t Wrap16(int64_t position, int32_t side) {
  const int64_t span = static_cast<int64_t>(side) << 16;
  int64_t p = position % span;
  return p < 0 ? p + span : p;
}

// v + lift as the words wrap, as heights are summed.
inline int32_t Lifted(int32_t v, int32_t lift) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(lift));
}

int64_t WrapIndex(int64_t index, int32_t side) {
  int64_t i = index % side;
  return i < 0 ? i + side : i;
}

int64_t RoundedOffset(float offset, double scale) {
  const double v = std::round(static_cast<double>(offset) / scale);
  // A stored offset of any size still places the tiling somewhere.
  if (!(v == v)) return 0;
  return static_cast<int64_t>(std::fmod(v, 4294967296.0));
}

// 65536 / factor as a 16.16 step; held to a sane range for factors a file might bring.
int64_t StepOf(double factor) {
  if (!(factor > 0.0)) return 65536;
  const double step = std::round(65536.0 / factor);
  if (step < 1.0) return 1;
  return step > 1073741824.0 ? 1073741824 : static_cast<int64_t>(step);
}

}  // namespace

RenderPaper::RenderPaper(const CLayerManager& layers, int32_t canvasWidth, int32_t canvasHeight,
                         bool paperFlag) {
  pa_ = paperFlag ? 255u : RoundedByte(layers.GetPaperOpacity(), 255);
  colour_ = layers.GetPaperColour();
  bareSurface_ =
      RoundedByte(layers.GetPaperShine(), pa_) << 16 | RoundedByte(layers.GetPaperReflect(), pa_);

  const CanvasImageRecord& record = layers.GetCanvasImage();
  imageOpacity_ = OpacityWeight(record.opacity, 1.0f);
  if (record.image && imageOpacity_ > 0 && pa_ != 0) {
    const double scale = SliderToScaleOfRecord(record);
    const CImage* reduced = layers.GetReducedCanvasImage();
    const CImage* source = record.image;
    double placed = scale;
    if (scale == 1.0 || (scale <= 0.5 && reduced)) {
      imageDirect_ = true;
      placed = 1.0;
      if (scale != 1.0) source = reduced;
    }
    // Navigators lock without changing the image.
    image_ = std::make_unique<CImNav>(const_cast<CImage*>(source));
    if (image_->IsLocked() && image_->GetWidth() > 0 && image_->GetHeight() > 0) {
      imageStep_ = StepOf(scale);
      imageOriginX_ =
          (image_->GetWidth() - canvasWidth) / 2 - RoundedOffset(record.offsetX, placed);
      imageOriginY_ =
          (image_->GetHeight() - canvasHeight) / 2 - RoundedOffset(record.offsetY, placed);
    } else {
      image_.reset();
    }
  }

  const CImage8* grain = layers.GetPaperImage();
  const double depth = std::round(static_cast<double>(layers.GetPaperDepth()) * 512.0);
  if (grain && pa_ != 0 && depth == depth && depth != 0.0) {
    grain_ = std::make_unique<CImNav8>(const_cast<CImage8*>(grain));
    if (grain_->IsLocked() && grain_->GetWidth() > 0 && grain_->GetHeight() > 0) {
      grainDepth_ = static_cast<int32_t>(depth < -65536.0  ? -65536.0
                                         : depth > 65536.0 ? 65536.0
                                                           : depth);
      grainStep_ = StepOf(SliderToScale(layers.GetPaperScale()));
      const FPoint offset = layers.GetPaperOffset();
      grainOriginX_ = std::llround((grain_->GetWidth() - canvasWidth) * 0.5 - offset.x);
      grainOriginY_ = std::llround((grain_->GetHeight() - canvasHeight) * 0.5 - offset.y);
    } else {
      grain_.reset();
    }
  }
}

uint32_t RenderPaper::CanvasImagePixel(int32_t x, int32_t y) const {
  const int32_t w = image_->GetWidth(), h = image_->GetHeight();
  if (imageDirect_) {
    const int64_t ix = WrapIndex(x + imageOriginX_, w), iy = WrapIndex(y + imageOriginY_, h);
    return image_->Row(static_cast<int32_t>(iy))[ix];
  }
  uint32_t out = 0;
  image_->SampleBilinearWrapped(&out,
                                static_cast<int32_t>(Wrap16((x + imageOriginX_) * imageStep_, w)),
                                static_cast<int32_t>(Wrap16((y + imageOriginY_) * imageStep_, h)));
  return out;
}

uint32_t RenderPaper::PixelAt(int32_t x, int32_t y) const {
  uint32_t colour = colour_;
  if (image_) colour = ColourOver(colour, ScaleAlpha(CanvasImagePixel(x, y), imageOpacity_));
  return ScaleAlpha(colour, pa_ + 1);
}

void RenderPaper::FillRow(uint32_t* row, int32_t x0, int32_t x1, int32_t y) const {
  if (x1 < x0) return;
  // Without a canvas image every pixel of the paper is alike.
  if (!image_) {
    FillWords(row + x0, x1 - x0 + 1, ScaleAlpha(colour_, pa_ + 1));
    return;
  }
  for (int32_t x = x0; x <= x1; ++x) row[x] = PixelAt(x, y);
}

bool RenderPaper::Flat(uint32_t* colour) const {
  if (image_) return false;
  *colour = ScaleAlpha(colour_, pa_ + 1);
  return true;
}

int32_t RenderPaper::GrainAt(int32_t x, int32_t y) const {
  const int32_t w = grain_->GetWidth(), h = grain_->GetHeight();
  const int64_t u = Wrap16((x + grainOriginX_) * grainStep_, w);
  const int64_t v = Wrap16((y + grainOriginY_) * grainStep_, h);
  const int32_t ix = static_cast<int32_t>(u >> 16), iy = static_cast<int32_t>(v >> 16);
  const int32_t nx = ix + 1 == w ? 0 : ix + 1, ny = iy + 1 == h ? 0 : iy + 1;
  const uint32_t fx = static_cast<uint32_t>(u >> 8) & 255u,
                 fy = static_cast<uint32_t>(v >> 8) & 255u;
  const uint8_t* top = grain_->Row(iy);
  const uint8_t* bottom = grain_->Row(ny);
  const uint32_t upper = LerpChannel(top[ix], top[nx], fx);
  const uint32_t lower = LerpChannel(bottom[ix], bottom[nx], fx);
  int32_t value = static_cast<int32_t>(LerpChannel(upper, lower, fy));
  if (grainDepth_ < 0) value -= 255;
  return value * grainDepth_;
}

int32_t* RenderPaper::WeighedGrainRow(int32_t iy, uint32_t weight, bool* ready) const {
  const int32_t w = grain_->GetWidth(), h = grain_->GetHeight();
  if (int64_t{w} * h > kKeptGrain) return nullptr;
  if (!weighedRows_.GetData() && !weighedRows_.SetSize(static_cast<uint64_t>(w) * h, 0))
    return nullptr;
  if (!weighedReady_.GetData()) {
    if (!weighedReady_.SetSize(static_cast<uint64_t>(h), 1)) return nullptr;
    weighedWeight_ = weight;
  }
  uint8_t* known = weighedReady_.GetData();
  if (weight != weighedWeight_) {
    std::fill(known, known + h, uint8_t{0});
    weighedWeight_ = weight;
  }
  *ready = known[iy] != 0;
  known[iy] = 1;
  return weighedRows_.GetData() + static_cast<ptrdiff_t>(iy) * w;
}

void RenderPaper::GrainRow(int32_t* out, int32_t x0, int32_t x1, int32_t y, uint32_t weight,
                           int32_t lift) const {
  if (x1 < x0) return;
  const int32_t w = grain_->GetWidth(), h = grain_->GetHeight();
  const int64_t v = Wrap16((y + grainOriginY_) * grainStep_, h);
  const int32_t iy = static_cast<int32_t>(v >> 16), ny = iy + 1 == h ? 0 : iy + 1;
  const uint32_t fy = static_cast<uint32_t>(v >> 8) & 255u;
  const uint8_t* top = grain_->Row(iy);
  const uint8_t* bottom = grain_->Row(ny);
  const auto at = [&](int32_t ix, uint32_t fx) {
    const int32_t nx = ix + 1 == w ? 0 : ix + 1;
    const uint32_t upper = LerpChannel(top[ix], top[nx], fx);
    const uint32_t lower = LerpChannel(bottom[ix], bottom[nx], fx);
    int32_t value = static_cast<int32_t>(LerpChannel(upper, lower, fy));
    if (grainDepth_ < 0) value -= 255;
    return WeightedGrain(value * grainDepth_, weight);
  };
  // The position steps along the row and wraps by one subtraction, where GrainAt divides.
  const int64_t span = static_cast<int64_t>(w) << 16;
  const int64_t step = grainStep_ % span;
  int64_t u = Wrap16((x0 + grainOriginX_) * grainStep_, w);
  const auto fraction = [](int64_t position) {
    return static_cast<uint32_t>(position >> 8) & 255u;
  };
  if ((step & 0xFFFF) == 0 && w <= x1 - x0 + 1 && w <= kGrainRowTable) {
    // Whole grain pixels a step keep the fraction of the first: the row repeats the grain's
    // columns, each worked out once, and a grain row met again is taken as it was weighed.
    int32_t local[kGrainRowTable];
    bool ready = false;
    int32_t* table = WeighedGrainRow(iy, weight, &ready);
    if (!table) table = local;
    if (!ready)
      for (int32_t ix = 0; ix < w; ++ix) table[ix] = at(ix, fraction(u));
    // Lifted once a grain column rather than once a canvas column.
    const int32_t* from = table;
    if (lift != 0) {
      for (int32_t ix = 0; ix < w; ++ix) local[ix] = Lifted(table[ix], lift);
      from = local;
    }
    const auto stride = static_cast<int32_t>(step >> 16);
    auto ix = static_cast<int32_t>(u >> 16);
    if (stride == 1) {
      // One turn of the grain from the table (the span holds at least one), then the turns
      // laid so far copied whole: a few long copies rather than one a turn.
      std::copy(from + ix, from + w, out + x0);
      std::copy(from, from + ix, out + x0 + (w - ix));
      const int32_t n = x1 - x0 + 1;
      for (int32_t done = w; done < n;) {
        const int32_t count = std::min(done, n - done);
        std::memcpy(out + x0 + done, out + x0, static_cast<size_t>(count) * sizeof(int32_t));
        done += count;
      }
      return;
    }
    for (int32_t x = x0; x <= x1; ++x) {
      out[x] = from[ix];
      ix += stride;
      if (ix >= w) ix -= w;
    }
    return;
  }
  for (int32_t x = x0; x <= x1; ++x) {
    out[x] = Lifted(at(static_cast<int32_t>(u >> 16), fraction(u)), lift);
    u += step;
    if (u >= span) u -= span;
  }
}

int32_t RenderPaper::GrainPeriod(int32_t most) const {
  if (!HasGrain()) return 0;
  // The positions of columns x and x + p meet again where p steps make whole turns of the grain.
  const int64_t span = static_cast<int64_t>(grain_->GetWidth()) << 16;
  const int64_t period = span / std::gcd(grainStep_ % span, span);
  return period <= most ? static_cast<int32_t>(period) : 0;
}
