// The sticker spray's generator and evaluators against values worked by hand from the weights,
// the segment counter and the sources: the cycle terms, wrap and raise, the index modulo, the
// hue triangle and the saturation terms of the signed evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/stickers/stickers/StickerGun.h"

namespace sprayvariant {

// The first three draws from a zero state: s1 = 214013, s2 = 0x9E3779B9 on the first, then
// x = s1 ^ s2 = 0x9E343A44 and ((x << 16) ^ x) & 0x0FFFFFFF = 74463812.
constexpr double kFirstDraws[] = {74463812.0 / 268435456.0, 150913285.0 / 268435456.0,
                                  130733176.0 / 268435456.0};

// One row of the variant table as the evaluators take it: sixteen weights and the sixteen source
// values they scale. Both arrays start at zero, so a column a case leaves alone adds nothing to
// the result.
struct Row {
  float w[16] = {};
  float s[16] = {};
};

// Fills a single column, which isolates one term per case. The source may stay at 0 for columns 0
// to 2, whose terms come from the weight alone, the draw and the counter k.
Row One(int32_t column, float weight, float source = 0.0f) {
  Row row;
  row.w[column] = weight;
  row.s[column] = source;
  return row;
}

}  // namespace sprayvariant

using namespace sprayvariant;

TEST(StickerGunRandom, FirstDrawsFromTheZeroState) {
  // One generator serves all three draws, so the second and third values also check how the state
  // moves on.
  ToolRandom random;
  for (double expected : kFirstDraws) EXPECT_DOUBLE_EQ(CStickerGun::Draw(random), expected);
}

TEST(StickerGunVariant, EvaluateVariantTermsWrapAndRaise) {
  struct Case {
    std::string name;
    Row row;
    uint32_t k;
    bool wrap, raise;
    double expected;
  };
  // The large cycle traced: weight 0.5 and k 8 give (2 - 1) x 8 / 8 + 8 / 255, whose fraction is 8
  // / 255. With weight -0.5 the term becomes -8 / 255, which clamping turns into 0 and wrapping
  // into 1 - 8 / 255. Raise adds 1 to a negative term, so -0.5 ends at 0.5.
  const std::vector<Case> cases = {
      {"constant 1 wrapped is 0", One(0, 1.0f), 0, true, false, 0.0},
      {"constant 1 clamped is 1", One(0, 1.0f), 0, false, false, 1.0},
      {"constant 0.3", One(0, 0.3f), 0, false, false, 0.3},
      {"random at weight 1 is the draw", One(1, 1.0f), 0, false, false, kFirstDraws[0]},
      {"random at weight 0.5 moves half way", One(1, 0.5f), 0, false, false, kFirstDraws[0] / 2},
      {"small cycle: frac(k / 255 x 4w)", One(2, 0.25f), 51, false, false, 0.2},
      {"large cycle: frac((4w - 1) k / 8 + k / 255)", One(2, 0.5f), 8, false, false, 8.0 / 255.0},
      {"negative large cycle clamped", One(2, -0.5f), 8, false, false, 0.0},
      {"negative large cycle wrapped", One(2, -0.5f), 8, true, false, 1.0 - 8.0 / 255.0},
      {"pressure term", One(7, 0.5f, 0.8f), 0, false, false, 0.4},
      {"negative term raised by 1", One(7, -0.5f, 1.0f), 0, false, true, 0.5},
      {"negative term clamped without raise", One(7, -0.5f, 1.0f), 0, false, false, 0.0},
      {"wrap keeps the fraction", One(9, 1.0f, 1.25f), 0, true, false, 0.25},
  };
  for (const Case& c : cases) {
    // A new generator for each case makes its draw the first one, about 0.2774, whatever the order
    // of the cases.
    ToolRandom random;
    const float v = CStickerGun::EvaluateVariant(c.row.w, c.row.s, c.k, random, c.wrap, c.raise);
    EXPECT_NEAR(v, c.expected, 1e-6) << c.name;
  }
}

TEST(StickerGunVariant, EveryEvaluationDrawsOnceWhateverTheWeights) {
  const Row empty;
  // All four generators start from the same zero state. Each evaluator gets its own and the
  // reference is advanced by one step, so equal state words prove exactly one draw. With all
  // weights at zero this shows that the draw does not depend on the random column being in use,
  // which keeps later random values in step when weights change.
  ToolRandom a, b, c, reference;
  (void)CStickerGun::EvaluateVariant(empty.w, empty.s, 3, a, false, false);
  (void)CStickerGun::EvaluateVariantIndex(5, empty.w, empty.s, 3, b, 0);
  (void)CStickerGun::EvaluateVariantBipolar(empty.w, empty.s, 3, c);
  (void)reference.Next();
  for (const ToolRandom* r : {&a, &b, &c}) {
    EXPECT_EQ(r->a, reference.a);
    EXPECT_EQ(r->b, reference.b);
  }
}

TEST(StickerGunVariant, IndexRoundsClampsAndCyclesModuloNPlusOne) {
  struct Case {
    std::string name;
    int32_t n;
    Row row;
    uint32_t k, mode;
    int32_t expected;
  };
  // Results run from 0 to n inclusive, hence the modulo n + 1. In the last case d is 3 x 0.25 x 1
  // = 0.75; negated and wrapped it is 3.25, which rounds to 3. In mode 1, weight 1 and k 2 give (2
  // - 1) x 2 x 2 + 2 = 6, which leaves 2 modulo 4.
  const std::vector<Case> cases = {
      {"constant 0.5 of 5 rounds 2.5 away", 5, One(0, 0.5f), 0, 0, 3},
      {"constant above 1 clamps to n", 5, One(0, 1.0f), 0, 0, 5},
      {"negative source clamps to 0", 5, One(7, -1.0f, 1.0f), 0, 0, 0},
      {"random of 9 rounds the draw", 9, One(1, 1.0f), 0, 0, 2},  // 0.2774 x 9 = 2.497
      {"mode 0: d = n|w|k, 6 mod 4", 3, One(2, 1.0f), 2, 0, 2},
      {"mode 1 large: (2|w| - 1) k (n - 1) + k, 6 mod 4", 3, One(2, 1.0f), 2, 1, 2},
      {"mode 0 negative wraps up: -0.75 + 4", 3, One(2, -0.25f), 1, 0, 3},
  };
  for (const Case& c : cases) {
    ToolRandom random;
    EXPECT_EQ(CStickerGun::EvaluateVariantIndex(c.n, c.row.w, c.row.s, c.k, random, c.mode),
              c.expected)
        << c.name;
  }
  // A step row of 0.25 in the cycle column adds k / 2 rounded half away from zero.
  const Row step = One(2, 0.25f);
  // The halves tell the rounding rules apart: 0.5 gives 1 and 2.5 gives 3, where rounding to even
  // would give 0 and 2. With n at 20 the modulo is 21, so no offset here wraps.
  const int32_t offsets[] = {0, 1, 1, 2, 2, 3};
  for (uint32_t k = 0; k < 6; ++k) {
    ToolRandom random;
    EXPECT_EQ(CStickerGun::EvaluateVariantIndex(20, step.w, step.s, k, random, 1), offsets[k])
        << "k " << k;
  }
}

TEST(StickerGunVariant, BipolarHueTriangleSaturationAndCentredTerms) {
  // The hue is treated as a circle: the triangle peaks at a quarter turn, crosses zero at the half
  // and bottoms out at three quarters. The last hue, 0.125, checks that the slope between is
  // linear.
  const float hues[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.125f};
  const double triangle[] = {0.0, 1.0, 0.0, -1.0, 0.5};
  for (int i = 0; i < 5; ++i) {
    ToolRandom random;
    const Row row = One(3, 1.0f, hues[i]);
    EXPECT_NEAR(CStickerGun::EvaluateVariantBipolar(row.w, row.s, 0, random), triangle[i], 1e-6)
        << "hue " << hues[i];
  }
  struct Case {
    std::string name;
    Row row;
    uint32_t k;
    double expected;
  };
  // The signed cycle adds 0.5 before taking the fraction and removes it after, so it starts at 0.
  // For k 51 the steps are 0.2, 0.7, 0.2 and, doubled, 0.4. For k 153 they are 0.6, 1.1, fraction
  // 0.1, then -0.4 and, doubled, -0.8.
  const std::vector<Case> cases = {
      {"saturation weight 1: s - 1", One(5, 1.0f, 0.25f), 0, -0.75},
      {"saturation weight -1 negated", One(5, -1.0f, 0.25f), 0, 0.75},
      {"saturation small weight: (s - 1) 2w", One(5, 0.25f, 0.25f), 0, -0.375},
      {"lightness centred: (l - 0.5) 2w", One(4, 1.0f, 0.75f), 0, 0.5},
      {"random: (2r - 1) w", One(1, 1.0f), 0, 2.0 * kFirstDraws[0] - 1.0},
      {"cycle small: (frac(k / 255 x 4|w| + 0.5) - 0.5) x 2", One(2, 0.25f), 51, 0.4},
      {"cycle wraps past the half", One(2, 0.25f), 153, -0.8},
      {"sum held to 1", One(0, 1.0f), 0, 1.0},
  };
  for (const Case& c : cases) {
    ToolRandom random;
    EXPECT_NEAR(CStickerGun::EvaluateVariantBipolar(c.row.w, c.row.s, c.k, random), c.expected,
                1e-6)
        << c.name;
  }
  // The single constant above only reaches the limit; here two terms add up to 1.75, so the sum
  // really has to be cut.
  Row two = One(0, 0.75f);
  two.w[4] = 1.0f;
  two.s[4] = 1.0f;  // 0.75 + 1 held to 1
  ToolRandom random;
  EXPECT_NEAR(CStickerGun::EvaluateVariantBipolar(two.w, two.s, 0, random), 1.0, 1e-6);
}
