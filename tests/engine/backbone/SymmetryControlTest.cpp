// The guides over the view and the on-canvas control that moves the centre and turns the axes.
#include <cmath>
#include <cstring>

#include "SymmetryTestSupport.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "support/GoldenImage.h"

namespace symmetrytest {
namespace {

// Checks the symmetry guides as pixels in an image and the on-canvas control as a modal press. A
// test picks a kind of symmetry, places the scripted pointer and either hit-tests it or hands a
// press to OnControlButtonDown, which does not return until its loop has ended. The scripted pump
// is the only way to act during that loop, so moves, the release and a quit are all made from its
// callback. Afterwards the tests read the centre or rotation, the recorder's count and the modal
// stack. Editing has to be on before a press, because without it the control is not hit.
std::string SymmetryGolden(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

class SymmetryControl : public SymmetryStand {
 protected:
  // Sends the type before the segment count, both as sets: the trailing 1 of the segments message
  // means set, where 0 would read the value back. Each set also counts as a record, so a test that
  // counts records zeroes the counter after calling this.
  void Kind(uint32_t type, int32_t segments) {
    ASSERT_EQ(SetU32(kMsgType, type), 0);
    ASSERT_EQ(Sym().HandleMessage(kMsgSegments, 0, Ptr(&segments), 1), 0);
  }
  // The guides as the guide widget draws them, over a clear image of the view's size.
  std::unique_ptr<CImage> Draw() {
    auto image = std::make_unique<CImage>(400, 300);
    // Starting from zero lets the tests treat any non-zero pixel as something the guides drew.
    image->Clear();
    BlendContext blend;
    EXPECT_EQ(CPaintSymmetryManager::DrawGuides(&Sym(), guide, IRect{0, 0, 400, 300}, image.get(),
                                                255, blend),
              kStatusOk);
    return image;
  }
  // A position outside the image or a failed lock gives a non-zero value, so it reads as drawn and
  // not as clear.
  static uint32_t At(CImage& image, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return 0xDEADBEEFu;
    uint8_t* first = nullptr;
    if (image.LockAll(&first) != kStatusOk) return 0xDEADBEEFu;
    uint32_t pixel = 0;
    // Rows are stepped by the stride, which may be wider than four bytes a pixel, and memcpy reads
    // the pixel without asking for alignment.
    std::memcpy(&pixel, first + y * image.GetStride() + x * 4, 4);
    (void)image.UnlockAll();  // a plain image always unlocks
    return pixel;
  }
  // Presses at the pointer with the button held; `steps` runs at each pump, the button going
  // up after the last.
  void Drag(std::vector<std::function<void()>> steps) {
    // Counts the steps already run. With two steps, pumps one and two move the pointer and pump
    // three lets the button go; with none, the first pump releases at once.
    size_t next = 0;
    scripted->primary = true;
    scripted->pumps = 0;
    // Each move is read at the loop's next turn; the button goes up after the last is read.
    scripted->onPump = [&] {
      if (next < steps.size())
        steps[next++]();
      else
        scripted->primary = false;
    };
    CWidget* handled = nullptr;
    IPoint local = scripted->pointer;
    // The scripted pointer is in window coordinates while the press handler takes a point local to
    // the guide widget.
    guide->WindowToLocal(local);
    EXPECT_EQ(CPaintSymmetryManager::OnControlButtonDown(&Sym(), guide, handled, local), kStatusOk);
    // The control must take the press, so a drag has to start on the handle or on an axis.
    EXPECT_EQ(handled, guide);
    // The callback refers to this function's own locals, so it must be gone before the function
    // returns.
    scripted->onPump = nullptr;
    scripted->primary = false;
  }
  void EditOn() {
    SwitchOn();
    ASSERT_EQ(SetU32(kMsgEdit, 1), 0);
    // Switching on and entering edit are sets too; zeroing here leaves only what the test does
    // next in the count.
    recorder.records = 0;
  }
};

TEST_F(SymmetryControl, MirrorHDrawsTwoRaysAndATickRotateThreeDrawsThreeRays) {
  SwitchOn();
  Kind(kSymmetryMirrorH, 2);
  const IPoint c = CentrePixel();
  ASSERT_EQ(c.x, 100) << "the painting at the view's corner";
  ASSERT_EQ(c.y, 50);
  std::unique_ptr<CImage> image = Draw();
  EXPECT_NE(At(*image, c.x, c.y + 45), 0u) << "a ray straight down";
  EXPECT_NE(At(*image, c.x, c.y - 45), 0u) << "a ray straight up";
  // A point on the diagonal is clear of both the vertical rays and the horizontal tick.
  EXPECT_EQ(At(*image, c.x + 45, c.y + 45), 0u);
  // Start values outside the scanned range: if nothing is drawn the width comes to -1 - 400 + 1 =
  // -400, and the check fails.
  int32_t first = 400, last = -1;
  for (int32_t x = c.x - 60; x <= c.x + 60; ++x) {
    if (At(*image, x, c.y) == 0u) continue;
    first = std::min(first, x);
    last = std::max(last, x);
  }
  EXPECT_NEAR(last - first + 1, 62, 1) << "the tick across the centre";
  EXPECT_TRUE(golden::MatchesGolden(*image, SymmetryGolden("symmetry_mirrorh")));

  Kind(kSymmetryRotate, 3);
  image = Draw();
  EXPECT_NE(At(*image, c.x, c.y + 45), 0u) << "the first ray points down";
  EXPECT_EQ(At(*image, c.x, c.y - 45), 0u) << "three rays: none points up";
  // The mirror's tick is about 62 pixels wide, 31 to each side, so a tick here would cover a point
  // 25 pixels out.
  EXPECT_EQ(At(*image, c.x + 25, c.y), 0u) << "no tick";
  EXPECT_TRUE(golden::MatchesGolden(*image, SymmetryGolden("symmetry_rotate3")));
}

// Only the top byte follows the opacity: the resting 0.5 gives 0x80 and 1.0 gives 0xFF, while the
// three colour bytes stay the same.
TEST_F(SymmetryControl, GuideColoursAtRestAndWhileDragged) {
  EXPECT_EQ(Sym().GuideLineColour(), 0x80B0B070u);
  EXPECT_EQ(Sym().GuideGapColour(), 0x80000000u);
  Sym().SetGuideOpacity(1.0f);
  EXPECT_EQ(Sym().GuideLineColour(), 0xFFB0B070u);
  EXPECT_EQ(Sym().GuideGapColour(), 0xFF000000u);
}

// Points by the centre answer 35 and points along an axis 40, with 0 for neither. The handle takes
// 11 pixels but not 12, and an axis is still hit 3 pixels to its side.
TEST_F(SymmetryControl, TheHandleReachesElevenPixelsAndAxesRunPastTheCentre) {
  EditOn();
  Kind(kSymmetryMirrorH, 2);
  const IPoint c = CentrePixel();
  const struct {
    IPoint offset;
    uint32_t hit;
  } mirror[] = {{{11, 0}, 35}, {{12, 0}, 0},  {{0, -11}, 35},
                {{-12, 3}, 0}, {{3, 80}, 40}, {{0, -90}, 40}};
  for (const auto& m : mirror) {
    scripted->pointer = {c.x + m.offset.x, c.y + m.offset.y};
    EXPECT_EQ(Sym().HitTestControl(), m.hit) << m.offset.x << ", " << m.offset.y;
  }
  Kind(kSymmetryRotate, 3);
  // With three rays none is drawn upwards, yet the hit test takes the whole line through the
  // centre, so a point opposite the first ray counts.
  scripted->pointer = {c.x, c.y - 60};
  EXPECT_EQ(Sym().HitTestControl(), 40u) << "the first ray's line beyond the centre";
  // The nearest of the three lines passes 30 degrees from the horizontal, which leaves this point
  // 60 * sin(30) = 30 pixels away from it.
  scripted->pointer = {c.x + 60, c.y};
  EXPECT_EQ(Sym().HitTestControl(), 0u);
  ASSERT_EQ(SetU32(kMsgEdit, 0), 0);
  scripted->pointer = c;
  EXPECT_EQ(Sym().HitTestControl(), 0u) << "without editing the control takes nothing";
}

// The same drag is made twice from rotation 0, first free and then with Shift. The pointer swings
// from straight below the centre to (37, 48), about -0.1045 of a turn. In steps of 1/24 that is
// about -2.508, which rounds to -3, so Shift gives -0.125.
TEST_F(SymmetryControl, ShiftTurnsTheAxesInStepsOfOneTwentyFourth) {
  EditOn();
  Kind(kSymmetryMirrorH, 2);
  // Choosing the kind recorded as well, so the count starts again. SetRotation in the loop adds
  // nothing to it.
  recorder.records = 0;
  const IPoint c = CentrePixel();
  for (const bool shift : {false, true}) {
    Sym().SetRotation(0.0f);
    scripted->shift = shift;
    scripted->pointer = {c.x, c.y + 60};
    Drag({[&] { scripted->pointer = {c.x + 37, c.y + 48}; }});
    const float free = std::atan2(-48.0f, -37.0f) - std::atan2(-60.0f, 0.0f);
    const float turns = free / 6.2831853f;
    if (shift)
      EXPECT_FLOAT_EQ(Sym().GetRotation(), std::round(turns * 24.0f) / 24.0f);
    else
      EXPECT_NEAR(Sym().GetRotation(), turns, 1e-4f);
  }
  EXPECT_EQ(std::fmod(Sym().GetRotation() * 24.0f, 1.0f), 0.0f) << "Shift held last";
  EXPECT_EQ(recorder.records, 2) << "one record for each drag that moved";
  EXPECT_EQ(Sym().GetGuideOpacity(), 0.5f);
  EXPECT_EQ(ModalWidgets().Count(), 0) << "the release takes the drag's entry";
}

// The line is chosen anew at each move from the whole distance to the grab point. The first move,
// (30, 7), is mostly horizontal and the last, (4, -20), mostly vertical, so x must come back to
// its exact starting value. Two moves in one drag still make one record.
TEST_F(SymmetryControl, ShiftKeepsTheCentreOnALineThroughTheGrabPoint) {
  EditOn();
  scripted->shift = true;
  const IPoint c = CentrePixel();
  scripted->pointer = c;
  const FPoint before = Sym().GetCentre();
  Drag({[&] {
          scripted->pointer = {c.x + 30, c.y + 7};
        },
        [&] {
          scripted->pointer = {c.x + 4, c.y - 20};
        }});
  EXPECT_EQ(Sym().GetCentre().x, before.x) << "the larger move was vertical at the end";
  EXPECT_NE(Sym().GetCentre().y, before.y);
  EXPECT_EQ(recorder.records, 1);
}

TEST_F(SymmetryControl, APressWithoutMovingRecordsNothingAndTheDragEndsWhenQuitting) {
  EditOn();
  const IPoint c = CentrePixel();
  scripted->pointer = c;
  const uint64_t written = static_cast<uint64_t>(script->out.GetSize());
  Drag({});
  EXPECT_EQ(recorder.records, 0);
  EXPECT_EQ(static_cast<uint64_t>(script->out.GetSize()), written) << "no script line";

  // A quit during the drag: no release may ever come.
  scripted->primary = true;
  scripted->pumps = 0;
  scripted->onPump = [&] {
    // The button is still down here, so only the quit can end the loop; the count of one pump
    // below proves that it did.
    if (scripted->pumps == 1) scripted->Quit();
    if (scripted->pumps > 50) scripted->primary = false;  // only if the loop spins
  };
  CWidget* handled = nullptr;
  EXPECT_EQ(CPaintSymmetryManager::OnControlButtonDown(&Sym(), guide, handled, c), kStatusOk);
  EXPECT_EQ(scripted->pumps, 1);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  scripted->onPump = nullptr;
  scripted->primary = false;
}

// The drag has its own entry on the modal stack and must stop once that entry is gone, even with
// the button held. It must also remove no entry but its own, since another widget may lie on top
// by then.
TEST_F(SymmetryControl, TheDragEndsWhenTheGuideWidgetLeavesTheStackAndKeepsOthersEntries) {
  EditOn();
  CCoWidget other;
  const IPoint c = CentrePixel();
  scripted->pointer = c;
  scripted->primary = true;
  scripted->pumps = 0;
  scripted->onPump = [&] {
    if (scripted->pumps == 1) {
      // A menu opens over the drag.
      ASSERT_EQ(backdrop->PushModalWidget(&other), kStatusOk);
    } else if (scripted->pumps == 2) {
      // The drag pushed first, so its entry is at index 0 with the menu above it.
      ModalWidgets().RemoveAt(0);  // someone drops the drag's entry
    }
    if (scripted->pumps > 50) scripted->primary = false;
  };
  CWidget* handled = nullptr;
  EXPECT_EQ(CPaintSymmetryManager::OnControlButtonDown(&Sym(), guide, handled, c), kStatusOk);
  EXPECT_EQ(scripted->pumps, 2);
  ASSERT_EQ(ModalWidgets().Count(), 1);
  EXPECT_EQ(ModalWidgets()[0], static_cast<gCCmdTarget*>(&other)) << "the menu's entry stays";
  // The other widget is a local, so its entry has to leave the stack before the test returns.
  backdrop->PopModalWidget();
  scripted->onPump = nullptr;
  scripted->primary = false;
}

TEST_F(SymmetryControl, APressAwayFromTheControlPassesOn) {
  EditOn();
  const IPoint c = CentrePixel();
  // This point is 40 pixels from the vertical axis and 30 from the horizontal one, beyond the
  // handle and both lines. A press that is not taken still answers kStatusOk; the null `handled`
  // is what tells the caller to pass it on.
  scripted->pointer = {c.x + 40, c.y + 30};
  CWidget* handled = nullptr;
  EXPECT_EQ(CPaintSymmetryManager::OnControlButtonDown(&Sym(), guide, handled, scripted->pointer),
            kStatusOk);
  EXPECT_EQ(handled, nullptr);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

}  // namespace
}  // namespace symmetrytest
