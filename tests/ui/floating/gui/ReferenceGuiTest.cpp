// A reference pane opened from a picture file into a palette window of its own, driven at the
// X server: hovering slides the strip out, a corner drag resizes, an edge drag turns, the handle
// moves the window, the menu button asks for the menu and an Alt-click samples a colour.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace {

// Runs a picture pane in a real window and checks what mouse and key input does to it. GuiEngine
// stands in as the command target and records what the pane sends, while GuiReference counts menu
// requests. OpenPane paints a known gradient, encodes it in memory and opens the pane from that
// stream. Tests then turn widget points into window points with At, send input through x_, and
// pump until the expected state shows or time runs out.
class GuiEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    // For this message b is the address of an int32_t that takes the answer, so a zero b is
    // skipped.
    if (id == reference_messages::kToolId && b != 0) *reinterpret_cast<int32_t*>(b) = 4100;
    if (id == reference_messages::kSetColour && b != 0) {
      const auto* rgb = reinterpret_cast<const float*>(b);
      colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return 0;
  }
  struct Rgb {
    float r, g, b;
  };
  std::vector<Rgb> colours;
  std::vector<uint32_t> ids;
};

class GuiReference : public CKV2Reference {
 public:
  GuiReference() : CKV2Reference(gCString(u"study.png")) {}
  gCStatus ShowPopupMenu() override {
    ++menus;
    return kStatusOk;
  }
  int menus = 0;
};

class ReferenceGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override { SetEngineCommandTarget(&engine_); }
  // The pane goes first, so anything it sends while being destroyed still finds engine_ installed.
  void RemoveTargets() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
  }
  void OpenPane() {
    CImage picture(300, 200);
    {
      CImNav nav(&picture);
      // Red follows x and green follows y, so a sampled colour tells where it was taken: pixel
      // (150, 100) has red 150 * 255 / 300 = 127 and green 100.
      for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
          nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / 300) << 16 |
                          static_cast<uint32_t>(y) << 8 | 0x30u;
    }
    gCMemFile file;
    ASSERT_EQ(SaveImageAs(&file, &picture, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
    // Saving leaves the stream at its end; the pane has to read from the start.
    ASSERT_EQ(file.Rewind(), kStatusOk);
    pane_ = std::make_unique<GuiReference>();
    ASSERT_EQ(pane_->Create(nullptr, nullptr, 0), kStatusOk);
    // The pane gets the address of a local stream, which is valid only until OpenPane returns.
    ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(&file), nullptr), kStatusOk);
    pane_->SetRotation(0.0f);
    ASSERT_EQ(pane_->UpdateLayout(1), kStatusOk);
    ASSERT_TRUE(PumpPane([&] { return pane_->GetPaletteWindow()->IsVisible() != 0; }));
    Settle();
  }
  // The pump of the world, running the pane window's heartbeats as well.
  template <class F>
  bool PumpPane(F done, uint64_t micros = 5'000'000) {
    // The heartbeat runs before done() in each round, so the condition sees what that beat
    // changed.
    return PumpUntil(
        [&] {
          if (pane_ && pane_->GetPaletteWindow() != nullptr)
            if (auto* r = dynamic_cast<CWidget*>(pane_->GetPaletteWindow()->GetRootWidget()))
              (void)r->HandleHeartbeat();
          return done();
        },
        micros);
  }
  // The condition never holds, so this pumps for the whole time given and the false result is
  // expected.
  void Settle(uint64_t micros = 150'000) {
    (void)PumpPane([] { return false; }, micros);
  }
  static IPoint At(const CWidget* widget, IPoint local) {
    widget->LocalToWindow(local);
    return local;
  }
  // A held press at `from` that visits `to` and ends there.
  void Drag(IPoint from, IPoint to) {
    x_.MoveTo(from.x, from.y);
    Settle();
    x_.Button(1, true);
    const int first = app_->ticks;
    // Moves and release hang on application ticks, so they still go out if the pane follows the
    // press in a loop of its own. A drag from (100, 100) to (160, 60) passes (130, 80) at tick 15,
    // arrives at tick 30 and lets go at tick 60.
    app_->onTick = [&, first, to](int tick) {
      if (tick == first + 15) x_.MoveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
      if (tick == first + 30) x_.MoveTo(to.x, to.y);
      if (tick == first + 60) x_.Button(1, false);
    };
    // The button also reads as up before the press arrives, so the tick count must pass the
    // release too.
    const bool ended =
        PumpPane([&] { return app_->ticks >= first + 60 && GetApp()->IsPrimaryDown() == 0; });
    // The callback refers to this call's own `from`, so it must be gone before Drag returns.
    app_->onTick = nullptr;
    if (!ended) x_.Button(1, false);
    ASSERT_TRUE(ended) << "the press never reached the pane " << engine_.ids.size() << " ticks "
                       << app_->ticks - first;
    Settle();
  }
  GuiEngine engine_;
  std::unique_ptr<GuiReference> pane_;
};

TEST_F(ReferenceGui, HoveringSlidesTheStripOut) {
  OpenPane();
  const int32_t cardBottom = pane_->GetCard()->GetPosition().y + pane_->GetCard()->GetHeight();
  x_.MoveTo(0, 0);
  // Tucked in, the strip's top stands 40 above the card's bottom; slid out, it stands 10 above.
  ASSERT_TRUE(PumpPane([&] { return pane_->GetStrip()->GetPosition().y == cardBottom - 40; }));
  const IPoint over = At(pane_->GetCard(), {150, 100});
  x_.MoveTo(over.x, over.y);
  EXPECT_TRUE(PumpPane([&] { return pane_->GetStrip()->GetPosition().y == cardBottom - 10; }))
      << "the strip stays in: " << pane_->GetStrip()->GetPosition().y;
}

TEST_F(ReferenceGui, ACornerDragResizesAndAnEdgeDragTurns) {
  OpenPane();
  const int32_t w0 = pane_->GetCard()->GetWidth();
  // The top-right corner: the strip, out while the pointer is over the pane, lengthens the
  // pane's lower corners.
  const IPoint corner = At(pane_->GetCard(), {pane_->GetCard()->GetWidth() - 4, 4});
  Drag(corner, {corner.x + 60, corner.y - 40});
  EXPECT_GT(pane_->GetCard()->GetWidth(), w0 + 40);
  // Read after the resize, so only the second drag's turn is measured.
  const float r0 = pane_->GetRotation();
  const IPoint edge = At(pane_->GetCard(), {pane_->GetCard()->GetWidth() / 2, 4});
  Drag(edge, {edge.x + 120, edge.y + 60});
  EXPECT_GT(std::fabs(pane_->GetRotation() - r0), 0.2f);
}

TEST_F(ReferenceGui, TheHandleMovesThePaletteWindow) {
  OpenPane();
  IRect before;
  pane_->GetPaletteWindow()->GetWindowRect(before);
  CWidget* handle = pane_->GetHandle();
  const IPoint grip = At(handle, {handle->GetWidth() / 2, handle->GetHeight() / 2});
  Drag(grip, {grip.x + 70, grip.y + 30});
  IRect after;
  pane_->GetPaletteWindow()->GetWindowRect(after);
  EXPECT_NEAR(after.left - before.left, 70, 3);
  EXPECT_NEAR(after.top - before.top, 30, 3);
}

TEST_F(ReferenceGui, AnAltClickSamplesTheColourUnderThePointer) {
  OpenPane();
  // The expected colour is that of picture pixel (150, 100); the added 10s are the picture's
  // offset inside the card.
  const IPoint at = At(pane_->GetCard(), {10 + 150, 10 + 100});
  x_.Key("Alt_L", true);
  // Equal end points make the drag a press and release on one spot, with Alt held throughout.
  Drag(at, at);
  x_.Key("Alt_L", false);
  Settle();
  ASSERT_FALSE(engine_.colours.empty());
  const auto& c = engine_.colours.back();
  EXPECT_NEAR(c.r, 127.0f / 255.0f, 3.0f / 255.0f);
  EXPECT_NEAR(c.g, 100.0f / 255.0f, 3.0f / 255.0f);
}

TEST_F(ReferenceGui, TheMenuButtonAsksForTheMenu) {
  OpenPane();
  const IPoint over = At(pane_->GetCard(), {150, 100});
  x_.MoveTo(over.x, over.y);
  const int32_t cardBottom = pane_->GetCard()->GetPosition().y + pane_->GetCard()->GetHeight();
  // The button's place is taken only once the strip is fully out, as it would otherwise still be
  // moving.
  ASSERT_TRUE(PumpPane([&] { return pane_->GetStrip()->GetPosition().y == cardBottom - 10; }));
  CKV2Control* menu = pane_->FindControl(reference_ids::kMenuButton);
  ASSERT_NE(menu, nullptr);
  const IPoint button = At(menu->GetWidget(), {8, 10});
  Drag(button, button);
  EXPECT_TRUE(PumpPane([&] { return pane_->menus == 1; })) << "no menu";
}

}  // namespace
