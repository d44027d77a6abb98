/*
 * Feeds the lines of a script's points block, gradient or polygon, to the script manager and
 * checks what reaches the engine and the interface host. A stand first sets the announced counts
 * and opens a scope. Each line then goes through ReadPointsArrayLine, which gathers points in the
 * manager, until FinishPointsArray checks the counts, hands the result on and closes the scope.
 * The engine and host used here copy what they are given, so it can still be examined once the
 * manager has emptied its own arrays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace pointsblock {

// Keeps the gradient the engine is given and answers the selection tool query.
class PointsEngine final : public gCCmdTarget {
 public:
  // What b points at depends on the id: a request for the tool query, but a pointer to a gradient
  // for the set message. The points are copied because the manager empties its pending gradient
  // when the block finishes. A set message with flag 0 counts as nothing.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    if (id == 0xFF001105) {
      auto* request = static_cast<FindToolRequest*>(p);
      toolAsked = request->toolId;
      request->tool = selectionTool;
      return selectionTool != nullptr ? 1 : 0;
    }
    if (id == 0xFF00117F && flag != 0) {
      const CGradientDef* g = *static_cast<CGradientDef**>(p);
      ++gradientsSet;
      colours.clear();
      alphas.clear();
      for (int32_t i = 0; i < g->ColourPoints().Count(); ++i)
        colours.push_back(g->ColourPoints()[i]);
      for (int32_t i = 0; i < g->AlphaPoints().Count(); ++i) alphas.push_back(g->AlphaPoints()[i]);
    }
    return 0;
  }
  void* selectionTool = nullptr;
  int32_t toolAsked = 0;
  int gradientsSet = 0;
  std::vector<KVGradientPoint> colours;
  std::vector<KVAlphaPoint> alphas;
};

// Keeps the tool, mode and points of the last selection and counts the calls, so a call never made
// differs from one with no points. A test plays a refusal through answer.
class PolygonHost final : public ScriptInterfaceHost {
 public:
  gCStatus SelectPolygon(CToolBase* tool, const gCArray<FPoint>& points, uint32_t mode) override {
    ++selections;
    toolGiven = tool;
    modeGiven = mode;
    selected.clear();
    for (int32_t i = 0; i < points.Count(); ++i) selected.push_back(points[i]);
    return answer;
  }
  int selections = 0;
  CToolBase* toolGiven = nullptr;
  uint32_t modeGiven = 0;
  std::vector<FPoint> selected;
  gCStatus answer = kStatusOk;
};

// fx is declared first, so it is built before engine and host and destroyed after them. Both
// targets are global: a second stand takes them over from an earlier one that is still alive.
struct PointsStand {
  PointsStand() {
    SetEngineCommandTarget(&engine);
    SetScriptInterfaceHost(&host);
  }
  // Runs before the members go, so the globals let go of engine and host while these still exist
  // and point at the fixture's own objects during its teardown.
  ~PointsStand() {
    SetScriptInterfaceHost(&fx.host);
    SetEngineCommandTarget(&fx.engine);
  }
  CScriptManager& M() { return *fx.manager; }
  // What the command line leaves: the counts, and the block's scope by its operation's name.
  void OpenGradient(uint32_t colours, uint32_t alphas) {
    M().announcedColourPoints = colours;
    M().announcedAlphaPoints = alphas;
    Open(u"Gradient");
  }
  void OpenPolygon(uint32_t count, uint32_t mode) {
    M().pendingPolygonCount = count;
    M().pendingPolygonMode = mode;
    Open(u"Selection Polygon");
  }
  // scopes is taken after the push, so a block that has closed leaves scopes - 1 saved scopes and
  // one still open leaves scopes. A failed ASSERT here returns from Open alone, not from the test.
  void Open(const char16_t* operation) {
    ASSERT_EQ(M().context.frame.PushScope(gCString(operation)), kStatusOk);
    M().context.frame.current.blockId = 7;
    scopes = M().context.frame.savedScopes.Count();
  }
  // The reader takes its text from the manager's current line, so that line has to be set before
  // the call.
  gCStatus Line(const std::u16string& line) {
    M().SetCurrentLine(gCString(line.c_str()));
    return M().ReadPointsArrayLine();
  }
  RecordingFixture fx;
  PointsEngine engine;
  PolygonHost host;
  int32_t scopes = 0;
};

// Carries a gradient from recorder to reader through text alone: the recording fixture is gone
// before the stand is built. The values, such as midpoints 0.25, 0.5 and 0.75, are exact in a
// float, so EXPECT_EQ can compare them without a tolerance.
TEST(ScriptPointsArrayTest, RecordedGradientPointsBecomeTheCurrentGradient) {
  // The recorder's own lines for a gradient of three colour and three alpha points.
  std::vector<std::u16string> lines;
  {
    RecordingFixture fx;
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    CGradientDef gradient;
    for (int i = 0; i < 3; ++i) {
      KVGradientPoint p;
      p.position = 0.5f * static_cast<float>(i);
      p.midpoint = 0.25f + 0.25f * static_cast<float>(i);
      p.colourSource = static_cast<uint32_t>(i);
      p.red = 1.0f;
      p.green = 0.25f * static_cast<float>(i);
      p.blue = 0.125f;
      ASSERT_EQ(gradient.ColourPoints().AddKey(p), kStatusOk);
      KVAlphaPoint q;
      q.position = 0.5f * static_cast<float>(i);
      q.midpoint = 0.75f;
      q.alpha = 1.0f - 0.5f * static_cast<float>(i);
      ASSERT_EQ(gradient.AlphaPoints().AddKey(q), kStatusOk);
    }
    ASSERT_EQ(fx.manager->RecordCurrentGradient(gradient), kStatusOk);
    lines = fx.RecordedEventLines();
  }
  ASSERT_GE(lines.size(), 3u);
  PointsStand stand;
  stand.OpenGradient(3, 3);
  // Read after the recorded gradient was built, so the difference at the end counts just the
  // points parsed here.
  const uint32_t firstId = PeekGradientPointId();
  // Skips the first line, whose work OpenGradient has done, and the closing brace. Comparing i + 1
  // avoids size - 1, which would wrap on an empty vector.
  for (size_t i = 1; i + 1 < lines.size(); ++i)
    ASSERT_EQ(stand.Line(lines[i]), kStatusHandled) << Text8(gCString(lines[i].c_str()));
  // The parser hands the "}" line to the finisher with its brace taken.
  ASSERT_EQ(stand.M().FinishPointsArray(), kStatusOk);
  ASSERT_EQ(stand.engine.gradientsSet, 1);
  ASSERT_EQ(stand.engine.colours.size(), 3u);
  ASSERT_EQ(stand.engine.alphas.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const KVGradientPoint& c = stand.engine.colours[static_cast<size_t>(i)];
    EXPECT_EQ(c.position, 0.5f * static_cast<float>(i));
    EXPECT_EQ(c.midpoint, 0.25f + 0.25f * static_cast<float>(i));
    EXPECT_EQ(c.colourSource, static_cast<uint32_t>(i));
    EXPECT_EQ(c.red, 1.0f);
    EXPECT_EQ(c.green, 0.25f * static_cast<float>(i));
    EXPECT_EQ(c.blue, 0.125f);
    EXPECT_EQ(c.reserved, 0u);
    const KVAlphaPoint& a = stand.engine.alphas[static_cast<size_t>(i)];
    EXPECT_EQ(a.alpha, 1.0f - 0.5f * static_cast<float>(i));
    EXPECT_EQ(a.midpoint, 0.75f);
    EXPECT_EQ(a.reserved, 1u);
  }
  // Every point took a fresh id from the one counter.
  EXPECT_EQ(PeekGradientPointId(), firstId + 6);
  // The pending gradient is emptied and the block's scope closed.
  EXPECT_EQ(stand.M().pendingGradient.ColourPoints().Count(), 0);
  EXPECT_EQ(stand.M().context.frame.savedScopes.Count(), stand.scopes - 1);
}

// Each row is one line given to a fresh stand. Commas between groups may be left out, a colour
// group needs its RGB and Pos, and Type 3 is refused where 0 to 2 pass. Numbers out of range are
// clamped, not refused: RGB (1.5, -1, 0.25) at Pos 2 becomes (1, 0, 0.25) at 1. A blank line and a
// closing brace are handled and add nothing.
TEST(ScriptPointsArrayTest, GradientGroupsTable) {
  const struct {
    const char16_t* line;
    gCStatus status;
    int colours, alphas;
    float first[5];  // source, red, green, blue, position of the first colour point
  } cases[] = {
      {u"\t(Type: 0\tRGB: (0.5, 0.5, 0.5)\tPos: 0.25\tMid: 0.5), (Type: 1\tRGB: (1, 1, 1)\tPos: "
       u"0.75\tMid: 0.5)",
       kStatusHandled,
       2,
       0,
       {0, 0.5f, 0.5f, 0.5f, 0.25f}},
      {u"(Type: 0\tRGB: (0.5, 0.5, 0.5)\tPos: 0.25\tMid: 0.5)  (Type: 1\tRGB: (1, 1, 1)\tPos: "
       u"0.75\tMid: 0.5)",
       kStatusHandled,
       2,
       0,
       {0, 0.5f, 0.5f, 0.5f, 0.25f}},
      {u"(Type: 2\tRGB: (1.5, -1, 0.25)\tPos: 2\tMid: 0.5)",
       kStatusHandled,
       1,
       0,
       {2, 1.0f, 0.0f, 0.25f, 1.0f}},
      {u"(Type: 3\tRGB: (1, 1, 1)\tPos: 0\tMid: 0.5)", kStatusBadParameter, 0, 0, {}},
      {u"(Type: 0\tPos: 0\tMid: 0.5)", kStatusBadParameter, 0, 0, {}},
      {u"(Type: 0\tRGB: (1, 1, 1)\tMid: 0.5)", kStatusBadParameter, 0, 0, {}},
      {u"(Type: 0\tRGB: (1, 1, 1)\tPos: 0\tMid: 0.5", kStatusBadParameter, 0, 0, {}},
      {u"(Alpha: 0.5\tPos: 0.5)", kStatusBadParameter, 0, 0, {}},
      {u"(Alpha: 0.5\tPos: 0.5\tMid: 0.5),(Alpha: 2\tPos: -1\tMid: 0.5)", kStatusHandled, 0, 2, {}},
      // A parenthesised midpoint still needs, and ends at, the group's own ")".
      {u"(Alpha: 0.5\tPos: 0.5\tMid: (0.125 * 2))", kStatusHandled, 0, 1, {}},
      {u"(Hue: 0.5\tPos: 0.5\tMid: 0.5)", kStatusBadParameter, 0, 0, {}},
      {u"0.5, 0.5", kStatusBadParameter, 0, 0, {}},
      {u" \t ", kStatusHandled, 0, 0, {}},
      {u"}    // End of Gradient point list.", kStatusHandled, 0, 0, {}},
  };
  for (const auto& c : cases) {
    PointsStand stand;
    // Room for four of each kind, more than a row holds, so no refusal here comes from the
    // announced count.
    stand.OpenGradient(4, 4);
    const std::string where = Text8(gCString(c.line));
    EXPECT_EQ(stand.Line(c.line), c.status) << where;
    const CGradientDef& g = stand.M().pendingGradient;
    if (c.status != kStatusHandled) continue;
    ASSERT_EQ(g.ColourPoints().Count(), c.colours) << where;
    ASSERT_EQ(g.AlphaPoints().Count(), c.alphas) << where;
    if (c.colours > 0) {
      const KVGradientPoint& p = g.ColourPoints()[0];
      EXPECT_EQ(static_cast<float>(p.colourSource), c.first[0]) << where;
      EXPECT_EQ(p.red, c.first[1]) << where;
      EXPECT_EQ(p.green, c.first[2]) << where;
      EXPECT_EQ(p.blue, c.first[3]) << where;
      EXPECT_EQ(p.position, c.first[4]) << where;
    }
    if (c.alphas == 2) {
      // Sorted by position; the second point's values clamped to 0..1.
      EXPECT_EQ(g.AlphaPoints()[0].position, 0.0f) << where;
      EXPECT_EQ(g.AlphaPoints()[0].alpha, 1.0f) << where;
    }
    if (c.alphas == 1) {
      EXPECT_EQ(g.AlphaPoints()[0].midpoint, 0.25f) << where;
    }
  }
}

// Colour and alpha points are counted apart, and the limits act at different moments: a point too
// many is refused by its own line, a point too few only when the block finishes.
TEST(ScriptPointsArrayTest, EachKindIsHeldToItsAnnouncedCount) {
  PointsStand stand;
  stand.OpenGradient(1, 2);
  const std::u16string colour = u"(Type: 0\tRGB: (1, 1, 1)\tPos: 0\tMid: 0.5)";
  const std::u16string alpha = u"(Alpha: 1\tPos: 0\tMid: 0.5)";
  ASSERT_EQ(stand.Line(colour), kStatusHandled);
  EXPECT_EQ(stand.Line(colour), kStatusBadParameter);
  EXPECT_EQ(stand.M().pendingGradient.ColourPoints().Count(), 1);
  // The other kind still has room for its own.
  EXPECT_EQ(stand.Line(alpha), kStatusHandled);
  EXPECT_EQ(stand.Line(alpha), kStatusHandled);
  EXPECT_EQ(stand.Line(alpha), kStatusBadParameter);
  // The refused lines added nothing and did not spoil the block: it holds exactly the 1 and 2
  // points announced.
  EXPECT_EQ(stand.M().FinishPointsArray(), kStatusOk);
  EXPECT_EQ(stand.engine.gradientsSet, 1);

  // Fewer than announced: refused at the brace, the block left open for the error report.
  PointsStand fewer;
  fewer.OpenGradient(2, 0);
  ASSERT_EQ(fewer.Line(colour), kStatusHandled);
  EXPECT_EQ(fewer.M().FinishPointsArray(), kStatusBadParameter);
  EXPECT_EQ(fewer.engine.gradientsSet, 0);
  EXPECT_EQ(fewer.M().context.frame.savedScopes.Count(), fewer.scopes);
}

// A polygon is handed on closed and moved by the script's transform. With offsetX 5, (10, 20)
// becomes (15, 20), and three points come out as four, the first repeated at the end. A row that
// already ends at its first point gets no second copy. The announced count is compared with the
// points as written, before closing. A block without points finishes with kStatusOk although 3
// were announced, and selects nothing.
TEST(ScriptPointsArrayTest, PolygonsAreClosedMappedAndSelected) {
  int tool = 0;
  const struct {
    std::vector<std::u16string> lines;
    uint32_t announced;
    gCStatus status;
    std::vector<FPoint> selected;
  } cases[] = {
      {{u"\t\t(10, 20), (30, 20),\t(30, 40)"},
       3,
       kStatusOk,
       {{15, 20}, {35, 20}, {35, 40}, {15, 20}}},
      {{u"(10, 20) (30, 20)", u"(30, 40), (10, 20)"},
       4,
       kStatusOk,
       {{15, 20}, {35, 20}, {35, 40}, {15, 20}}},
      {{u"(10, 20), (30, 20), (30, 40)"}, 4, kStatusBadParameter, {}},
      {{u"(10, 20), (30 20)"}, 2, kStatusBadParameter, {}},
      {{}, 3, kStatusOk, {}},
  };
  for (const auto& c : cases) {
    PointsStand stand;
    stand.engine.selectionTool = &tool;
    stand.M().scriptState.transform.offsetX = 5.0f;
    stand.OpenPolygon(c.announced, 2);
    gCStatus status = kStatusOk;
    for (const auto& line : c.lines) {
      status = stand.Line(line);
      if (status != kStatusHandled) break;
    }
    // The block is finished only if every line was taken, so a refused line keeps its own status.
    // A row without lines never gets kStatusHandled and needs the second condition.
    if (status == kStatusHandled || c.lines.empty()) status = stand.M().FinishPointsArray();
    EXPECT_EQ(status, c.status) << c.announced;
    if (c.status != kStatusOk) {
      EXPECT_EQ(stand.host.selections, 0);
      continue;
    }
    EXPECT_EQ(stand.M().polygonPoints.Count(), 0);
    EXPECT_EQ(stand.M().context.frame.savedScopes.Count(), stand.scopes - 1);
    if (c.selected.empty()) {
      EXPECT_EQ(stand.host.selections, 0);
      continue;
    }
    ASSERT_EQ(stand.host.selections, 1);
    EXPECT_EQ(stand.engine.toolAsked, 4922);
    EXPECT_EQ(static_cast<void*>(stand.host.toolGiven), static_cast<void*>(&tool));
    EXPECT_EQ(stand.host.modeGiven, 2u);
    ASSERT_EQ(stand.host.selected.size(), c.selected.size());
    for (size_t i = 0; i < c.selected.size(); ++i) {
      EXPECT_EQ(stand.host.selected[i].x, c.selected[i].x) << i;
      EXPECT_EQ(stand.host.selected[i].y, c.selected[i].y) << i;
    }
  }
}

// With selectionTool null the tool query yields nothing; the block still finishes with kStatusOk
// and drops its points.
TEST(ScriptPointsArrayTest, WithoutASelectionToolNothingIsSelected) {
  PointsStand stand;
  stand.OpenPolygon(2, 0);
  ASSERT_EQ(stand.Line(u"(1, 2), (3, 4)"), kStatusHandled);
  EXPECT_EQ(stand.M().FinishPointsArray(), kStatusOk);
  EXPECT_EQ(stand.host.selections, 0);
  EXPECT_EQ(stand.M().polygonPoints.Count(), 0);
  // A refusal of the selection tool is the block's failure.
  int tool = 0;
  PointsStand refused;
  refused.engine.selectionTool = &tool;
  refused.host.answer = kStatusCancelled;
  refused.OpenPolygon(2, 0);
  ASSERT_EQ(refused.Line(u"(1, 2), (3, 4)"), kStatusHandled);
  EXPECT_EQ(refused.M().FinishPointsArray(), kStatusCancelled);
}

}  // namespace pointsblock
}  // namespace kvrec
