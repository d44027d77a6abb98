// Partial drawing only saves work: over random trees of translucent widgets, opaque widgets and
// widgets with opaque rectangles that really paint opaque pixels at full opacity, drawing a
// rectangle by DrawWidgetInto gives the same pixels as RenderFull.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"

namespace widgettest {
namespace {

// A fixed generator, so that every run and both builds draw the same trees.
class Dice {
 public:
  // Next only shifts and xors, so a state of 0 would yield 0 for ever; the added 1 keeps seed 0
  // from starting there, and the multiplication spreads neighbouring seeds apart.
  explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Needs n above 0. The remainder is taken unsigned, so a value with its top bit set still lands
  // in 0 to n - 1.
  int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint32_t>(n)); }
  // Both ends can come out, so low must not exceed high: Between(3, 5) is 3 + Below(3), giving 3,
  // 4 or 5.
  int32_t Between(int32_t low, int32_t high) { return low + Below(high - low + 1); }

 private:
  uint32_t state_;
};

// The constructor builds the whole tree, drawing from the caller's dice. Opaque promises are made
// only where full opacity arrives from above, since a covering widget faded by an ancestor would
// let what lies beneath it show.
class RandomTree {
 public:
  RandomTree(Dice& dice, Tree& tree) : dice_(dice) {
    // The root lies inside the image with room around it for its own effects, which the
    // children must not reach into.
    EXPECT_EQ(tree.root.SetPosition(8, 6, 0), 0u);
    // From (8, 6) the root ends at (88, 56) in the 96 x 64 image, so its narrowest gap is 6, which
    // is also the widest margin Decorate picks.
    EXPECT_EQ(tree.root.SetSize(80, 50, 0), 0u);
    Decorate(&tree.root);
    Grow(&tree.root, 0, 255);
  }
  int opaque = 0;
  int regions = 0;

 private:
  IRect Place(const CWidget* parent) {
    const int32_t pw = parent->GetWidth(), ph = parent->GetHeight();
    // Sizes are at least 3, which keeps the ranges here valid for the next level down. A widget
    // may stick out of its parent or, at x = -8 with width 3, miss it altogether.
    const int32_t w = dice_.Between(3, pw / 2 + 10), h = dice_.Between(3, ph / 2 + 10);
    const int32_t x = dice_.Between(-8, pw - 2), y = dice_.Between(-8, ph - 2);
    return {x, y, x + w, y + h};
  }

  uint32_t TranslucentColour() {
    constexpr uint32_t kAlpha[] = {0x00u, 0x20u, 0x80u, 0xC0u, 0xFEu, 0xFFu};
    return kAlpha[dice_.Below(6)] << 24 | (dice_.Next() & 0x00FFFFFFu);
  }

  void Decorate(CWidget* w) {
    if (dice_.Below(3) != 0) return;
    // Values inside braces are evaluated left to right, so the four rolls fall to the margins in a
    // fixed order.
    const IRect margins{dice_.Below(7), dice_.Below(7), dice_.Below(7), dice_.Below(7)};
    auto* effect = new MarginEffect(margins, 0x40000000u | (dice_.Next() & 0x00FFFFFFu));
    const uint32_t index = static_cast<uint32_t>(dice_.Below(4));
    gCStatus status = 0;
    switch (dice_.Below(3)) {
      case 0:
        status = w->SetEffectBehind(effect, index, 0);
        break;
      case 1:
        status = w->SetEffect(effect, index, 0);
        break;
      default:
        status = w->SetEffectFront(effect, index, 0);
        break;
    }
    EXPECT_EQ(status, 0u);
  }

  // An image widget opaque only inside its opaque rectangles, translucent elsewhere.
  CImWidget* Covered(CWidget* parent, const IRect& at) {
    auto* w = Add<CImWidget>(parent, at.left, at.top, at.right - at.left, at.bottom - at.top);
    // x is at most width - 1, so x + 1 to width is never an empty range and the rectangle holds at
    // least one pixel inside the widget.
    const int32_t x = dice_.Below(w->GetWidth()), y = dice_.Below(w->GetHeight());
    const IRect q{x, y, dice_.Between(x + 1, w->GetWidth()), dice_.Between(y + 1, w->GetHeight())};
    // The mask clears one alpha bit, turning 0xFF into 0xBF, so no pixel outside the rectangle is
    // opaque and treating too large an area as covered would change the result.
    const uint32_t inside = dice_.Next() | 0xFF000000u, outside = TranslucentColour() & 0xBFFFFFFFu;
    EXPECT_EQ(w->SetImage(new TestImage(w->GetWidth(), w->GetHeight(),
                                        [&](int32_t px, int32_t py) {
                                          const bool in = px >= q.left && px < q.right &&
                                                          py >= q.top && py < q.bottom;
                                          return in ? inside : outside;
                                        }),
                          0, 0),
              0u);
    EXPECT_EQ(w->AddOpaqueRect(q), 0u);
    return w;
  }

  void Grow(CWidget* parent, int depth, uint32_t given) {
    // given is the opacity that reaches the parent's children; anything below 255 rules out both
    // opaque kinds for this level.
    const bool fullChain = given == 255;
    const int32_t n = dice_.Between(depth == 0 ? 3 : 0, 4);
    for (int32_t i = 0; i < n && count_ < 16; ++i) {
      // Counted before the recursion, so the limit of 16 holds for the whole tree and not for each
      // parent.
      ++count_;
      const IRect at = Place(parent);
      const int32_t kind = dice_.Below(7);
      CWidget* w = nullptr;
      if (kind == 0) {
        w = Add<CWidget>(parent, at.left, at.top, at.right - at.left, at.bottom - at.top);
      } else if (kind == 4 && fullChain) {
        w = Covered(parent, at);
        ++regions;
      } else if (kind <= 4) {
        auto* c = Add<CCoWidget>(parent, at.left, at.top, at.right - at.left, at.bottom - at.top);
        // Under a faded chain kinds 3 and 4 both end up as ordinary translucent colour widgets.
        if (kind == 3 && fullChain) {
          // Opaque: what the flag promises, every pixel painted at full opacity.
          c->SetOpaqueBlit(1);
          EXPECT_EQ(c->SetColour(dice_.Next() | 0xFF000000u, 0), 0u);
          ++opaque;
        } else {
          constexpr uint32_t kModes[] = {0, 0, 0, 4, 5, 7, 20, 26};
          EXPECT_EQ(c->SetColour(TranslucentColour(), 0), 0u);
          EXPECT_EQ(c->SetBlendMode(kModes[dice_.Below(8)], 0), 0u);
          constexpr uint32_t kOpacity[] = {255, 255, 200, 127, 40, 0};
          c->SetOpacity(kOpacity[dice_.Below(6)], 0);
        }
        w = c;
      } else {
        auto* image =
            Add<CImWidget>(parent, at.left, at.top, at.right - at.left, at.bottom - at.top);
        const uint32_t base = dice_.Next();
        EXPECT_EQ(image->SetImage(new TestImage(image->GetWidth(), image->GetHeight(),
                                                [base](int32_t x, int32_t y) {
                                                  // Alpha steps through 0, 0x7F and 0xFE in blocks of
                                                  // 4 x 3, so this image is never fully opaque and no
                                                  // opaque rectangle is declared for it.
                                                  const uint32_t a = (x / 4 + y / 3) % 3 * 0x7Fu;
                                                  return a << 24 | (base & 0xFFFFFFu);
                                                }),
                                  0, 0),
                  0u);
        if (dice_.Below(2) == 0) {
          EXPECT_EQ(image->CompressImage(), 0u);
        }
        image->SetOpacity(dice_.Below(2) == 0 ? 255u : 150u, 0);
        w = image;
      }
      w->SetPropagateOpacity(dice_.Below(3) == 0 ? 0u : 1u, 0);
      Decorate(w);
      // What its children receive: full opacity keeps the promise of opaque widgets below.
      const uint32_t effective = ((w->GetOpacity() + 1) * given) >> 8;
      // 255 over 255 stays 255 (256 * 255 >> 8), while 254 over 255 drops to 254, so only an
      // unbroken chain counts as full. A widget that does not propagate starts its children at 255
      // again.
      const uint32_t toChildren = w->GetPropagateOpacity() != 0 ? effective : 255;
      if (depth < 3) Grow(w, depth + 1, toChildren);
    }
  }

  Dice& dice_;
  int32_t count_ = 0;
};

TEST(WidgetPartialDrawing, EqualsTheFullPassOverRandomTrees) {
  int opaque = 0, regions = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    Dice dice(seed);
    Tree tree(96, 64);
    RandomTree made(dice, tree);
    opaque += made.opaque;
    regions += made.regions;
    for (int clip = 0; clip < 3; ++clip) {
      // The dice run on from the tree, so the seed fixes the clips too. They may hang over the
      // image's edge or miss it entirely.
      const int32_t x = dice.Between(-10, 90), y = dice.Between(-10, 60);
      const IRect rect =
          clip == 0 ? tree.All() : IRect{x, y, x + dice.Between(1, 70), y + dice.Between(1, 50)};
      // Both passes blend over what is already there, so each must start from the same background.
      tree.Paint(Checker);
      ASSERT_EQ(tree.root.DrawWidgetInto(rect, &tree.root, &tree.canvas, tree.blend), 0u);
      // Copies the canvas at once, before the second pass repaints it.
      TestImage partial(96, 64, [&](int32_t px, int32_t py) { return tree.At(px, py); });
      tree.Paint(Checker);
      ASSERT_EQ(tree.root.RenderFull(rect, &tree.canvas, 255, tree.blend), 0u);
      for (int32_t py = 0; py < 64; ++py) {
        for (int32_t px = 0; px < 96; ++px) {
          // The whole image is compared, so a difference outside the clip rectangle fails as well.
          ASSERT_EQ(partial.At(px, py), tree.At(px, py))
              << "seed " << seed << " clip " << Text(rect) << " at " << px << "," << py;
        }
      }
    }
  }
  // The trees really exercised the covering paths.
  EXPECT_GT(opaque, 50);
  EXPECT_GT(regions, 50);
}

}  // namespace
}  // namespace widgettest
