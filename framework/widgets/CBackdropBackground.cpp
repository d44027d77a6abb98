#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGradient.h"
#include "framework/widgets/CBackdrop.h"

// The window's background: a colour, or a tiled image, with a linear or radial gradient laid
// over either at an opacity.

namespace {

constexpr int32_t kLastEntry = kGradientTableSize - 1;

int32_t ClampEntry(int64_t index) {
  return index < 0 ? 0 : (index > kLastEntry ? kLastEntry : static_cast<int32_t>(index));
}

int64_t RoundAway(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

// The gradient colour with its alpha scaled by the gradient opacity.
uint32_t Faded(uint32_t g, uint32_t opacity) {
  return (g & 0x00FFFFFFu) | (((opacity + 1u) * (g >> 8)) & 0xFF000000u);
}

// g over d by g's alpha; the alpha stays d's.
uint32_t BlendKeepAlpha(uint32_t d, uint32_t g) {
  const uint32_t alpha = g >> 24;
  if (alpha == 0) return d;
  if (alpha == 255) return g;
  if ((d & 0x00FFFFFFu) == (g & 0x00FFFFFFu)) return d;
  const uint32_t a = (alpha * 0x40807Fu) >> 22;
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t dc = (d >> shift) & 0xFF;
    const uint32_t gc = (g >> shift) & 0xFF;
    const uint32_t step = ((gc > dc ? gc - dc : dc - gc) * a + 127) >> 8;
    out |= (gc > dc ? dc + step : dc - step) << shift;
  }
  return out;
}

// Where each pixel of the gradient comes from.
struct GradientSampler {
  const uint32_t* table = nullptr;
  CGradient* gradient = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool radial = false;
  bool vertical = false;
  int64_t xStep = 0;
  int64_t yStep = 0;
  int64_t base = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  float radius = 0.0f;

  uint32_t Row(int32_t y) const {
    uint32_t colour = 0;
    gradient->GetColour(&colour, y, height);
    return colour;
  }
  // The radial table index of a pixel.
  int32_t Index(int32_t x, int32_t y) const {
    const int64_t dx = x - cx;
    const int64_t dy = y - cy;
    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    return ClampEntry(RoundAway(distance * 4095.0f / radius));
  }
};

GradientSampler MakeSampler(CGradient* gradient, int32_t w, int32_t h, float angle, bool radial,
                            float centreX, float centreY) {
  GradientSampler s;
  s.gradient = gradient;
  s.table = gradient->Table();
  s.width = w;
  s.height = h;
  s.radial = radial;
  if (radial) {
    s.cx = static_cast<int32_t>(RoundAway(static_cast<double>(static_cast<float>(w) * centreX)));
    s.cy = static_cast<int32_t>(RoundAway(static_cast<double>(static_cast<float>(h) * centreY)));
    const float rx = static_cast<float>(w) * std::fmax(centreX, 1.0f - centreX);
    const float ry = static_cast<float>(h) * std::fmax(centreY, 1.0f - centreY);
    s.radius = std::sqrt(rx * rx + ry * ry);
    return s;
  }
  if (angle == 0.0f) {
    s.vertical = true;
    return s;
  }
  const float theta = angle * 2.0f * 3.14159265358979f;
  const float sine = std::sin(theta);
  const float cosine = std::cos(theta);
  const float d =
      std::fabs(static_cast<float>(h) * cosine) + std::fabs(static_cast<float>(w) * sine);
  s.xStep = RoundAway(static_cast<double>(sine / d * -65535.0f * 4095.0f));
  s.yStep = RoundAway(static_cast<double>(cosine / d * 65535.0f * 4095.0f));
  s.base = -((w * s.xStep) / 2) - ((h * s.yStep) / 2) + 0x07FF7001;
  return s;
}

}  // namespace

// The gradient's table as last drawn with, faded by the opacity, and faded over the base colour:
// a pixel without a tile under it is then one lookup. A redraw compares the table with the copy
// (far cheaper than rebuilding), so a gradient changed by anyone is seen.
struct BackdropBackgroundTables : public gCBaseObject {
  uint32_t source[kGradientTableSize];
  uint32_t faded[kGradientTableSize];
  uint32_t over[kGradientTableSize];
  uint32_t opacity = 0;
  uint32_t base = 0;
  bool valid = false;

  void Prepare(const uint32_t* table, uint32_t fade, uint32_t under) {
    if (valid && fade == opacity && under == base &&
        std::memcmp(source, table, sizeof source) == 0) {
      return;
    }
    std::memcpy(source, table, sizeof source);
    for (int32_t i = 0; i < kGradientTableSize; ++i) {
      faded[i] = Faded(table[i], fade);
      over[i] = BlendKeepAlpha(under, faded[i]);
    }
    opacity = fade;
    base = under;
    valid = true;
  }
};

void DeleteBackdropBackgroundTables(BackdropBackgroundTables* tables) { delete tables; }

gCStatus CBackdrop::DrawContent(const IRect& local, CImage* image, uint32_t, BlendContext&) {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  // An empty backdrop has no gradient geometry, and nothing to paint.
  if (w <= 0 || h <= 0 || image == nullptr) return kStatusOk;
  CImNav nav(image, &local);
  if (nav.GetWidth() <= 0 || nav.GetHeight() <= 0) return kStatusOk;
  if (!nav.IsLocked()) return kStatusNoMemory;
  // Pixels of the navigator's rectangle, in backdrop coordinates.
  const IPoint origin = image->GetOrigin();
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  const int32_t width = nav.GetWidth();

  const uint32_t base = GetLayeredFlag() != 0 ? colour_ : (colour_ | 0xFF000000u);
  const bool active = gradient_ != nullptr && gradientOpacity_ != 0;
  const uint32_t opacity = static_cast<uint32_t>(gradientOpacity_);
  GradientSampler sampler;
  if (active) {
    sampler = MakeSampler(gradient_, w, h, gradientAngle_, radial_ != 0, centreX_, centreY_);
    if (tables_ == nullptr) tables_ = new BackdropBackgroundTables();
    // Without room for the tables each pixel is faded and blended on its own.
    if (tables_ != nullptr) tables_->Prepare(sampler.table, opacity, base);
  }
  const BackdropBackgroundTables* tables = active ? tables_ : nullptr;
  const auto faded = [&](int32_t i) {
    return tables != nullptr ? tables->faded[i] : Faded(sampler.table[i], opacity);
  };
  const auto over = [&](int32_t i) {
    return tables != nullptr ? tables->over[i] : BlendKeepAlpha(base, faded(i));
  };
  CImage* tile = backgroundImage_;
  const bool tiled = tile != nullptr && tile->GetPixels() != nullptr && tile->GetWidth() > 0 &&
                     tile->GetHeight() > 0;
  const int32_t tw = tiled ? tile->GetWidth() : 1;
  const int32_t th = tiled ? tile->GetHeight() : 1;
  const int64_t tileStride = tiled ? tile->GetStride() / 4 : 0;

  for (int32_t row = 0; row < nav.GetHeight(); ++row) {
    const int32_t y = top + row;
    uint32_t* out = nav.Row(row);
    // The tile repeats from the backdrop's origin, also above and left of it.
    const uint32_t* tileRow = tiled ? reinterpret_cast<const uint32_t*>(tile->GetPixels()) +
                                          ((y % th) + th) % th * tileStride
                                    : nullptr;
    int32_t tx = ((left % tw) + tw) % tw;
    const auto under = [&]() {
      const uint32_t p = tileRow[tx];
      if (++tx == tw) tx = 0;
      return p;
    };
    if (!active) {
      for (int32_t c = 0; c < width; ++c) out[c] = tiled ? under() : base;
    } else if (sampler.vertical) {
      const uint32_t g = Faded(sampler.Row(y), opacity);
      const uint32_t plain = BlendKeepAlpha(base, g);
      for (int32_t c = 0; c < width; ++c) out[c] = tiled ? BlendKeepAlpha(under(), g) : plain;
    } else if (sampler.radial) {
      for (int32_t c = 0; c < width; ++c) {
        const int32_t i = sampler.Index(left + c, y);
        out[c] = tiled ? BlendKeepAlpha(under(), faded(i)) : over(i);
      }
    } else {
      // The linear index moves by one step a column.
      int64_t at = y * sampler.yStep + left * sampler.xStep + sampler.base;
      for (int32_t c = 0; c < width; ++c, at += sampler.xStep) {
        const int32_t i = ClampEntry(at >> 16);
        out[c] = tiled ? BlendKeepAlpha(under(), faded(i)) : over(i);
      }
    }
  }
  return kStatusOk;
}
