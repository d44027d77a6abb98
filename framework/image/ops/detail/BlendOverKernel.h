#pragma once
// The vector kernel of plain over (widget blend mode 0), written once over a set of lane
// operations so that each instruction set compiles the same steps: every 32-bit lane holds one
// pixel from start to end, and no step moves data between lanes. A kernel file includes this
// after its own lane operations (L below: V, kPixels and the operations used here), inside
// whatever target settings its instruction set needs; the unnamed namespace gives each file its
// own copy. Results equal ColourOver(d, s) bit for bit.
#include <cstddef>
#include <cstdint>

namespace {

// floor(0x01010101 / ao) in each lane, from one single-precision division. The numerator is
// taken one lower, 16843008, which a float holds exactly: unless ao divides 0x01010101 (1, 257,
// 65537 and itself do; here ao is at least 514) the lowered quotient keeps the same integer
// part. Rounding cannot take it below that integer, which a float holds, and moves it by under
// half an ulp, below 1.004 / ao, while it stays at least 2 / ao short of the next integer.
template <typename L>
[[gnu::always_inline]] inline typename L::V OverReciprocal(typename L::V ao) {
  return L::TruncatedQuotient(16843008.0f, ao);
}

// The over operator with both alphas partial; lanes of other pixels come out as garbage. With
// U = wb * k for the base and V = at * k for the top (each below 2^25), a channel is
// floor(X / 2^24), X = base * U + top * V < 2^32. U is split into a high part Uh' = (U + 2^15) >>
// 16 and a low part U - 2^16 Uh' in -2^15..2^15-1, which is simply the low 16 bits of U read as
// signed; V alike. Two multiply-adds of 16-bit (base, top) pairs then give
// h = base * Uh' + top * Vh' and l = base * Ul + top * Vl with X = 2^16 h + l, so that
// h + (l >> 16), the shift flooring, is floor(X / 2^16), below 2^16, and holds the channel in
// its second byte. Equal colours need no case of their own: the operator keeps their colour,
// and the weighted sum gives back every channel value exactly at every pair of partial alphas.
template <typename L>
[[gnu::always_inline]] inline typename L::V OverPartialPixels(typename L::V s, typename L::V d,
                                                              typename L::V a32,
                                                              typename L::V b32) {
  using V = typename L::V;
  const V low16 = L::Splat(0xFFFFu);
  // The high halves of the lanes are zero, so 16-bit products keep them zero.
  const V at = L::MulLo16(a32, L::Splat(257u));
  const V ab = L::MulLo16(b32, L::Splat(257u));
  const V notAt = L::Xor(at, low16);
  // 65535 less a product's high half, which is at most 65534: every lane, garbage or not, has
  // ao >= 1 and so divides safely.
  const V ao = L::Xor(L::MulHiU16(L::Xor(ab, low16), notAt), low16);
  const V wb = L::MulHiU16(notAt, ab);
  const V k = OverReciprocal<L>(ao);
  // (wb, at) times (k, k) in 16-bit halves: the low and high words of U and V side by side.
  const V weights = L::Or(wb, L::Shl32(at, 16));
  const V kk = L::DuplicateLow16(k);
  const V wLow = L::MulLo16(weights, kk);
  const V wHigh = L::Add16(L::MulHiU16(weights, kk), L::Shr16(wLow, 15));
  const auto channel = [wLow, wHigh](V pairs) {
    return L::Add32(L::MulAdd16(pairs, wHigh), L::ShrSigned32(L::MulAdd16(pairs, wLow), 16));
  };
  // Each colour channel as a (base, top) pair of 16-bit halves.
  const V byteMask = L::Splat(0x00FF00FFu);
  const V blueGreen = L::LowHalvesPaired(d, s);
  const V redAlpha = L::HighHalvesPaired(d, s);
  const V blue = channel(L::And(blueGreen, byteMask));
  const V green = channel(L::Shr16(blueGreen, 8));
  const V red = channel(L::And(redAlpha, byteMask));
  // floor(ao / 256) is the second byte of ao too.
  return L::PackSecondBytes(blue, green, red, ao);
}

// The over operator on an opaque base: each channel of d moves towards s by
// floor((|s - d| * w + 127) / 256) with w = floor(a * 0x40807F / 2^22), which is a + (a >> 7)
// for every 8-bit alpha. Channels 0 and 2 are weighted in the low bytes of 16-bit halves,
// 1 and 3 in the high bytes; no product passes 16 bits. The alpha byte comes out as garbage.
// A top of alpha 0 (w = 0) moves nothing and one of alpha 255 (w = 256) moves all the way, so
// on an opaque base these need no case of their own either.
template <typename L>
[[gnu::always_inline]] inline typename L::V OverOpaquePixels(typename L::V s, typename L::V d,
                                                             typename L::V a32) {
  using V = typename L::V;
  const V w32 = L::Add32(a32, L::Shr32(a32, 7));
  const V w = L::Or(w32, L::Shl32(w32, 16));
  const V up = L::SubSatU8(s, d);
  const V falling = L::Eq8(up, L::Splat(0));  // s <= d
  const V distance = L::Or(up, L::SubSatU8(d, s));
  const V round = L::Splat(0x007F007Fu);
  const V even = L::Add16(L::MulLo16(L::And(distance, L::Splat(0x00FF00FFu)), w), round);
  const V odd = L::Add16(L::MulLo16(L::Shr16(distance, 8), w), round);
  const V step = L::Or(L::Shr16(even, 8), L::And(odd, L::Splat(0xFF00FF00u)));
  return L::SubSatU8(L::AddSatU8(d, L::AndNot(falling, step)), L::And(falling, step));
}

// One vector through every case of the operator.
template <typename L>
[[gnu::always_inline]] inline typename L::V OverPixels(typename L::V s, typename L::V d) {
  using V = typename L::V;
  const V zero = L::Splat(0);
  const V full = L::Splat(255);
  const V alphaByte = L::Splat(0xFF000000u);
  const V a32 = L::Shr32(s, 24);
  const V b32 = L::Shr32(d, 24);
  const V clear = L::Eq32(a32, zero);
  const V topWins = L::Or(L::Eq32(a32, full), L::Eq32(b32, zero));
  const V opaqueBase = L::Eq32(b32, full);
  const uint32_t settled = L::Bits(L::Or(clear, topWins));
  const uint32_t opaque = L::Bits(opaqueBase);
  if (settled == L::kAllBits) return L::Select(clear, d, s);
  // The base is opaque there, so the result's alpha byte is 255 too.
  V over = opaque != 0 ? L::Or(alphaByte, OverOpaquePixels<L>(s, d, a32)) : zero;
  if ((settled | opaque) != L::kAllBits) {
    const V partial = OverPartialPixels<L>(s, d, a32, b32);
    over = opaque != 0 ? L::Select(opaqueBase, over, partial) : partial;
  }
  if (settled != 0) over = L::Select(clear, d, L::Select(topWins, s, over));
  return over;
}

// Blends the leading whole vectors of the span; returns how many pixels that was.
template <typename L>
size_t OverKernel(uint32_t* dst, const uint32_t* src, size_t n) {
  const size_t blocks = n - n % L::kPixels;
  for (size_t i = 0; i < blocks; i += L::kPixels)
    L::Store(dst + i, OverPixels<L>(L::Load(src + i), L::Load(dst + i)));
  return blocks;
}

// The same, two vectors at a time, for narrow vectors: the partial case is one long chain of
// dependent steps, and two of them side by side keep the processor busy where one leaves it
// waiting. Pairs wholly of the two common kinds (every alpha partial, or an opaque base
// throughout) are told apart in a few steps; the rest go one vector at a time.
template <typename L>
size_t OverKernelPaired(uint32_t* dst, const uint32_t* src, size_t n) {
  using V = typename L::V;
  const V zero = L::Splat(0);
  const V ones = L::Splat(0xFFFFFFFFu);
  const V alphaOne = L::Splat(0x01000000u);
  const V alphaByte = L::Splat(0xFF000000u);
  const V colourBytes = L::Splat(0x00FFFFFFu);
  const size_t blocks = n - n % L::kPixels;
  size_t i = 0;
  for (; i + 2 * L::kPixels <= blocks; i += 2 * L::kPixels) {
    const V s0 = L::Load(src + i), s1 = L::Load(src + i + L::kPixels);
    const V d0 = L::Load(dst + i), d1 = L::Load(dst + i + L::kPixels);
    // Alpha + 1 wraps 0 to 1 and 255 to 0, so an alpha at either end leaves a smallest
    // incremented alpha byte below 2.
    const V least = L::MinU8(L::MinU8(L::Add32(s0, alphaOne), L::Add32(s1, alphaOne)),
                             L::MinU8(L::Add32(d0, alphaOne), L::Add32(d1, alphaOne)));
    if (L::Bits(L::Eq8(L::SubSatU8(L::Or(least, colourBytes), alphaOne), zero)) == 0) {
      const V r0 = OverPartialPixels<L>(s0, d0, L::Shr32(s0, 24), L::Shr32(d0, 24));
      const V r1 = OverPartialPixels<L>(s1, d1, L::Shr32(s1, 24), L::Shr32(d1, 24));
      L::Store(dst + i, r0);
      L::Store(dst + i + L::kPixels, r1);
      continue;
    }
    if (L::Bits(L::Eq8(L::Or(L::And(d0, d1), colourBytes), ones)) == L::kAllBits) {
      const V r0 = L::Or(alphaByte, OverOpaquePixels<L>(s0, d0, L::Shr32(s0, 24)));
      const V r1 = L::Or(alphaByte, OverOpaquePixels<L>(s1, d1, L::Shr32(s1, 24)));
      L::Store(dst + i, r0);
      L::Store(dst + i + L::kPixels, r1);
      continue;
    }
    L::Store(dst + i, OverPixels<L>(s0, d0));
    L::Store(dst + i + L::kPixels, OverPixels<L>(s1, d1));
  }
  if (i < blocks) L::Store(dst + i, OverPixels<L>(L::Load(src + i), L::Load(dst + i)));
  return blocks;
}

}  // namespace
