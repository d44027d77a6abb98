// When the main window's root widget changes size, the reference manager moves every picture
// pane so that its centre keeps its place relative to the root, clamped inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ReferenceWorld.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWindowBase.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

namespace refrelativeplace {
namespace {

namespace rm = reference_manager_messages;

uint64_t Packed(IPoint size) {
  return static_cast<uint64_t>(static_cast<uint32_t>(size.x)) |
         static_cast<uint64_t>(static_cast<uint32_t>(size.y)) << 32;
}

class ReferenceRelativePlace : public refworld::ReferenceWorld {
 protected:
  void TearDown() override {
    manager_.reset();
    ReferenceWorld::TearDown();
  }
  CKV2Reference* Load(int32_t w, int32_t h) {
    return refworld::LoadThroughManager(*manager_, w, h);
  }
  static IRect Frame(CKV2Reference* pane) {
    IRect r{};
    pane->GetPaletteWindow()->GetWindowRect(r);
    return r;
  }
  static IPoint Root() {
    auto* root = dynamic_cast<CWidget*>(GetMainWindow()->GetRootWidget());
    return {root->GetWidth(), root->GetHeight()};
  }
  static IPoint Origin() {
    IPoint origin{};
    GetMainWindow()->ClientToScreen(origin);
    return origin;
  }
  std::unique_ptr<CKV3ReferenceManager> manager_ = std::make_unique<CKV3ReferenceManager>();
};

TEST_F(ReferenceRelativePlace, TheBackdropsResizeNoticeMovesEveryPaneByItsRelativeCentre) {
  CKV2Reference* first = Load(200, 100);
  CKV2Reference* second = Load(100, 200);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first->GetPaletteWindow(), nullptr);
  const IPoint root = Root();
  const IPoint origin = Origin();
  const int backdrop = 1;  // the notice names its sender
  const struct {
    IPoint previous;
    bool moves;
  } cases[] = {{root, true},
               {{0, 0}, false},
               {{root.x / 2, root.y / 2}, true},
               {{root.x * 2, root.y}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous.x);
    for (CKV2Reference* pane : {first, second}) {
      const IRect before = Frame(pane);
      const int32_t w = before.right - before.left, h = before.bottom - before.top;
      const float cx = static_cast<float>(before.left - origin.x) + static_cast<float>(w) / 2.0f;
      const float cy = static_cast<float>(before.top - origin.y) + static_cast<float>(h) / 2.0f;
      IPoint expected{before.left, before.top};
      if (c.moves) {
        const auto at = [](float size, float centre, float previous, int32_t side, int32_t most) {
          const int32_t v = static_cast<int32_t>(std::lround(size * centre / previous)) - side / 2;
          return std::max(0, std::min(v, most - side));
        };
        expected = {origin.x + at(static_cast<float>(root.x), cx, static_cast<float>(c.previous.x),
                                  w, root.x),
                    origin.y + at(static_cast<float>(root.y), cy, static_cast<float>(c.previous.y),
                                  h, root.y)};
      }
      // One pane at a time: the notice moves every pane, so each is measured from its own
      // place just before.
      (void)manager_->HandleMessage(rm::kRootResized, reinterpret_cast<uint64_t>(&backdrop),
                                    Packed(c.previous), 1);
      const IRect after = Frame(pane);
      EXPECT_EQ(after.left, expected.x);
      EXPECT_EQ(after.top, expected.y);
    }
  }
  // A notice without its sender is someone else's message and moves nothing.
  const IRect still = Frame(first);
  (void)manager_->HandleMessage(rm::kRootResized, 0, Packed({root.x / 3, root.y / 3}), 1);
  EXPECT_EQ(Frame(first).left, still.left);
  EXPECT_EQ(Frame(first).top, still.top);
}

}  // namespace
}  // namespace refrelativeplace
