#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"

namespace {

float Least(float a, float b) { return b < a || a != a ? b : a; }

int32_t Alpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

// n / d for 0 <= n and 0 < d: in 32 bits where both fit, as they do for any one cell's paint.
int64_t Quotient(int64_t n, int64_t d) {
  if (((static_cast<uint64_t>(n) | static_cast<uint64_t>(d)) >> 32) == 0)
    return static_cast<uint32_t>(n) / static_cast<uint32_t>(d);
  return n / d;
}

}  // namespace

void COilPaintNew::PickUpPaint(StrokeTarget* target) {
  streakFrequency_ = (size_ + 1.0f) * 10650.0f + currentState_.head.pen.pressure * 21300.0f;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  PaintCell sampled[kPaintLoadEntries];
  bool onCanvas[kPaintLoadEntries];
  if (!SamplePickupPlaces(target, sampled, onCanvas)) return;
  ExchangeLoad(sampled, onCanvas);
}

// ExchangePaint over the whole load: what holds for every place is worked out once, and a mix
// of the same two colours, common where the head crosses one band of paint, is not done again.
void COilPaintNew::ExchangeLoad(const PaintCell* sampled, const bool* onCanvas) {
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  const float p = currentState_.head.pen.pressure;
  const float cap = (1.3f - tc) * p * 2000.0f;
  (void)StreakNoiseAt(0);  // every place's noise, for this dab's state
  const float* noise = streakNoise_.r;
  const bool thin = t > 0.5f;
  const float thinBy = 2.0f * t - 1.0f;
  const bool streaky = streakMix_ > 0.5f;
  float streakBy = 0.0f;
  if (streaky) {
    const float s = (streakMix_ - 0.5f) * 2.0f;
    streakBy = s / (1.0f - (1.0f - s) * 0.92473114f);
  }
  const bool drains = loading_ != 1.0f;
  const bool dryLoad = loading_ == 0.0f;
  const int64_t wetBy = dryPaint_ == 0 ? 256 : 0;
  uint32_t own = 0;
  if (thin && loading_ > 0.0f) {
    CColourValue value;
    own = paint::ScaleAlpha(PackColour(*GetPaintColour(&value)),
                            static_cast<uint32_t>(paint::Round((1.0f - thinBy * 0.9f) * 255.0f)));
  }
  uint32_t mixedA = 0, mixedB = 0, mixed = MixPaintColours(0, 0);

  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const int32_t i = alternate_ != 0 ? kPaintLoadEntries - 1 - k : k;
    const PaintCell* cell = onCanvas[k] ? &sampled[k] : nullptr;
    PaintLoadEntry* e = &currentState_.load[i];
    const float f1 = headProfile_[i][0], f2 = headProfile_[i][1];
    const float r = noise[i];
    float q = (1.0f - r) * t * 0.8f + r;
    const float m = static_cast<float>(e->metallic) / 255.0f * 0.5f;
    q = q * (1.0f - m) + m;
    const int64_t reserve = int64_t{e->reserve} * 20;
    const float release = q * p + 0.5f;
    auto deposit = [&](int64_t from) {
      const float held = Least(static_cast<float>(from) * f2, cap);
      return static_cast<int64_t>(paint::Round(Least(release * held * q, cap)));
    };

    int64_t d = 0, rem = 0, wet = 0;
    int32_t aA = 0, aB = 0;
    float w = 0.0f;
    if (!cell) {
      d = deposit(reserve);
      rem = reserve - d > 0 ? reserve - d : 0;
    } else {
      wet = (cell->surface & kPaintCellWet) != 0 ? int64_t{cell->amount} * wetBy / 3 : 0;
      w = q * 0.8f + 0.2f;
      aA = paint::Round(static_cast<float>(Alpha(cell->colour)) * f2 * w);
      aB = paint::Round(static_cast<float>(Alpha(cell->colour)) * f1 * w);
      const int64_t lift = thin ? paint::Round(thinBy * r * p * 500.0f) : 0;
      if (wet < reserve) {
        d = deposit(reserve - wet);
        rem = reserve - lift - d;
        if (rem < 1) rem = 0;
      } else {
        d = deposit(wet + reserve);
        int64_t left = wet - lift - d;
        if (left < 1) left = 0;
        rem = left + reserve;
      }
    }
    if (streaky) {
      const float df = static_cast<float>(d);
      d = paint::Round(streakBy * (df * r * r * r * r - df) + df);
    }
    e->amount = paint::SaturateU16(d);
    if (drains) e->reserve = paint::SaturateU16(rem / 20);
    if (!cell) continue;

    const uint32_t e0 = e->colour;
    const uint32_t cellValue = cell->surface & 0xFEu;
    const bool dryPickup = dryLoad && wet == 0;
    uint32_t taken = cell->colour;
    uint32_t n = e0;
    int32_t j = -1;
    if (dryPickup && aA > 0) {
      j = paint::Round(static_cast<float>(aA) * t);
      taken = paint::ScaleAlpha(cell->colour, static_cast<uint32_t>(255 - j));
    } else if (wet > 0 && aA > 0) {
      const int64_t a = aA;
      j = static_cast<int32_t>(wet > reserve ? a - Quotient(a * reserve, wet) / 2
                                             : a - Quotient(a * wet, wet + reserve) / 2);
      if (j > 254) j = 255;
      taken = paint::WithAlpha(cell->colour, static_cast<uint32_t>(j));
    }
    if (j >= 0) {
      if (e0 != mixedA || taken != mixedB) {
        mixedA = e0, mixedB = taken;
        mixed = MixPaintColours(e0, taken);
      }
      n = mixed;
      if (Alpha(e0) == 0) {
        e->metallic = cell->metallic;
        e->value = cellValue;
      } else {
        e->metallic = static_cast<uint32_t>(
            paint::Lerp8(static_cast<int32_t>(e->metallic), cell->metallic, j));
        e->value = static_cast<uint32_t>(
            paint::Lerp8(static_cast<int32_t>(e->value), static_cast<int32_t>(cellValue), j));
      }
    }

    const int32_t na = Alpha(n);
    if (d < 1 || na == 0) {
      if (Alpha(e0) > aA) {
        const int32_t a =
            paint::Round(static_cast<float>(Alpha(e0)) * 0.93f + static_cast<float>(aA) * 0.07f);
        e->colour = paint::WithAlpha(n, static_cast<uint32_t>(a));
      } else if (na > aB) {
        e->colour = n;
      } else {
        const uint32_t rgb = na == 0 ? cell->colour : n;
        e->colour = paint::WithAlpha(
            rgb, static_cast<uint32_t>(na + paint::Round(static_cast<float>(aB - na) * t)));
      }
      continue;
    }
    if (dryPickup && rem == 0) {
      const int32_t a = paint::Round(static_cast<float>(Alpha(cell->colour)) * f1 * w);
      e->colour = paint::WithAlpha(n, static_cast<uint32_t>(a < 0 ? 0 : a));
      continue;
    }
    if (thin && na <= aB) {
      n = MixColoursWeighted(n, taken, thinBy * static_cast<float>(aB) / 5.0f / 255.0f);
      if (loading_ > 0.0f) n = MixColoursWeighted(n, own, 40.0f / 255.0f);
    }
    e->colour = n;
  }
}
