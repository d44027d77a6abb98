// Drawing a widget tree into an image: the full pass, partial drawing, the hook pass, opacity
// down the tree and the effect lists' regions.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "framework/widgets/CCoWidget.h"

namespace widgettest {
namespace {

using Strings = std::vector<std::string>;

// What the draw callbacks saw: the widget's label, the local clip and the opacity.
struct DrawLog {
  Strings entries;
  gCStatus answer = 0;
};

gCStatus RecordDraw(void* context, CWidget* widget, const IRect& clip, CImage* target,
                    uint32_t opacity, BlendContext& blend) {
  auto* log = static_cast<DrawLog*>(context);
  log->entries.push_back(std::string(1, static_cast<char>(widget->GetUserData(0))) + " " +
                         Text(clip) + "@" + std::to_string(opacity));
  if (log->answer != 0) return log->answer;
  return widget->DrawContent(clip, target, opacity, blend);
}

// A coloured widget that logs its drawing under a one-letter label.
CCoWidget* Logged(CWidget* parent, char label, IRect at, uint32_t colour, DrawLog& log) {
  auto* w = Add<CCoWidget>(parent, at.left, at.top, at.right - at.left, at.bottom - at.top);
  EXPECT_EQ(w->SetUserData(0, static_cast<uint64_t>(label)), 1u);
  EXPECT_EQ(w->SetColour(colour, 0), 0u);
  w->SetDrawCallback(RecordDraw, &log);
  return w;
}

TEST(WidgetDrawing, OpacityMultipliesDownTheTree) {
  Tree tree(40, 40);
  DrawLog log;
  CCoWidget* half = Logged(&tree.root, 'h', {0, 0, 40, 40}, 0xFF00FF00u, log);
  half->SetOpacity(127, 0);
  CCoWidget* child = Logged(half, 'c', {0, 0, 10, 10}, 0xFF0000FFu, log);
  auto* effect = new MarginEffect({0, 0, 0, 0});
  ASSERT_EQ(effect->SetOpacity(128, 0), 0u);
  ASSERT_EQ(half->SetEffectFront(effect, 0, 0), 0u);
  ASSERT_EQ(tree.Full(), 0u);
  // (127 + 1) x 255 / 256 = 127; the child: (255 + 1) x 127 / 256 = 127; the effect
  // 128 x (127 + 1) / 256 = 64.
  EXPECT_EQ(log.entries, (Strings{"h 0,0,40,40@127", "c 0,0,10,10@127"}));
  EXPECT_EQ(effect->drawn, (Strings{"0,0,40,40@64"}));
  log.entries.clear();
  half->SetPropagateOpacity(0, 0);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(log.entries, (Strings{"h 0,0,40,40@127", "c 0,0,10,10@255"}));
  // Opacities past 8 bits are held at 255.
  log.entries.clear();
  child->SetOpacity(1000, 0);
  EXPECT_EQ(child->GetOpacity(), 255u);
  half->SetOpacity(0, 0);
  half->SetPropagateOpacity(1, 0);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(log.entries, (Strings{"h 0,0,40,40@0", "c 0,0,10,10@0"}));
}

TEST(WidgetDrawing, ChildrenAreCutAtTheirParentsContent) {
  Tree tree(60, 40);
  DrawLog log;
  CCoWidget* parent = Logged(&tree.root, 'p', {10, 10, 40, 30}, 0xFF0000FFu, log);
  // The parent's effect reaches further out than its content: the child still stops there.
  ASSERT_EQ(parent->SetEffectBehind(new MarginEffect({10, 10, 10, 10}, 0x00000000u), 0, 0), 0u);
  Logged(parent, 'c', {20, -5, 50, 10}, 0xFFFF0000u, log);
  for (int pass = 0; pass < 2; ++pass) {
    log.entries.clear();
    tree.Fill(0xFF000000u);
    ASSERT_EQ(pass == 0 ? tree.Full() : tree.Partial(), 0u);
    EXPECT_EQ(log.entries, (Strings{"p 0,0,30,20@255", "c 0,5,10,15@255"})) << pass;
    EXPECT_EQ(tree.At(39, 10), 0xFFFF0000u);
    EXPECT_EQ(tree.At(40, 10), 0xFF000000u);
    EXPECT_EQ(tree.At(35, 9), 0xFF000000u);
    EXPECT_EQ(tree.At(35, 15), 0xFFFF0000u);
    EXPECT_EQ(tree.At(35, 25), 0xFF0000FFu);
  }
}

TEST(WidgetDrawing, InvisibleHidesNothingInactiveDrawsAsUsual) {
  Tree tree(20, 10);
  DrawLog log;
  Logged(&tree.root, 'b', {0, 0, 20, 10}, 0xFF0000FFu, log);
  CCoWidget* gone = Logged(&tree.root, 'i', {0, 0, 10, 10}, 0xFFFF0000u, log);
  gone->SetOpaqueBlit(1);
  gone->SetVisible(0, 0);
  CCoWidget* idle = Logged(&tree.root, 'a', {10, 0, 20, 10}, 0xFF00FF00u, log);
  idle->SetActive(0);
  for (int pass = 0; pass < 2; ++pass) {
    log.entries.clear();
    ASSERT_EQ(pass == 0 ? tree.Full() : tree.Partial(), 0u);
    EXPECT_EQ(log.entries, (Strings{"b 0,0,20,10@255", "a 0,0,10,10@255"})) << pass;
    EXPECT_EQ(tree.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(tree.At(19, 0), 0xFF00FF00u);
  }
}

TEST(WidgetDrawing, PartialDrawingSkipsWhatAnOpaqueChildHides) {
  Tree tree(100, 50);
  DrawLog log;
  Logged(&tree.root, 'b', {0, 0, 100, 50}, 0xFF0000FFu, log);
  CCoWidget* opaque = Logged(&tree.root, 'o', {0, 0, 50, 50}, 0xFFFF0000u, log);
  opaque->SetOpaqueBlit(1);
  Logged(&tree.root, 'f', {40, 10, 60, 20}, 0x8000FF00u, log);
  ASSERT_EQ(tree.Partial(), 0u);
  // The left half: the opaque child, then what lies in front of it there; the right half is
  // drawn on its own, the plain way.
  EXPECT_EQ(log.entries, (Strings{"o 0,0,50,50@255", "f 0,0,10,10@255", "b 50,0,100,50@255",
                                  "f 10,0,20,10@255"}));
  const uint32_t partial[4] = {tree.At(0, 0), tree.At(45, 15), tree.At(55, 15), tree.At(99, 49)};
  tree.Fill(0xFF000000u);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(partial[0], tree.At(0, 0));
  EXPECT_EQ(partial[1], tree.At(45, 15));
  EXPECT_EQ(partial[2], tree.At(55, 15));
  EXPECT_EQ(partial[3], tree.At(99, 49));
}

TEST(WidgetDrawing, AnOpaqueWidgetAtOpacityZeroStillHidesInPartialDrawing) {
  Tree tree(20, 20);
  DrawLog log;
  Logged(&tree.root, 'b', {0, 0, 20, 20}, 0xFF0000FFu, log);
  CCoWidget* veil = Logged(&tree.root, 'v', {0, 0, 20, 20}, 0xFFFFFF00u, log);
  veil->SetOpaqueBlit(1);
  veil->SetOpacity(0, 0);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(tree.At(5, 5), 0xFF0000FFu);
  log.entries.clear();
  ASSERT_EQ(tree.Partial(), 0u);
  EXPECT_EQ(log.entries, (Strings{"v 0,0,20,20@255"}));
  EXPECT_EQ(tree.At(5, 5), 0xFFFFFF00u);
}

TEST(WidgetDrawing, AnOpaqueWidgetCoversOnlyItsContentNotItsEffects) {
  Tree tree(40, 40);
  DrawLog log;
  CCoWidget* card = Logged(&tree.root, 'c', {10, 10, 30, 30}, 0xFF3070A0u, log);
  card->SetOpaqueBlit(1);
  auto* shadow = new MarginEffect({4, 4, 4, 4}, 0x80000000u);
  ASSERT_EQ(card->SetEffectBehind(shadow, 0, 0), 0u);
  // Drawn on its own, as a capture would: the shadow around it is translucent and must be
  // drawn over what is there, not counted as covered.
  tree.Paint(Checker);
  ASSERT_EQ(tree.root.DrawWidgetInto({0, 0, 40, 40}, card, &tree.canvas, tree.blend), 0u);
  EXPECT_EQ(shadow->drawn.size(), 4u);
  TestImage partial(40, 40, [&](int32_t x, int32_t y) { return tree.At(x, y); });
  tree.Paint(Checker);
  ASSERT_EQ(card->RenderFull({0, 0, 40, 40}, &tree.canvas, 255, tree.blend), 0u);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(partial.At(x, y), tree.At(x, y)) << x << "," << y;
  }
  EXPECT_NE(tree.At(7, 20), Checker(7, 20));
}

TEST(WidgetDrawing, OpaqueRectanglesCoverOneAtATime) {
  Tree tree(60, 20);
  DrawLog log;
  Logged(&tree.root, 'b', {0, 0, 60, 20}, 0xFF0000FFu, log);
  CCoWidget* panel = Logged(&tree.root, 'p', {0, 0, 60, 20}, 0xFFFF0000u, log);
  ASSERT_EQ(panel->AddOpaqueRect({0, 0, 20, 20}), 0u);
  ASSERT_EQ(panel->AddOpaqueRect({40, 0, 60, 20}), 0u);
  Logged(&tree.root, 'f', {10, 0, 50, 5}, 0x80FFFFFFu, log);
  ASSERT_EQ(tree.Partial(), 0u);
  // Each opaque rectangle hides the back; the see-through middle is drawn whole once, and the
  // translucent widget in front is drawn once over every part.
  EXPECT_EQ(log.entries,
            (Strings{"p 0,0,20,20@255", "f 0,0,10,5@255", "p 40,0,60,20@255", "f 30,0,40,5@255",
                     "b 20,0,40,20@255", "p 20,0,40,20@255", "f 10,0,30,5@255"}));
  // The opaque flag was lent for those rectangles only.
  EXPECT_EQ(panel->GetOpaqueBlit(), 0u);
  const uint32_t partial = tree.At(30, 2);
  tree.Fill(0xFF000000u);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(partial, tree.At(30, 2));
}

TEST(WidgetDrawing, EffectsDrawInsideTheirExtentOutsideTheirExclusions) {
  Tree tree(40, 40);
  DrawLog log;
  CCoWidget* box = Logged(&tree.root, 'x', {10, 10, 30, 30}, 0xFF202020u, log);
  auto* behind = new MarginEffect({5, 5, 5, 5}, 0xFFFF0000u);
  auto* front = new MarginEffect({0, 0, 0, 0}, 0x8000FF00u);
  ASSERT_EQ(box->SetEffectBehind(behind, 0, 0), 0u);
  ASSERT_EQ(box->SetEffectFront(front, 1, 0), 0u);
  ASSERT_EQ(front->ExcludeRect({0, 0, 20, 10}, 0), 0u);
  ASSERT_EQ(tree.root.RenderFull({0, 0, 20, 40}, &tree.canvas, 255, tree.blend), 0u);
  EXPECT_EQ(behind->drawn, (Strings{"-5,-5,10,25@255"}));
  EXPECT_EQ(front->drawn, (Strings{"0,10,10,20@255"}));
  EXPECT_EQ(tree.At(5, 10), 0xFFFF0000u);
  // Under the excluded rectangle the content shows as it is; outside the clip nothing moved.
  EXPECT_EQ(tree.At(12, 12), 0xFF202020u);
  EXPECT_EQ(tree.At(20, 20), 0xFF000000u);
  // Excluding everything draws nothing; including it again restores it.
  front->drawn.clear();
  ASSERT_EQ(front->ExcludeRect({0, 0, 20, 20}, 0), 0u);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_TRUE(front->drawn.empty());
  ASSERT_EQ(front->IncludeRect({0, 0, 20, 20}, 0), 0u);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(front->drawn, (Strings{"0,0,20,20@255"}));
  // Children from index -1: only the front effects.
  front->drawn.clear();
  log.entries.clear();
  Logged(box, 'k', {0, 0, 5, 5}, 0xFFFFFFFFu, log);
  ASSERT_EQ(box->DrawChildrenFrom({0, 0, 20, 20}, &tree.canvas, 255, -1, tree.blend), 0u);
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(front->drawn, (Strings{"0,0,20,20@255"}));
  ASSERT_EQ(box->DrawChildrenFrom({0, 0, 20, 20}, &tree.canvas, 255, 5, tree.blend), 0u);
  EXPECT_EQ(log.entries, (Strings{"k 0,0,5,5@255"}));
}

// Counts the hooks it is called with, in order, under its label.
class Hooked : public CWidget {
 public:
  Hooked(char label, Strings* log) : CWidget(WidgetTag("hkwg")), label_(label), log_(log) {}
  gCStatus DrawOverlayHook(const IRect& local, CImage*, uint32_t opacity, BlendContext&) override {
    log_->push_back(std::string(1, label_) + " " + Text(local) + "@" + std::to_string(opacity));
    return answer;
  }
  gCStatus answer = 0;

 private:
  char label_;
  Strings* log_;
};

TEST(WidgetDrawing, TheHookPassWalksTheTreeAndChangesNoPixel) {
  Tree tree(30, 30);
  Strings log;
  auto* back = new Hooked('b', &log);
  auto* front = new Hooked('f', &log);
  auto* inner = new Hooked('i', &log);
  for (auto [w, parent, at] :
       {std::tuple{back, static_cast<CWidget*>(&tree.root), IRect{0, 0, 30, 30}},
        std::tuple{front, static_cast<CWidget*>(&tree.root), IRect{5, 5, 15, 15}},
        std::tuple{inner, static_cast<CWidget*>(front), IRect{2, 2, 50, 50}}}) {
    ASSERT_EQ(w->SetPosition(at.left, at.top, 0), 0u);
    ASSERT_EQ(w->SetSize(at.right - at.left, at.bottom - at.top, 0), 0u);
    w->SetVisible(1, 0);
    ASSERT_EQ(parent->AddChild(w, 0), 0u);
  }
  front->SetOpacity(127, 0);
  auto* effect = new MarginEffect({1, 1, 1, 1});
  ASSERT_EQ(front->SetEffect(effect, 0, 0), 0u);
  ASSERT_EQ(tree.root.Render(tree.All(), &tree.canvas, 255, tree.blend), 0u);
  EXPECT_EQ(log, (Strings{"b 0,0,30,30@255", "f 0,0,10,10@127", "i 0,0,8,8@127"}));
  EXPECT_TRUE(effect->drawn.empty());
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(tree.At(x, y), 0xFF000000u);
  }
  // A failing hook stops the pass.
  log.clear();
  back->answer = 7;
  EXPECT_EQ(tree.root.Render(tree.All(), &tree.canvas, 255, tree.blend), 7u);
  EXPECT_EQ(log, (Strings{"b 0,0,30,30@255"}));
}

TEST(WidgetDrawing, AFailureStopsThePassAndPutsTheOriginBack) {
  Tree tree(30, 30);
  DrawLog log;
  CCoWidget* outer = Logged(&tree.root, 'o', {5, 5, 25, 25}, 0xFF0000FFu, log);
  CCoWidget* inner = Logged(outer, 'i', {2, 2, 10, 10}, 0xFF00FF00u, log);
  Logged(&tree.root, 'f', {0, 0, 30, 30}, 0x10FFFFFFu, log);
  log.answer = 5;
  tree.canvas.SetOrigin({3, 4});
  EXPECT_EQ(tree.Full(), 5u);
  EXPECT_EQ(tree.canvas.GetOrigin(), (IPoint{3, 4}));
  EXPECT_EQ(log.entries.size(), 1u);
  // Partial drawing too, with the lent opaque flag given back.
  ASSERT_EQ(inner->AddOpaqueRect({0, 0, 8, 8}), 0u);
  log.entries.clear();
  EXPECT_EQ(tree.Partial(), 5u);
  EXPECT_EQ(tree.canvas.GetOrigin(), (IPoint{3, 4}));
  EXPECT_EQ(inner->GetOpaqueBlit(), 0u);
  EXPECT_EQ(log.entries, (Strings{"i 0,0,8,8@255"}));
  // No image, no widget: a bad argument.
  EXPECT_EQ(tree.root.RenderFull(tree.All(), nullptr, 255, tree.blend), 6u);
  EXPECT_EQ(tree.root.DrawWidgetInto(tree.All(), nullptr, &tree.canvas, tree.blend), 6u);
}

}  // namespace
}  // namespace widgettest
