// The copies symmetry makes of a stroke, the clones that paint them and the routers' order.
#include <cmath>

#include "SymmetryTestSupport.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"

namespace symmetrytest {
namespace {

// Checks where the copies of a stroke land, which clones paint them and in what order pen events
// reach them. Positions and angles come straight from TransformSample and are compared with worked
// values and with MapPoint and MapAngle. Pen events go through the routers to a noting tool, whose
// static log the tests read and clear between strokes. Switching symmetry on builds the clones,
// but a later change of type reaches them only at the next pen down, so a test that needs the new
// number routes one first.
class SymmetryCopies : public SymmetryStand {
 protected:
  void Use(uint32_t type, int32_t segments) {
    ASSERT_EQ(SetU32(kMsgType, type), 0);
    // The message takes the address of the value, so the count needs a variable to point at.
    int32_t s = segments;
    ASSERT_EQ(Sym().HandleMessage(kMsgSegments, 0, Ptr(&s), 1), 0);
  }
  // Copy i of (x, y, a) about the centre C of the 200 x 100 painting.
  PenState Copy(int32_t i, float x, float y, float a) {
    PenState in;
    in.x = x;
    in.y = y;
    in.azimuth = a;
    in.pressure = 0.7f;
    PenState out;
    // The canvas's rotation is taken off the axis angle because the sample is in painting
    // coordinates, not in those of the turned view. Index 0 is the first copy after the tool's own
    // stroke.
    Sym().TransformSample(in, &out, i, Sym().ComputeCopyCount(),
                          Sym().AxisAngle() - Canvas().GetRotation(), C);
    EXPECT_EQ(out.pressure, 0.7f) << "the other words are copied";
    return out;
  }
  const FPoint C{100.0f, 50.0f};
};

// The tolerance allows for float error in the rotated coordinates.
void ExpectAt(const PenState& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-3f);
  EXPECT_NEAR(p.y, y, 1e-3f);
}

// From the centre (100, 50) the sample lies at (30, 10). Flipping x gives (70, 60), flipping both
// gives (70, 40) and flipping y gives (130, 40). MirrorHV must make the same three copies in the
// same order, angles included.
TEST_F(SymmetryCopies, MirrorWithFourSegmentsIsBothAxesAndOddCountsDropToEven) {
  Use(kSymmetryMirror, 4);
  EXPECT_EQ(Sym().ComputeCopyCount(), 4);
  // Across the vertical axis, the half turn, across the horizontal axis.
  ExpectAt(Copy(0, 130, 60, 0), 70, 60);
  ExpectAt(Copy(1, 130, 60, 0), 70, 40);
  ExpectAt(Copy(2, 130, 60, 0), 130, 40);
  PenState mirror[3];
  for (int32_t i = 0; i < 3; ++i) mirror[i] = Copy(i, 130, 60, 0.1f);
  Use(kSymmetryMirrorHV, 4);
  for (int32_t i = 0; i < 3; ++i) {
    const PenState both = Copy(i, 130, 60, 0.1f);
    ExpectAt(both, mirror[i].x, mirror[i].y);
    EXPECT_NEAR(both.azimuth, mirror[i].azimuth, 1e-5f) << i;
  }
  // An odd count loses one, since mirrored copies come in pairs: 5 makes 4 and 3 makes 2.
  const struct {
    int32_t segments;
    int32_t copies;
  } counts[] = {{5, 4}, {3, 2}, {2, 2}, {100, 100}};
  for (const auto& c : counts) {
    Use(kSymmetryMirror, c.segments);
    EXPECT_EQ(Sym().ComputeCopyCount(), c.copies) << c.segments;
  }
  Use(kSymmetryMirror, 3);
  ExpectAt(Copy(0, 130, 60, 0), 70, 60);
}

// Azimuth is counted in turns, so a third of a circle adds 1/3: 0.2 becomes about 0.533 and then
// 0.867. MirrorV makes two copies even when four segments are asked for.
TEST_F(SymmetryCopies, RotateTurnsByThirdsAndMirrorVFlipsTopAndBottom) {
  Use(kSymmetryRotate, 3);
  EXPECT_EQ(Sym().ComputeCopyCount(), 3);
  for (int32_t i = 0; i < 2; ++i) {
    // Copy i is turned by i + 1 thirds, as the unturned position belongs to the tool's own stroke.
    // For i = 0 the point (130, 50) goes to about (85, 76).
    const float t = 6.2831853f * static_cast<float>(i + 1) / 3.0f;
    const PenState p = Copy(i, 130, 50, 0.2f);
    ExpectAt(p, 100 + 30 * std::cos(t), 50 + 30 * std::sin(t));
    EXPECT_NEAR(p.azimuth, std::fmod(0.2f + static_cast<float>(i + 1) / 3.0f, 1.0f), 1e-5f);
  }
  Use(kSymmetryMirrorV, 4);
  EXPECT_EQ(Sym().ComputeCopyCount(), 2);
  const float angles[] = {0.0f, 0.1f, 0.3f, 0.75f};
  for (const float a : angles) {
    const PenState p = Copy(0, 130, 60, a);
    ExpectAt(p, 130, 40);
    float want = std::fmod(-a - 0.5f, 1.0f);
    // fmod keeps the sign of its first argument, so a negative rest is lifted into 0 to 1. For a =
    // 0.1, -0.6 becomes 0.4; for a = 0.75, -1.25 leaves -0.25 and becomes 0.75.
    if (want < 0) want += 1.0f;
    EXPECT_NEAR(p.azimuth, want, 1e-5f) << a;
  }
}

// MapAngle and MapPoint count copies from 1 and keep 0 for the tool's own, so copy k here matches
// index k - 1 of TransformSample. The axes are turned by 0.1 so that agreement does not depend on
// upright ones.
TEST_F(SymmetryCopies, MapAngleAndMapPointFollowTheSampleMapping) {
  SwitchOn();
  float rotation = 0.1f;
  ASSERT_EQ(Sym().HandleMessage(kMsgRotation, 0, Ptr(&rotation), 1), 0);
  const struct {
    uint32_t type;
    int32_t segments;
  } kinds[] = {{kSymmetryMirrorH, 2},
               {kSymmetryMirrorV, 2},
               {kSymmetryMirrorHV, 4},
               {kSymmetryRotate, 5},
               {kSymmetryMirror, 6}};
  for (const auto& kind : kinds) {
    Use(kind.type, kind.segments);
    const int32_t n = Sym().ComputeCopyCount();
    for (int32_t k = 1; k < n; ++k) {
      const PenState p = Copy(k - 1, 123, 31, 0.35f);
      EXPECT_NEAR(Sym().MapAngle(static_cast<uint32_t>(k), 0.35f), p.azimuth, 1e-5f)
          << kind.type << " copy " << k;
      FPoint point{123, 31};
      Sym().MapPoint(static_cast<uint32_t>(k), nullptr, &point);
      EXPECT_NEAR(point.x, p.x, 1e-3f) << kind.type << " copy " << k;
      EXPECT_NEAR(point.y, p.y, 1e-3f) << kind.type << " copy " << k;
    }
  }
  EXPECT_EQ(Sym().MapAngle(0, 0.35f), 0.35f) << "the tool's own copy";
  ASSERT_EQ(SetU32(kMsgActive, 0), 0);
  EXPECT_EQ(Sym().MapAngle(1, 0.35f), 0.35f) << "symmetry off";
}

// The same pen sample is routed before and after the view is turned. The results are compared
// exactly, so the view's rotation must drop out completely and not merely to within rounding.
TEST_F(SymmetryCopies, AStrokeUnderATurnedViewLandsWhereItLandsUnturned) {
  SwitchOn();
  PenState pen;
  pen.x = 140;
  pen.y = 30;
  pen.azimuth = 0.2f;
  CanvasPenHost* pens = GetCanvasPenHost();
  ASSERT_TRUE(pens->SymmetryOn()) << "the manager routes the canvas's pen";
  pens->RoutePenDown(&Canvas(), nullptr, &pen);
  const std::vector<PenEvent> straight = NotingTool::events;
  // The log is shared by all the noting tools, so the first stroke is copied out before the second
  // is routed.
  NotingTool::events.clear();
  Canvas().SetRotation(0.3f);
  pens->RoutePenDown(&Canvas(), nullptr, &pen);
  ASSERT_EQ(straight.size(), 3u);
  ASSERT_EQ(NotingTool::events.size(), straight.size());
  for (size_t i = 0; i < straight.size(); ++i) {
    EXPECT_EQ(NotingTool::events[i].pen.x, straight[i].pen.x) << i;
    EXPECT_EQ(NotingTool::events[i].pen.y, straight[i].pen.y) << i;
    EXPECT_EQ(NotingTool::events[i].pen.azimuth, straight[i].pen.azimuth) << i;
  }
}

// Pen up runs in two passes, clones first and the tool's own stroke, index 0, last in each. A
// failing end stops neither pass: the order is the same in every case and only the answer changes.
TEST_F(SymmetryCopies, PenUpEndsEveryCopyThenFinishesThemAndReportsTheFirstFailure) {
  SwitchOn();
  Use(kSymmetryRotate, 3);
  PenState pen;
  pen.x = 120;
  pen.y = 50;
  // Switching on made clones for the default four copies; this pen down brings them to the two
  // that three-way rotation needs.
  Sym().RoutePenDown(&Canvas(), nullptr, &pen);
  ASSERT_EQ(Sym().GetClones().Count(), 2);
  EXPECT_EQ(Sym().GetTurn(), 0);
  EXPECT_EQ(engine->GetSymmetryTurn(), 0) << "the tools step by the manager's turn";
  CToolBase* main = engine->GetCurrentTool();
  ASSERT_NE(main, nullptr);
  const struct {
    // The index of the copy whose end is to fail, with -1 for none. Both a clone and the tool's
    // own copy are tried.
    int64_t failEnd;
    gCStatus answer;
  } cases[] = {{-1, kStatusOk}, {2, kStatusReadWrite}, {0, kStatusReadWrite}};
  for (const auto& c : cases) {
    NotingTool::events.clear();
    NotingTool::failEnd = c.failEnd;
    EXPECT_EQ(Sym().RoutePenUp(main, &Canvas(), nullptr, &pen), c.answer) << c.failEnd;
    std::vector<std::pair<std::string, uint32_t>> order;
    for (const PenEvent& e : NotingTool::events) order.emplace_back(e.what, e.clone);
    const std::vector<std::pair<std::string, uint32_t>> want = {
        {"end", 1}, {"end", 2}, {"end", 0}, {"finish", 1}, {"finish", 2}, {"finish", 0}};
    EXPECT_EQ(order, want) << c.failEnd;
  }
  // This is static and would go on failing strokes in later tests if it were left set.
  NotingTool::failEnd = -1;
  ASSERT_EQ(SetU32(kMsgActive, 0), 0);
  NotingTool::events.clear();
  EXPECT_EQ(Sym().RoutePenUp(main, &Canvas(), nullptr, &pen), kStatusOk);
  EXPECT_EQ(NotingTool::events.size(), 2u) << "off: the tool's own pen up";
}

// Segments are held to 2 through 100. The number of clones is one less than the number of copies,
// because the tool paints the first itself, and the clones are numbered from 1.
TEST_F(SymmetryCopies, SegmentsAreHeldAndATypeChangeWaitsForTheNextStroke) {
  const struct {
    int32_t given;
    int32_t kept;
  } held[] = {{1, 2}, {500, 100}, {-7, 2}, {20, 20}};
  for (const auto& c : held) {
    Sym().SetSegments(c.given);
    EXPECT_EQ(Sym().GetSegments(), c.kept) << c.given;
  }
  Sym().SetSegments(4);
  SwitchOn();
  EXPECT_EQ(Sym().GetClones().Count(), 3);
  EXPECT_EQ(Sym().CopyCount(), 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Sym().GetClones()[i]->GetCloneIndex(), uint32_t(i + 1));
  // This type needs one clone where three exist, so the change would show at once if it were not
  // put off until the pen goes down.
  ASSERT_EQ(SetU32(kMsgType, kSymmetryMirrorH), 0);
  EXPECT_EQ(Sym().GetClones().Count(), 3) << "the clones stay until the next stroke";
  PenState pen;
  Sym().RoutePenDown(&Canvas(), nullptr, &pen);
  EXPECT_EQ(Sym().GetClones().Count(), 1);
  EXPECT_EQ(Sym().CopyCount(), 2);
  // A type above the last is held to the last, kSymmetryMirror.
  ASSERT_EQ(SetU32(kMsgType, 9), 0);
  EXPECT_EQ(Sym().GetType(), kSymmetryMirror) << "no sixth kind";
}

TEST_F(SymmetryCopies, AGetWritesTheValueAndRecordsNothingWhileEverySetRecords) {
  SwitchOn();
  // Each variable starts with a value the getter should not give, so a message that writes nothing
  // is caught.
  uint32_t u = 77;
  int32_t i = 0;
  float f = -1.0f;
  float xy[2] = {-1.0f, -1.0f};
  EXPECT_EQ(Sym().HandleMessage(kMsgActive, 0, Ptr(&u), 0), 0);
  EXPECT_EQ(u, 1u);
  EXPECT_EQ(Sym().HandleMessage(kMsgSegments, 0, Ptr(&i), 0), 0);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(Sym().HandleMessage(kMsgRotation, 0, Ptr(&f), 0), 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(Sym().HandleMessage(kMsgCentre, 0, Ptr(xy), 0), 0);
  EXPECT_EQ(xy[0], 0.5f);
  EXPECT_EQ(xy[1], 0.5f);
  EXPECT_EQ(recorder.records, 0);
  // Both coordinates are fractions of the painting and are held to 0 through 1, so this becomes
  // (1, 0).
  float centre[2] = {2.0f, -1.0f};
  EXPECT_EQ(Sym().HandleMessage(kMsgCentre, 0, Ptr(centre), 1), 0);
  EXPECT_EQ(Sym().GetCentre().x, 1.0f);
  EXPECT_EQ(Sym().GetCentre().y, 0.0f);
  EXPECT_EQ(recorder.records, 1);
  // Values that are no numbers are refused and record nothing.
  float nan[2] = {std::nanf(""), 0.5f};
  float inf = INFINITY;
  // A refused value still answers 0, so the caller learns of the refusal only from the unchanged
  // state.
  EXPECT_EQ(Sym().HandleMessage(kMsgCentre, 0, Ptr(nan), 1), 0);
  EXPECT_EQ(Sym().HandleMessage(kMsgRotation, 0, Ptr(&inf), 1), 0);
  EXPECT_EQ(Sym().GetCentre().x, 1.0f);
  EXPECT_EQ(Sym().GetRotation(), 0.0f);
  EXPECT_EQ(recorder.records, 1);
}

// A tool message has to reach each clone as well as the tool, or the copies would paint with other
// settings. Choosing no tool drops the clones, which leaves a copy count of 1.
TEST_F(SymmetryCopies, ToolMessagesReachTheClonesAndLiveValuesToo) {
  SwitchOn();
  float weight = 0.25f;
  EXPECT_EQ(Send(engine_msg::kToolWeight, Ptr(&weight)), 0);
  for (int32_t i = 0; i < Sym().GetClones().Count(); ++i)
    EXPECT_EQ(Sym().GetClones()[i]->GetWeight(), 0.25f) << i;
  ASSERT_EQ(Send(engine_msg::kNoTool, 0), 0);
  EXPECT_EQ(Sym().GetClones().Count(), 0);
  EXPECT_EQ(Sym().CopyCount(), 1);
}

// Notes the shown values of the floating control's command.
class ControlCommands final : public EngineHost {
 public:
  gCStatus HandleCommand(uint32_t command, uint64_t a, uint64_t) override {
    // The argument carries the address of the value. A null one is noted as 99, which matches
    // neither shown nor hidden and so fails the comparison.
    if (command == kCommandSymmetryControlShown)
      shown.push_back(a != 0 ? *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(a)) : 99u);
    return kStatusOk;
  }
  std::vector<uint32_t> shown;
};

TEST_F(SymmetryCopies, TheControlFollowsActiveEditAndTheViewsStepsAside) {
  ControlCommands commands;
  SetEngineHost(&commands);
  EXPECT_EQ(guide->GetClickThreshold(), 256u) << "no presses until editing";
  SwitchOn();
  ASSERT_EQ(SetU32(kMsgEdit, 1), 0);
  EXPECT_EQ(guide->GetClickThreshold(), 0u);
  CanvasSymmetryGuidesHost* guides = GetCanvasSymmetryGuidesHost();
  ASSERT_TRUE(guides->AreGuidesShown());
  // Hiding the guides for a view drag closes the control to presses but leaves the active flag
  // alone, so showing them again restores it with no set message.
  guides->ShowGuides(false);  // a view drag begins
  EXPECT_EQ(guide->GetClickThreshold(), 256u);
  EXPECT_EQ(Sym().IsActive(), 1u) << "nothing stored changes";
  guides->ShowGuides(true);
  EXPECT_EQ(guide->GetClickThreshold(), 0u);
  ASSERT_EQ(SetU32(kMsgControlShown, 0), 0);
  ASSERT_EQ(SetU32(kMsgActive, 0), 0);
  EXPECT_EQ(guide->GetClickThreshold(), 256u);
  EXPECT_EQ(Sym().GetEdit(), 1u) << "edit keeps its value";
  ASSERT_EQ(SetU32(kMsgControlShown, 1), 0);
  Sym().Reset();
  // The whole sequence is compared, so a repeated or dropped notice fails as surely as a wrong
  // value.
  EXPECT_EQ(commands.shown, (std::vector<uint32_t>{1, 0, 1, 0, 0, 0}));
  // The local host is about to go out of scope, so the fixture's own is put back first.
  SetEngineHost(&host);
}

// A plain TEST without the fixture, so that the engine is built and destroyed inside the block.
// Building it puts a new pen host in place, and destroying it must bring back the very one that
// was there.
TEST(SymmetryHooks, TheManagerRoutesTheCanvasOnlyWhileItLives) {
  CanvasPenHost* before = GetCanvasPenHost();
  {
    plat::HeadlessBackend backend;
    plat::SetActiveBackend(&backend);
    CApp app;
    CDWXBackbone engine;
    EXPECT_NE(GetCanvasPenHost(), before);
    EXPECT_FALSE(GetCanvasPenHost()->SymmetryOn());
    EXPECT_EQ(GetCanvasPenHost()->GetScriptState(), before->GetScriptState())
        << "what is not symmetry goes on to the host before";
  }
  EXPECT_EQ(GetCanvasPenHost(), before);
  plat::SetActiveBackend(nullptr);
}

}  // namespace
}  // namespace symmetrytest
