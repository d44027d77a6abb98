/*
 * Checks how the script manager turns what happens elsewhere in the program into recorded lines.
 * Two ways lead in: tools call the global ToolScriptSink, which a manager installs when it is
 * built, and property changes arrive as messages through HandleMessage. Both write only once
 * WriteScriptHeader has started a recording; outside one, a colour or metallic message from
 * another sender just updates the kept values. A line the stream refuses is remembered and shown
 * by Stop, not at the moment it is lost.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCMemFile.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace recorderhooks {

// A plain tool with the id of the brush, whose settings record the base writes.
class PlainBrush final : public CToolBase {
 public:
  explicit PlainBrush(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 10.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
};

// A stream that takes whole lines until `limit` bytes are written, then fails every write.
class FullDiskStream final : public gCStream {
 public:
  explicit FullDiskStream(uint64_t limit) : gCStream(StreamKind::kMemory), limit_(limit) {}
  // A character counts 2 bytes and a line end two more characters, so a 20-character line takes 2
  // * (20 + 2) = 44 bytes: with a limit of 300, six fit and the seventh is refused. A refused line
  // adds nothing to written_, so a shorter one may still be taken later.
  gCStatus WriteString(const gCString& text, uint32_t lineEnd) override {
    const uint64_t bytes = 2 * (static_cast<uint64_t>(text.GetLength()) + (lineEnd ? 2 : 0));
    if (written_ + bytes > limit_) return kStatusNotWritten;
    written_ += bytes;
    ++lines;
    return kStatusOk;
  }
  gCStatus WriteBytes(const void*, uint64_t) override { return kStatusNotWritten; }
  gCStatus WriteAnsiText(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus ReadBytes(void*, uint64_t) override { return kStatusReadWrite; }
  gCStatus ReadCounted(void*, uint64_t, uint64_t*) override { return kStatusReadWrite; }
  gCStatus ReadAnsiText(gCString*) override { return kStatusReadWrite; }
  gCStatus ReadString(gCString*) override { return kStatusReadWrite; }
  gCStatus ReadLine(gCString*) override { return kStatusReadWrite; }
  gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return kStatusNotWritten; }
  gCStatus Rewind() override { return kStatusOk; }
  gCStatus SeekToEnd() override { return kStatusOk; }
  int64_t Tell() override { return static_cast<int64_t>(written_); }
  gCStatus GetPosition(uint64_t* p) override {
    *p = written_;
    return kStatusOk;
  }
  gCStatus Seek(uint64_t) override { return kStatusOk; }
  gCStatus SetLength(uint64_t) override { return kStatusNotWritten; }
  uint32_t IsEOF() override { return 1; }
  int64_t GetLength() override { return static_cast<int64_t>(written_); }
  int lines = 0;

 protected:
  bool IsUsable() const override { return true; }

 private:
  uint64_t limit_;
  uint64_t written_ = 0;
};

// Message arguments travel as 64-bit integers; going through uintptr_t makes the address an
// unsigned number before it is widened.
uint64_t From(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Walks one sink through the manager's states: not recording before the header, recording after
// it, not recording while paused. PlaybackScale returns false until a script plays.
TEST(ScriptRecorderHooksTest, ToolSinkInstalledWhileTheManagerLives) {
  {
    RecordingFixture fx;
    ToolScriptSink* sink = GetToolScriptSink();
    EXPECT_NE(sink, DefaultToolScriptSink());
    EXPECT_EQ(sink->IsRecording(), 0u);
    float scale = 0.0f;
    EXPECT_FALSE(sink->PlaybackScale(&scale));
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    EXPECT_EQ(sink->IsRecording(), 1u);
    ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);
    EXPECT_EQ(sink->IsRecording(), 0u);
    // While a script plays, sizes follow the playing painting.
    fx.manager->SetScriptState(kScriptPlaying);
    fx.manager->playbackScaleX = fx.manager->playbackScaleY = 2.0f;
    ASSERT_TRUE(sink->PlaybackScale(&scale));
    EXPECT_EQ(scale, 2.0f);
    // A second manager's sink replaces it and, gone, leaves the default, not the first's.
    {
      CScriptManager second;
      EXPECT_NE(GetToolScriptSink(), sink);
    }
    // The first manager is still alive here, but its sink is no longer the installed one: sinks do
    // not stack.
    EXPECT_EQ(GetToolScriptSink(), DefaultToolScriptSink());
  }
  EXPECT_EQ(GetToolScriptSink(), DefaultToolScriptSink());
}

// RecordStroke returns kStatusOk both times, so only the open stroke block shows whether anything
// was recorded. pen.y stays 4 from the pen down, which is why the last sample reads (6, 4).
TEST(ScriptRecorderHooksTest, SinkWritesOnlyWhileRecording) {
  RecordingFixture fx;
  ToolScriptSink* sink = GetToolScriptSink();
  CStrokeRecord record;
  CToolBase::ResetStrokeRecord(&record);
  record.down.pen.x = record.down.pen.y = 4.0f;
  ASSERT_EQ(sink->RecordStroke(record), kStatusOk);
  EXPECT_FALSE(fx.manager->IsStrokeBlockOpen());
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  ASSERT_EQ(sink->RecordStroke(record), kStatusOk);
  EXPECT_TRUE(fx.manager->IsStrokeBlockOpen());
  PenState pen = record.down.pen;
  pen.x = 6.0f;
  ASSERT_EQ(sink->RecordStrokeSample(nullptr, pen, 0), kStatusOk);
  ASSERT_EQ(sink->EndRecordedStroke(nullptr, pen), kStatusOk);
  const auto lines = fx.RecordedEventLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), u"<StrokeEvent>");
  EXPECT_EQ(lines.back(), u"</StrokeEvent>");
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 26), u"\tWait: 0.000s\tLoc: (6, 4)\t");
}

// Each message comes from a sender other than the manager and returns 0 even when it is recorded.
// The first tool property puts a preset block with the tool's settings ahead of its own line; the
// second change finds the tool already listed and adds one line.
TEST(ScriptRecorderHooksTest, PropertyChangesWhileRecording) {
  RecordingFixture fx;
  PlainBrush brush(4902);
  fx.engine.tool = &brush;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  const uint64_t other = From(&fx.ui);
  CColourValue red{1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f};
  float metallic = 0.5f;
  float weight = 0.3f;
  uint32_t clean = 5;
  ToolPropertyRecord property{0xB2D05F5Eu, 0.25f};
  EXPECT_EQ(m.HandleMessage(0xFF001172u, other, From(&red), 1), 0);
  EXPECT_EQ(m.HandleMessage(0xFF00107Au, other, From(&metallic), 1), 0);
  EXPECT_EQ(m.HandleMessage(0xFF000024u, other, From(&weight), 1), 0);
  EXPECT_EQ(m.HandleMessage(0xFF000012u, other, From(&clean), 1), 0);
  // A query (flag 0) writes nothing.
  EXPECT_EQ(m.HandleMessage(0xFF000024u, other, From(&weight), 0), 0);
  EXPECT_EQ(m.HandleMessage(0xFF001072u, other, From(&property), 1), 0);
  property.value = 0.75f;
  EXPECT_EQ(m.HandleMessage(0xFF001072u, other, From(&property), 1), 0);
  const auto lines = fx.RecordedEventLines();
  const std::u16string prefix = u"Wait: 0.000s\tEvType: Command\tCommandID: ";
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], prefix + u"SetForeColour\tParamType: Pixel\tValue: { 0x0FFFF0000 }");
  EXPECT_EQ(lines[1], prefix + u"SetMetallicValue\tParamType: real\tValue: { 0.5 }");
  EXPECT_EQ(lines[2], prefix + u"SetToolWeight\tParamType: real\tValue: { 0.3 }");
  EXPECT_EQ(lines[3], prefix + u"AutoCleanTool\tParamType: flag\tValue: { true }");
  // The brush's settings once (no eraser is found), then the property.
  EXPECT_EQ(lines[4], prefix + u"ToolPreset\tToolID: 4902 ()\tTool Data: {");
  size_t at = 5;
  while (at < lines.size() && lines[at].substr(0, 4) == u"\t\t\t\t") ++at;
  EXPECT_GT(at, 5u);
  ASSERT_EQ(lines.size(), at + 3);
  EXPECT_EQ(lines[at], u"    }    // End of tool preset binary data.");
  EXPECT_EQ(lines[at + 1],
            prefix + u"SetToolProperty\tParamType: ToolProp\tValue: { 0x0B2D05F5E (), 0.25 }");
  EXPECT_EQ(lines[at + 2],
            prefix + u"SetToolProperty\tParamType: ToolProp\tValue: { 0x0B2D05F5E (), 0.75 }");
  // 4906 is listed although it yielded no preset, so being on the list means that a tool was dealt
  // with, not that its settings were written.
  const std::vector<uint32_t> tools = {4902, 4906};
  ASSERT_EQ(m.RecordedTools().Count(), 2);
  EXPECT_EQ(m.RecordedTools()[0], tools[0]);
  EXPECT_EQ(m.RecordedTools()[1], tools[1]);
}

// Zero is the number of the bit, which is set here: with featureFlags 1 the property line stands
// alone, with no preset before it and no tool listed.
TEST(ScriptRecorderHooksTest, FeatureBitZeroWritesNoPreset) {
  RecordingFixture fx;
  PlainBrush brush(4902);
  fx.engine.tool = &brush;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  m.header.featureFlags = 1;
  ToolPropertyRecord property{0xB2D05F5Eu, 0.25f};
  EXPECT_EQ(m.HandleMessage(0xFF001072u, From(&fx.ui), From(&property), 1), 0);
  const auto lines = fx.RecordedEventLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(u"SetToolProperty"), std::u16string::npos);
  EXPECT_EQ(m.RecordedTools().Count(), 0);
}

// The manager's own messages must not change the kept values. They come second each time, so had
// they been accepted, green 1 and metallic 0.75 would have replaced the other sender's blue and
// 0.25.
TEST(ScriptRecorderHooksTest, KeptColourFollowsOtherSendersOutsideRecording) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  // The sender is given as the address of the CScriptRuntime base, which can differ from that of
  // the whole object in a class with several bases.
  const uint64_t self = From(static_cast<CScriptRuntime*>(&m));
  CColourValue blue{0.0f, 0.0f, 1.0f, 0.6f, 0.5f, 1.0f, 1.0f};
  CColourValue green{0.0f, 1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 1.0f};
  float metallic = 0.25f;
  float own = 0.75f;
  EXPECT_EQ(m.HandleMessage(0xFF001172u, From(&fx.ui), From(&blue), 1), 0);
  EXPECT_EQ(m.HandleMessage(0xFF001172u, self, From(&green), 1), 0);
  EXPECT_EQ(m.HandleMessage(0xFF00107Au, From(&fx.ui), From(&metallic), 1), 0);
  EXPECT_EQ(m.HandleMessage(0xFF00107Au, self, From(&own), 1), 0);
  EXPECT_EQ(m.keptColour.blue, 1.0f);
  EXPECT_EQ(m.keptColour.green, 0.0f);
  EXPECT_EQ(m.keptMetallic, 0.25f);
  // Nothing was written: there is no recording.
  EXPECT_EQ(m.GetOutputStream(), nullptr);
}

// A failed write does not end the recording: the stroke can still be closed and later commands are
// accepted, while the failure stays set. No box appears until Stop, which shows a single one and
// then asks about saving.
TEST(ScriptRecorderHooksTest, LostLineMarksTheRecordingAndStopSaysSo) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  FullDiskStream disk(300);
  // Swapped in after the header is written, so the 300 bytes are all left for the stroke's lines.
  m.SetRecordingStream(&disk);
  CStrokeRecord record;
  CToolBase::ResetStrokeRecord(&record);
  record.down.pen.x = record.down.pen.y = 4.0f;
  (void)m.RecordStroke(record);
  EXPECT_GT(disk.lines, 0);
  EXPECT_EQ(m.GetWriteFailure(), kStatusNotWritten);
  // The pen up still closes the stroke, and the next commands go on being tried.
  (void)m.EndStrokeAtPenUp(record.down.pen, nullptr);
  EXPECT_FALSE(m.IsStrokeBlockOpen());
  m.RecordCommand(gCString(u"CID_X"), gCString(u"int32"), gCString(u"1"));
  EXPECT_EQ(m.GetWriteFailure(), kStatusNotWritten);
  EXPECT_TRUE(fx.BoxTexts().empty());
  // Stop shows the failure before the save is offered; the save is cancelled here.
  EXPECT_EQ(m.Stop(), kStatusCancelled);
  const auto& boxes = HeadlessMessageBoxes().Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"ScriptError");
  EXPECT_NE(boxes[0].text.find(u"(status 10)"), std::u16string::npos);
  EXPECT_EQ(fx.host.calls, std::vector<std::string>{"AskSave"});
  // disk was declared after fx and is destroyed before it, so the manager must let go of the
  // stream first.
  m.SetRecordingStream(nullptr);
}

// Stop returns kStatusCancelled here too, from the cancelled save, so the empty list of boxes is
// what tells a whole recording from a damaged one.
TEST(ScriptRecorderHooksTest, WholeRecordingShowsNoFailure) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  m.RecordCommand(gCString(u"CID_X"), gCString(u"int32"), gCString(u"1"));
  EXPECT_EQ(m.GetWriteFailure(), kStatusOk);
  EXPECT_EQ(m.Stop(), kStatusCancelled);
  EXPECT_TRUE(fx.BoxTexts().empty());
}

}  // namespace recorderhooks
}  // namespace kvrec
