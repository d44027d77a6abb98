/*
 * Drives a script manager through recording, saving to a chosen destination and embedding in a
 * painting, and checks the bytes and the state that each leaves behind. Record sets up a live
 * recording. The saving tests queue a destination in the fixture's host and then call Stop, which
 * takes it. The embedding tests turn the recording into a byte string with Embedded, hand that to
 * Restore and call ResumeRecording afterwards. RecordOf builds such a byte string by hand, so that
 * single fields can be made wrong.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/core/ChunkHeader.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "support/ImageFixtures.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace {

// A recording with project data, two events and the author fields filled in.
void Record(RecordingFixture& fx, CProjectInfo& info) {
  // The project data has to be in place before WriteScriptHeader, because the painting's name and
  // size are written with the header.
  info.width = 64;
  info.height = 64;
  info.name = gCString(u"pic");
  fx.engine.info = &info;
  // ASSERT macros need a function that returns void. A failure here leaves Record alone, and the
  // test that called it goes on.
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  gCStream* out = fx.manager->GetOutputStream();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(
      out->WriteString(fx.manager->BeginCommandEvent().Concat(gCString(u"\tCommandID: A")), 1),
      kStatusOk);
  ASSERT_EQ(out->WriteString(gCString(u"Wait: 0.5"), 1), kStatusOk);
  // These fields are set after the header is already written, so they are not in its text and Stop
  // has to insert them. The quotes, the backslash and the percent sign are there to exercise
  // escaping.
  ScriptHeaderInfo& h = fx.manager->header;
  h.authorName = gCString(u"Ann \"A\"");
  h.scriptName = gCString(u"name");
  h.comment = gCString(u"a\\b 50%");
  h.scriptType = gCString(u"demo");
}

TEST(ScriptSavingTest, AuthorDataInsertedAndReadBack) {
  RecordingFixture fx;
  CProjectInfo info;
  Record(fx, info);
  InstallImageCodecs();
  ClearImageCodecTables();
  ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  // One 32-bit value for each of the 24 pixels. The sides differ, so a swapped width and height
  // would show when the image is read back.
  std::vector<uint32_t> pixels(6 * 4, 0xFF102030u);
  fx.manager->header.previewImage = fixtures::Make32(6, 4, pixels);
  // Without the flush, text still held by the stream would be missing from the bytes taken for
  // comparison.
  ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
  const std::string before = ReadWhole(fx.RecordingPath());
  // Taken before Stop, since it marks the offset where the author data is going to be inserted.
  const uint64_t headerEnd = fx.manager->GetHeaderEnd();
  const std::string target = fx.Path("out.ksr");
  // The destination exists already, so the save has to replace a file and not merely create one.
  WriteWhole(target, "old script");
  fx.host.answers.push_back({kStatusOk, target});
  ASSERT_EQ(fx.manager->Stop(), kStatusOk);
  // The name proposed to the user is the header's script name.
  EXPECT_EQ(fx.host.proposals, std::vector<std::u16string>{u"name"});
  const std::string after = ReadWhole(target);
  // Every byte outside the insertion is as it was.
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, headerEnd), before.substr(0, headerEnd));
  // The old tail has to stand at the very end of the new file. With a header end of 100, 300 bytes
  // before and 450 after, the last 200 bytes must equal the old ones from offset 100, and the 150
  // bytes from offset 100 are the insertion.
  EXPECT_EQ(after.substr(after.size() - (before.size() - headerEnd)), before.substr(headerEnd));
  const std::u16string inserted = Utf16(after.substr(headerEnd, after.size() - before.size()), 0);
  // Searching backwards from position 0 can match at the start alone, so this is a starts-with
  // test. Quotes, backslashes and percent signs each gain a backslash: a\b 50% is written as a\\b
  // 50\%.
  EXPECT_EQ(inserted.rfind(u"    // === Author data\r\n    Author Name: \"Ann \\\"A\\\"\"\r\n"
                           u"    Script Name: \"name\"\r\n    Comment: \"a\\\\b 50\\%\"\r\n"
                           u"    Script Type: \"demo\"\r\n    Script Feature Flags: 0x000000000\r\n"
                           u"    Preview Image: {\r\n",
                           0),
            0u);
  EXPECT_NE(inserted.find(u"    }    // End of preview image binary data.\r\n"),
            std::u16string::npos);
  // After a successful save the manager is idle, with the saved file as its playback path.
  EXPECT_EQ(fx.manager->GetState(), 0u);
  EXPECT_EQ(Text8(fx.manager->GetPlaybackPath()), target);

  // The saved file is a script whose header gives every field back.
  CScriptManager reader;
  const gCString path = PathOf(target);
  // A second manager does the reading, so the values must come from the file and not from the
  // header still in memory.
  ASSERT_EQ(reader.OpenForPlayback(&path), kStatusOk);
  const ScriptHeaderInfo& h = reader.header;
  EXPECT_EQ(Text8(h.authorName), "Ann \"A\"");
  EXPECT_EQ(Text8(h.scriptName), "name");
  EXPECT_EQ(Text8(h.comment), "a\\b 50%");
  EXPECT_EQ(Text8(h.scriptType), "demo");
  EXPECT_EQ(Text8(h.paintingName), "pic");
  EXPECT_EQ(h.paintingWidth, 64u);
  EXPECT_EQ(h.maskEdgeWidth, 640u);
  EXPECT_EQ(h.maskEdgeHeight, 480u);
  EXPECT_EQ(h.featureFlags, 0u);
  ASSERT_NE(h.previewImage, nullptr);
  EXPECT_EQ(h.previewImage->GetWidth(), 6);
  EXPECT_EQ(h.previewImage->GetHeight(), 4);
}

// A failed Stop has to be repeatable. Each attempt uses up one queued answer and must leave the
// manager in state 2, the state of a paused recording, with the same recording file, so that the
// third attempt can succeed.
TEST(ScriptSavingTest, FailedSaveKeepsDestinationAndRecording) {
  RecordingFixture fx;
  CProjectInfo info;
  Record(fx, info);
  const std::string recording = fx.RecordingPath();
  // A destination whose folder is missing cannot be written.
  fx.host.answers.push_back({kStatusOk, fx.Path("missing/out.ksr")});
  EXPECT_NE(fx.manager->Stop(), kStatusOk);
  EXPECT_EQ(fx.manager->GetState(), 2u);
  EXPECT_EQ(fx.RecordingPath(), recording);
  EXPECT_TRUE(std::filesystem::exists(recording));
  EXPECT_EQ(fx.manager->IsRecordingUnsaved(), 1u);
  // A destination that is a folder is never replaced, nor what it holds.
  const std::string folder = fx.Path("taken");
  std::filesystem::create_directory(folder);
  WriteWhole(folder + "/inside", "old");
  fx.host.answers.push_back({kStatusOk, folder});
  EXPECT_NE(fx.manager->Stop(), kStatusOk);
  EXPECT_EQ(ReadWhole(folder + "/inside"), "old");
  EXPECT_EQ(fx.manager->GetState(), 2u);
  EXPECT_EQ(fx.RecordingPath(), recording);
  // And the recording can still be saved, whole.
  fx.host.answers.push_back({kStatusOk, fx.Path("good.ksr")});
  ASSERT_EQ(fx.manager->Stop(), kStatusOk);
  // The length is given because the text holds zero bytes, at which a plain literal would end. The
  // 16 bytes are the eight 16-bit characters "Wait: 0.", low byte first. Where a digit follows a
  // zero byte, the escape has three octal digits so that it does not swallow the digit.
  EXPECT_NE(ReadWhole(fx.Path("good.ksr")).find(std::string("W\0a\0i\0t\0:\0 \0000\0.\0005", 16)),
            std::string::npos);
}

// The painting records of a recording, saved and read back into a fresh manager.
std::string Embedded(RecordingFixture& fx) {
  gCMemFile stream;
  // EXPECT is used because ASSERT cannot return from a function that yields a value.
  EXPECT_EQ(fx.manager->SaveToPainting(&stream), kStatusOk);
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

gCStatus Restore(CScriptManager& manager, const std::string& record) {
  CMemBlock block;
  EXPECT_TRUE(block.SetSize(record.size(), 0));
  std::copy(record.begin(), record.end(), block.GetData());
  gCMemFile stream(&block);
  ChunkHeader outer;
  // The outer header is consumed here; ReadFromPainting starts at the payload and is told its
  // size.
  EXPECT_EQ(ReadChunkHeader(&stream, &outer), kStatusOk);
  EXPECT_EQ(outer.tag, 0xFF004280u);
  return manager.ReadFromPainting(&stream, outer.size);
}

TEST(ScriptEmbeddingTest, RecordingResumesFromThePainting) {
  for (const bool paused : {false, true}) {
    RecordingFixture fx;
    CProjectInfo info;
    Record(fx, info);
    // Added as 9 and 3, the tools come back in ascending order below.
    ASSERT_EQ(fx.manager->AddRecordedTool(9), kStatusOk);
    ASSERT_EQ(fx.manager->AddRecordedTool(3), kStatusOk);
    fx.manager->fillTextureRecorded = 1;
    fx.manager->header.featureFlags = 0x34;
    if (paused) {
      ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);
    }
    const std::string record = Embedded(fx);
    const uint64_t headerEnd = fx.manager->GetHeaderEnd();
    // A paused recording has no output stream, so the extra line is written in the other case
    // alone.
    ASSERT_EQ(fx.manager->GetOutputStream() != nullptr, !paused);
    if (!paused) {
      // Recording goes on at the end of the same file after the embedding.
      ASSERT_EQ(fx.manager->GetOutputStream()->WriteString(gCString(u"Wait: 1"), 1), kStatusOk);
    }
    const std::string text = ReadWhole(fx.RecordingPath());

    fx.manager->DiscardRecording();
    // The discard offers to save; the user declines, and the painting opens.
    EXPECT_EQ(fx.manager->GetState(), 0u);
    EXPECT_TRUE(fx.manager->GetRecordingPath().IsEmpty());
    // Cleared so that the states checked below are those sent by the resume.
    fx.ui.messages.clear();
    ASSERT_EQ(Restore(*fx.manager, record), kStatusOk);
    ASSERT_EQ(fx.manager->ResumeRecording(), kStatusOk);
    EXPECT_EQ(fx.manager->GetState(), paused ? 2u : 1u);
    EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{paused ? 2u : 1u});
    EXPECT_EQ(fx.host.calls.back(), "ShowRecordStrip");
    // The header end travels in the record; without it a later save could not place the author
    // data.
    EXPECT_EQ(fx.manager->GetHeaderEnd(), headerEnd);
    EXPECT_EQ(fx.manager->header.featureFlags, 0x34u);
    EXPECT_EQ(fx.manager->fillTextureRecorded, 1u);
    ASSERT_EQ(fx.manager->RecordedTools().Count(), 2);
    EXPECT_EQ(fx.manager->RecordedTools()[0], 3u);
    EXPECT_EQ(fx.manager->RecordedTools()[1], 9u);
    // The restored text is the one embedded, without what came after the embedding.
    const std::string restored = ReadWhole(fx.RecordingPath());
    // The recorded file's bytes begin at offset 24 of the record. Cutting at the restored size
    // leaves out the chunks that follow.
    EXPECT_EQ(restored, record.substr(24, restored.size()));
    // The sizes are equal when paused, as no line was added after the embedding.
    EXPECT_LE(restored.size(), text.size());

    // Saving later puts the author data at the header end.
    fx.host.answers.push_back({kStatusOk, fx.Path("later.ksr")});
    ASSERT_EQ(fx.manager->Stop(), kStatusOk);
    const std::string saved = ReadWhole(fx.Path("later.ksr"));
    EXPECT_EQ(saved.substr(0, headerEnd), restored.substr(0, headerEnd));
    // 48 bytes are the 24 characters of this line, its line break included.
    EXPECT_EQ(Utf16(saved.substr(headerEnd, 48), 0), u"    // === Author data\r\n");
  }
}

// Having nothing to embed is no error: SaveToPainting succeeds and writes no bytes.
TEST(ScriptEmbeddingTest, NoRecordWithoutARecording) {
  RecordingFixture fx;
  EXPECT_EQ(Embedded(fx), "");
}

// A record 0xFF004280 of our own making: the file, then the fields a case changes.
std::string RecordOf(const std::string& file, uint64_t headerEnd, uint32_t count,
                     uint32_t toolsSize) {
  gCMemFile stream;
  ChunkSizePatch outer;
  EXPECT_EQ(BeginChunk(&stream, 0xFF004280, &outer), kStatusOk);
  EXPECT_EQ(WriteChunk(&stream, 0xFF004281, file.data(), static_cast<int32_t>(file.size())),
            kStatusOk);
  EXPECT_EQ(WriteChunkUInt64(&stream, 0xFF004283, headerEnd), kStatusOk);
  // toolsSize covers the count and the entries after it, whatever the count claims. A size of 12
  // gives the entries 4 and 8, and a size of 8 gives just the 4.
  EXPECT_EQ(WriteChunkHeader(&stream, 0xFF004286, toolsSize), kStatusOk);
  EXPECT_EQ(stream.WriteUInt32(count), kStatusOk);
  for (uint32_t i = 4; i < toolsSize; i += 4) EXPECT_EQ(stream.WriteUInt32(i), kStatusOk);
  // This chunk follows the tools, so reading 0x77 back shows that a wrong count did not throw the
  // reader off its place.
  EXPECT_EQ(WriteChunkUInt32(&stream, 0xFF004284, 0x77), kStatusOk);
  EXPECT_EQ(EndChunk(&stream, outer), kStatusOk);
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

TEST(ScriptEmbeddingTest, DamagedRecordsLeaveNoRecording) {
  const std::string file = ScriptBytes({u"<Header>", u"</Header>", u"<Events>"});
  // A bad tool count costs the tool list alone, while a bad file or header end costs the whole
  // recording. The count 0x40000001 times four is 0x100000004, which 32 bits cut to 4, exactly the
  // bytes present after the count, so a narrow multiplication would accept it.
  const struct {
    const char* name;
    std::string record;
    gCStatus status;
    int tools;
  } cases[] = {
      {"sound", RecordOf(file, 10, 2, 12), kStatusOk, 2},
      {"count times four wraps in 32 bits", RecordOf(file, 10, 0x40000001u, 8), kStatusOk, 0},
      {"count larger than the record", RecordOf(file, 10, 3, 8), kStatusOk, 0},
      {"header end of 0", RecordOf(file, 0, 1, 8), kStatusReadWrite, 0},
      {"header end past the file", RecordOf(file, file.size() + 1, 1, 8), kStatusReadWrite, 0},
      {"empty recorded file", RecordOf("", 10, 1, 8), kStatusReadWrite, 0},
      {"payload longer than the painting", RecordOf(file, 10, 1, 8).substr(0, 60), kStatusReadWrite,
       0},
  };
  // A fixture for each case keeps the temporary files of one case out of the next one's check.
  for (const auto& c : cases) {
    RecordingFixture fx;
    EXPECT_EQ(Restore(*fx.manager, c.record), c.status) << c.name;
    EXPECT_EQ(fx.manager->RecordedTools().Count(), c.tools) << c.name;
    if (c.status == kStatusOk) {
      EXPECT_EQ(fx.manager->header.featureFlags, 0x77u) << c.name;
      EXPECT_EQ(ReadWhole(fx.RecordingPath()), file) << c.name;
      continue;
    }
    // Nothing is left to resume, and no file is left behind.
    EXPECT_TRUE(fx.manager->GetRecordingPath().IsEmpty()) << c.name;
    EXPECT_TRUE(fx.TempFiles().empty()) << c.name;
    // Resuming with nothing restored succeeds and leaves the manager idle.
    ASSERT_EQ(fx.manager->ResumeRecording(), kStatusOk);
    EXPECT_EQ(fx.manager->GetState(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace kvrec
