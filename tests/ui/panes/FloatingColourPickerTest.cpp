// The floating colour picker: the horseshoe's hue mapping with its gap, the diamond and its
// edge projection, and the press-and-drag loop from the opening to the answer at release.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "PaneTestSupport.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/DiamondGeometry.h"
#include "ui/panes/CKV2CustomColour.h"
#include "ui/panes/CKV3FloatingColourPicker.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/ColourPickerPanes.h"
#include "ui/panes/HorseshoeGeometry.h"

namespace horseshoetest {

using panetest::PaneWorld;
namespace fids = floating_picker_ids;

TEST(HorseshoeMapping, HuesAndTurnsWithTheGapAtTheBottom) {
  struct Case {
    float turn;
    float hue;
  };
  const Case cases[] = {
      {0.1f, 0.0f},      // the gap's right end is red
      {0.9f, 1.0f},      // and so is its left end, from the other side
      {0.5f, 0.5f},      // straight up
      {0.3f, 0.25f},     // right of the top
      {0.05f, 0.9375f},  // in the gap, left of straight down: past red backwards
      {0.95f, 0.0625f},  // in the gap on the other side: past red forwards
      {0.0f, 0.875f},    // straight down
      {-0.25f, 0.8125f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(RingTurnToHue(c.turn), c.hue, 1e-5f) << c.turn;
  }
  EXPECT_NEAR(HueToRingTurn(0.0f), 0.1f, 1e-6f);
  EXPECT_NEAR(HueToRingTurn(1.0f), 0.9f, 1e-6f);
  EXPECT_NEAR(HueToRingTurn(0.5f), 0.5f, 1e-6f);
  // Pixel positions about the ring's centre.
  EXPECT_NEAR(HorseshoeHueAt(120, 0, 120, 120), 0.5f, 1e-5f);
  EXPECT_NEAR(HorseshoeHueAt(240, 120, 120, 120), RingTurnToHue(0.25f), 1e-5f);
}

TEST(HorseshoeDiamond, InsideEdgesAndTheThreePixelBand) {
  const float r = HorseshoeReach(110);  // 53
  struct Case {
    const char* name;
    float dx, dy;
    bool takes;
    float lightness, saturation;
  };
  const Case cases[] = {
      {"centre", 0, 0, true, 0.5f, 0.5f},
      {"near the top corner", 0, -r + 1, true, 0.5f, 1.0f - (-(r - 1) / r * 0.5f + 0.5f)},
      // Two pixels above the top corner: projected onto the upper right edge at its start.
      {"2 px above the top", 0, -r - 2, true, 0.5f, 1.0f},
      {"3 px above the top", 0, -r - 3, false, 0, 0},
      // Two pixels above the middle of the upper right edge, straight up.
      {"2 px above the upper right", r / 2, -r / 2 - 2, true, 0.75f - 1.0f / r * 0.5f, 1.0f},
      {"2 px below the lower left", -r / 2, r / 2 + 2, true, 0.25f + 1.0f / r * 0.5f, 0.0f},
      {"beyond the right corner", r + 1, 1, true, 1.0f, 0.0f},
      {"beyond the right corner, high", r + 1, -4, false, 0, 0},
  };
  for (const Case& c : cases) {
    float l = -1, s = -1;
    EXPECT_EQ(PickInHorseshoeDiamond(c.dx, c.dy, r, l, s), c.takes) << c.name;
    if (!c.takes) {
      EXPECT_EQ(l, -1.0f) << c.name;
      continue;
    }
    EXPECT_NEAR(l, c.lightness, 1e-4f) << c.name;
    EXPECT_NEAR(s, c.saturation, 1e-4f) << c.name;
  }
  // A diamond a few pixels wide has no reach: nothing is taken.
  float l = -1, s = -1;
  EXPECT_FALSE(PickInHorseshoeDiamond(0, 0, HorseshoeReach(4), l, s));
  EXPECT_FALSE(PickInHorseshoeDiamond(0, 0, HorseshoeReach(3), l, s));
}

// The answer as the owner hears it.
class Answers : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    if (id == 0xFF001111u && b != 0) heard.push_back({a, *reinterpret_cast<CColourValue*>(b)});
    return 0;
  }
  struct Heard {
    uint64_t sender;
    CColourValue colour;
  };
  std::vector<Heard> heard;
};

// The picker with its tree made here: a 260 x 260 root, the ring 240 x 240 at (10, 10) open at
// the bottom, the diamond 110 x 110 in the middle, and the two swatches in the ring's gap.
class TestPicker : public CKV3FloatingColourPicker {
 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id != fids::kPane) return nullptr;
    auto* root = new CCoWidget();
    root->SetId(id);
    (void)root->SetSize(260, 260, 0);
    const uint32_t back = 0xFF303030u;
    (void)root->SetColour(back, 0);
    root->SetVisible(1, 0);
    auto* ring = new CImWidget();
    ring->SetId(fids::kRing);
    (void)ring->SetPosition(10, 10, 0);
    (void)ring->SetSize(240, 240, 0);
    ring->SetVisible(1, 0);
    auto* image = new CImage(240, 240);
    EXPECT_EQ(CDiamondPicker::DrawRingMask(image, 1.0f, 0.8f), 0u);
    auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 240; ++x) {
        const float t =
            std::atan2(static_cast<float>(x) - 120, static_cast<float>(y) - 120) / 6.2831853f;
        if (std::fabs(t) < 0.1f) p[y * 240 + x] = 0;
      }
    EXPECT_EQ(ring->SetImage(image, 0, 0), 0u);
    (void)root->AddChild(ring, 0);
    auto* diamond = new CImWidget();
    diamond->SetId(fids::kDiamond);
    (void)diamond->SetPosition(75, 75, 0);
    (void)diamond->SetSize(110, 110, 0);
    diamond->SetVisible(1, 0);
    (void)root->AddChild(diamond, 0);
    for (uint32_t sid : {fids::kStartSwatch, fids::kSwatch}) {
      auto* swatch = new CCoWidget();
      swatch->SetId(sid);
      (void)swatch->SetPosition(sid == fids::kStartSwatch ? 104 : 132, 222, 0);
      (void)swatch->SetSize(24, 24, 0);
      swatch->SetVisible(1, 0);
      swatch->SetClickThreshold(1);
      (void)root->AddChild(swatch, 0);
    }
    return root;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

class PickerWorld : public PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    host_.transitions = 0;
    start_.SetRGB(0.2f, 0.6f, 0.3f);
  }
  void TearDown() override {
    picker_.reset();
    SetUICommandTarget(nullptr);
    PaneWorld::TearDown();
  }
  // Opens under a held press at the screen point; `step` runs on every tick with its number and
  // releases the button when it answers false.
  void HoldOpen(gCCmdTarget* owner, IPoint at, std::function<bool(int)> step) {
    picker_ = std::make_unique<TestPicker>();
    ASSERT_EQ(picker_->Create(owner, root_, 0), 0u);
    backend_.InjectPointerMove(at.x, at.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) {
      if (!step(tick - start)) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    EXPECT_EQ(picker_->Open(0, 0, reinterpret_cast<uint64_t>(&start_), owner), 0u);
    app_->onTick = nullptr;
  }
  IPoint OnScreen(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }
  // The middle of the main window on the screen.
  IPoint Middle() { return OnScreen(root_, 400, 300); }
  void MoveTo(IPoint p) {
    backend_.InjectPointerMove(p.x, p.y);
    Drain();
  }

  CColourValue start_;
  Answers owner_;
  std::unique_ptr<TestPicker> picker_;
};

TEST_F(PickerWorld, OpensWithTheStartingSwatchUnderThePointer) {
  HoldOpen(&owner_, Middle(), [](int) { return false; });
  IPoint centre = OnScreen(picker_->GetStartSwatch(), 12, 12);
  EXPECT_NEAR(centre.x, Middle().x, 1);
  EXPECT_NEAR(centre.y, Middle().y, 1);
  uint32_t shown = 0;
  (void)picker_->GetStartSwatch()->GetColour(shown);
  EXPECT_EQ(shown, PackColour(start_) | 0xFF000000u);
}

TEST_F(PickerWorld, ReleaseWithoutMovingDeliversTheStartingColour) {
  HoldOpen(&owner_, Middle(), [](int n) { return n < 4; });
  ASSERT_EQ(owner_.heard.size(), 1u);
  EXPECT_EQ(owner_.heard[0].sender, reinterpret_cast<uint64_t>(&owner_));
  EXPECT_EQ(PackColour(owner_.heard[0].colour), PackColour(start_));
}

TEST_F(PickerWorld, RingSetsTheHueAndTheStartingSwatchRestores) {
  float hueOnRing = -1.0f;
  HoldOpen(&owner_, Middle(), [&, this](int n) {
    CImWidget* ring = picker_->GetRingWidget();
    if (n == 1) MoveTo(OnScreen(ring, 120, 6));  // the top of the ring: hue 0.5
    if (n == 2) hueOnRing = picker_->GetPickedColour().hue;
    if (n == 3) MoveTo(OnScreen(picker_->GetStartSwatch(), 12, 12));
    return n < 5;
  });
  EXPECT_NEAR(hueOnRing, 0.5f, 0.01f);
  ASSERT_EQ(owner_.heard.size(), 1u);
  EXPECT_EQ(PackColour(owner_.heard[0].colour), PackColour(start_));
}

TEST_F(PickerWorld, ShiftFreezesAndItsReleaseResumesWherethePointerIs) {
  float frozen = -1.0f;
  HoldOpen(&owner_, Middle(), [&, this](int n) {
    CImWidget* ring = picker_->GetRingWidget();
    if (n == 1) {
      backend_.InjectKey(plat::vk::Shift, true);
      MoveTo(OnScreen(ring, 120, 6));
    }
    if (n == 3) frozen = picker_->GetPickedColour().hue;
    if (n == 4) backend_.InjectKey(plat::vk::Shift, false);
    return n < 7;
  });
  EXPECT_NEAR(frozen, start_.hue, 1e-5f);
  ASSERT_EQ(owner_.heard.size(), 1u);
  EXPECT_NEAR(owner_.heard[0].colour.hue, 0.5f, 0.01f);
}

TEST_F(PickerWorld, TwoPixelsAboveTheDiamondProjectsThreeDoNot) {
  struct Case {
    int32_t above;
    bool projects;
  };
  for (const Case c : {Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.above);
    owner_.heard.clear();
    HoldOpen(&owner_, Middle(), [&, this](int n) {
      // Column 81 of the 110-wide diamond meets its upper right edge at row 28.
      if (n == 1) MoveTo(OnScreen(picker_->GetDiamondWidget(), 81, 28 - c.above));
      return n < 3;
    });
    ASSERT_EQ(owner_.heard.size(), 1u);
    const CColourValue& got = owner_.heard[0].colour;
    if (c.projects) {
      EXPECT_NEAR(got.saturation, 1.0f, 1e-5f);
      // The foot of (26.5, -28.5) on the edge from (0, -53) to (53, 0).
      EXPECT_NEAR(got.lightness, 0.5f + 51.0f / 106 * 0.5f, 1e-4f);
    } else {
      EXPECT_EQ(PackColour(got), PackColour(start_));
    }
    picker_.reset();
  }
}

TEST_F(PickerWorld, WithoutAnOwnerTheUiManagerHearsItFromItself) {
  Answers ui;
  SetUICommandTarget(&ui);
  HoldOpen(nullptr, Middle(), [](int n) { return n < 2; });
  ASSERT_EQ(ui.heard.size(), 1u);
  EXPECT_EQ(ui.heard[0].sender, reinterpret_cast<uint64_t>(&ui));
}

TEST_F(PickerWorld, DiamondPixelsAreTheHueAtTheirLightnessAndSaturation) {
  HoldOpen(&owner_, Middle(), [](int) { return false; });
  CImage* image = picker_->GetDiamondWidget()->GetImage();
  ASSERT_NE(image, nullptr);
  if (image->IsCompressed()) {
    ASSERT_EQ(image->Decompress(), 0u);
  }
  const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  const int64_t s = image->GetStride() / 4;
  EXPECT_EQ(p[0] >> 24, 0u);  // outside: transparent
  // (54, 54) is half a pixel up and left of the centre.
  const float u = -0.5f / 53;
  const float v = -0.5f / ((1 - 0.5f / 53) * 53);
  EXPECT_EQ(p[54 * s + 54] & 0xFFFFFFu,
            HlsBits(start_.hue, u * 0.5f + 0.5f, 1 - (v * 0.5f + 0.5f)));
  EXPECT_EQ(p[54 * s + 54] >> 24, 0xFFu);
}

}  // namespace horseshoetest

namespace horseshoetest {

// The pane factory finds every colour pane by its id once they are registered.
TEST(ColourPickerPanes, MakersForEveryId) {
  ASSERT_EQ(RegisterColourPickerPanes(), 0u);
  struct Case {
    PaneId id;
    const char* kind;
  };
  for (const Case& c : {Case{112181, "precise"}, Case{140250, "floating precise"},
                        Case{122200, "floating picker"}, Case{104000, "custom"}}) {
    PaneMaker maker = FindPaneMaker(c.id);
    ASSERT_NE(maker, nullptr) << c.kind;
    CKV3UIBaseObject* pane = maker(c.id);
    ASSERT_NE(pane, nullptr) << c.kind;
    const bool right =
        c.id == 112181 ? dynamic_cast<CKV3PreciseColourPane*>(pane) != nullptr &&
                             dynamic_cast<CKV3FloatingPreciseColourPane*>(pane) == nullptr
        : c.id == 140250 ? dynamic_cast<CKV3FloatingPreciseColourPane*>(pane) != nullptr
        : c.id == 122200 ? dynamic_cast<CKV3FloatingColourPicker*>(pane) != nullptr
                         : dynamic_cast<CKV2CustomColour*>(pane) != nullptr;
    EXPECT_TRUE(right) << c.kind;
    delete pane;
    EXPECT_EQ(RegisterPaneMaker(c.id, nullptr), 0u);
  }
}

}  // namespace horseshoetest
