// Every pane the factory makes, opened in the real program started headless on a 1920 x 1080
// and on a 1280 x 800 screen with a panel along the bottom, the pointer on what it is opened
// from (its pod, or the menu bar): it lies wholly inside the screen's work area, covers none of
// the pods shown while it is open, and shows its title.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "app/PaneFactoryTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/ShadowEditRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"

namespace panescreen {

struct Screen {
  int32_t width, height;
  int32_t workBottom;  // a panel along the screen's bottom takes the rest
};

bool Meets(const IRect& a, const IRect& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

std::string Text(const IRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

class PaneScreenWorld : public appworld::HeadlessAppWorld,
                        public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    const Screen s = GetParam();
    backend_.SetMonitors({{{0, 0, s.width, s.height}, {0, 0, s.width, s.workBottom}}});
    HeadlessAppWorld::SetUp();
  }
  // The pods and docked pop-ups shown, on the screen.
  std::vector<std::pair<uint32_t, IRect>> Pods() {
    std::vector<std::pair<uint32_t, IRect>> out;
    CWindowBase* main = GetMainWindow();
    auto* root = main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
    CWidget* container = root != nullptr ? root->FindChildById(pod_id::kContainer) : nullptr;
    if (container == nullptr || container->IsVisible() == 0) return out;
    IPoint origin{0, 0};
    main->ClientToScreen(origin);
    for (int32_t i = 0; i < container->GetChildCount(); ++i) {
      CWidget* child = container->GetChild(i);
      if (child == nullptr || child->IsVisible() == 0) continue;
      IRect r = child->GetContentBounds();
      container->LocalToRootRect(r);
      out.push_back(
          {child->GetId(),
           {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y}});
    }
    return out;
  }
  // Where a person opens the pane from: its pod, else the menu bar.
  IPoint OpenedFrom(PaneId id) {
    const uint32_t podId = CKV3PodManager::PodIdForPanel(id);
    for (const auto& [widget, area] : Pods())
      if (widget == podId || (podId == 0xFFFFFFFFu && widget == pod_id::kMenuBarPane))
        return {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    IRect main;
    GetMainWindow()->GetClientRect(main);
    return {main.left + 60, main.top + 20};
  }
};

// Panes whose title bar stays empty by design: the one-line prompt and the question box put
// their question, and the question box its title, in their body; the canvas mover shows its
// read-outs where a title would stand.
bool UntitledByDesign(PaneId id) { return id == 101000 || id == 124800 || id == 128000; }

// The title the pane shows: the text of its title widget when it and every widget above it up
// to the transform widget are visible; empty otherwise.
std::string ShownTitle(CKV3Pane& pane) {
  CXFormWidget* transform = pane.GetTransformWidget();
  auto* title = dynamic_cast<CTxWidget*>(transform->FindChildById(kPaneTitleTextId));
  if (title == nullptr) return {};
  for (CWidget* w = title; w != nullptr && w != transform; w = w->GetParent())
    if (w->IsVisible() == 0) return {};
  gCString text;
  title->GetText(text);
  return text.ToUtf8().CStr();
}

// Whether the title's letters reach the pane's window: some of its pixels are dark, not the
// ground of a tree drawn over them.
bool TitleDrawn(CKV3Pane& pane, plat::HeadlessBackend& backend) {
  CPaletteWindow* window = pane.GetPaletteWindow();
  auto* title =
      dynamic_cast<CTxWidget*>(pane.GetTransformWidget()->FindChildById(kPaneTitleTextId));
  auto* root = window != nullptr ? dynamic_cast<CBackdrop*>(window->GetRootWidget()) : nullptr;
  if (title == nullptr || root == nullptr) return false;
  root->Invalidate(0);
  if (root->RenderInvalidArea() != 0) return false;
  // On the screen, then in the window's own pixels.
  IRect r{0, 0, title->GetWidth(), title->GetHeight()};
  title->LocalToWindowRect(r);
  IRect client;
  window->GetClientRect(client);
  r = {r.left - client.left, r.top - client.top, r.right - client.left, r.bottom - client.top};
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!backend.ReadPixels(window->GetHandle(), pixels, w, h)) return false;
  int dark = 0;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, w); ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80) ++dark;
    }
  return dark >= 5;
}

TEST_P(PaneScreenWorld, EveryPaneOpensOnTheScreenClearOfThePodsWithItsTitle) {
  const Screen s = GetParam();
  const IRect work{0, 0, s.width, s.workBottom};
  CKV3StringPromptSetup prompt(0xFFFFFFFFu, IPoint{}, gCString(u"Name"), -1, gCString(u"A name:"),
                               -1);
  CKV3YesNoDialogSetup question;
  question.titleText = gCString(u"Replace the brush?");
  question.questionText = gCString(u"A brush of that name is there already.");
  shadow_edit::ShadowSettings shadowSettings;
  CKV3ShadowEditSetup shadow;
  shadow.shadow = &shadowSettings;
  int32_t windows = 0;
  for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
    const PaneFactoryRow* row = PaneFactoryRowAt(i);
    if (FindPaneMaker(row->id) == nullptr) continue;
    SCOPED_TRACE(testing::Message() << row->id << " " << row->className);
    const IPoint from = OpenedFrom(row->id);
    backend_.WarpPointer(from.x, from.y);
    auto* pane = dynamic_cast<CKV3Pane*>(ui_->GetPanel(row->id, nullptr, 1, nullptr));
    ASSERT_NE(pane, nullptr);
    uint64_t parameter = 0;
    if (row->id == 101000 || row->id == 129500) parameter = reinterpret_cast<uint64_t>(&prompt);
    if (row->id == 124800) parameter = reinterpret_cast<uint64_t>(&question);
    if (row->id == 124850) parameter = reinterpret_cast<uint64_t>(&shadow);
    // Panes that open only on what their commands hand them (a file, a key, a library) are
    // left out: they refuse here.
    if (pane->Open(0, 1, parameter, nullptr) != 0 || pane->GetTransformWidget() == nullptr ||
        pane->GetTransformWidget()->IsVisible() == 0)
      continue;
    // The pods shown while the pane is open: its own pod gives way to it.
    const std::vector<std::pair<uint32_t, IRect>> pods = Pods();
    if (CPaletteWindow* window = pane->GetPaletteWindow()) {
      ++windows;
      IRect r;
      window->GetClientRect(r);
      EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                  r.bottom <= work.bottom)
          << Text(r) << " off the work area " << Text(work);
      for (const auto& [widget, area] : pods)
        EXPECT_FALSE(Meets(r, area)) << Text(r) << " covers pod " << widget << " " << Text(area);
    }
    if (pane->GetTitleBar() != nullptr && !UntitledByDesign(row->id)) {
      EXPECT_FALSE(ShownTitle(*pane).empty()) << "an empty title bar";
    }
    (void)pane->Close(0, 1, 0);
  }
  // The dialogs and panels of the program, each in a window of its own.
  EXPECT_GE(windows, 50);
}

// The panes named for their empty title bars, by name.
TEST_P(PaneScreenWorld, TheToolboxTheFontListAndTheStickerCreatorShowTheirTitles) {
  const std::pair<PaneId, const char*> titled[] = {
      {150550, "Toolbox"}, {151600, "Fonts"}, {128600, "Create Sticker Sheet"}};
  for (const auto& [id, title] : titled) {
    SCOPED_TRACE(id);
    auto* pane = dynamic_cast<CKV3Pane*>(ui_->GetPanel(id, nullptr, 1, nullptr));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    EXPECT_EQ(ShownTitle(*pane), title);
    EXPECT_TRUE(TitleDrawn(*pane, backend_)) << "the title is hidden behind the pane's tree";
    (void)pane->Close(0, 1, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PaneScreenWorld,
                         ::testing::Values(Screen{1920, 1080, 1080}, Screen{1280, 800, 770}),
                         [](const ::testing::TestParamInfo<Screen>& screen) {
                           return std::to_string(screen.param.width) + "x" +
                                  std::to_string(screen.param.height);
                         });

}  // namespace panescreen
