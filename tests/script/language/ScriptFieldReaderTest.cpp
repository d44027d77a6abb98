/*
 * Checks how recorded fields are read out of a script line and how recorded points and sizes are
 * mapped for playback. ReadField brings the runtime's field readers into one form, so a single
 * table can state the status and the members each line should give. The transform tests call the
 * free functions with explicit values and then the runtime's method, which takes its values from
 * its own state. The last test installs a ColourEngine as the engine target to see when restoring
 * a saved colour sends messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ScriptTestSupport.h"

namespace {

enum class FieldKind {
  kReal,
  kInt,
  kUInt,
  kFlag,
  kString,
  kRealPair,
  kUIntPair,
  kReal3,
  kUInt3,
  kRealRect,
  kUIntRect
};

// One line with the reader to use on it and the expected outcome.
struct FieldCase {
  const char* what;
  std::u16string line;
  // The key whose end the reader starts at; empty starts at the line's end.
  std::u16string key;
  FieldKind kind;
  gCStatus status;
  // What the members hold afterwards; members not read keep the caller's -1.
  std::vector<float> values;
  std::u16string text = u"";
};

// Calls the reader that the kind names and turns its output into floats, so that all kinds but
// strings share one comparison. A string goes to the text argument and adds no values.
gCStatus ReadField(TestScriptRuntime& runtime, const FieldCase& c, std::vector<float>* values,
                   gCString* text) {
  const gCString line(c.line.c_str());
  // Reading starts just behind the key: in "\tLoc: (10, 20)" the key begins at 1 and has 4
  // characters, so the index is 5. The key must occur in the line, since a failed search is not
  // handled.
  const int64_t index =
      c.key.empty() ? line.GetLength() : static_cast<int64_t>(c.line.find(c.key) + c.key.size());
  // The preset -1, or all one bits for unsigned members, survives wherever a reader writes
  // nothing, which shows how far it got before failing.
  float reals[4] = {-1, -1, -1, -1};
  uint32_t units[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  int32_t signedValue = -1;
  gCStatus status = kStatusFailure;
  int count = 1;
  bool real = true;
  switch (c.kind) {
    case FieldKind::kReal:
      status = runtime.ReadRealField(line, index, reals);
      break;
    case FieldKind::kInt:
      status = runtime.ReadIntField(line, index, &signedValue);
      reals[0] = static_cast<float>(signedValue);
      break;
    case FieldKind::kUInt:
      status = runtime.ReadUIntField(line, index, units), real = false;
      break;
    case FieldKind::kFlag:
      status = runtime.ReadFlagField(line, index, units), real = false;
      break;
    case FieldKind::kString:
      status = runtime.ReadStringField(line, index, text), count = 0;
      break;
    case FieldKind::kRealPair:
      status = runtime.ReadRealPoint2D(line, index, reals), count = 2;
      break;
    case FieldKind::kUIntPair:
      status = runtime.ReadUIntPoint2D(line, index, units), count = 2, real = false;
      break;
    case FieldKind::kReal3:
      status = runtime.ReadRealPoint3D(line, index, reals), count = 3;
      break;
    case FieldKind::kUInt3:
      status = runtime.ReadUIntPoint3D(line, index, units), count = 3, real = false;
      break;
    case FieldKind::kRealRect:
      status = runtime.ReadRealRect(line, index, reals), count = 4;
      break;
    case FieldKind::kUIntRect:
      status = runtime.ReadUIntRect(line, index, units), count = 4, real = false;
      break;
  }
  for (int i = 0; i < count; ++i) {
    // An untouched unsigned member is reported as -1 like the others. A field that really held
    // 0xFFFFFFFF would look the same.
    values->push_back(real                      ? reals[i]
                      : units[i] == 0xFFFFFFFFu ? -1.0f
                                                : static_cast<float>(units[i]));
  }
  return status;
}

TEST(ScriptFieldReaders, ReadValuesAsExpressionsOfTheRunningScript) {
  // Two failures are told apart: a tuple without its opening parenthesis gives 16 and reads
  // nothing, while later faults and bad scalars give 6. Members read before the fault keep their
  // values, so "(10 20)" yields 10 and then the preset -1, and "(1, 2" yields both numbers along
  // with the error.
  const FieldCase cases[] = {
      {"pair", u"\tLoc: (10, 20)", u"Loc:", FieldKind::kRealPair, 0, {10, 20}},
      {"pair without comma", u"\tLoc: (10 20)", u"Loc:", FieldKind::kRealPair, 6, {10, -1}},
      {"pair without parenthesis", u"\tLoc: 10, 20", u"Loc:", FieldKind::kRealPair, 16, {-1, -1}},
      {"blanks around members", u"\tLoc: ( 1 ,2 )", u"Loc:", FieldKind::kRealPair, 0, {1, 2}},
      {"text after the pair",
       u"\tLoc: (1, 2) and more words",
       u"Loc:",
       FieldKind::kRealPair,
       0,
       {1, 2}},
      {"pair missing its )", u"\tLoc: (1, 2", u"Loc:", FieldKind::kUIntPair, 6, {1, 2}},
      {"pressure before tilt", u"\tPr: 0.5\tTi: (1, 2)", u"Pr:", FieldKind::kReal, 0, {0.5f}},
      {"expression over a variable", u"\tPr: size * 2", u"Pr:", FieldKind::kReal, 0, {14}},
      {"negative int", u"\tIdx: -3 ", u"Idx:", FieldKind::kInt, 0, {-3}},
      {"unsigned", u"\tCount: 7\t", u"Count:", FieldKind::kUInt, 0, {7}},
      {"YES", u"\tHd: YES", u"Hd:", FieldKind::kFlag, 0, {1}},
      {"Yes", u"\tHd: Yes\tBt: 1", u"Hd:", FieldKind::kFlag, 0, {1}},
      {"yes", u"\tHd: yes", u"Hd:", FieldKind::kFlag, 0, {1}},
      {"NO", u"\tHd: NO", u"Hd:", FieldKind::kFlag, 0, {0}},
      {"a word that only begins with a flag word",
       u"\tHd: Yesterday",
       u"Hd:",
       FieldKind::kFlag,
       6,
       {-1}},
      {"string for a real", u"\tPr: \"a\"", u"Pr:", FieldKind::kReal, 6, {-1}},
      {"unknown name passes through", u"\tPr: nothing", u"Pr:", FieldKind::kReal, 6, {-1}},
      {"scalar at the line's end", u"\tPr:", u"", FieldKind::kReal, 6, {-1}},
      {"tuple at the line's end", u"\tLoc:", u"", FieldKind::kRealPair, 16, {-1, -1}},
      {"point 3D", u"\tRGB: (1, 2.5, 3)", u"RGB:", FieldKind::kReal3, 0, {1, 2.5f, 3}},
      {"unsigned point 3D", u"\tRGB: (4,5,6)", u"RGB:", FieldKind::kUInt3, 0, {4, 5, 6}},
      {"rect", u"\tPos: (1, 2, 3, 4)", u"Pos:", FieldKind::kRealRect, 0, {1, 2, 3, 4}},
      {"unsigned rect, third bad",
       u"\tPos: (1, 2; 3, 4)",
       u"Pos:",
       FieldKind::kUIntRect,
       6,
       {1, 2, -1, -1}},
      {"string keeps trailing blanks",
       u"\tName: \"ab \"  ",
       u"Name:",
       FieldKind::kString,
       0,
       {},
       u"ab "},
  };
  for (const FieldCase& c : cases) {
    ScriptFixture fixture;
    // Gives the table's expression its variable: size * 2 is 14.
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"size = 7"), 0u);
    std::vector<float> values;
    gCString text;
    EXPECT_EQ(ReadField(fixture.runtime, c, &values, &text), c.status) << c.what;
    EXPECT_EQ(values, c.values) << c.what;
    // Built with the explicit length, so the trailing blank inside the quotes takes part in the
    // comparison.
    EXPECT_EQ(std::u16string(text.Text(), static_cast<size_t>(text.GetLength())), c.text) << c.what;
  }
}

TEST(ScriptFieldReaders, PlaybackTransformMapsRecordedPoints) {
  struct Case {
    const char* what;
    // The rows fill this in the order centre, scale, offset, rotation.
    ScriptPlaybackTransform transform;
    float playbackX, playbackY;
    FPoint in, out;
  };
  // A quarter turn in radians.
  const float quarter = std::numbers::pi_v<float> / 2;
  // The point is taken relative to the centre, scaled, turned and then shifted: (110, 100) about
  // (100, 100) is (10, 0), doubled (20, 0), turned (0, 20), so it ends at (100, 120). Scales and
  // playback factors are both held to 0.01 to 100, which brings 0 and -2 up to 0.01 and 1000 down
  // to 100.
  const Case cases[] = {
      {"defaults leave the point", {}, 1, 1, {12.5f, -3}, {12.5f, -3}},
      {"scale about the centre", {100, 100, 2, 2, 0, 0, 0}, 1, 1, {110, 100}, {120, 100}},
      {"and a quarter turn", {100, 100, 2, 2, 0, 0, quarter}, 1, 1, {110, 100}, {100, 120}},
      {"offset after rotation", {0, 0, 1, 1, 5, -5, 0}, 1, 1, {1, 1}, {6, -4}},
      {"scale 0 acts as 0.01", {0, 0, 0, -2, 0, 0, 0}, 1, 1, {100, 100}, {1, 1}},
      {"scale 1000 acts as 100", {0, 0, 1000, 1000, 0, 0, 0}, 1, 1, {1, 2}, {100, 200}},
      {"playback factors", {}, 2, 0.5f, {10, 10}, {20, 5}},
      {"playback factors clamped", {}, 1000, 0, {1, 100}, {100, 1}},
  };
  for (const Case& c : cases) {
    // Mapping happens in place, so the row's input is copied first.
    FPoint p = c.in;
    ApplyScriptPlaybackTransform(c.transform, c.playbackX, c.playbackY, p);
    // A tolerance is needed because a turn by a rounded pi / 2 is not exact in floats.
    EXPECT_NEAR(p.x, c.out.x, 1e-4f) << c.what;
    EXPECT_NEAR(p.y, c.out.y, 1e-4f) << c.what;
  }
  TestScriptRuntime runtime;
  runtime.scriptState.transform.scaleX = 3;
  runtime.playbackScaleY = 2;
  FPoint p{1, 1};
  // The method uses the runtime's own transform and playback factors: x is 1 * 3 and y is 1 * 2.
  runtime.ApplyPlaybackTransform(p);
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 2.0f);
}

// A script that sets no transform plays its points where they were recorded, to the last bit,
// whatever the painting's centre: a recorded stroke comes back exactly only so.
TEST(ScriptFieldReaders, TheUntouchedTransformGivesEveryPointBackExactly) {
  // The centre matters even without any scaling: taking it off and adding it back rounds. 1e-7
  // less 1000 is stored as -1000 and would come back as 0, so the neutral transform must not go
  // through that arithmetic.
  const FPoint centres[] = {{64, 64}, {1000, 750}, {0.5f, 0.5f}};
  const FPoint points[] = {{9.041666f, 53.823162f},
                           {118.958336f, -0.1f},
                           {1e-7f, 3333.333f},
                           {-42.123457f, 16777215.0f},
                           {0.3f, 0.7f}};
  for (const FPoint& centre : centres) {
    ScriptPlaybackTransform identity;
    identity.centreX = centre.x;
    identity.centreY = centre.y;
    for (const FPoint& in : points) {
      FPoint p = in;
      ApplyScriptPlaybackTransform(identity, 1, 1, p);
      // Exact equality on purpose; a tolerance would hide the rounding this test is about.
      EXPECT_EQ(p.x, in.x) << centre.x << ": " << in.x;
      EXPECT_EQ(p.y, in.y) << centre.x << ": " << in.y;
    }
  }
  // Any other transform still maps: an offset of a quarter moves the point by it.
  ScriptPlaybackTransform shifted;
  shifted.centreX = shifted.centreY = 64;
  shifted.offsetX = 0.25f;
  // These values and the offset are exact in binary, so this result can be compared exactly as
  // well.
  FPoint p{10.5f, 53.75f};
  ApplyScriptPlaybackTransform(shifted, 1, 1, p);
  EXPECT_EQ(p.x, 10.75f);
  EXPECT_EQ(p.y, 53.75f);
}

TEST(ScriptFieldReaders, SizeFactorUsesStoredFieldsAndItsOwnLimits) {
  // Each row holds scale x, scale y, playback x, playback y and the expected size, which is the
  // mean scale times the mean playback factor: 3 * 2 = 6 for the second row. The result is held to
  // 0.001 to 1000, so 0.0005 rises to 0.001 and 2000 drops to 1000. 0.005 stays as it is, although
  // the point mapping would raise such a scale to 0.01.
  const std::tuple<float, float, float, float, float> cases[] = {
      {1, 1, 1, 1, 1},      {2, 4, 1, 3, 6},          {0.001f, 0.001f, 0.5f, 0.5f, 0.001f},
      {0, 0, 1, 1, 0.001f}, {1000, 1000, 2, 2, 1000}, {0.005f, 0.005f, 1, 1, 0.005f}};
  for (const auto& [sx, sy, px, py, size] : cases) {
    ScriptPlaybackTransform t;
    t.scaleX = sx;
    t.scaleY = sy;
    EXPECT_FLOAT_EQ(ScriptPlaybackScaleSize(t, px, py), size) << sx << " " << px;
  }
}

// An engine that answers the colour and metallic questions and records what it is sent.
class ColourEngine : public gCCmdTarget {
 public:
  // Flag 0 is a question, answered by writing through the pointer in b; any other flag is a
  // command, which is logged and stored. A stored metallic value is what the next question gets,
  // but a stored colour does not change the hue, lightness and saturation given as answers.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    void* value = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    if (flag == 0 && id == 0xFF00107A) *static_cast<float*>(value) = metallic;
    if (flag == 0 && id == 0xFF001176) {
      auto* hls = static_cast<float*>(value);
      hls[0] = hue, hls[1] = lightness, hls[2] = saturation;
    }
    if (flag != 0) {
      sent.push_back(id);
      if (id == 0xFF001174) colour = *static_cast<CColourValue*>(value);
      if (id == 0xFF00107A) metallic = *static_cast<float*>(value);
    }
    return 1;
  }
  // These starting answers match the state the test sets up first, so its first restore finds no
  // difference.
  float metallic = 0.25f, hue = 0.5f, lightness = 0.5f, saturation = 1.0f;
  CColourValue colour;
  std::vector<uint32_t> sent;
};

TEST(ScriptFieldReaders, RestoreStateColourSendsOnlyADifference) {
  ColourEngine engine;
  SetEngineCommandTarget(&engine);
  TestScriptRuntime runtime;
  runtime.scriptState.colour.SetHLS(0.5f, 0.5f, 1.0f);
  runtime.scriptState.metallic = 0.25f;
  EXPECT_EQ(runtime.RestoreStateColour(), 0u);
  // Colour and metallic both agree with the engine's answers, so nothing may be sent.
  EXPECT_TRUE(engine.sent.empty());
  runtime.scriptState.metallic = 0.75f;
  EXPECT_EQ(runtime.RestoreStateColour(), 0u);
  // Only the metallic value differs, yet both messages go out, the colour first.
  EXPECT_EQ(engine.sent, (std::vector<uint32_t>{0xFF001174, 0xFF00107A}));
  EXPECT_EQ(engine.colour.red, runtime.scriptState.colour.red);
  EXPECT_EQ(engine.metallic, 0.75f);
  // Cleared so that the next check sees the messages of one call only.
  engine.sent.clear();
  runtime.scriptState.metallic = 0.75f;
  // Now the colour alone differs, since the engine has kept the 0.75 it was sent. Again both
  // messages are expected.
  runtime.scriptState.colour.SetHLS(0.25f, 0.5f, 1.0f);
  EXPECT_EQ(runtime.RestoreStateColour(), 0u);
  EXPECT_EQ(engine.sent, (std::vector<uint32_t>{0xFF001174, 0xFF00107A}));
  // The engine lives on this test's stack, so the global must not keep pointing at it.
  SetEngineCommandTarget(nullptr);
}

}  // namespace
