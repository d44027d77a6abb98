/*
 * Feeds stroke lines to a CScriptManager and checks what its reader makes of them: seeds,
 * smoothing points, pen samples, head vectors and tool properties. StrokePlayingManager overrides
 * PlayStrokeSample, so a test sees which samples would be played without a tool or a canvas. Line
 * tests go through ReadIn with a chosen block id and then look at playbackStroke, which the
 * manager keeps from one line to the next. Two tests play a whole file through PlayWholeScript
 * instead, one written by the recorder and one composed in the test. PropertyEngine takes the
 * engine's place where the messages sent to it matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace strokereading {

// ReadIn puts these ids straight into the parser's current frame, so they must equal the numbers
// the parser itself uses for the blocks.
constexpr int32_t kEventBlock = 8;
constexpr int32_t kSmoothBlock = 10;
constexpr int32_t kEventPointBlock = 15;
constexpr int32_t kRandSeedBlock = 17;

// Comparing the raw bits is stricter than comparing floats: 0.0 and -0.0 count as different here,
// and a NaN equals itself if its bits agree.
uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The seven written values of a pen sample, bit for bit.
void ExpectSameSample(const PenState& a, const PenState& b, const std::string& where) {
  EXPECT_EQ(Bits(a.x), Bits(b.x)) << where;
  EXPECT_EQ(Bits(a.y), Bits(b.y)) << where;
  EXPECT_EQ(Bits(a.pressure), Bits(b.pressure)) << where;
  EXPECT_EQ(Bits(a.tilt), Bits(b.tilt)) << where;
  EXPECT_EQ(Bits(a.azimuth), Bits(b.azimuth)) << where;
  EXPECT_EQ(Bits(a.twist), Bits(b.twist)) << where;
  EXPECT_EQ(Bits(a.tangentPressure), Bits(b.tangentPressure)) << where;
}

// A manager whose stroke player keeps what it was asked to play.
class StrokePlayingManager final : public CScriptManager {
 public:
  // Keeps one mode and one sample per call and does not call the base class, so nothing is
  // painted. It reports success, which lets playback carry on to the next line.
  gCStatus PlayStrokeSample(uint32_t mode) override {
    modes.push_back(mode);
    samples.push_back(playbackStroke.down.pen);
    // Mode 0 is the pen down. The stroke's starting data is copied at this moment because later
    // point lines are read into the same playbackStroke and would overwrite down.
    if (mode == 0) {
      down = playbackStroke.down.pen;
      // Without this a second pen down would append its smoothing points to those of the first.
      window.clear();
      for (int32_t k = 0; k < playbackStroke.stepWindow.Count(); ++k)
        window.push_back(playbackStroke.stepWindow[k].pen);
      prevA = playbackStroke.newest.pen;
      prevB = playbackStroke.previous.pen;
      oldHead = playbackStroke.previousState;
      newHead = playbackStroke.currentState;
      random[0] = playbackStroke.random[0];
      random[1] = playbackStroke.random[1];
      recorded = playbackStroke.flag;
    }
    return kStatusOk;
  }
  // The current line read in the block as the parser hands it over.
  gCStatus ReadIn(int32_t block, const char16_t* line) {
    // Setting the block id by hand spares the test the opening tags. Nothing else is reset, so
    // points and flags from earlier calls stay in playbackStroke.
    context.frame.current.blockId = block;
    SetCurrentLine(gCString(line));
    return ReadStrokeEventLine();
  }
  // What the reader left of the line after the fields it took, for example a closing tag on the
  // same line.
  std::string Rest() const { return Text8(lineRest.Rest()); }

  // Both lists grow together, so modes[k] belongs to samples[k]. The members after them are filled
  // only at a pen down.
  std::vector<uint32_t> modes;
  std::vector<PenState> samples;
  PenState down;
  std::vector<PenState> window;
  PenState prevA, prevB;
  StrokeState oldHead, newHead;
  uint32_t random[2] = {0, 0};
  uint32_t recorded = 0;
};

// Keeps the tool properties the engine is sent.
class PropertyEngine final : public gCCmdTarget {
 public:
  // For a tool property, b carries the address of the record. The record is copied so that the
  // test can still read it after the call. Any other message, or a property message without an
  // address, is kept by id alone.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == kMsgSetToolProperty && b != 0)
      properties.push_back(*reinterpret_cast<const ToolPropertyRecord*>(static_cast<uintptr_t>(b)));
    else
      others.push_back(id);
    return 0;
  }
  std::vector<ToolPropertyRecord> properties;
  std::vector<uint32_t> others;
};

TEST(ScriptStrokeReadingTest, HeaderFieldLines) {
  RecordingFixture fx;
  StrokePlayingManager m;
  const struct {
    int32_t block;
    const char16_t* line;
    gCStatus status;
    const char* rest;
    uint32_t random0, random1;
  } seeds[] = {
      {kRandSeedBlock, u"0x000000005, 0x000000000\t</RandSeed>", kStatusHandled, "</RandSeed>", 5,
       0},
      {kRandSeedBlock, u"7,   -1", kStatusHandled, "", 7, 0xFFFFFFFFu},
      {kRandSeedBlock, u"5 0\t</RandSeed>", kStatusBadParameter, "", 0, 0},
  };
  // The seeds are two numbers split by a comma, in hex or decimal. -1 is stored as 0xFFFFFFFF, and
  // a blank in place of the comma makes the line a bad parameter. The tab before the closing tag
  // is consumed, so the rest begins at the tag.
  for (const auto& c : seeds) {
    // Cleared for each row, so that a seed left over from the row before cannot pass for the
    // expected one.
    m.playbackStroke.random[0] = m.playbackStroke.random[1] = 0;
    EXPECT_EQ(m.ReadIn(c.block, c.line), c.status) << Text8(gCString(c.line));
    if (c.status != kStatusHandled) continue;
    EXPECT_EQ(m.Rest(), c.rest);
    EXPECT_EQ(m.playbackStroke.random[0], c.random0);
    EXPECT_EQ(m.playbackStroke.random[1], c.random1);
  }
  const struct {
    const char16_t* line;
    uint32_t count;
  } counts[] = {{u"Count:\t35", 20}, {u"Count: 2.9", 2}, {u"Count: -4", 0}, {u"Count: 3", 3}};
  // The announced count is cut to a whole number and held to 0..20: 35 gives 20, 2.9 gives 2 and
  // -4 gives 0.
  for (const auto& c : counts) {
    ASSERT_EQ(m.ReadIn(kSmoothBlock, c.line), kStatusHandled);
    EXPECT_EQ(m.announcedSmoothCount, c.count) << Text8(gCString(c.line));
  }
}

TEST(ScriptStrokeReadingTest, TwentyOneSmoothingPointsFailAtTheLast) {
  RecordingFixture fx;
  StrokePlayingManager m;
  // Each line adds a point to the same window, which fills up at 20 entries.
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(m.ReadIn(kSmoothBlock, u"Loc: (1, 2)\tPr: 0.5"), kStatusHandled) << i;
  EXPECT_EQ(m.playbackStroke.stepWindow.Count(), 20);
  // The point past the limit cancels the reading with a message and leaves the 20 stored points as
  // they were.
  EXPECT_EQ(m.ReadIn(kSmoothBlock, u"Loc: (1, 2)\tPr: 0.5"), kStatusCancelled);
  EXPECT_EQ(m.playbackStroke.stepWindow.Count(), 20);
  const auto boxes = fx.BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find(u"Too many smoothing points."), std::u16string::npos);
  // Lines of the block that are neither a count nor a sample are passed over.
  EXPECT_EQ(m.ReadIn(kSmoothBlock, u"whatever"), kStatusHandled);
}

TEST(ScriptStrokeReadingTest, SampleDefaultsClampsAndTurns) {
  RecordingFixture fx;
  StrokePlayingManager m;
  // A missing key keeps the reader's default: pressure, tilt and tangent pressure 1.
  ASSERT_EQ(m.ReadIn(kEventPointBlock, u"Wait: 0\tLoc: (4, 5)\tRo: 0.25\t</EventPt>"),
            kStatusHandled);
  EXPECT_EQ(m.Rest(), "</EventPt>");
  // A reference into the manager, so the checks further down see the sample of whichever line was
  // read last.
  const PenState& down = m.playbackStroke.down.pen;
  EXPECT_EQ(down.x, 4.0f);
  EXPECT_EQ(down.y, 5.0f);
  EXPECT_EQ(down.pressure, 1.0f);
  EXPECT_EQ(down.tilt, 1.0f);
  EXPECT_EQ(down.tangentPressure, 1.0f);
  EXPECT_EQ(down.azimuth, 0.25f);
  EXPECT_EQ(down.twist, 0.0f);
  EXPECT_EQ(m.playbackStroke.inverted, 0u);

  // Out-of-range values are held to 0..1; the flags read either case.
  ASSERT_EQ(m.ReadIn(kEventPointBlock, u"Loc: (1, 1)\tPr: 1.5\tTi: -2\tFw: 3\tRv: yes\tIv: YES"),
            kStatusHandled);
  EXPECT_EQ(m.Rest(), "");
  // Pr 1.5 comes down to 1, Ti -2 comes up to 0 and Fw 3 comes down to 1.
  EXPECT_EQ(down.pressure, 1.0f);
  EXPECT_EQ(down.tilt, 0.0f);
  EXPECT_EQ(down.tangentPressure, 1.0f);
  // The corner flag belongs to the sample, while inverted belongs to the stroke as a whole.
  EXPECT_EQ(m.playbackStroke.down.corner, 1u);
  EXPECT_EQ(m.playbackStroke.inverted, 1u);

  // Rotation and twist turn with the playback transform: 0.75 of a turn under pi is 0.25.
  m.scriptState.transform.rotation = 3.14159265f;
  ASSERT_EQ(m.ReadIn(kEventPointBlock, u"Loc: (0, 0)\tRo: 0.75\tBt: 0.5"), kStatusHandled);
  // The rotation is added as a fraction of a turn and whole turns are dropped: pi is 0.5, so 0.75
  // becomes 1.25 and then 0.25, and the twist goes from 0.5 to 1 and then to 0.
  EXPECT_NEAR(down.azimuth, 0.25f, 1e-6f);
  EXPECT_NEAR(down.twist, 0.0f, 1e-6f);
  m.scriptState.transform.rotation = 0.0f;

  // A field that cannot be read is returned, and the line is not cut.
  EXPECT_EQ(m.ReadIn(kEventPointBlock, u"Loc: (1, 1)\tPr: nothing\t</EventPt>"),
            kStatusBadParameter);
}

// A turn below zero wraps into 0..1; the heads' direction and head vector turn with the
// painting but keep their length and place, whatever the transform's scale and offset.
TEST(ScriptStrokeReadingTest, TurnsWrapBelowZeroAndTheHeadsVectorsTurn) {
  constexpr int32_t kOldHeadBlock = 13;
  constexpr int32_t kNewHeadBlock = 14;
  constexpr float kQuarter = 1.5707964f;
  RecordingFixture fx;
  StrokePlayingManager m;
  m.scriptState.transform.rotation = -kQuarter;
  // A rotation of minus a quarter takes 0.25 off each value: 0.1 gives -0.15, which wraps to 0.85.
  // The values 0 and 1 are the same angle, so both end at 0.75.
  const struct {
    const char16_t* line;
    float azimuth, twist;
  } turns[] = {{u"Loc: (0, 0)\tRo: 0.1\tBt: 0.2", 0.85f, 0.95f},
               {u"Loc: (0, 0)\tRo: 0.5\tBt: 0.25", 0.25f, 0.0f},
               {u"Loc: (0, 0)\tRo: 0\tBt: 1", 0.75f, 0.75f}};
  for (const auto& c : turns) {
    SCOPED_TRACE(Text8(gCString(c.line)));
    ASSERT_EQ(m.ReadIn(kEventPointBlock, c.line), kStatusHandled);
    EXPECT_NEAR(m.playbackStroke.down.pen.azimuth, c.azimuth, 1e-6f);
    EXPECT_NEAR(m.playbackStroke.down.pen.twist, c.twist, 1e-6f);
  }

  // Scale and offset are set on purpose: if they reached the vectors, the lengths 1 and 2 would
  // double or the ends would shift by 40.
  m.scriptState.transform.scaleX = m.scriptState.transform.scaleY = 2.0f;
  m.scriptState.transform.offsetX = 40.0f;
  // A rotation r takes (x, y) to (x cos r - y sin r, x sin r + y cos r). A quarter turn therefore
  // takes (1, 0) to (0, 1) and (0, 2) to (-2, 0).
  const struct {
    int32_t block;
    float rotation;
    float direction[2], normal[2];
  } heads[] = {{kOldHeadBlock, kQuarter, {0.0f, 1.0f}, {-2.0f, 0.0f}},
               {kNewHeadBlock, -kQuarter, {0.0f, -1.0f}, {2.0f, 0.0f}},
               {kNewHeadBlock, 2.0f * kQuarter, {-1.0f, 0.0f}, {0.0f, -2.0f}}};
  for (const auto& c : heads) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " turned " << c.rotation);
    m.scriptState.transform.rotation = c.rotation;
    ASSERT_EQ(m.ReadIn(c.block, u"Loc: (0, 0)\tDr: (1, 0)\tHd: (0, 2)"), kStatusHandled);
    // Block 13 fills previousState and block 14 currentState. Dr lands in direction and Hd in
    // normal.
    const StrokeState& head =
        c.block == kOldHeadBlock ? m.playbackStroke.previousState : m.playbackStroke.currentState;
    // A tolerance is needed because the float quarter turn is rounded, so its cosine is not
    // exactly 0.
    EXPECT_NEAR(head.direction[0], c.direction[0], 1e-6f);
    EXPECT_NEAR(head.direction[1], c.direction[1], 1e-6f);
    EXPECT_NEAR(head.normal[0], c.normal[0], 1e-6f);
    EXPECT_NEAR(head.normal[1], c.normal[1], 1e-6f);
  }
}

TEST(ScriptStrokeReadingTest, PlaceNextStrokeOffsetsTheWholeStroke) {
  RecordingFixture fx;
  StrokePlayingManager m;
  m.placeNextStroke = 1;
  m.placePoint = FPoint{300.0f, 50.0f};
  // The first point fixes the shift for the stroke: from (100, 100) to (300, 50) is (200, -50).
  // The point at (110, 100) further down must then be played at (310, 50).
  ASSERT_EQ(m.ReadIn(kEventPointBlock, u"Loc: (100, 100)\tPr: 0.5"), kStatusHandled);
  EXPECT_EQ(m.playbackStroke.down.pen.x, 300.0f);
  EXPECT_EQ(m.playbackStroke.down.pen.y, 50.0f);
  // The request is used up by the pen down, so a later stroke is not moved to the same place.
  EXPECT_EQ(m.placeNextStroke, 0u);
  ASSERT_EQ(m.ReadIn(kEventBlock, u"Loc: (110, 100)\tPr: 0.5\tRv: NO\tIv: NO"), kStatusHandled);
  // A point line is played as a move once the next line shows it was not the pen up's.
  EXPECT_TRUE(m.samples.empty());
  ASSERT_EQ(m.ReadIn(kEventBlock, u"Loc: (120, 100)\tPr: 0.5\tRv: NO\tIv: NO"), kStatusHandled);
  // Only the point from (110, 100) has been played. The one at (120, 100) is still held back,
  // since it could turn out to be the pen up's.
  ASSERT_EQ(m.samples.size(), 1u);
  EXPECT_EQ(m.modes.back(), kStrokeSampleRepeat);
  EXPECT_EQ(m.samples.back().x, 310.0f);
  EXPECT_EQ(m.samples.back().y, 50.0f);
}

TEST(ScriptStrokeReadingTest, ToolPropertyLines) {
  RecordingFixture fx;
  PropertyEngine engine;
  SetEngineCommandTarget(&engine);
  StrokePlayingManager m;
  const struct {
    const char16_t* line;
    gCStatus status;
    float value;
    const char* rest;
  } cases[] = {
      {u"ToolProp\t{ 0x0B2D05F5E (Size), 0.25 }", kStatusOk, 0.25f, ""},
      // The value loses its last character when it touches the brace.
      {u"ToolProp { 0x0B2D05F5E, 0.25}\tmore", kStatusOk, 0.2f, "\tmore"},
      {u"ToolProp 0x0B2D05F5E, 0.25 }", kStatusReadWrite, 0.0f, ""},
      {u"ToolProp { 0x0B2D05F5E, 0.25", kStatusReadWrite, 0.0f, ""},
      {u"ToolProp { 0x0B2D05F5E 0.25 }", kStatusFailure, 0.0f, ""},
  };
  // Both braces and the comma are required: a missing brace gives kStatusReadWrite and a missing
  // comma kStatusFailure. The bracketed name after the id is optional.
  for (const auto& c : cases) {
    // Emptied for each row, so a size of 1 below means that this very line sent one property.
    engine.properties.clear();
    EXPECT_EQ(m.ReadIn(kEventBlock, c.line), c.status) << Text8(gCString(c.line));
    if (c.status != kStatusOk) {
      EXPECT_TRUE(engine.properties.empty());
      continue;
    }
    ASSERT_EQ(engine.properties.size(), 1u);
    EXPECT_EQ(engine.properties[0].id, 0xB2D05F5Eu);
    EXPECT_EQ(engine.properties[0].value, c.value);
    EXPECT_EQ(m.Rest(), c.rest);
    // Read inside a stroke the change is announced once playback stops.
    EXPECT_EQ(m.toolPropertiesChanged, 1u);
  }
  EXPECT_TRUE(m.samples.empty());
  // Announced once when playback stops.
  engine.others.clear();
  // No script was opened, so the playing state is set by hand before Stop is called.
  m.SetScriptState(kScriptPlaying);
  ASSERT_EQ(m.Stop(), kStatusOk);
  EXPECT_EQ(std::count(engine.others.begin(), engine.others.end(), 0xFF001056u), 1);
  EXPECT_EQ(m.toolPropertiesChanged, 0u);
  // The local engine is about to be destroyed, so the global target goes back to the fixture's
  // engine, which outlives it.
  SetEngineCommandTarget(&fx.engine);
}

TEST(ScriptStrokeReadingTest, SizesFollowThePlayingPainting) {
  RecordingFixture fx;
  PropertyEngine engine;
  SetEngineCommandTarget(&engine);
  StrokePlayingManager m;
  m.playbackScaleX = m.playbackScaleY = 2.0f;
  // Under a scale of 2 the first three ids are sent as 0.5 instead of 0.25. The last id is not
  // scaled and keeps 0.25.
  for (const uint32_t id : {3000000060u, 3000000085u, 3000000100u, 3000000061u}) {
    engine.properties.clear();
    engine.others.clear();
    ASSERT_EQ(m.ApplyToolProperty(id, 0.25f, 1), kStatusOk);
    ASSERT_EQ(engine.properties.size(), 1u);
    EXPECT_EQ(engine.properties[0].value, id == 3000000061u ? 0.25f : 0.5f) << id;
    // No stroke block was entered here, so the change is announced at once and no mark is left for
    // the stop, unlike in ToolPropertyLines.
    EXPECT_EQ(engine.others, std::vector<uint32_t>{0xFF001056u});
    EXPECT_EQ(m.toolPropertiesChanged, 0u);
  }
  SetEngineCommandTarget(&fx.engine);
}

PenState OddPen(float x, float y, float pressure, float tilt, float azimuth, float twist) {
  PenState pen;
  pen.x = x;
  pen.y = y;
  pen.pressure = pressure;
  pen.tilt = tilt;
  pen.azimuth = azimuth;
  pen.twist = twist;
  // Differs from the reader's default of 1, so a tangent pressure lost on the way would show up.
  pen.tangentPressure = 0.7f;
  return pen;
}

// Plays without honouring waits until the script leaves the playing state or a call fails. The
// limit of 500 ticks keeps a stuck script from hanging the test; reaching it still returns
// kStatusOk, so callers must check what was played.
gCStatus PlayWholeScript(CScriptManager& player, const std::string& path) {
  const gCString text = PathOf(path);
  gCStatus status = player.OpenForPlayback(&text);
  if (status == kStatusOk) status = player.StartPlayback(0);
  for (int i = 0; i < 500 && status == kStatusOk && player.GetState() == kScriptPlaying; ++i)
    status = player.Tick();
  return status;
}

// What the recorder wrote, played through the parser, gives the stroke it was given.
TEST(ScriptStrokeReadingTest, RecordedStrokeReadsBackBitForBit) {
  RecordingFixture fx;
  CScriptManager& recorder = *fx.manager;
  ASSERT_EQ(recorder.WriteScriptHeader(0), kStatusOk);
  CStrokeRecord record;
  // Puts the record into its reset state first, since the lines below set only some of its fields.
  CToolBase::ResetStrokeRecord(&record);
  record.down.pen = OddPen(1234.567f, 0.1f, 1e-05f, 0.33333334f, 0.999f, 3e-8f);
  record.inverted = 1;
  for (int i = 0; i < 3; ++i) {
    StrokeSample s;
    s.pen = OddPen(100.0f / 3.0f + static_cast<float>(i), 77.77f, 0.123456789f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(record.stepWindow.Add(s), kStatusOk);
  }
  record.newest.pen = OddPen(5.5f, 6.25f, 0.2f, 0.4f, 0.6f, 0.8f);
  // 1e-40 is below the smallest normal float, so it comes back only if both writing and reading
  // keep subnormal values.
  record.previous.pen = OddPen(-3.75f, 1e-40f, 0.9f, 0.1f, 0.2f, 0.3f);
  record.previousState.head.pen = OddPen(8.125f, 9.0f, 1.0f, 1.0f, 0.5f, 0.0f);
  record.previousState.direction[0] = 0.70710677f;
  record.previousState.direction[1] = -0.70710677f;
  // 16777215 is 2^24 - 1 and takes up the full precision of a float, so rounding to fewer digits
  // in the text would change it.
  record.currentState.head.pen = OddPen(16777215.0f, 2e9f, 0.5f, 0.5f, 0.5f, 0.5f);
  record.currentState.normal[0] = -1e-20f;
  record.currentState.normal[1] = 123456.79f;
  // The top bit is set, so this seed comes back right only if it is handled as a full 32-bit
  // value.
  record.random[0] = 0xDEADBEEFu;
  record.random[1] = 7;
  ASSERT_EQ(recorder.RecordStroke(record), kStatusOk);
  const std::vector<PenState> moves = {OddPen(1235.1f, 0.2f, 0.25f, 1.0f, 0.0f, 0.0f),
                                       OddPen(1236.0001f, 0.3f, 0.5f, 0.5f, 0.25f, 0.125f),
                                       OddPen(1240.5f, 12.75f, 1.0f, 0.0f, 0.75f, 0.999f)};
  for (const PenState& pen : moves) {
    plat::AdvanceManualClock(3'000);
    // Called once per move; each call must come back as one kStrokeSampleRepeat in the playback
    // below.
    ASSERT_EQ(recorder.RecordStrokeHeader(pen, 0, nullptr), kStatusOk);
  }
  const PenState last = OddPen(1241.0f, 13.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  ASSERT_EQ(recorder.EndStrokeAtPenUp(last, nullptr), kStatusOk);
  // The player opens the recording by its path, so buffered text has to reach the file first.
  ASSERT_EQ(recorder.GetOutputStream()->Flush(), kStatusOk);

  StrokePlayingManager player;
  ASSERT_EQ(PlayWholeScript(player, fx.RecordingPath()), kStatusOk);
  // One pen down, three moves and one pen up make five calls.
  ASSERT_EQ(player.modes.size(), 2 + moves.size());
  EXPECT_EQ(player.modes.front(), 0u);
  EXPECT_EQ(player.modes.back(), 1u);
  ExpectSameSample(player.down, record.down.pen, "down");
  ASSERT_EQ(player.window.size(), 3u);
  for (size_t k = 0; k < 3; ++k)
    ExpectSameSample(player.window[k], record.stepWindow[static_cast<int32_t>(k)].pen, "window");
  ExpectSameSample(player.prevA, record.newest.pen, "prevA");
  ExpectSameSample(player.prevB, record.previous.pen, "prevB");
  ExpectSameSample(player.oldHead.head.pen, record.previousState.head.pen, "old head");
  ExpectSameSample(player.newHead.head.pen, record.currentState.head.pen, "new head");
  // The old head's normal and the new head's direction were not set above, so this also checks
  // that untouched vectors come back unchanged.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Bits(player.oldHead.direction[i]), Bits(record.previousState.direction[i]));
    EXPECT_EQ(Bits(player.oldHead.normal[i]), Bits(record.previousState.normal[i]));
    EXPECT_EQ(Bits(player.newHead.direction[i]), Bits(record.currentState.direction[i]));
    EXPECT_EQ(Bits(player.newHead.normal[i]), Bits(record.currentState.normal[i]));
  }
  EXPECT_EQ(player.random[0], 0xDEADBEEFu);
  EXPECT_EQ(player.random[1], 7u);
  EXPECT_EQ(player.recorded, 1u);
  // The moves, then the pen up on its own point line's sample, which no move plays: the live
  // tool ends on the lifted pen's point without taking it.
  for (size_t k = 0; k < moves.size(); ++k) {
    EXPECT_EQ(player.modes[1 + k], kStrokeSampleRepeat);
    ExpectSameSample(player.samples[1 + k], moves[k], "move " + std::to_string(k));
  }
  ExpectSameSample(player.samples.back(), last, "pen up");
}

TEST(ScriptStrokeReadingTest, SmoothBlockShorterThanAnnounced) {
  RecordingFixture fx;
  // Three points are announced but only two follow. The shortage can be noticed only at the
  // closing tag, which is the seventh line and the one the message must name.
  WriteWhole(
      fx.Path("s.ksr"),
      ScriptBytes({u"<Events>", u"<StrokeEvent>", u"\t<StrokeHeader>", u"\t\t<Smooth>\tCount:\t3",
                   u"\t\t\t\tLoc: (1, 1)", u"\t\t\t\tLoc: (2, 2)", u"\t\t</Smooth>",
                   u"\t</StrokeHeader>", u"</StrokeEvent>", u"</Events>"}));
  StrokePlayingManager player;
  (void)PlayWholeScript(player, fx.Path("s.ksr"));
  const auto boxes = fx.BoxTexts();
  ASSERT_FALSE(boxes.empty());
  // The first message is checked, because it names the cause even if others come after it.
  EXPECT_NE(boxes.front().find(u"Line: 7"), std::u16string::npos);
  EXPECT_NE(boxes.front().find(u"Too few points in smoothing block?"), std::u16string::npos);
  // The stroke is never put down.
  EXPECT_TRUE(std::find(player.modes.begin(), player.modes.end(), 0u) == player.modes.end());
}

}  // namespace strokereading
}  // namespace kvrec
