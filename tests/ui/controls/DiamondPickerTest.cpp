// The tint and tone picker: its geometry at the pod's 200 x 200, drags on the ring, bezel and
// diamond through the held-press loop, the auto state, owners, and the pixels of both images
// against a model of their formulas written here independently.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/controls/WindowShot.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/DiamondGeometry.h"

namespace diamondtest {

using controltest::ControlWorld;

// The engine: every colour it is told, and nothing else.
class ColourSink : public gCCmdTarget {
 public:
  // Keeps only the two colour messages, whose `b` is the address of a CColourValue. The colour is
  // copied into `heard` during the call, so a test can read it after the sender's own value has
  // changed or gone. Other ids, or a zero `b`, leave no trace, and the answer is 0 either way.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (b != 0 && (id == 0xFF001174u || id == 0xFF001152u)) {
      heard.push_back({id, a, *reinterpret_cast<const CColourValue*>(b), flag});
    }
    return 0;
  }
  struct Heard {
    uint32_t id;
    uint64_t sender;
    CColourValue colour;
    int32_t flag;
  };
  std::vector<Heard> heard;
};

// HSL to 8-bit RGB in doubles, from the textbook definition.
uint32_t ModelHls(double h, double l, double s) {
  // One channel from the low value p, the high value q and the hue shifted for that channel. The
  // shift is at most a third of a turn, so a single wrap brings t back into 0..1. Then the channel
  // rises over the first sixth, holds q to a half, falls to two thirds and stays at p.
  auto channel = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double r = l, g = l, b = l;
  if (s > 0) {
    // Pure red as a check: h 0, l 0.5, s 1 gives q = 1 and p = 0. Red has t = 1/3 and takes q,
    // green has t = 0 and takes p, and blue wraps from -1/3 to 2/3 and ends at p, so the result is
    // 0xFF0000.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = channel(p, q, h + 1.0 / 3);
    g = channel(p, q, h);
    b = channel(p, q, h - 1.0 / 3);
  }
  // Rounds halves up: 0.5 becomes 127.5 + 0.5 = 128. The result has no alpha byte, so callers mask
  // the pixel to its low 24 bits before comparing.
  auto byte = [](double v) { return static_cast<uint32_t>(std::floor(v * 255 + 0.5)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Lets each of the three colour bytes differ by one, since the model works in doubles and may
// round the other way. The bytes become signed before the subtraction, otherwise 127 against 128
// would wrap to a huge value. The top byte is not looked at.
bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8) {
    const int d = static_cast<int>(a >> s & 0xFF) - static_cast<int>(b >> s & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// A ControlWorld with a picker at (20, 30) and two sinks: `engine_` is installed as the engine's
// command target for the length of the test, while `owner_` hears something only when a test
// passes it to Build.
class DiamondWorld : public ControlWorld {
 public:
  static constexpr int32_t kLeft = 20;
  static constexpr int32_t kTop = 30;

  void SetUp() override {
    ControlWorld::SetUp();
    SetEngineCommandTarget(&engine_);
  }
  void TearDown() override {
    // Cleared before the base tears the window down, so the global target does not outlive the
    // sink it points at.
    SetEngineCommandTarget(nullptr);
    ControlWorld::TearDown();
  }
  void Build(gCCmdTarget* owner = nullptr, int32_t size = 200) {
    ASSERT_EQ(picker_.Create(root_, {kLeft, kTop, kLeft + size, kTop + size}, owner), 0u);
  }
  // A point of a picker widget in the root's frame.
  IPoint InRoot(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToRoot(p);
    return p;
  }
  // Presses at the first point, moves through the rest one tick each, releases after them.
  void Drag(const std::vector<IPoint>& points) {
    // Works through PressAt, which keeps this handler and calls it ahead of its own release check.
    // With two points, tick 1 moves to the first, tick 2 to the second and tick 3 lets the button
    // go. The start tick is taken here because the app's counter runs on from earlier drags.
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) {
      // Tick n shows the loop point n - 1: the first pass sees the press point.
      const size_t i = static_cast<size_t>(tick - start - 1);
      if (i < points.size()) PointAt(points[i].x, points[i].y);
    };
    // One tick more than there are points, so the loop sees the last point with the button still
    // down.
    PressAt(points[0].x, points[0].y, static_cast<int>(points.size()) + 1);
    // PressAt puts back the handler it found, which is this drag's, so it has to be removed here.
    app_->onTick = nullptr;
  }

  CDiamondPicker picker_;
  ColourSink engine_;
  // Hides the RecordingOwner of the same name in ControlWorld; here the whole colour is needed.
  ColourSink owner_;
};

TEST_F(DiamondWorld, BuildsThePodSizes) {
  Build();
  ASSERT_NE(picker_.GetContainer(), nullptr);
  EXPECT_EQ(picker_.GetRing()->GetWidth(), 185);
  EXPECT_EQ(picker_.GetRing()->GetHeight(), 185);
  EXPECT_EQ(picker_.GetDiamond()->GetWidth(), 131);
  EXPECT_EQ(picker_.GetDiamond()->GetHeight(), 131);
  // 200 * 17 / 26 / 2 - 2 = 63.38, the same expression the pixel test uses for its model.
  EXPECT_NEAR(picker_.GetReach(), 63.38f, 0.005f);
  // Both images have odd sizes, so each has a true middle pixel, 92 of 185 and 65 of 131, and that
  // pixel lands on the picker's centre at 100.
  EXPECT_EQ(picker_.GetRing()->GetPosition().x, 100 - 92);
  EXPECT_EQ(picker_.GetDiamond()->GetPosition().x, 100 - 65);
  EXPECT_EQ(picker_.GetPointMarker()->GetWidth(), 8);
  EXPECT_EQ(picker_.GetBezel()->GetClickThreshold(), 128u);
  // A second Create builds nothing again.
  CWidget* container = picker_.GetContainer();
  // The different rectangle and owner are ignored and the call still reports success.
  ASSERT_EQ(picker_.Create(root_, {0, 0, 50, 50}, nullptr), 0u);
  EXPECT_EQ(picker_.GetContainer(), container);
  EXPECT_EQ(root_->IndexOfChild(container), 0u);
}

TEST_F(DiamondWorld, RefusesANullParent) {
  EXPECT_EQ(picker_.Create(nullptr, {0, 0, 200, 200}, nullptr), kStatusBadParameter);
  EXPECT_EQ(picker_.GetContainer(), nullptr);
}

// Points are offsets from the diamond's centre with y downwards. Lightness runs left to right and
// saturation bottom to top within the column. A point outside goes to the nearest edge point: (r/2
// + 6, -r/2 - 6) falls back to (r/2, -r/2), which is lightness 0.75 at full saturation. At the
// side corners the column has no height, so the sign of y alone decides: -1 gives saturation 1, 0
// gives 0.
TEST(DiamondPick, CornersEdgesAndBeyond) {
  const float r = DiamondReach(200, 200);
  struct Case {
    const char* name;
    float px, py;
    float lightness, saturation;
  };
  const Case cases[] = {
      {"centre", 0, 0, 0.5f, 0.5f},
      {"top corner", 0, -r, 0.5f, 1.0f},
      {"bottom corner", 0, r, 0.5f, 0.0f},
      {"left corner", -r, 0, 0.0f, 0.0f},
      {"right corner", r, 0, 1.0f, 0.0f},
      // Above the upper-right edge at its middle: the pure hue, halfway to white.
      {"above upper right", r * 0.5f + 6, -r * 0.5f - 6, 0.75f, 1.0f},
      // Farther out on the perpendicular through a quarter of the edge.
      {"far above upper right", r * 0.25f + 30, -r * 0.75f - 30, 0.625f, 1.0f},
      {"beyond right corner", r + 20, 0, 1.0f, 0.0f},
      {"beyond left corner", -r - 20, -1, 0.0f, 1.0f},
      {"below lower left", -r * 0.5f - 4, r * 0.5f + 4, 0.25f, 0.0f},
  };
  for (const Case& c : cases) {
    const DiamondPick pick = PickInDiamond(c.px, c.py, r);
    EXPECT_NEAR(pick.saturation, c.saturation, 1e-4f) << c.name;
    EXPECT_NEAR(pick.lightness, c.lightness, 1e-4f) << c.name;
  }
}

// Tiny pickers have no diamond: positions would divide by zero or less.
TEST_F(DiamondWorld, TinyRectanglesDrawAndPickNothing) {
  // With the pixel test's expression for the reach, even size 6 gives 6 * 17 / 26 / 2 - 2 = -0.04,
  // so all three sizes are below zero.
  for (int32_t size : {1, 4, 6}) {
    SCOPED_TRACE(size);
    CDiamondPicker tiny;
    ASSERT_EQ(tiny.Create(root_, {300, 10, 300 + size, 10 + size}, nullptr), 0u);
    EXPECT_FALSE(DiamondUsable(tiny.GetReach()));
    EXPECT_EQ(tiny.DrawDiamond(0.3f), 0u);
    if (CImage* image = tiny.GetDiamond()->GetImage()) {
      auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
      for (int32_t i = 0; i < image->GetWidth() * image->GetHeight(); ++i) EXPECT_EQ(p[i], 0u);
    }
    const DiamondPick pick = PickInDiamond(1, 1, tiny.GetReach());
    EXPECT_EQ(pick.lightness, 0.0f);
    EXPECT_EQ(pick.saturation, 0.0f);
    // Nothing of the diamond takes a press.
    EXPECT_FALSE(tiny.GetDiamond()->HitTest({0, 0}));
    (void)root_->DeleteChild(tiny.GetContainer(), 0);
  }
}

TEST_F(DiamondWorld, DiamondDragSendsTheEngineTheColourAtTheStoredHue) {
  Build();
  // The stored lightness and saturation differ from those at the press point, so only the hue can
  // come from here.
  ASSERT_EQ(picker_.PlaceMarkers(0.6f, 0.1f, 0.1f, 0), 0u);
  CImWidget* d = picker_.GetDiamond();
  // Centre, then the top corner.
  Drag({InRoot(d, 65, 65), InRoot(d, 65, 0)});
  // The first message belongs to the centre and the last to the top. Row 0 is 65 pixels above the
  // middle, past the reach of 63.38, so it clamps to the corner and saturation 1.
  ASSERT_GE(engine_.heard.size(), 2u);
  const ColourSink::Heard& first = engine_.heard.front();
  EXPECT_EQ(first.id, 0xFF001174u);
  EXPECT_EQ(first.sender, reinterpret_cast<uint64_t>(&picker_));
  EXPECT_NEAR(first.colour.hue, 0.6f, 1e-5f);
  EXPECT_NEAR(first.colour.lightness, 0.5f, 1e-5f);
  EXPECT_NEAR(first.colour.saturation, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(first.colour.alpha, 1.0f);
  EXPECT_NEAR(engine_.heard.back().colour.saturation, 1.0f, 1e-5f);
  // The markers stay until the owner places them with the colour that came back.
  EXPECT_FLOAT_EQ(picker_.GetLightness(), 0.5f);
}

TEST_F(DiamondWorld, BezelChangesOnlyTheHue) {
  Build();
  ASSERT_EQ(picker_.PlaceMarkers(0.2f, 0.3f, 0.7f, 0), 0u);
  CMaskWidget* bezel = picker_.GetBezel();
  // The bezel's outer band at the right: hue 0.75.
  Drag({InRoot(bezel, 197, 100)});
  ASSERT_FALSE(engine_.heard.empty());
  const CColourValue& c = engine_.heard.back().colour;
  EXPECT_NEAR(c.hue, 0.75f, 0.01f);
  EXPECT_NEAR(c.lightness, 0.3f, 1e-5f);
  EXPECT_NEAR(c.saturation, 0.7f, 1e-5f);
}

TEST_F(DiamondWorld, RingAtTheBottomIsCyan) {
  Build();
  CImWidget* ring = picker_.GetRing();
  // 88 pixels straight below the ring's middle, where the angle is 0 and only the offset of 0.5 is
  // left.
  Drag({InRoot(ring, 92, 180)});
  ASSERT_FALSE(engine_.heard.empty());
  EXPECT_NEAR(engine_.heard.back().colour.hue, 0.5f, 0.01f);
}

TEST_F(DiamondWorld, AnOwnerHearsTheColourAndTheEngineDoesNot) {
  Build(&owner_);
  CImWidget* d = picker_.GetDiamond();
  Drag({InRoot(d, 65, 65), InRoot(d, 100, 65)});
  EXPECT_TRUE(engine_.heard.empty());
  // The drag takes three ticks, two positions and the release, but only the two positions may send
  // a colour.
  ASSERT_EQ(owner_.heard.size(), 2u);
  EXPECT_EQ(owner_.heard[0].id, 0xFF001152u);
  EXPECT_EQ(owner_.heard[0].flag, 1);
  EXPECT_EQ(owner_.heard[0].sender, reinterpret_cast<uint64_t>(&picker_));
}

TEST_F(DiamondWorld, AutoStateGreysAndTurnsAutoTraceOffAtRelease) {
  Build();
  picker_.SetAutoState(1);
  EXPECT_EQ(picker_.GetPointMarker()->IsVisible(), 0u);
  EXPECT_EQ(picker_.GetHueMarker()->IsVisible(), 0u);
  CImage* image = picker_.GetDiamond()->GetImage();
  const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  EXPECT_EQ(p[65 * (image->GetStride() / 4) + 65], 0xFFE6E6E6u);
  // The ring does nothing.
  Drag({InRoot(picker_.GetRing(), 92, 4), InRoot(picker_.GetRing(), 180, 92)});
  EXPECT_TRUE(engine_.heard.empty());
  EXPECT_TRUE(host_.commands.empty());
  // A press on the diamond sends the command once, after the release.
  size_t duringDrag = 99;
  app_->onTick = nullptr;
  CImWidget* d = picker_.GetDiamond();
  const IPoint a = InRoot(d, 65, 65);
  const int start = app_->ticks;
  // Written out instead of using Drag, because the command count has to be sampled while the
  // button is still down: tick 1 moves, tick 2 samples, tick 3 releases. The starting value of 99
  // makes the check fail if tick 2 never comes.
  app_->onTick = [&, this](int tick) {
    if (tick - start == 1) PointAt(a.x + 3, a.y);
    if (tick - start == 2) duringDrag = host_.commands.size();
  };
  PressAt(a.x, a.y, 3);
  app_->onTick = nullptr;
  EXPECT_EQ(duringDrag, 0u);
  ASSERT_EQ(host_.commands.size(), 1u);
  EXPECT_EQ(host_.commands[0], 0xB2DFA1B3u);
  EXPECT_TRUE(engine_.heard.empty());
  // Off again: colours and markers come back.
  picker_.SetAutoState(0);
  EXPECT_EQ(picker_.GetPointMarker()->IsVisible(), 1u);
  image = picker_.GetDiamond()->GetImage();
  // The pixels can be read as 32-bit words only once the image is unpacked.
  if (image->IsCompressed()) {
    ASSERT_EQ(image->Decompress(), 0u);
  }
  p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  EXPECT_NE(p[65 * (image->GetStride() / 4) + 65] & 0xFFFFFFu, 0xE6E6E6u);
}

TEST_F(DiamondWorld, MarkersSitOnTheirColour) {
  Build();
  struct Case {
    float l, s;
  };
  // For lightness 0.75 and saturation 0.25 the offset is 31.69, so x = 96.69 rounds to 97. The
  // column's half height is also 31.69, so y = 65 + 15.85 rounds to 81. At lightness 0 the column
  // has no height and y is 65 whatever the saturation.
  for (const Case c : {Case{0.5f, 0.5f}, Case{0.5f, 1.0f}, Case{0.0f, 0.5f}, Case{0.75f, 0.25f}}) {
    ASSERT_EQ(picker_.PlaceMarkers(0.1f, c.l, c.s, 0), 0u);
    CImWidget* m = picker_.GetPointMarker();
    CImWidget* d = picker_.GetDiamond();
    const float r = picker_.GetReach();
    const float off = (c.l - 0.5f) * r * 2;
    const int32_t x = static_cast<int32_t>(std::lround(65 + off));
    const int32_t y =
        static_cast<int32_t>(std::lround((r - std::fabs(off)) * (0.5f - c.s) * 2 + 65));
    // The marker is 8 pixels wide, so 4 leads to its centre; taking off the diamond's position
    // turns that into a point of the diamond's image.
    EXPECT_EQ(m->GetPosition().x + 4 - d->GetPosition().x, x) << c.l << " " << c.s;
    EXPECT_EQ(m->GetPosition().y + 4 - d->GetPosition().y, y) << c.l << " " << c.s;
  }
  // The marker turns against the hue: 1 - 0.1 = 0.9 of a turn.
  EXPECT_NEAR(picker_.GetHueMarker()->GetRotation(), 0.9f, 1e-5f);
  // A hidden picker stores nothing.
  picker_.GetContainer()->SetVisible(0, 0);
  ASSERT_EQ(picker_.PlaceMarkers(0.4f, 0.4f, 0.4f, 0), 0u);
  EXPECT_FLOAT_EQ(picker_.GetHue(), 0.1f);
}

TEST_F(DiamondWorld, PixelsFollowTheFormulas) {
  Build();
  const float hue = 0.62f;
  ASSERT_EQ(picker_.DrawDiamond(hue), 0u);
  CImage* d = picker_.GetDiamond()->GetImage();
  ASSERT_NE(d, nullptr);
  const double r = 200.0 * 17 / 26 * 0.5 - 2;
  const auto* dp = reinterpret_cast<const uint32_t*>(d->GetPixels());
  const int64_t ds = d->GetStride() / 4;
  int inside = 0;
  for (int32_t y = 0; y < 131; ++y) {
    for (int32_t x = 0; x < 131; ++x) {
      const uint32_t px = dp[y * ds + x];
      // Fully transparent pixels lie outside the shape. Any other pixel must carry its full
      // colour, so one on a soft edge may not be darkened by its alpha.
      if ((px >> 24) == 0) continue;
      ++inside;
      const double u = std::clamp((x - 65.0) / r, -1.0, 1.0);
      const double hh = (1 - std::fabs(u)) * r;
      // At the side corners the half height reaches zero; the row then picks the top or bottom end
      // instead of a division by zero.
      const double v = hh < 1e-5 ? (y < 65 ? -1 : 1) : std::clamp((y - 65.0) / hh, -1.0, 1.0);
      const double l = u * 0.5 + 0.5;
      const double s = 1 - (v * 0.5 + 0.5);
      ASSERT_TRUE(Near(px & 0xFFFFFF, ModelHls(hue, l, s))) << x << "," << y;
    }
  }
  // Guards against an image so empty that the loop compared next to nothing; 2 * 63.38 * 63.38 is
  // about 8000.
  EXPECT_GT(inside, 7000);  // about 2 R'^2
  CImage* ring = picker_.GetRing()->GetImage();
  if (ring->IsCompressed()) {
    ASSERT_EQ(ring->Decompress(), 0u);
  }
  const auto* rp = reinterpret_cast<const uint32_t*>(ring->GetPixels());
  const int64_t rs = ring->GetStride() / 4;
  int onRing = 0;
  for (int32_t y = 0; y < 185; ++y) {
    for (int32_t x = 0; x < 185; ++x) {
      const uint32_t px = rp[y * rs + x];
      if ((px >> 24) == 0) continue;
      ++onRing;
      // The hue runs from 0.5 at the bottom to 0.75 at the right, 1 at the top and 0.25 at the
      // left.
      const double h = std::atan2(x - 92.0, y - 92.0) / (2 * 3.14159265358979323846) + 0.5;
      ASSERT_TRUE(Near(px & 0xFFFFFF, ModelHls(h, 0.5, 1.0))) << x << "," << y;
      const double dist = std::hypot(x - 92.0, y - 92.0);
      // The band lies between radius 69 and 92; the 3 pixels of slack inside leave room for a soft
      // rim.
      EXPECT_GE(dist, 184 * (9.0 / 12) * 0.5 - 3);
      EXPECT_LE(dist, 184 * 0.5 + 0.01);
    }
  }
  EXPECT_GT(onRing, 10000);
}

TEST(DiamondRingMask, AlphaOfAnEightBitRing) {
  CImage8 mask(21, 21);
  ASSERT_EQ(CDiamondPicker::DrawRingMask(&mask, 1.0f, 0.5f), 0u);
  const uint8_t* p = mask.GetPixels();
  const int64_t s = mask.GetStride();
  // Ro = 9, Ri = 4: the centre is empty, the band full, the rim soft, the corner empty.
  EXPECT_EQ(p[10 * s + 10], 0);
  EXPECT_EQ(p[10 * s + 10 + 6], 255);
  EXPECT_EQ(p[10 * s + 10 + 9], 255);
  EXPECT_EQ(p[10 * s + 10 + 10], 0);
  EXPECT_EQ(p[0], 0);
  CImage8 empty;
  EXPECT_EQ(CDiamondPicker::DrawRingMask(&empty, 1.0f, 0.5f), kStatusNoMemory);
}

TEST_F(DiamondWorld, GoldenNormalAndAuto) {
  auto* back = new CCoWidget();
  (void)back->SetSize(kWidth, kHeight, 0);
  const uint32_t grey = 0xFFB8B4AAu;
  (void)back->SetColour(grey, 0);
  back->SetVisible(1, 0);
  // Added before the picker is built, so the plain grey lies behind it and the shots do not depend
  // on the root's own background.
  ASSERT_EQ(root_->AddChild(back, 0), 0u);
  Build();
  ASSERT_EQ(picker_.DrawDiamond(0.05f), 0u);
  ASSERT_EQ(picker_.PlaceMarkers(0.05f, 0.62f, 0.8f, 0), 0u);
  // The shot takes in a 6-pixel margin on each side: 200 + 2 * 6 = 212.
  EXPECT_TRUE(
      controltest::shot::WindowMatches(root_, "diamond-picker.png", kLeft - 6, kTop - 6, 212, 212));
  picker_.SetAutoState(1);
  EXPECT_TRUE(controltest::shot::WindowMatches(root_, "diamond-picker-auto.png", kLeft - 6,
                                               kTop - 6, 212, 212));
}

}  // namespace diamondtest
