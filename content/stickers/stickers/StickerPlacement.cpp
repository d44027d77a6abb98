/*
 * Turns a placed sticker's state into a flat byte record and back, and picks random places for new
 * stickers. Packing and unpacking each move one pointer through the same field order, so a field
 * added or moved in one must change in the other too. Random places draw two fractions from a
 * generator whose two words change with every draw.
 */
#include "content/stickers/stickers/StickerPlacement.h"

#include <bit>
#include <cstring>

#include "framework/core/FractalNoise.h"

namespace {

// Moves the caller's pointer on by four bytes; the shifts fix the byte order whatever the
// machine's.
void Put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}
void PutF(uint8_t*& p, float v) { Put32(p, std::bit_cast<uint32_t>(v)); }
uint32_t Get32(const uint8_t*& p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(*p++) << (8 * i);
  return v;
}
float GetF(const uint8_t*& p) { return std::bit_cast<float>(Get32(p)); }

}  // namespace

void PackPlacement(const PlacedStickerState& s, uint8_t* placement) {
  uint8_t* p = placement;
  // Only the address is stored, so the sheet must still exist when the record is unpacked and
  // used.
  const auto sheet = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s.sheet));
  Put32(p, static_cast<uint32_t>(sheet));
  Put32(p, static_cast<uint32_t>(sheet >> 32));
  PutF(p, s.position.x);
  PutF(p, s.position.y);
  Put32(p, static_cast<uint32_t>(s.stickerIndex));
  PutF(p, s.scale);
  PutF(p, s.rotation);
  PutF(p, s.hueShift);
  PutF(p, s.lightnessShift);
  PutF(p, s.saturationShift);
  PutF(p, s.opacity);
  PutF(p, s.baseSize);
  Put32(p, s.mirrorV);
  Put32(p, s.mirrorH);
  Put32(p, s.shadowColour);
  PutF(p, s.shadowBlur);
  Put32(p, static_cast<uint32_t>(s.shadowOffset.x));
  Put32(p, static_cast<uint32_t>(s.shadowOffset.y));
}

PlacedStickerState UnpackPlacement(const uint8_t* placement) {
  const uint8_t* p = placement;
  PlacedStickerState s;
  uint64_t sheet = Get32(p);
  // A separate statement, because the low half must be read first.
  sheet |= uint64_t(Get32(p)) << 32;
  s.sheet = reinterpret_cast<CStickerSheet*>(static_cast<uintptr_t>(sheet));
  s.position.x = GetF(p);
  s.position.y = GetF(p);
  s.stickerIndex = static_cast<int32_t>(Get32(p));
  s.scale = GetF(p);
  s.rotation = GetF(p);
  s.hueShift = GetF(p);
  s.lightnessShift = GetF(p);
  s.saturationShift = GetF(p);
  s.opacity = GetF(p);
  s.baseSize = GetF(p);
  s.mirrorV = Get32(p);
  s.mirrorH = Get32(p);
  s.shadowColour = Get32(p);
  s.shadowBlur = GetF(p);
  s.shadowOffset.x = static_cast<int32_t>(Get32(p));
  s.shadowOffset.y = static_cast<int32_t>(Get32(p));
  return s;
}

StickerRandom StickerRandom::FromClock() {
  uint16_t pair[2] = {};
  SeedRandomPair(pair);
  return StickerRandom(pair[0], pair[1]);
}

float StickerRandom::Next() {
  // Each word multiplies its low half and adds its high half as a carry.
  s1_ = (s1_ >> 16) + 214013u + 36969u * (s1_ & 0xFFFFu);
  s2_ = (s2_ >> 16) + 0x9E3779B9u + 18000u * (s2_ & 0xFFFFu);
  const uint32_t t = s1_ ^ s2_;
  return static_cast<float>(((t << 16) ^ t) & 0x0FFFFFFFu) * 0x1p-28f;
}

FPoint RandomStickerPlace(IPoint size, StickerRandom& random, bool fromImage) {
  const float f1 = random.Next(), f2 = random.Next();
  // With f2 = 0.5 on a width of 1000, an image lands at x = 300 and a sheet's sticker at 825.
  if (fromImage) return {(f2 / 5.0f + 0.2f) * float(size.x), (f1 / 5.0f + 0.4f) * float(size.y)};
  return {(0.25f * f2 + 0.7f) * float(size.x), (0.25f * f1 + 0.2f) * float(size.y)};
}
