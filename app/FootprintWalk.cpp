/*
 * Produces a trail of footprints one at a time and blends their colours. Begin sets a starting
 * point and a spent leg, so the first NextStep picks a new end point; later calls move along that
 * leg until it is used up, then start the next where it ended. The random words feed the edges,
 * offsets and image choice, so equal seeds and equal calls give the same trail.
 */
#include "app/FootprintWalk.h"

#include <cmath>

namespace {

constexpr float kStep = 50.0f;
constexpr float kSide = 20.0f;
constexpr float kPi = 3.14159265358979f;

}  // namespace

uint32_t FootprintWalk::NextRandom() {
  // Each word's low half is multiplied and its high half added back as a carry; the unsigned sums
  // wrap at 32 bits by design.
  a_ = (a_ >> 16) + 0x343FDu + (a_ & 0xFFFFu) * 36969u;
  b_ = (b_ >> 16) + 0x9E3779B9u + (b_ & 0xFFFFu) * 18000u;
  return a_ ^ b_;
}

float FootprintWalk::NextFraction() {
  const uint32_t r = NextRandom();
  return static_cast<float>(((r << 16) ^ r) & 0x0FFFFFFFu) * (1.0f / 268435456.0f);
}

void FootprintWalk::Begin(float width, float height) {
  (void)width;
  const float f = NextFraction();
  start_ = FPoint{0.0f, f * height};
  end_ = start_;
  walk_ = 2.0f;
  // Sixteen random bits times 5, shifted down by 16, give 0 to 4: 32768 gives 2 and 65535 gives 4.
  colourImage_ = 54302u + ((((NextRandom()) & 0xFFFFu) * 5u) >> 16);
}

FPoint FootprintWalk::EdgePoint(uint32_t edge, float width, float height) {
  const float f = NextFraction();
  switch (edge & 3u) {
    case 0:
      return FPoint{0.0f, f * height};
    case 1:
      return FPoint{width, f * height};
    case 2:
      return FPoint{f * width, 0.0f};
    default:
      return FPoint{f * width, height};
  }
}

bool FootprintWalk::NextStep(float width, float height, Step* out) {
  // Written as negated comparisons so that a NaN size is refused too.
  if (!(width > 0.0f) || !(height > 0.0f)) return false;
  if (walk_ >= 1.0f) {
    start_ = end_;
    walk_ = 0.0f;
    end_ = EdgePoint(NextRandom(), width, height);
    // A leg along an edge would print its feet half outside the window: cross instead.
    if (end_.x == width && start_.x == width)
      end_.x = 0.0f;
    else if (end_.x == 0.0f && start_.x == 0.0f)
      end_.x = width;
    else if (end_.y == height && start_.y == height)
      end_.y = 0.0f;
    else if (end_.y == 0.0f && start_.y == 0.0f)
      end_.y = height;
  }
  const FPoint d{end_.x - start_.x, end_.y - start_.y};
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (!(length > 0.0f)) return false;
  const float advance = kStep / length;
  // The first foot of a leg falls at most half a step in: on a 500 pixel leg advance is 0.1, so
  // walk_ starts between 0 and 0.05.
  if (walk_ == 0.0f) walk_ = NextFraction() * advance * 0.5f;
  FPoint p{start_.x + d.x * walk_, start_.y + d.y * walk_};
  // The step's number along the leg picks the foot: on 500 pixels, walk_ 0.04 rounds to 0 and 0.14
  // to 1, so the sides alternate.
  const float n = std::round(walk_ * length / kStep);
  // A quarter turn of the leg's direction: left and right feet by turns.
  const FPoint side{d.y / length * kSide, -d.x / length * kSide};
  const bool even = std::fmod(n, 2.0f) == 0.0f;
  p.x += even ? side.x : -side.x;
  p.y += even ? side.y : -side.y;
  out->position = p;
  out->angle = -std::atan2(d.y, d.x) - kPi / 2.0f;
  walk_ += advance;
  return true;
}

uint32_t TintTowards(uint32_t current, uint32_t sample) {
  const uint32_t alpha = sample >> 24;
  if (alpha == 0 || current == sample) return current;
  if (alpha == 255) return (current & 0xFF000000u) | (sample & 0x00FFFFFFu);
  // alpha x 0x40807F >> 22 maps 0..255 onto 0..256 without a division.
  const auto f = static_cast<int32_t>((alpha * 0x40807Fu) >> 22);
  uint32_t out = current & 0xFF000000u;
  for (uint32_t shift = 0; shift <= 16; shift += 8) {
    const auto c = static_cast<int32_t>((current >> shift) & 0xFFu);
    const auto s = static_cast<int32_t>((sample >> shift) & 0xFFu);
    // For current 100, sample 200 and alpha 128, f is 129 and the result 150. The result stays
    // between the two channel values, so it cannot spill into the next channel.
    const int32_t moved = c + (((s - c) * f + 127) >> 8);
    out |= static_cast<uint32_t>(moved) << shift;
  }
  return out;
}
