#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/gCMemFile.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace strokeevents {

PenState Pen(float x, float y, float pressure, float tilt = 1.0f, float azimuth = 0.0f) {
  PenState pen;
  pen.x = x;
  pen.y = y;
  pen.pressure = pressure;
  pen.tilt = tilt;
  pen.azimuth = azimuth;
  pen.twist = 0.0f;
  pen.tangentPressure = 1.0f;
  return pen;
}

// A record as a tool's pen down fills it: three smoothing samples, two previous ones, heads.
CStrokeRecord SampleRecord() {
  CStrokeRecord record;
  CToolBase::ResetStrokeRecord(&record);
  record.down.pen = Pen(10.5f, 20.25f, 0.5f, 1.0f, 0.25f);
  for (int i = 0; i < 3; ++i) {
    StrokeSample s;
    s.pen = Pen(10.0f + static_cast<float>(i), 20.0f, 0.25f);
    (void)record.stepWindow.Add(s);
  }
  record.newest.pen = Pen(9.0f, 19.0f, 0.125f);
  record.previous.pen = Pen(8.0f, 18.0f, 0.0625f);
  record.previousState.head.pen = Pen(7.0f, 6.0f, 1.0f);
  record.previousState.direction[0] = 1.0f;
  record.previousState.normal[1] = -1.0f;
  record.currentState.head.pen = Pen(1234.567f, 0.1f, 1.0f);
  record.currentState.direction[0] = 0.6f;
  record.currentState.direction[1] = 0.8f;
  record.random[0] = 5;
  record.random[1] = 0;
  return record;
}

// A manager recording on the manual clock; its event lines read back from its file.
class StrokeRecordingStand {
 public:
  StrokeRecordingStand() { EXPECT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk); }
  CScriptManager& Manager() { return *fx.manager; }
  std::vector<std::u16string> Lines() {
    if (gCStream* out = fx.manager->GetOutputStream()) (void)out->Flush();
    return ScriptEventLines(fx.RecordingPath());
  }
  RecordingFixture fx;
};

const std::vector<std::u16string> kHeaderLines = {
    u"<StrokeEvent>",
    u"\t<StrokeHeader>",
    u"\t\t<EventPt>\tWait: 0.000s\tLoc: (10.5, 20.25)\tPr: 0.5\tTi: 1\tRo: 0.25\tFw: 1\tBt: 0"
    u"\tRv: NO\tIv: NO\tTk: YES\t</EventPt>",
    u"\t\t<Recorded>\tYes\t</Recorded>",
    u"\t\t<RandSeed>\t0x000000005, 0x000000000\t</RandSeed>",
    u"\t\t<Smooth>\tCount:\t3",
    u"\t\t\t\tLoc: (10, 20)\tPr: 0.25\tTi: 1\tRo: 0\tFw: 1\tBt: 0",
    u"\t\t\t\tLoc: (11, 20)\tPr: 0.25\tTi: 1\tRo: 0\tFw: 1\tBt: 0",
    u"\t\t\t\tLoc: (12, 20)\tPr: 0.25\tTi: 1\tRo: 0\tFw: 1\tBt: 0",
    u"\t\t</Smooth>",
    u"\t\t<PrevA>\tLoc: (9, 19)\tPr: 0.125\tTi: 1\tRo: 0\tFw: 1\tBt: 0\t</PrevA>",
    u"\t\t<PrevB>\tLoc: (8, 18)\tPr: 0.0625\tTi: 1\tRo: 0\tFw: 1\tBt: 0\t</PrevB>",
    u"\t\t<OldHd>\tLoc: (7, 6)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tDr: (1, 0)\tHd: (0, -1)"
    u"\t</OldHd>",
    u"\t\t<NewHd>\tLoc: (1234.567, 0.1)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tDr: (0.6, 0.8)"
    u"\tHd: (0, 0)\t</NewHd>",
    u"\t</StrokeHeader>",
};

TEST(ScriptStrokeEventTest, HeaderPointLinesAndPenUpInTheirLayout) {
  StrokeRecordingStand stand;
  CScriptManager& m = stand.Manager();
  ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
  EXPECT_EQ(stand.Lines(), kHeaderLines);

  // The first point line's wait counts from the header's end, not from the pen down.
  plat::AdvanceManualClock(16'000);
  PenState moved = Pen(11.0f, 20.25f, 0.5f);
  moved.button = 1;
  ASSERT_EQ(m.RecordStrokeHeader(moved, 1, nullptr), kStatusOk);
  // A sample that only tilts and turns the pen is a line of its own: the tool took it.
  PenState tilted = moved;
  tilted.tilt = 0.5f;
  tilted.azimuth = 0.75f;
  tilted.twist = 0.1f;
  plat::AdvanceManualClock(4'000);
  ASSERT_EQ(m.RecordStrokeHeader(tilted, 0, nullptr), kStatusOk);
  // The pen up writes its sample even where the last line stands, then closes.
  plat::AdvanceManualClock(4'000);
  ASSERT_EQ(m.EndStrokeAtPenUp(tilted, nullptr), kStatusOk);
  std::vector<std::u16string> expected = kHeaderLines;
  expected.push_back(
      u"\tWait: 0.000s\tLoc: (11, 20.25)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: YES\tIv: YES");
  for (int k = 0; k < 2; ++k)
    expected.push_back(
        u"\tWait: 0.004s\tLoc: (11, 20.25)\tPr: 0.5\tTi: 0.5\tRo: 0.75\tFw: 1\tBt: 0.1\tRv: NO"
        u"\tIv: YES");
  expected.push_back(u"</StrokeEvent>");
  EXPECT_EQ(stand.Lines(), expected);
  EXPECT_FALSE(m.IsStrokeBlockOpen());
}

TEST(ScriptStrokeEventTest, StillPenWritesOnePointLineAtPenUp) {
  StrokeRecordingStand stand;
  CScriptManager& m = stand.Manager();
  CStrokeRecord record = SampleRecord();
  (void)record.stepWindow.RemoveAll();
  ASSERT_EQ(m.RecordStroke(record), kStatusOk);
  // No smoothing samples, no Smooth block.
  const std::vector<std::u16string> header = stand.Lines();
  ASSERT_EQ(header.size(), kHeaderLines.size() - 5);
  EXPECT_EQ(header[5], kHeaderLines[10]);
  ASSERT_EQ(m.EndStrokeAtPenUp(record.down.pen, nullptr), kStatusOk);
  const std::vector<std::u16string> all = stand.Lines();
  ASSERT_EQ(all.size(), header.size() + 2);
  EXPECT_EQ(all[all.size() - 2],
            u"\tWait: 0.000s\tLoc: (10.5, 20.25)\tPr: 0.5\tTi: 1\tRo: 0.25\tFw: 1\tBt: 0\tRv: NO"
            u"\tIv: NO");
  EXPECT_EQ(all.back(), u"</StrokeEvent>");
  // Nothing more once the stroke is closed.
  ASSERT_EQ(m.RecordStrokeHeader(Pen(50, 50, 1), 0, nullptr), kStatusOk);
  ASSERT_EQ(m.EndStrokeAtPenUp(Pen(50, 50, 1), nullptr), kStatusOk);
  EXPECT_EQ(stand.Lines().size(), all.size());
}

// Every sample the tool took is a line, a resting pen's too (a still pen's steps are the
// stroke's, and replay takes the same steps only from them); the tangent pressure is written
// with each; and each stroke's first sample is written even where the last stroke's last line
// stood.
TEST(ScriptStrokeEventTest, TangentPressureMovesThePenAndEachStrokeStartsAfresh) {
  StrokeRecordingStand stand;
  CScriptManager& m = stand.Manager();
  ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
  const size_t header = stand.Lines().size();
  const PenState moved = Pen(11.0f, 20.0f, 0.5f);
  PenState wheel = moved;
  wheel.tangentPressure = 0.5f;
  const struct {
    PenState pen;
    size_t lines;  // after it
  } steps[] = {{moved, 1}, {wheel, 2}, {wheel, 3}, {moved, 4}};
  for (const auto& step : steps) {
    ASSERT_EQ(m.RecordStrokeHeader(step.pen, 0, nullptr), kStatusOk);
    EXPECT_EQ(stand.Lines().size(), header + step.lines);
  }
  EXPECT_EQ(stand.Lines()[header + 1],
            u"\tWait: 0.000s\tLoc: (11, 20)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 0.5\tBt: 0\tRv: NO"
            u"\tIv: NO");
  ASSERT_EQ(m.EndStrokeAtPenUp(moved, nullptr), kStatusOk);
  const size_t first = stand.Lines().size();

  ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
  ASSERT_EQ(stand.Lines().size(), first + header);
  ASSERT_EQ(m.RecordStrokeHeader(moved, 0, nullptr), kStatusOk);
  const std::vector<std::u16string> all = stand.Lines();
  ASSERT_EQ(all.size(), first + header + 1);
  EXPECT_EQ(all.back(),
            u"\tWait: 0.000s\tLoc: (11, 20)\tPr: 0.5\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO"
            u"\tIv: NO");
}

// Commands recorded while the pen is down wait for the stroke to end, so the stroke keeps
// every sample: after its pen up, or after the close that pausing or the next pen down writes
// when no pen up comes. They play at once there; the stroke's own lines keep their waits, and a
// tool property between them stays in the stroke.
TEST(ScriptStrokeEventTest, CommandsWhileThePenIsDownFollowTheStroke) {
  enum class End { kPenUp, kPause, kNextPenDown };
  const struct {
    const char* name;
    End end;
  } cases[] = {
      {"pen up", End::kPenUp}, {"pause", End::kPause}, {"next pen down", End::kNextPenDown}};
  const std::u16string first =
      u"Wait: 0.000s\tEvType: Command\tCommandID: CID_Flip\tParamType: int32\tValue: { -3 }";
  const std::u16string second =
      u"Wait: 0.000s\tEvType: Command\tCommandID: CID_Flip\tParamType: flag\tValue: { true }";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeRecordingStand stand;
    CScriptManager& m = stand.Manager();
    ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
    plat::AdvanceManualClock(4'000);
    ASSERT_EQ(m.RecordStrokeHeader(Pen(30, 30, 1), 0, nullptr), kStatusOk);
    plat::AdvanceManualClock(5'000);
    m.RecordCommand(gCString(u"CID_Flip"), gCString(u"int32"), gCString(u"-3"));
    EXPECT_TRUE(m.IsStrokeBlockOpen());
    EXPECT_EQ(stand.fx.TempFiles().size(), 2u) << "the command is held in a file of its own";
    plat::AdvanceManualClock(5'000);
    ASSERT_EQ(m.RecordSetToolProperty(0xB2D05F5Eu, 0.25f), kStatusOk);
    m.RecordCommand(gCString(u"CID_Flip"), gCString(u"flag"), gCString(u"true"));
    plat::AdvanceManualClock(6'000);
    ASSERT_EQ(m.RecordStrokeHeader(Pen(32, 30, 1), 0, nullptr), kStatusOk);

    std::vector<std::u16string> expected = kHeaderLines;
    expected.push_back(
        u"\tWait: 0.000s\tLoc: (30, 30)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO"
        u"\tIv: NO");
    expected.push_back(u"\tWait: 0.010s\tToolProp\t{ 0x0B2D05F5E (), 0.25 }");
    expected.push_back(
        u"\tWait: 0.006s\tLoc: (32, 30)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0\tRv: NO"
        u"\tIv: NO");
    switch (c.end) {
      case End::kPenUp:
        plat::AdvanceManualClock(2'000);
        ASSERT_EQ(m.EndStrokeAtPenUp(Pen(33, 30, 1), nullptr), kStatusOk);
        expected.push_back(
            u"\tWait: 0.002s\tLoc: (33, 30)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0"
            u"\tRv: NO\tIv: NO");
        expected.push_back(u"</StrokeEvent>");
        break;
      case End::kPause:
        ASSERT_EQ(m.SetPaused(true), kStatusOk);
        ASSERT_EQ(m.SetPaused(false), kStatusOk);
        expected.push_back(u"</StrokeEvent>\t\t// Close stroke block");
        break;
      case End::kNextPenDown:
        ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
        expected.push_back(u"</StrokeEvent>\t\t// Close stroke block");
        break;
    }
    expected.push_back(first);
    expected.push_back(second);
    if (c.end == End::kNextPenDown)
      expected.insert(expected.end(), kHeaderLines.begin(), kHeaderLines.end());
    EXPECT_EQ(stand.Lines(), expected);
    EXPECT_EQ(m.IsStrokeBlockOpen(), c.end == End::kNextPenDown);
    // The held lines' own file is gone once they are written.
    EXPECT_EQ(stand.fx.TempFiles().size(), 1u);
    // A later event is written at once, its wait counted from the stroke's last line.
    if (c.end == End::kPenUp) {
      plat::AdvanceManualClock(7'000);
      m.RecordCommand(gCString(u"CID_Flip"), gCString(u"int32"), gCString(u"1"));
      EXPECT_EQ(
          stand.Lines().back(),
          u"Wait: 0.007s\tEvType: Command\tCommandID: CID_Flip\tParamType: int32\tValue: { 1 }");
    }
    EXPECT_EQ(m.GetWriteFailure(), kStatusOk);
  }
}

// A recording thrown away while the pen is down takes the held events' file with it.
TEST(ScriptStrokeEventTest, DiscardingARecordingMidStrokeRemovesTheHeldEvents) {
  StrokeRecordingStand stand;
  CScriptManager& m = stand.Manager();
  ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
  m.RecordCommand(gCString(u"CID_Flip"), gCString(u"int32"), gCString(u"-3"));
  ASSERT_EQ(stand.fx.TempFiles().size(), 2u);
  ASSERT_EQ(m.CloseScript(), kStatusOk);
  EXPECT_TRUE(stand.fx.TempFiles().empty());
  EXPECT_FALSE(m.IsStrokeBlockOpen());
}

// With no folder to hold the events in, the stroke is closed before the command, as older
// scripts have it, and the command is written at once.
TEST(ScriptStrokeEventTest, WithNowhereToHoldACommandTheStrokeClosesFirst) {
  StrokeRecordingStand stand;
  CScriptManager& m = stand.Manager();
  ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
  ASSERT_EQ(m.RecordStrokeHeader(Pen(30, 30, 1), 0, nullptr), kStatusOk);
  {
    ScopedEnvVar gone("TMPDIR", stand.fx.Path("missing"));
    m.RecordCommand(gCString(u"CID_Flip"), gCString(u"int32"), gCString(u"-3"));
  }
  EXPECT_FALSE(m.IsStrokeBlockOpen());
  ASSERT_EQ(m.EndStrokeAtPenUp(Pen(31, 30, 1), nullptr), kStatusOk);
  const std::vector<std::u16string> lines = stand.Lines();
  ASSERT_EQ(lines.size(), kHeaderLines.size() + 3);
  EXPECT_EQ(lines[kHeaderLines.size() + 1], u"</StrokeEvent>\t\t// Close stroke block");
  EXPECT_EQ(lines.back(),
            u"Wait: 0.000s\tEvType: Command\tCommandID: CID_Flip\tParamType: int32\tValue: { -3 }");
  EXPECT_EQ(m.GetWriteFailure(), kStatusOk);
}

TEST(ScriptStrokeEventTest, ToolPropertyInsideAndOutsideAStroke) {
  StrokeRecordingStand stand;
  CScriptManager& m = stand.Manager();
  ASSERT_EQ(m.RecordSetToolProperty(0xB2D05F5Eu, 0.5f), kStatusOk);
  ASSERT_EQ(m.RecordStroke(SampleRecord()), kStatusOk);
  plat::AdvanceManualClock(5'000);
  ASSERT_EQ(m.RecordSetToolProperty(0xB2D05F5Eu, 0.25f), kStatusOk);
  EXPECT_TRUE(m.IsStrokeBlockOpen());
  const std::vector<std::u16string> lines = stand.Lines();
  ASSERT_EQ(lines.size(), kHeaderLines.size() + 2);
  // Without a string table the property's name is empty.
  EXPECT_EQ(lines[0],
            u"Wait: 0.000s\tEvType: Command\tCommandID: SetToolProperty\tParamType: ToolProp"
            u"\tValue: { 0x0B2D05F5E (), 0.5 }");
  EXPECT_EQ(lines.back(), u"\tWait: 0.000s\tToolProp\t{ 0x0B2D05F5E (), 0.25 }");
}

// Binary data of 0, 200 and 201 bytes, from a memory stream and from a stream read back.
TEST(ScriptStrokeEventTest, BinaryDataLines) {
  for (const size_t size : {size_t{0}, size_t{200}, size_t{201}}) {
    StrokeRecordingStand stand;
    CScriptManager& m = stand.Manager();
    gCMemFile data;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i == 1 ? 0xFF : i & 0x7F);
    if (size) {
      ASSERT_EQ(data.WriteBytes(bytes.data(), size), kStatusOk);
    }
    ASSERT_EQ(m.WriteMemoryBinaryData(data), kStatusOk);
    const std::vector<std::u16string> memLines = stand.Lines();
    ASSERT_EQ(memLines.size(), size == 0 ? 0u : (size + 199) / 200) << size;
    (void)data.Seek(size / 2);
    ASSERT_EQ(m.WriteBinaryData(&data), kStatusOk);
    EXPECT_EQ(data.Tell(), static_cast<int64_t>(size / 2));
    const std::vector<std::u16string> lines = stand.Lines();
    ASSERT_EQ(lines.size(), memLines.size() * 2);
    for (size_t k = 0; k < memLines.size(); ++k) {
      EXPECT_EQ(lines[memLines.size() + k], memLines[k]);
      const std::u16string& line = memLines[k];
      ASSERT_EQ(line.substr(0, 4), u"\t\t\t\t");
      const size_t n = k + 1 < memLines.size() ? 200 : size - 200 * k;
      ASSERT_EQ(line.size(), 4 + n);
      for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(line[4 + i], 0x2500u + static_cast<unsigned char>(bytes[200 * k + i]));
    }
  }
}

TEST(ScriptStrokeEventTest, WriterStopsAtTheStreamsReadFailure) {
  // A stream whose reads fail: the writer answers the failure and writes nothing more.
  class FailingReads final : public gCStream {
   public:
    FailingReads() : gCStream(StreamKind::kMemory) {}
    gCStatus ReadBytes(void*, uint64_t) override { return kStatusReadWrite; }
    gCStatus ReadCounted(void*, uint64_t, uint64_t*) override { return kStatusReadWrite; }
    gCStatus ReadAnsiText(gCString*) override { return kStatusReadWrite; }
    gCStatus ReadString(gCString*) override { return kStatusReadWrite; }
    gCStatus ReadLine(gCString*) override { return kStatusReadWrite; }
    gCStatus WriteBytes(const void*, uint64_t) override { return kStatusReadWrite; }
    gCStatus WriteAnsiText(const gCString&, uint32_t) override { return kStatusReadWrite; }
    gCStatus WriteString(const gCString&, uint32_t) override { return kStatusReadWrite; }
    gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return kStatusReadWrite; }
    gCStatus Rewind() override { return kStatusOk; }
    gCStatus SeekToEnd() override { return kStatusOk; }
    int64_t Tell() override { return 0; }
    gCStatus GetPosition(uint64_t* p) override {
      *p = 0;
      return kStatusOk;
    }
    gCStatus Seek(uint64_t) override { return kStatusOk; }
    gCStatus SetLength(uint64_t) override { return kStatusReadWrite; }
    uint32_t IsEOF() override { return 0; }
    int64_t GetLength() override { return 500; }

   protected:
    bool IsUsable() const override { return true; }
  };
  StrokeRecordingStand stand;
  FailingReads source;
  EXPECT_EQ(stand.Manager().WriteBinaryData(&source), kStatusReadWrite);
  EXPECT_TRUE(stand.Lines().empty());
}

}  // namespace strokeevents
}  // namespace kvrec
