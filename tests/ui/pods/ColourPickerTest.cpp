// The colour pod's pop-up on its packed tree: the rings against a model of their formulas, what
// a colour change repaints, the markers, the presses of every mode, the dial, the swatch, the
// custom picture and the auto state.
#include <cmath>

#include "PickerWorld.h"
#include "bench/PodRingPeers.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/pods/CKV3PodColourPicker.h"
#include "ui/pods/PodCustomPicture.h"
#include "ui/pods/PodRings.h"

namespace {

using pickertest::PickerWorld;
using Picker = CKV3PodColourPicker;
// Half-transparent on purpose of the check: it differs from the opaque red painted later, so
// either a copy or a blend over this pixel would change it and be noticed.
constexpr uint32_t kKeptPixel = 0x80123456u;

// The formulas in double precision, written apart from the pop-up's.
struct Rgb {
  double r, g, b;
};
// One HSL channel from its place t on the hue circle. Callers pass hue plus or minus a third, so a
// single wrap brings t back into 0..1. Pure red (h 0, l 0.5, s 1) has q 1 and p 0: red's t is 1/3
// and gives q, green's t is 0 and gives p, and blue's wraps from -1/3 to 2/3 and lands on p.
double Channel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}
// The arguments run hue, lightness, saturation, the same order SetHLS takes, and swapping the last
// two still compiles. With s at 0 the hue has no effect and the result is a grey of value l.
Rgb Hsl(double h, double l, double s) {
  if (s == 0) return {l, l, l};
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  return {Channel(p, q, h + 1.0 / 3), Channel(p, q, h), Channel(p, q, h - 1.0 / 3)};
}
// Rounds to the nearest level, so 0.5 becomes floor(127.5 + 0.5) = 128, or 0x80. The top byte
// stays 0, which is why callers mask the alpha off a ring pixel before comparing it.
uint32_t Pack(Rgb c) {
  auto byte = [](double v) {
    return static_cast<uint32_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5));
  };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
// The model's colour of an inner ring pixel at angle fraction a and radial value t.
uint32_t InnerModel(uint32_t mode, double a, double t, double hue) {
  // Modes 0 to 2 work in hue, lightness and saturation, the rest in red, green and blue. Two
  // coordinates vary here, a along the angle and t along the radius; the one left over is what
  // OuterModel varies. Only mode 2 reads the current hue, so only there does this ring depend on
  // the engine's colour.
  switch (mode) {
    case 0:
      return Pack(Hsl(a, t, 1));
    case 1:
      // At t 0 the saturation is 0 and lightness is fixed at 0.5, so every hue meets in the same
      // grey: 127.5 rounds up to 0x80 in each channel.
      return t == 0 ? 0x808080u : Pack(Hsl(a, 0.5, t));
    case 2:
      return t == 0 ? Pack({a, a, a}) : Pack(Hsl(hue, a, t));
    case 3:
      return Pack({a, t, 0});
    case 4:
      return Pack({a, 0, t});
    default:
      return Pack({0, t, a});
  }
}
// The outer ring varies one coordinate with the angle a and takes the other two from the current
// colour in modes 0 and 1. From mode 2 on the other inputs are ignored: the hue ring is drawn at
// full saturation, and the channel rings leave the other two channels at 0.
uint32_t OuterModel(uint32_t mode, double a, double h, double l, double s) {
  switch (mode) {
    case 0:
      return a == 0 ? Pack({l, l, l}) : Pack(Hsl(h, l, a));
    case 1:
      return s == 0 ? Pack({a, a, a}) : Pack(Hsl(h, a, s));
    case 2:
      return Pack(Hsl(a, 0.5, 1));
    case 3:
      return Pack({0, 0, a});
    case 4:
      return Pack({0, a, 0});
    default:
      return Pack({a, 0, 0});
  }
}
// Allows one level per channel, because the model's doubles and the painted values can round to
// different sides of a half. Bytes are compared one at a time as signed numbers, so 0x10 against
// 0x11 gives -1 and passes; an unsigned difference would wrap. The top byte is not looked at.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (d > 1 || d < -1) return false;
  }
  return true;
}

// Decompresses the image in place on first use, so later reads of the same image go straight to
// the pixels. The stride is in bytes, hence the division by 4 to index 32-bit pixels.
uint32_t PixelOf(CImage* image, int32_t x, int32_t y) {
  if (image->IsCompressed()) (void)image->Decompress();
  return reinterpret_cast<uint32_t*>(image->GetPixels())[y * image->GetStride() / 4 + x];
}

class ColourPicker : public PickerWorld {
 protected:
  void SetUp() override {
    PickerWorld::SetUp();
    // The auto state needs a tracing image, so each test starts without one and the rings are
    // shown unless the test sets its own.
    engine_.tracing = nullptr;
  }
  void TearDown() override {
    // The engine holds a bare pointer to the pop-up, so it is cleared before the pop-up is
    // destroyed, and the pop-up goes before the base class takes down the world it lives in.
    engine_.listener = nullptr;
    picker_.reset();
    PickerWorld::TearDown();
  }
  void Make(uint32_t mode) {
    // The pop-up takes its starting mode from the ui while it is being made, so this has to come
    // before Create. Loops call Make once for each mode and each call replaces the previous
    // pop-up.
    ui_.mode = mode;
    picker_ = std::make_unique<Picker>();
    ASSERT_EQ(picker_->Create(nullptr, container_, 0), 0u);
    ASSERT_EQ(picker_->Open(0, 1, 0, nullptr), 0u);
    CXFormWidget* t = picker_->GetTransformWidget();
    // Half the size plus 20 puts the top left corner at (20, 20) while the scale is 1, so local
    // points turn into window points at a known offset.
    ASSERT_EQ(t->SetCentre({static_cast<float>(20 + t->GetWidth() / 2),
                            static_cast<float>(20 + t->GetHeight() / 2)},
                           1, 0),
              0u);
    // From here on engine_.Echo() reaches this pop-up. Without it a changed engine colour would
    // not repaint the rings or move the markers.
    engine_.listener = picker_.get();
  }
  CKV2Control* Control(uint32_t id) { return picker_->FindControl(id); }
  // Holds a press on a control's widget at a local point, moving through `path` (local points
  // of the same widget), one a tick.
  // The control's press message comes as the button sends it; the window tests press through
  // the real window.
  int64_t Press(uint32_t id, IPoint at, std::vector<IPoint> path = {}) {
    CKV2Control* control = Control(id);
    CWidget* widget = control->GetWidget();
    // The first tick finds the pointer where it was pressed.
    path.insert(path.begin(), at);
    int64_t answer = 0;
    // The press message is sent from inside the hold, and its handler keeps control while the
    // ticks move the pointer. The answer is therefore the one given after the whole drag has been
    // sampled.
    HoldAt(
        InWindow(widget, at),
        [&](int tick) {
          // With one extra point the path has two entries: tick 1 goes to the pressed point, tick
          // 2 to the extra one, and tick 3 answers false, which ends the hold.
          if (tick > static_cast<int>(path.size())) return false;
          if (tick >= 1) MoveTo(InWindow(widget, path[static_cast<size_t>(tick - 1)]));
          return true;
        },
        [&] {
          // A copy, because the message carries the address of a point and this one stays alive
          // for the whole call.
          IPoint point = at;
          answer = picker_->HandleMessage(control_msg::kPress, reinterpret_cast<uintptr_t>(control),
                                          reinterpret_cast<uintptr_t>(&point), 1);
        });
    return answer;
  }
  std::unique_ptr<Picker> picker_;
};

TEST_F(ColourPicker, ThePackedRingsAreWideEnoughForTheirFormulas) {
  std::unique_ptr<CImage> inner(CImage::CreateFromResource(Picker::kInnerRing, nullptr, nullptr));
  std::unique_ptr<CImage> outer(CImage::CreateFromResource(Picker::kOuterRing, nullptr, nullptr));
  std::unique_ptr<CImage> shape(CImage::CreateFromResource(Picker::kCustomMask, nullptr, nullptr));
  ASSERT_TRUE(inner && outer && shape);
  // Presses divide by the width less 97, the distance from radius 96 to the last pixel at radius w
  // - 1. A ring 97 wide would make that 0.
  EXPECT_GT(inner->GetWidth(), 97);
  EXPECT_GT(outer->GetWidth(), 214);
  // The mask is matched to the ring pixel by pixel, so both must have the same size.
  EXPECT_EQ(shape->GetWidth(), inner->GetWidth());
  EXPECT_EQ(shape->GetHeight(), inner->GetHeight());
  Make(0);
  EXPECT_EQ(picker_->GetInnerRing()->GetImage()->GetWidth(), inner->GetWidth());
  EXPECT_EQ(picker_->GetOuterRing()->GetImage()->GetWidth(), outer->GetWidth());
}

TEST_F(ColourPicker, EachModePaintsTheModelsRingsAndKeepsTheirShape) {
  // Set before Make, so the rings are first painted from this colour. All three coordinates lie
  // away from 0, 0.5 and 1, which keeps the grey and edge cases out of the way.
  engine_.state.first.SetHLS(0.6f, 0.3f, 0.7f);
  // Fresh copies of the packed pictures, not touched by the pop-up, serve as the record of the
  // shape's alpha and of the pixels that must stay as they were.
  std::unique_ptr<CImage> innerShape(
      CImage::CreateFromResource(Picker::kInnerRing, nullptr, nullptr));
  std::unique_ptr<CImage> outerShape(
      CImage::CreateFromResource(Picker::kOuterRing, nullptr, nullptr));
  for (uint32_t mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    Make(mode);
    const CColourValue& c = engine_.state.first;
    CImage* inner = picker_->GetInnerRing()->GetImage();
    const int32_t w = inner->GetWidth(), h = inner->GetHeight();
    int bad = 0, painted = 0;
    for (int32_t y = 0; y < h; y += 3)
      for (int32_t x = 0; x < w; x += 3) {
        const uint32_t got = PixelOf(inner, x, y);
        const uint32_t was = PixelOf(innerShape.get(), x, y);
        ASSERT_EQ(got >> 24, was >> 24) << "the shape stays";
        // The ring is a quarter circle centred on the bottom right pixel (w - 1, h - 1), so
        // distances count leftwards and upwards from there.
        const double dx = w - x - 1, dy = h - y - 1, r2 = dx * dx + dy * dy;
        // Painting reaches two pixels inside radius 96, where t is held at 0. Closer to the centre
        // than 94, or farther than the width, the packed pixel must come through unchanged.
        // Comparing squares spares the root.
        if (r2 < 94.0 * 94 || r2 > double(w) * w) {
          // Left alone (pixels outside the shape may come back from the run-length copy with
          // other colour bits, unseen).
          if ((was >> 24) != 0) {
            EXPECT_EQ(got, was) << x << "," << y;
          }
          continue;
        }
        // Unseen pixels keep no colour in the run-length copy.
        if ((was >> 24) == 0) continue;
        ++painted;
        // Gives 0 along the bottom edge, 0.5 on the diagonal and 1 up the right edge.
        const double a = std::atan2(dy, dx) / (M_PI / 2);
        // The painted ramp divides by w - 96, so the last pixel at radius w - 1 comes just short
        // of 1. Presses and the marker divide by w - 97 and do reach 1 there; keep the two scales
        // apart when changing either.
        const double t = std::max(0.0, (std::sqrt(r2) - 96) / (w - 96));
        if (!Near(got & 0xFFFFFF, InnerModel(mode, a, t, c.hue))) {
          // Every mismatch is counted, but only the first three are printed, so a wrong formula
          // does not flood the log.
          if (++bad < 4)
            ADD_FAILURE() << x << "," << y << " " << std::hex << got << " model "
                          << InnerModel(mode, a, t, c.hue);
        }
      }
    // Guards against an empty pass: if the shape or the band excluded everything, there would be
    // no mismatches to find either.
    EXPECT_GT(painted, 1000);
    EXPECT_EQ(bad, 0);
    CImage* outer = picker_->GetOuterRing()->GetImage();
    const int32_t wo = outer->GetWidth();
    bad = painted = 0;
    for (int32_t y = 0; y < wo; y += 3)
      for (int32_t x = 0; x < wo; x += 3) {
        const uint32_t got = PixelOf(outer, x, y);
        ASSERT_EQ(got >> 24, PixelOf(outerShape.get(), x, y) >> 24);
        const double dx = wo - x - 1, dy = wo - y - 1, r2 = dx * dx + dy * dy;
        // The outer band starts at radius 214 with no margin inside it. The model needs no radial
        // value, since the colour depends on the angle alone.
        if (r2 < 214.0 * 214 || r2 > double(wo) * wo || (got >> 24) == 0) continue;
        ++painted;
        const double a = std::atan2(dy, dx) / (M_PI / 2);
        if (!Near(got & 0xFFFFFF, OuterModel(mode, a, c.hue, c.lightness, c.saturation))) {
          if (++bad < 4)
            ADD_FAILURE() << x << "," << y << " " << std::hex << got << " model "
                          << OuterModel(mode, a, c.hue, c.lightness, c.saturation);
        }
      }
    EXPECT_GT(painted, 1000);
    EXPECT_EQ(bad, 0);
  }
}

TEST_F(ColourPicker, TheInnerEdgeIsBlackInHlsAndMidGreyInHsl) {
  Make(0);
  CImage* inner = picker_->GetInnerRing()->GetImage();
  const int32_t w = inner->GetWidth(), h = inner->GetHeight();
  // Radius 96 along the bottom edge, and 95 up the right edge: no lightness yet.
  EXPECT_EQ(PixelOf(inner, w - 97, h - 1) & 0xFFFFFFu, 0u);
  // Row h - 96 is 95 pixels above the centre, one short of 96, so it checks that a negative radial
  // value is held at 0 and does not run into another colour.
  EXPECT_EQ(PixelOf(inner, w - 1, h - 96) & 0xFFFFFFu, 0u);
  ASSERT_EQ(picker_->SetMode(1, 0), 0u);
  // The third point is on the diagonal: 67 across and 67 up is a radius of about 94.8, between 94
  // and 96, so it too must take the value of the inner edge.
  for (const IPoint p : {IPoint{w - 97, h - 1}, IPoint{w - 1, h - 96}, IPoint{w - 68, h - 68}})
    EXPECT_EQ(PixelOf(inner, p.x, p.y) & 0xFFFFFFu, 0x808080u) << p.x << "," << p.y;
}

TEST_F(ColourPicker, AColourChangeRepaintsOnlyTheRingsThatShowIt) {
  struct Case {
    uint32_t mode;
    int inner, outer;
  };
  // Follows from what each ring is drawn from. In modes 0 and 1 the outer ring uses the current
  // colour; in mode 2 the inner ring uses the hue and the outer one shows all hues. The channel
  // modes draw both rings from position alone, so no repaint is due.
  const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Make(c.mode);
    // Making the pop-up paints the rings too, so the counters are compared with their values from
    // here and not with 0.
    const int inner = picker_->InnerPaints(), outer = picker_->OuterPaints();
    engine_.state.first.SetHLS(0.1f, 0.5f, 0.5f);
    engine_.Echo();
    EXPECT_EQ(picker_->InnerPaints() - inner, c.inner);
    EXPECT_EQ(picker_->OuterPaints() - outer, c.outer);
    // The swatch follows every change.
    uint32_t swatch = 0;
    (void)dynamic_cast<CCoWidget*>(picker_->GetSwatch())->GetColour(swatch);
    EXPECT_EQ(swatch, PackColour(engine_.state.first) | 0xFF000000u);
  }
}

TEST_F(ColourPicker, TheMarkersStandAtTheColoursPlaceOnEachRing) {
  engine_.state.first.SetHLS(0.25f, 0.5f, 0.75f);
  Make(0);
  const CColourValue& c = engine_.state.first;
  CWidget* inner = picker_->GetInnerRing();
  CWidget* marker = picker_->GetInnerMarker();
  const double wi = inner->GetWidth();
  // Hue 0.25 puts the marker 22.5 degrees up from the bottom edge, and lightness 0.5 puts it
  // halfway between radius 96 and the last pixel. The 6 taken off below leads from that point to
  // the marker's own position.
  const double theta = c.hue * M_PI / 2, r = (wi - 1 - 96) * c.lightness + 96;
  EXPECT_EQ(marker->GetPosition().x,
            std::lround(inner->GetPosition().x + wi - 1 - std::cos(theta) * r - 6));
  EXPECT_EQ(marker->GetPosition().y,
            std::lround(inner->GetPosition().y + wi - 1 - std::sin(theta) * r - 6));
  const double wo = picker_->GetOuterRing()->GetWidth();
  // The radius is fixed halfway across the band, as the outer ring has one coordinate only and its
  // marker moves by angle alone. Saturation 0.75 is 67.5 degrees.
  const double phi = c.saturation * M_PI / 2, ro = (wo - 214) * 0.5 + 214;
  EXPECT_EQ(picker_->GetOuterMarker()->GetPosition().x,
            std::lround(wo - 1 - std::cos(phi) * ro - 6));
  EXPECT_EQ(picker_->GetOuterMarker()->GetPosition().y,
            std::lround(wo - 1 - std::sin(phi) * ro - 6));
  // A new colour moves them.
  const IPoint before = marker->GetPosition();
  engine_.state.first.SetHLS(0.9f, 0.2f, 0.75f);
  engine_.Echo();
  EXPECT_NE(marker->GetPosition().x, before.x);
}

TEST_F(ColourPicker, PressesOnTheRingsSendTheModesColour) {
  for (uint32_t mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    engine_.state.first.SetHLS(0.3f, 0.4f, 0.6f);
    Make(mode);
    engine_.sent.clear();
    CWidget* ring = picker_->GetInnerRing();
    const int32_t w = ring->GetWidth();
    // 120 across and 60 up gives a radius of about 134 and an angle fraction of about 0.295.
    const IPoint at{w - 1 - 120, w - 1 - 60};  // inside the band, off both edges
    CColourValue expected = engine_.state.first;
    // The expected colour comes from the pop-up's own static pick functions, so this test covers
    // the way from the pointer to the engine. The formulas themselves are checked against the
    // model in the painting test.
    const RingPoint p = RingPointAt(at.x, at.y, w, ring->GetHeight());
    // The pick overwrites two coordinates of the colour handed in and leaves the third, so
    // expected has to start as the engine's current colour. The clamp covers radii below 96 and
    // beyond the last pixel.
    ASSERT_TRUE(Picker::InnerPick(mode, p.angle,
                                  std::clamp((p.radius - 96) / float(w - 97), 0.f, 1.f), expected));
    Press(Picker::kInnerRing, at);
    // One colour and not two: the first tick repeats the pressed point, and a point that has not
    // moved sends nothing.
    ASSERT_EQ(engine_.sent.size(), 1u);
    EXPECT_NEAR(engine_.sent[0].red, expected.red, 1e-5);
    EXPECT_NEAR(engine_.sent[0].green, expected.green, 1e-5);
    EXPECT_NEAR(engine_.sent[0].blue, expected.blue, 1e-5);
    // The outer ring sets the third coordinate only.
    engine_.sent.clear();
    CWidget* outer = picker_->GetOuterRing();
    const int32_t wo = outer->GetWidth();
    // 150 across and 190 up is a radius of about 242, past the start of the band at 214.
    const IPoint on{wo - 1 - 150, wo - 1 - 190};
    CColourValue third = engine_.state.first;
    const RingPoint q = RingPointAt(on.x, on.y, wo, wo);
    ASSERT_TRUE(Picker::OuterPick(mode, q.angle, third));
    Press(Picker::kOuterRing, on);
    ASSERT_EQ(engine_.sent.size(), 1u);
    EXPECT_NEAR(engine_.sent[0].red, third.red, 1e-5);
    EXPECT_NEAR(engine_.sent[0].blue, third.blue, 1e-5);
  }
}

// Which coordinate the outer ring carries in each mode, with the angle worked out here from the
// ring's own geometry: the two other coordinates of the colour stay as they were.
TEST_F(ColourPicker, TheOuterRingSetsTheThirdCoordinateOfEachMode) {
  // The order matters: everything up to kHue is compared in hue, lightness and saturation below,
  // everything after it in red, green and blue.
  enum What { kSaturation, kLightness, kHue, kBlue, kGreen, kRed };
  const struct {
    uint32_t mode;
    What sets;
  } cases[] = {{0, kSaturation}, {1, kLightness}, {2, kHue}, {3, kBlue}, {4, kGreen}, {5, kRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    engine_.state.first.SetHLS(0.3f, 0.4f, 0.6f);
    // A copy, so the comparison still has the colour from before the press even if the engine's
    // state moves on.
    const CColourValue before = engine_.state.first;
    Make(c.mode);
    engine_.sent.clear();
    const int32_t wo = picker_->GetOuterRing()->GetWidth();
    const int32_t dx = 150, dy = 190;  // inside the ring's band
    // About 51.7 degrees, which makes the fraction about 0.575. That is far from 0.3, 0.4 and
    // 0.6's neighbours in the other slots only by a little for saturation, so the 1e-5 tolerance
    // is what tells them apart.
    const float a = static_cast<float>(std::atan2(double(dy), double(dx)) / M_PI * 2.0);
    Press(Picker::kOuterRing, {wo - 1 - dx, wo - 1 - dy});
    ASSERT_EQ(engine_.sent.size(), 1u);
    const CColourValue& sent = engine_.sent[0];
    // Each mode is judged in its own coordinates. Changing the hue alone moves red, green and blue
    // together, and changing one channel moves the hue, so the other set could not show that two
    // values stayed.
    if (c.sets <= kHue) {
      EXPECT_NEAR(sent.saturation, c.sets == kSaturation ? a : before.saturation, 1e-5);
      EXPECT_NEAR(sent.lightness, c.sets == kLightness ? a : before.lightness, 1e-5);
      EXPECT_NEAR(sent.hue, c.sets == kHue ? a : before.hue, 1e-5);
    } else {
      EXPECT_NEAR(sent.red, c.sets == kRed ? a : before.red, 1e-5);
      EXPECT_NEAR(sent.green, c.sets == kGreen ? a : before.green, 1e-5);
      EXPECT_NEAR(sent.blue, c.sets == kBlue ? a : before.blue, 1e-5);
    }
  }
}

TEST_F(ColourPicker, TheHlsRingRunsFromBlackAtItsEdgeToWhiteAtItsCorner) {
  engine_.state.first.SetHLS(0.5f, 0.5f, 1.0f);
  Make(0);
  CWidget* ring = picker_->GetInnerRing();
  const int32_t w = ring->GetWidth();
  // A drag from the inner edge (radius 90) to the far corner, angle 0 and radius w - 1.
  Press(Picker::kInnerRing, {w - 1 - 90, w - 1}, {{0, w - 1}});
  // The press at radius 90 is held to the inner edge and sends lightness 0; the corner is at (w -
  // 1 - 96) / (w - 97) = 1.
  ASSERT_EQ(engine_.sent.size(), 2u);
  EXPECT_FLOAT_EQ(engine_.sent[0].lightness, 0.0f);
  EXPECT_FLOAT_EQ(engine_.sent[1].lightness, 1.0f);
  EXPECT_FLOAT_EQ(engine_.sent[1].hue, 0.0f);
  // A point the pointer left the widget for is held to its edge: still the corner.
  engine_.sent.clear();
  Press(Picker::kInnerRing, {w - 1 - 90, w - 1}, {{-40, w + 40}});
  // The point (-40, w + 40) is brought back to (0, w - 1), the same corner as in the first drag.
  ASSERT_EQ(engine_.sent.size(), 2u);
  EXPECT_FLOAT_EQ(engine_.sent[1].lightness, 1.0f);
}

TEST_F(ColourPicker, TheDialSendsItsAngleAndTheSwatchOnlyShowsItsMenu) {
  Make(2);
  CWidget* dial = picker_->GetMetallicWidget();
  const int32_t w = dial->GetWidth();
  // The dial's centre is its bottom right pixel as well. The three points are 40 left, 40 left and
  // 40 up, and 40 up: angles of 0, 45 and 90 degrees, or 0, 0.5 and 1.
  Press(Picker::kMetallic, {w - 1 - 40, w - 1}, {{w - 1 - 40, w - 1 - 40}, {w - 1, w - 1 - 40}});
  ASSERT_EQ(engine_.metallicSent.size(), 3u);
  EXPECT_FLOAT_EQ(engine_.metallicSent[0], 0.0f);
  EXPECT_FLOAT_EQ(engine_.metallicSent[1], 0.5f);
  EXPECT_FLOAT_EQ(engine_.metallicSent[2], 1.0f);
  engine_.sent.clear();
  engine_.metallicSent.clear();
  // Earlier menus stay in the backend's list, so the check is on growth by one.
  const size_t menus = backend_.ShownMenus().size();
  (void)picker_->OnControlClicked(Control(Picker::kSwatch), {5, 5});
  EXPECT_EQ(backend_.ShownMenus().size(), menus + 1) << "list 100009";
  EXPECT_TRUE(engine_.sent.empty());
  EXPECT_TRUE(engine_.metallicSent.empty());
}

TEST_F(ColourPicker, TheDialShowsItsValueAsLabelAndShade) {
  // The font has to be in the resources before the dial draws its label; the next test covers the
  // dial without it.
  PoolMetallicFont();
  Make(0);
  EXPECT_EQ(Picker::MetallicLabel(0.35f), gCString(u"Metallic 35%"));
  ASSERT_EQ(picker_->ShowMetallic(0.35f, 0), 0u);
  CWidget* dial = picker_->GetMetallicWidget();
  auto* shade = dynamic_cast<CWidgetEffectTexture*>(dial->GetEffect(0));
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(shade->GetColour(), 0xFF000000u);
  // The shade is an 8-bit coverage picture laid over the dial in the effect's opaque black, so the
  // checks below read coverage and not colour.
  auto* texture = dynamic_cast<CImage8*>(shade->GetTexture());
  ASSERT_NE(texture, nullptr);
  const int32_t w = dial->GetWidth();
  CImNav8 nav(texture);
  // Radius 60: angle fractions 0.2 and 0.5 on either side of 0.35; the hole stays clear.
  auto at = [&](double a, double r) {
    // Inverse of the angle used on the rings: goes from an angle fraction and a radius back to a
    // pixel, measured from the bottom right.
    const int32_t x = static_cast<int32_t>(std::lround(w - 1 - std::cos(a * M_PI / 2) * r));
    const int32_t y = static_cast<int32_t>(std::lround(w - 1 - std::sin(a * M_PI / 2) * r));
    return nav.Row(y)[x];
  };
  // The part of the dial below the value is covered in full and the part above it not at all.
  EXPECT_EQ(at(0.2, 60), 255);
  EXPECT_EQ(at(0.5, 60), 0);
  EXPECT_EQ(at(0.2, 10), 0) << "inside the hole";
  // The label is a mask child drawn from the text; it holds ink.
  CWidget* label = dial->FindChildById(0x74657874u);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Picker::ShadeAt(0.3f, 50.0f, w, 0.35f), 255u);
  // Exactly on the value's edge the coverage is half, 128 of 255, which smooths the line between
  // the two parts.
  EXPECT_EQ(Picker::ShadeAt(0.35f, 50.0f, w, 0.35f), 128u);
  EXPECT_EQ(Picker::ShadeAt(0.4f, 50.0f, w, 0.35f), 0u);
}

TEST_F(ColourPicker, WithoutItsFontResourceTheDialStillShowsItsValue) {
  Make(0);  // no font 100200 in the resources: the toolkit's face draws the label
  ASSERT_EQ(picker_->ShowMetallic(0.8f, 0), 0u);
  CWidget* dial = picker_->GetMetallicWidget();
  auto* label = dynamic_cast<CMaskWidget*>(dial->FindChildById(0x74657874u));
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->GetImage(), nullptr);
  CImNav8 mask(label->GetImage());
  // Counts the pixels with any coverage, so the check holds for whatever face draws the letters
  // and does not depend on their exact shape.
  int ink = 0;
  for (int32_t y = 0; y < mask.GetHeight(); ++y)
    for (int32_t x = 0; x < mask.GetWidth(); ++x) ink += mask.Row(y)[x] != 0 ? 1 : 0;
  EXPECT_GT(ink, 50) << "the label's letters";
  auto* shade = dynamic_cast<CWidgetEffectTexture*>(dial->GetEffect(0));
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(Picker::ShadeAt(0.7f, 50.0f, dial->GetWidth(), 0.8f), 255u);
}

TEST_F(ColourPicker, ACustomPictureIsPickedAsItLooksOverWhite) {
  Make(0);
  struct Case {
    uint32_t pixel;
    uint32_t shown;  // on the ring
  };
  // Over white, black at alpha 0x80 leaves 255 - 128 = 127, or 0x7F. At alpha 0 the picture's own
  // colour disappears and white remains, and half-transparent white stays white.
  const Case cases[] = {{0xFFC03020u, 0xC03020u},
                        {0x00C03020u, 0xFFFFFFu},
                        {0x80000000u, 0x7F7F7Fu},
                        {0x80FFFFFFu, 0xFFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    // The picture has one colour throughout, so scaling it to the ring's size cannot change the
    // value that is picked.
    CImage picture(40, 30);  // scaled to the ring
    CImNav nav(&picture);
    nav.Fill(&c.pixel);
    ASSERT_EQ(picker_->SetCustomImage(&picture), 0u);
    ASSERT_EQ(picker_->HasCustomImage(), 1u);
    // Taking a picture moves the pop-up to mode 2 although it was made in mode 0. The inner marker
    // goes, since a colour has no single place on an arbitrary picture.
    EXPECT_EQ(picker_->GetMode(), 2u);
    EXPECT_EQ(picker_->GetInnerMarker()->IsVisible(), 0u);
    CImage* ring = picker_->GetInnerRing()->GetImage();
    const int32_t w = ring->GetWidth();
    EXPECT_EQ(PixelOf(ring, w - 1 - 100, w - 1 - 100) & 0xFFFFFFu, c.shown);
    engine_.rgbSent.clear();
    engine_.sent.clear();
    Press(Picker::kInnerRing, {w - 1 - 100, w - 1 - 100});
    // Picture samples travel as red, green and blue through rgbSent, while ring presses use sent.
    // Exactly one of the two lists may grow.
    ASSERT_EQ(engine_.rgbSent.size(), 1u);
    EXPECT_FLOAT_EQ(engine_.rgbSent[0][0], static_cast<float>(c.shown >> 16) / 255.0f);
    EXPECT_FLOAT_EQ(engine_.rgbSent[0][2], static_cast<float>(c.shown & 0xFF) / 255.0f);
    EXPECT_TRUE(engine_.sent.empty());
    // Outside the ring's shape nothing is picked.
    engine_.rgbSent.clear();
    // The top left corner lies about 1.4 widths from the centre, well beyond the ring.
    Press(Picker::kInnerRing, {0, 0});
    EXPECT_TRUE(engine_.rgbSent.empty());
  }
  // The outer ring carries the lightness meanwhile: a press there changes only it.
  engine_.state.first.SetHLS(0.3f, 0.2f, 0.8f);
  engine_.sent.clear();
  CWidget* outer = picker_->GetOuterRing();
  const int32_t wo = outer->GetWidth();
  Press(Picker::kOuterRing, {wo - 1 - 240, wo - 1});  // angle 0
  ASSERT_EQ(engine_.sent.size(), 1u);
  // Hue is checked as well, because at lightness 0 the colour is black and its hue could not be
  // worked out again from the channels.
  EXPECT_FLOAT_EQ(engine_.sent[0].lightness, 0.0f);
  EXPECT_FLOAT_EQ(engine_.sent[0].hue, engine_.state.first.hue);
  // A picker mode command takes the picture away.
  uint32_t mode = 3;
  (void)picker_->HandleMessage(0xFF00110Fu, 0, reinterpret_cast<uintptr_t>(&mode), 1);
  EXPECT_EQ(picker_->HasCustomImage(), 0u);
  EXPECT_EQ(picker_->GetMode(), 3u);
  EXPECT_EQ(picker_->GetInnerMarker()->IsVisible(), 1u);
}

TEST_F(ColourPicker, APictureThatCannotBeReadIsReportedAndChangesNothing) {
  Make(1);
  gCMemFile junk;
  const char bytes[] = "not a picture at all";
  ASSERT_EQ(junk.WriteBytes(bytes, sizeof bytes), 0u);
  // The message counts as handled and answers 0; the failure is told to the user through the ui.
  // The checks below make sure neither the mode nor the rings were touched.
  EXPECT_EQ(picker_->HandleMessage(0xFF00110Du, 0, reinterpret_cast<uintptr_t>(&junk), 1), 0);
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0], 24u);
  // The expected text is read from the same string table, so rewording or translating the message
  // does not break the test.
  gCString expected;
  GetAppString(&expected, 3000000238u, 0);
  EXPECT_EQ(ui_.errorTexts[0], std::u16string(expected.Text()));
  EXPECT_EQ(picker_->GetMode(), 1u);
  EXPECT_EQ(picker_->HasCustomImage(), 0u);
  // No stream at all is a bad parameter, not a report.
  EXPECT_EQ(picker_->HandleMessage(0xFF00110Du, 0, 0, 1), 6);
  EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST_F(ColourPicker, TheAutoStateHidesTheColourControlsUntilItIsTurnedOff) {
  CImage tracing(8, 8);
  // The engine keeps a pointer to this local picture, so it is cleared again before the end of the
  // test.
  engine_.tracing = &tracing;
  for (uint32_t mode : {0u, 3u, 5u, 6u}) {
    SCOPED_TRACE(mode);
    Make(mode);
    CWidget* button = Control(Picker::kAutoButton)->GetWidget();
    CWidget* cover = picker_->GetRootWidget()->FindChildById(Picker::kAutoBackdrop);
    ASSERT_EQ(picker_->ShowAutoTrace(1, 0), 0u);
    // In mode 6 the diamond shows the auto state itself, so the button meant for the rings stays
    // hidden.
    if (mode == 6) {
      EXPECT_EQ(picker_->GetDiamondPicker()->GetAutoState(), 1u);
      EXPECT_EQ(button->IsVisible(), 0u);
    } else {
      EXPECT_EQ(picker_->GetInnerRing()->IsVisible(), 0u);
      EXPECT_EQ(picker_->GetOuterMarker()->IsVisible(), 0u);
      EXPECT_EQ(button->IsVisible(), 1u);
      EXPECT_EQ(cover->IsVisible(), 1u);
      // Its click asks for the automatic colour to stop.
      ui_.commands.clear();
      (void)picker_->OnControlClicked(Control(Picker::kAutoButton), {0, 0});
      ASSERT_EQ(ui_.commands.size(), 1u);
      EXPECT_EQ(ui_.commands[0], 0xB2DFA1B3u);
      // The command's parameter is 0, meaning off. The click only asks; the controls come back
      // when ShowAutoTrace(0, 0) is called.
      EXPECT_EQ(ui_.autoTraceParameter, 0u);
    }
    ASSERT_EQ(picker_->ShowAutoTrace(0, 0), 0u);
    EXPECT_EQ(button->IsVisible(), 0u);
    if (mode == 6) {
      EXPECT_EQ(picker_->GetDiamondPicker()->GetAutoState(), 0u);
      EXPECT_EQ(picker_->GetInnerRing()->IsVisible(), 0u) << "the diamond stands for the rings";
    } else {
      EXPECT_EQ(picker_->GetInnerRing()->IsVisible(), 1u);
      EXPECT_EQ(cover->IsVisible(), 0u);
    }
  }
  // Without a tracing image the flag alone is no auto state.
  engine_.tracing = nullptr;
  // A new pop-up made without a tracing picture, so nothing is left over from the auto states of
  // the loop.
  Make(0);
  ASSERT_EQ(picker_->ShowAutoTrace(1, 0), 0u);
  EXPECT_EQ(picker_->GetInnerRing()->IsVisible(), 1u);
}

TEST(PodRings, APictureOfAnotherSizeIsRefusedAndTheRingKept) {
  // One column too many is enough to be refused. The painter does not scale, so fitting a picture
  // to the ring is done before it is called.
  CImage ring(20, 20), picture(21, 20);
  CImNav(&ring).Fill(&kKeptPixel);
  const uint32_t red = 0xFFFF0000u;
  CImNav(&picture).Fill(&red);
  EXPECT_EQ(PaintPictureOverWhite(&ring, &picture), kStatusBadParameter);
  EXPECT_EQ(PaintPictureOverWhite(&ring, nullptr), kStatusBadParameter);
  EXPECT_EQ(CImNav(&ring).Row(7)[7], kKeptPixel);
}

TEST(PodRings, ARingNoWiderThanItsStartPaintsNothing) {
  // At 97 the distance from radius 96 to the last pixel is 0, so the radial value would have
  // nothing to divide by; 60 and 96 lie below the start. All three are far below the outer ring's
  // 214 as well.
  for (const int32_t w : {60, 96, 97}) {
    SCOPED_TRACE(w);
    // The buffer is exactly w by w, with the width also given as the stride, and each pixel is
    // checked afterwards.
    std::vector<uint32_t> px(static_cast<size_t>(w * w), 0x80123456u);
    PaintInnerRing(px.data(), w, w, w, 0, 0.0f);
    PaintOuterRing(px.data(), w, w, w, 2, 0.0f, 0.5f, 0.5f);
    for (uint32_t p : px) ASSERT_EQ(p, 0x80123456u);
    EXPECT_FALSE(InnerRingUsable(w));
  }
  std::vector<uint32_t> px(214 * 214, 0x80123456u);
  PaintOuterRing(px.data(), 214, 214, 214, 2, 0.0f, 0.5f, 0.5f);
  for (uint32_t p : px) ASSERT_EQ(p, 0x80123456u);
  // 98 and 215 are the first widths accepted, one above the widest that were left unpainted.
  EXPECT_TRUE(InnerRingUsable(98));
  EXPECT_TRUE(OuterRingUsable(215));
}

}  // namespace

namespace {

// The benchmark's bare loops paint what the pop-up paints, so its ratios compare the same work.
TEST_F(ColourPicker, TheBenchmarksBareLoopsPaintTheSameRings) {
  engine_.state.first.SetHLS(0.6f, 0.4f, 0.7f);
  std::unique_ptr<CImage> innerShape(
      CImage::CreateFromResource(Picker::kInnerRing, nullptr, nullptr));
  std::unique_ptr<CImage> outerShape(
      CImage::CreateFromResource(Picker::kOuterRing, nullptr, nullptr));
  ASSERT_TRUE(innerShape && outerShape);
  // Copies the visible pixels row by row through PixelOf, so any padding at the end of a row is
  // left out and index i means the same pixel in both lists.
  const auto pixels = [](CImage* image) {
    if (image->IsCompressed()) (void)image->Decompress();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
      for (int32_t x = 0; x < image->GetWidth(); ++x) out.push_back(PixelOf(image, x, y));
    return out;
  };
  // Taken before the loop, so each mode's bare loop starts from the unpainted pictures and not
  // from the result of the mode before.
  const std::vector<uint32_t> inner0 = pixels(innerShape.get());
  const std::vector<uint32_t> outer0 = pixels(outerShape.get());
  const CColourValue& c = engine_.state.first;
  for (uint32_t mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    Make(mode);
    std::vector<uint32_t> peer;
    podringpeer::Inner(peer, inner0, innerShape->GetWidth(), mode, c.hue);
    const std::vector<uint32_t> inner = pixels(picker_->GetInnerRing()->GetImage());
    ASSERT_EQ(inner.size(), peer.size());
    int differ = 0, compared = 0;
    for (size_t i = 0; i < peer.size(); ++i) {
      if ((peer[i] >> 24) == 0) continue;  // unseen: the run-length copy keeps no colour there
      ++compared;
      // Equality is exact here, without the one level that Near allows, since both sides are meant
      // to do the same arithmetic.
      differ += inner[i] != peer[i] ? 1 : 0;
    }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differ, 0);
    podringpeer::Outer(peer, outer0, outerShape->GetWidth(), mode, c.hue, c.lightness,
                       c.saturation);
    const std::vector<uint32_t> outer = pixels(picker_->GetOuterRing()->GetImage());
    ASSERT_EQ(outer.size(), peer.size());
    differ = compared = 0;
    for (size_t i = 0; i < peer.size(); ++i) {
      if ((peer[i] >> 24) == 0) continue;
      ++compared;
      differ += outer[i] != peer[i] ? 1 : 0;
    }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace

namespace {

// The menu shower is a plain function that can carry no state of its own, so what it records lives
// outside the test and is cleared at its start.
std::vector<std::vector<uint32_t>> gHandleMenus;
void RecordHandleMenu(uint32_t menuId, const uint32_t* marked, int32_t count, gCCmdTarget*) {
  // The braces make a list holding the menu id as its first element; round brackets would make
  // that many zeros. The marked entries follow it.
  std::vector<uint32_t> row{menuId};
  row.insert(row.end(), marked, marked + count);
  gHandleMenus.push_back(row);
}

TEST_F(ColourPicker, AnEngineThatRefusesASampleEndsThePressWithItsAnswer) {
  Make(0);
  CImage picture(10, 10);
  const uint32_t green = 0xFF20C040u;
  CImNav(&picture).Fill(&green);
  ASSERT_EQ(picker_->SetCustomImage(&picture), 0u);
  engine_.answer = 9;
  const int32_t w = picker_->GetInnerRing()->GetWidth();
  // The path holds a second, different point that would give a second sample if the drag went on
  // after the refusal.
  EXPECT_EQ(Press(Picker::kInnerRing, {w - 1 - 100, w - 1 - 100}, {{w - 1 - 110, w - 1 - 100}}), 9);
  EXPECT_EQ(engine_.rgbSent.size(), 1u) << "the first refusal ends the sampling";
  // The early end must also release the widget that held the pointer, or it would go on taking
  // input after the press.
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

TEST_F(ColourPicker, TheHandleClosesTheDockedPopUpAndShowsItsMenu) {
  SetPaneMenuShower(RecordHandleMenu);
  gHandleMenus.clear();
  Make(0);
  CKV2Control* handle = Control(Picker::kHandle);
  ASSERT_NE(handle, nullptr);
  IPoint at{2, 2};
  (void)picker_->HandleMessage(control_msg::kRightClick, reinterpret_cast<uintptr_t>(handle),
                               reinterpret_cast<uintptr_t>(&at), 1);
  ASSERT_EQ(gHandleMenus.size(), 1u);
  // The menu id comes first, then the marked entries in the order given. 3000000391 is the reset
  // entry, present while the scale is at its default and gone after the change to 1.5.
  EXPECT_EQ(gHandleMenus[0],
            (std::vector<uint32_t>{200015u, 3000000391u, 3000000399u, 3000000397u}));
  // Scaled away from its default, the reset entry is not marked.
  ASSERT_EQ(picker_->GetTransformWidget()->SetScale(1.5f, 0, 0, 0), 0u);
  (void)picker_->HandleMessage(control_msg::kRightClick, reinterpret_cast<uintptr_t>(handle),
                               reinterpret_cast<uintptr_t>(&at), 1);
  ASSERT_EQ(gHandleMenus.size(), 2u);
  EXPECT_EQ(gHandleMenus[1], (std::vector<uint32_t>{200015u, 3000000399u, 3000000397u}));
  // The shower outlives this test, so the recorder is taken out again once both menus have been
  // checked.
  SetPaneMenuShower(nullptr);
  // A click closes the docked pop-up at once.
  ASSERT_EQ(picker_->GetTransformWidget()->IsVisible(), 1u);
  (void)picker_->HandleMessage(control_msg::kClick, reinterpret_cast<uintptr_t>(handle),
                               reinterpret_cast<uintptr_t>(&at), 1);
  EXPECT_EQ(picker_->GetTransformWidget()->IsVisible(), 0u);
}

}  // namespace

namespace {

TEST_F(ColourPicker, DragEventsStepTheRingsAsThePressesDo) {
  engine_.state.first.SetHLS(0.5f, 0.5f, 1.0f);
  Make(0);
  CWidget* ring = picker_->GetInnerRing();
  const int32_t w = ring->GetWidth();
  CKV2Control* control = Control(Picker::kInnerRing);
  // Sends one step of a drag as the control would: phase 0 begins it, 1 moves it and 2 ends it.
  // Drag points are in the parent's coordinates, unlike those of a press, so the ring's position
  // is added.
  const auto send = [&](IPoint local, uint32_t phase) {
    ControlDragEvent event;
    event.point = {ring->GetPosition().x + local.x, ring->GetPosition().y + local.y};  // parent's
    event.phase = phase;
    return picker_->HandleMessage(control_msg::kDragPhase, reinterpret_cast<uintptr_t>(control),
                                  reinterpret_cast<uintptr_t>(&event), 1);
  };
  // An answer of 2 means the pop-up took the event; for a control whose drags it does not handle
  // it answers 0.
  EXPECT_EQ(send({w - 1 - 90, w - 1}, 0), 2);
  EXPECT_EQ(send({w - 1 - 90, w - 1}, 1), 2);  // the same point: nothing new
  EXPECT_EQ(send({0, w - 1}, 1), 2);
  EXPECT_EQ(send({0, w - 1}, 2), 2);
  // Four events give two colours: the repeated point and the end of the drag at an unchanged point
  // send nothing.
  ASSERT_EQ(engine_.sent.size(), 2u);
  EXPECT_FLOAT_EQ(engine_.sent[0].lightness, 0.0f);
  EXPECT_FLOAT_EQ(engine_.sent[1].lightness, 1.0f);
  EXPECT_FLOAT_EQ(engine_.sent[1].hue, 0.0f);
  // The outer ring's drag sets the saturation in this mode.
  engine_.sent.clear();
  CWidget* outer = picker_->GetOuterRing();
  ControlDragEvent event;
  event.point = {outer->GetPosition().x + outer->GetWidth() - 1,
                 outer->GetPosition().y + outer->GetWidth() - 1 - 240};  // angle 1
  event.phase = 0;
  EXPECT_EQ(picker_->HandleMessage(control_msg::kDragPhase,
                                   reinterpret_cast<uintptr_t>(Control(Picker::kOuterRing)),
                                   reinterpret_cast<uintptr_t>(&event), 1),
            2);
  ASSERT_EQ(engine_.sent.size(), 1u);
  EXPECT_FLOAT_EQ(engine_.sent[0].saturation, 1.0f);
  EXPECT_FLOAT_EQ(engine_.sent[0].lightness, engine_.state.first.lightness);
  // Other controls' drags are not the pop-up's to take.
  EXPECT_EQ(picker_->HandleMessage(control_msg::kDragPhase,
                                   reinterpret_cast<uintptr_t>(Control(Picker::kSwatch)),
                                   reinterpret_cast<uintptr_t>(&event), 1),
            0);
}

}  // namespace

namespace {

TEST_F(ColourPicker, TheDiamondStandsInForTheRingsInModeSixAndIsMadeOnce) {
  Make(1);
  EXPECT_EQ(picker_->GetDiamondPicker(), nullptr) << "made on first use";
  // The mode message carries the address of the value. With a last argument of 1 it sets the mode
  // from there, and with 0 it writes the current mode back into it.
  uint32_t mode = 6;
  (void)picker_->HandleMessage(0xFF00110Fu, 0, reinterpret_cast<uintptr_t>(&mode), 1);
  CDiamondPicker* diamond = picker_->GetDiamondPicker();
  ASSERT_NE(diamond, nullptr);
  ASSERT_NE(diamond->GetContainer(), nullptr);
  EXPECT_EQ(diamond->GetContainer()->IsVisible(), 1u);
  // The rings are of a more derived type than the markers, and a braced list in a loop needs one
  // common type, hence the casts.
  for (CWidget* w : {static_cast<CWidget*>(picker_->GetInnerRing()),
                     static_cast<CWidget*>(picker_->GetOuterRing()), picker_->GetInnerMarker(),
                     picker_->GetOuterMarker()})
    EXPECT_EQ(w->IsVisible(), 0u);
  // The diamond follows the engine's colour.
  engine_.state.first.SetHLS(0.25f, 0.6f, 0.4f);
  engine_.Echo();
  EXPECT_FLOAT_EQ(diamond->GetHue(), 0.25f);
  EXPECT_FLOAT_EQ(diamond->GetLightness(), 0.6f);
  // The mode is read back as it is kept.
  uint32_t read = 0;
  (void)picker_->HandleMessage(0xFF00110Fu, 0, reinterpret_cast<uintptr_t>(&read), 0);
  EXPECT_EQ(read, 6u);
  // Back to a ring mode: the same diamond hides and the rings return.
  mode = 4;
  (void)picker_->HandleMessage(0xFF00110Fu, 0, reinterpret_cast<uintptr_t>(&mode), 1);
  // The same pointer shows that the diamond was hidden and kept, not destroyed and made again.
  EXPECT_EQ(picker_->GetDiamondPicker(), diamond);
  EXPECT_EQ(diamond->GetContainer()->IsVisible(), 0u);
  EXPECT_EQ(picker_->GetInnerRing()->IsVisible(), 1u);
  EXPECT_EQ(picker_->GetOuterMarker()->IsVisible(), 1u);
}

}  // namespace

namespace {

TEST_F(ColourPicker, APictureFileBecomesTheInnerRing) {
  Make(3);
  // A picture written by our own PNG writer, as the custom picker's file would hold it.
  CImage picture(30, 30);
  const uint32_t teal = 0xFF208080u;
  CImNav(&picture).Fill(&teal);
  gCMemFile file;
  // The picture goes through a real encoder, so the message below has to recognise and decode the
  // format from the stream itself.
  ASSERT_EQ(SaveImageAs(&file, &picture, gCString(u"PNG"), DefaultImageSaveParams), 0u);
  EXPECT_EQ(picker_->HandleMessage(0xFF00110Du, 0, reinterpret_cast<uintptr_t>(&file), 1), 0);
  EXPECT_TRUE(ui_.errors.empty());
  ASSERT_EQ(picker_->HasCustomImage(), 1u);
  CImage* ring = picker_->GetInnerRing()->GetImage();
  const int32_t w = ring->GetWidth();
  // 120 across and 40 up is a radius of about 126, inside the ring.
  EXPECT_EQ(PixelOf(ring, w - 1 - 120, w - 1 - 40) & 0xFFFFFFu, 0x208080u);
  // The pop-up's picture message takes an image directly.
  const uint32_t plum = 0xFF803060u;
  CImNav(&picture).Fill(&plum);
  EXPECT_EQ(picker_->HandleMessage(0xFF00110Eu, 0, reinterpret_cast<uintptr_t>(&picture), 1), 0);
  // Read through the pointer fetched before the second picture, so this also relies on the ring's
  // image being repainted in place and not replaced.
  EXPECT_EQ(PixelOf(ring, w - 1 - 120, w - 1 - 40) & 0xFFFFFFu, 0x803060u);
}

}  // namespace
