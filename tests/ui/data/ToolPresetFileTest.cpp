// Tool preset files: the writer's records read back, the header and version rules, records in
// any order, the old tool names, sizes that would wrap or run past the end, and applying a
// preset to the current tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "PresetTestSupport.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/ChunkHeader.h"
#include "ui/data/CKV3ToolPreset.h"

namespace presettest {
namespace {

// The command id GetTool must give for a preset of the oil brush. It is written out as a number,
// so the check does not rest on a table lookup agreeing with itself.
constexpr uint32_t kOilCommand = 0xB2DFA06Fu;

// A file made record by record, for the cases our writer never makes.
struct PresetBytes {
  // Each call below appends at the file's position and nothing rewinds, so the order of calls is
  // the order of records. A read that follows starts with the position behind the last record and
  // has to go back to the start itself.
  gCMemFile file;
  // The builders return the object so that calls can be chained. That rules out ASSERT_EQ, which
  // needs a function returning void, so a failed write is noted and the chain goes on.
  PresetBytes& Text(uint32_t tag, const char16_t* text) {
    EXPECT_EQ(WriteChunkString(&file, tag, gCString(text)), kStatusOk);
    return *this;
  }
  PresetBytes& Word(uint32_t tag, uint32_t value) {
    EXPECT_EQ(WriteChunkUInt32(&file, tag, value), kStatusOk);
    return *this;
  }
  PresetBytes& Reals(uint32_t tag, float a, float b, float c) {
    const float values[3] = {a, b, c};
    EXPECT_EQ(WriteChunkFloat3(&file, tag, values), kStatusOk);
    return *this;
  }
  PresetBytes& Real(uint32_t tag, float a) {
    EXPECT_EQ(WriteChunkFloat32(&file, tag, a), kStatusOk);
    return *this;
  }
  // Writes the record head by hand: a 4-byte tag, then an 8-byte size, then the payload. The size
  // is not checked against the payload, which lets a test lie about it: Raw(99, 3, {1, 2, 3}) is a
  // sound record of 15 bytes, while a size of 1000 with 4 bytes claims data that is not there.
  PresetBytes& Raw(uint32_t tag, uint64_t size, const std::vector<uint8_t>& payload) {
    EXPECT_EQ(file.WriteUInt32(tag), kStatusOk);
    EXPECT_EQ(file.WriteUInt64(size), kStatusOk);
    if (!payload.empty()) {
      EXPECT_EQ(file.WriteBytes(payload.data(), payload.size()), kStatusOk);
    }
    return *this;
  }
  // Starts a file with the two records the reader wants first, header then version. The defaults
  // make an acceptable pair, and a test passes its own values to spoil one of them.
  PresetBytes& Head(const char16_t* header = kToolPresetHeader, uint32_t version = 2) {
    return Text(kPresetTagHeader, header).Word(kPresetTagVersion, version);
  }
};

class ToolPresetFile : public PresetStand {
 protected:
  // The oil tool's settings record as the tool writes it now.
  std::vector<uint8_t> OilRecord() {
    // Asks the tool at the time of the call, so the bytes follow the present grain. A test that
    // compares them with a written preset must not change the tool in between.
    gCMemFile record;
    EXPECT_EQ(oil.WriteSettings(&record), kStatusOk);
    return Bytes(record);
  }
  std::string Keep(const std::string& name, PresetBytes& bytes) {
    const std::string path = root + "/files/" + name;
    Save(path, bytes.file);
    return path;
  }
  gCStatus ReadPath(CKV3ToolPreset& preset, const std::string& path, uint32_t headerOnly = 0) {
    // The reference ends with this call. A preset that is asked for its path or applied later must
    // therefore hold the path on its own.
    const gCFRef ref(Text(path));
    return preset.Read(&ref, headerOnly);
  }
};

TEST_F(ToolPresetFile, WrittenPresetReadsBackWithIconToolFlagsPaintAndSettings) {
  oil.grain = 0.75f;
  CKV3ToolPreset made;
  CImage icon;
  // Width and height differ, so an icon read back with the two swapped would fail.
  ASSERT_EQ(icon.Create(5, 4), kStatusOk);
  ASSERT_EQ(made.SetIcon(&icon), kStatusOk);
  // The two flags get opposite values to show up a mix-up. A size flag of 0 also proves that its
  // record was read, because a file without that record gives 1.
  made.colourFlag = 1;
  made.sizeFlag = 0;
  gCMemFile file;
  // Only the icon and the flags were set on the preset. Write takes the tool, its settings and the
  // paint values from the current paint state, which is where the 0.2, 0.6 and 0.7 expected below
  // come from.
  ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);
  EXPECT_TRUE(CKV3ToolPreset::IsPresetFile(&file));
  EXPECT_EQ(file.Tell(), 0);

  CKV3ToolPreset read;
  ASSERT_EQ(read.ReadFromStream(&file, 0), kStatusOk);
  EXPECT_EQ(read.IsLoaded(), 1u);
  EXPECT_EQ(read.GetTool(), kOilCommand);
  EXPECT_EQ(read.colourFlag, 1u);
  EXPECT_EQ(read.sizeFlag, 0u);
  EXPECT_FLOAT_EQ(read.colourA[1], 0.2f);
  EXPECT_FLOAT_EQ(read.colourB[2], 0.6f);
  EXPECT_FLOAT_EQ(read.metallic, 0.7f);
  ASSERT_NE(read.GetIcon(), nullptr);
  EXPECT_EQ(read.GetIcon()->GetWidth(), 5);
  EXPECT_EQ(read.GetIcon()->GetHeight(), 4);
  ASSERT_NE(read.GetSettings(), nullptr);
  EXPECT_EQ(Bytes(*read.GetSettings()), OilRecord());
}

// The records as the writer lays them out, with and without an icon: tags in their order, and
// the sizes of those whose size is fixed.
TEST_F(ToolPresetFile, TheWriterPutsTheRecordsInTheirOrder) {
  for (const bool withIcon : {true, false}) {
    SCOPED_TRACE(withIcon ? "with an icon" : "without an icon");
    CKV3ToolPreset made;
    CImage icon;
    ASSERT_EQ(icon.Create(3, 3), kStatusOk);
    if (withIcon) {
      ASSERT_EQ(made.SetIcon(&icon), kStatusOk);
    }
    gCMemFile file;
    ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);
    const std::vector<uint8_t> bytes = Bytes(file);
    std::vector<uint32_t> tags;
    std::vector<uint64_t> sizes;
    size_t at = 0;
    // Walks the records by their own sizes. The 12 is the record head, 4 bytes of tag and 8 of
    // size, so a version record with its 4-byte value moves the position on by 16.
    while (at + 12 <= bytes.size()) {
      uint32_t tag = 0;
      uint64_t size = 0;
      std::memcpy(&tag, bytes.data() + at, 4);
      std::memcpy(&size, bytes.data() + at + 4, 8);
      tags.push_back(tag);
      sizes.push_back(size);
      at += 12 + static_cast<size_t>(size);
    }
    // Ending exactly at the file's length shows that no size overshoots and that no stray bytes
    // follow the last record.
    EXPECT_EQ(at, bytes.size());
    std::vector<uint32_t> order{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Index 2 holds tag 3, the icon. Without one the writer leaves the record out altogether
    // instead of writing it empty, so nine records remain.
    if (!withIcon) order.erase(order.begin() + 2);
    ASSERT_EQ(tags, order);
    // The later records are counted from the end so that the same checks serve both passes. The
    // settings, at last - 5, are index 4 with an icon and index 3 without. The version stands
    // before the icon, so index 1 fits both.
    const size_t last = sizes.size() - 1;
    EXPECT_EQ(sizes[1], 4u);
    EXPECT_EQ(sizes[last - 4], 4u);   // size flag
    EXPECT_EQ(sizes[last - 3], 4u);   // colour flag
    EXPECT_EQ(sizes[last - 2], 12u);  // colour A
    EXPECT_EQ(sizes[last - 1], 12u);  // colour B
    EXPECT_EQ(sizes[last], 4u);       // metallic
    EXPECT_EQ(sizes[last - 5], OilRecord().size());
  }
}

TEST_F(ToolPresetFile, WriteWithoutStreamOrToolFails) {
  CKV3ToolPreset preset;
  EXPECT_EQ(preset.Write(nullptr, nullptr), kStatusBadParameter);
  paint.tool = nullptr;
  gCMemFile file;
  EXPECT_EQ(preset.Write(&file, nullptr), kStatusCreateFailed);
}

TEST_F(ToolPresetFile, HeaderTextVersionAndFirstRecordsDecide) {
  struct Case {
    const char* what;
    const char16_t* header;
    uint32_t version;
    gCStatus expected;
    bool isPreset;  // the file test reads no version
  };
  // Blanks around the header text are trimmed, but its case must match, unlike that of tool names.
  // Versions 1 and 3 are both refused by the read, while the file test still says yes to them.
  const Case cases[] = {
      {"exact", kToolPresetHeader, 2, kStatusOk, true},
      {"blanks around", u" \t\r\nKolvane3ToolPreset \t\r\n", 2, kStatusOk, true},
      {"other case", u"kolvane3toolpreset", 2, kStatusBadParameter, false},
      {"empty", u"", 2, kStatusBadParameter, false},
      {"version 3", kToolPresetHeader, 3, kStatusBadParameter, true},
      {"version 1", kToolPresetHeader, 1, kStatusBadParameter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetBytes bytes;
    bytes.Head(c.header, c.version).Text(kPresetTagToolName, u"Oil Brush");
    CKV3ToolPreset preset;
    EXPECT_EQ(preset.ReadFromStream(&bytes.file, 0), c.expected);
    EXPECT_EQ(CKV3ToolPreset::IsPresetFile(&bytes.file), c.isPreset);
    EXPECT_EQ(bytes.file.Tell(), 0);
  }
  // The records must come in order: header, then version.
  PresetBytes swapped;
  swapped.Word(kPresetTagVersion, 2).Text(kPresetTagHeader, kToolPresetHeader);
  CKV3ToolPreset preset;
  EXPECT_EQ(preset.ReadFromStream(&swapped.file, 0), kStatusBadParameter);
  // Starts the file test from the middle of a record. It must look at the file from its beginning
  // and leave the position at 0, not put back the 7.
  ASSERT_EQ(swapped.file.Seek(7), kStatusOk);
  EXPECT_FALSE(CKV3ToolPreset::IsPresetFile(&swapped.file));
  EXPECT_EQ(swapped.file.Tell(), 0);
  PresetBytes noVersion;
  noVersion.Text(kPresetTagHeader, kToolPresetHeader).Text(kPresetTagToolName, u"Pencil");
  EXPECT_EQ(preset.ReadFromStream(&noVersion.file, 0), kStatusBadParameter);
}

TEST_F(ToolPresetFile, RecordsInAnyOrderWithUnknownTagsAndWithoutSizeFlag) {
  const std::vector<uint8_t> record = OilRecord();
  PresetBytes bytes;
  // The settings come before the tool name and are the oil brush's, though the name says Pencil.
  // The reader keeps them as plain bytes and does not compare the two; that is left to Apply. Tag
  // 99 is stepped over by its size of 3.
  bytes.Head()
      .Real(kPresetTagMetallic, 0.125f)
      .Raw(99, 3, {1, 2, 3})
      .Reals(kPresetTagColourB, 0.5f, 0.25f, 0.75f)
      .Raw(kPresetTagSettings, record.size(), record)
      .Word(kPresetTagColourFlag, 1)
      .Text(kPresetTagToolName, u"Pencil")
      .Reals(kPresetTagColourA, 0.3f, 0.2f, 0.1f);
  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&bytes.file, 0), kStatusOk);
  // No size flag record was written, and the flag then counts as set.
  EXPECT_EQ(preset.sizeFlag, 1u);
  EXPECT_EQ(preset.colourFlag, 1u);
  EXPECT_EQ(preset.GetTool(), 0xB2DFA070u);
  EXPECT_FLOAT_EQ(preset.metallic, 0.125f);
  EXPECT_FLOAT_EQ(preset.colourA[0], 0.3f);
  EXPECT_FLOAT_EQ(preset.colourB[2], 0.75f);
  ASSERT_NE(preset.GetSettings(), nullptr);
  EXPECT_EQ(Bytes(*preset.GetSettings()), record);
}

TEST_F(ToolPresetFile, OldToolNamesFindTheirCommandsInAnyCase) {
  struct Case {
    const char16_t* stored;
    const char16_t* current;
  };
  const Case cases[] = {{u"watercolour", u"Watercolor"}, {u"WaterColour", u"Watercolor"},
                        {u"FILL TOOL", u"Fill"},         {u"sticker gun", u"Sticker Spray"},
                        {u"Crayon", u"Pastel"},          {u"oil brush", u"Oil Brush"},
                        {u"  Knife\t", u"Knife"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(gCString(c.stored)));
    PresetBytes bytes;
    bytes.Head().Text(kPresetTagToolName, c.stored);
    CKV3ToolPreset preset;
    // A header-only read still finds the tool, so the command is known before any settings are
    // loaded.
    ASSERT_EQ(preset.ReadFromStream(&bytes.file, 1), kStatusOk);
    EXPECT_EQ(preset.GetTool(), FindCommandByName(gCString(c.current)));
    // Guards the comparison above, which would also hold if both lookups ended in the same "no
    // tool" value.
    EXPECT_NE(preset.GetTool(), kNoPresetTool);
  }
  PresetBytes unknown;
  unknown.Head().Text(kPresetTagToolName, u"Feather Duster");
  CKV3ToolPreset preset;
  // A tool name that matches no command is not an error of the file: the read succeeds and the
  // preset simply has no tool.
  EXPECT_EQ(preset.ReadFromStream(&unknown.file, 0), kStatusOk);
  EXPECT_EQ(preset.GetTool(), kNoPresetTool);
}

TEST_F(ToolPresetFile, SizesThatWrapOrRunPastTheEndAreRefused) {
  // The first two wrap when the 12-byte head is added: 12 + (2^64 - 1) gives 11, and 12 + (2^64 -
  // 12) gives 0, which would lead back to the same record. 1 << 63 turns negative as a signed
  // 64-bit number. 1000 wraps nowhere but reaches past the end of this small file.
  const uint64_t kWraps[] = {std::numeric_limits<uint64_t>::max(),
                             std::numeric_limits<uint64_t>::max() - 11, 1ull << 63, 1000};
  // Tag 77 is unknown to the reader, so the bound must also hold for records that are merely
  // skipped.
  for (uint32_t tag : {kPresetTagIcon, kPresetTagToolName, kPresetTagSettings, 77u}) {
    for (uint64_t size : kWraps) {
      SCOPED_TRACE(std::to_string(tag) + " " + std::to_string(size));
      PresetBytes bytes;
      bytes.Head().Raw(tag, size, {1, 2, 3, 4}).Text(kPresetTagToolName, u"Pencil");
      CKV3ToolPreset preset;
      EXPECT_EQ(preset.ReadFromStream(&bytes.file, 0), kStatusReadWrite);
    }
  }
  // The header and version records are bounded the same way.
  PresetBytes header;
  header.Raw(kPresetTagHeader, std::numeric_limits<uint64_t>::max() - 3, {0x4B, 0});
  CKV3ToolPreset preset;
  EXPECT_EQ(preset.ReadFromStream(&header.file, 0), kStatusReadWrite);
  PresetBytes version;
  version.Text(kPresetTagHeader, kToolPresetHeader).Raw(kPresetTagVersion, 2, {2, 0});
  EXPECT_EQ(preset.ReadFromStream(&version.file, 0), kStatusReadWrite);
  // A value record shorter than its value is damage, not a value.
  PresetBytes shortFlag;
  shortFlag.Head().Raw(kPresetTagColourFlag, 2, {1, 0});
  EXPECT_EQ(preset.ReadFromStream(&shortFlag.file, 0), kStatusReadWrite);
  // A short tail after the last record is the end of the file.
  PresetBytes tail;
  tail.Head().Text(kPresetTagToolName, u"Pencil");
  ASSERT_EQ(tail.file.WriteUInt16(5), kStatusOk);
  EXPECT_EQ(preset.ReadFromStream(&tail.file, 0), kStatusOk);
}

TEST_F(ToolPresetFile, PaintValuesThatAreNoNumbersAreNotTaken) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  PresetBytes bytes;
  // One bad component costs the whole colour: colour A has a sound 0.5 on either side of the NaN,
  // yet its three values stay at -1, the mark for a value not taken. The read itself still
  // succeeds.
  bytes.Head()
      .Reals(kPresetTagColourA, 0.5f, nan, 0.5f)
      .Reals(kPresetTagColourB, inf, 0.1f, 0.1f)
      .Real(kPresetTagMetallic, -inf);
  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&bytes.file, 0), kStatusOk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(preset.colourA[i], -1.0f);
    EXPECT_EQ(preset.colourB[i], -1.0f);
  }
  EXPECT_EQ(preset.metallic, -1.0f);
}

TEST_F(ToolPresetFile, HeaderOnlyLeavesSettingsThenApplyReadsTheFileAgain) {
  oil.grain = 0.875f;
  CKV3ToolPreset made;
  gCMemFile file;
  ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);
  const std::string path = root + "/files/oil.kpr";
  Save(path, file);
  // The tool now differs from the file, so the 0.875 found after Apply can only have come from the
  // stored settings.
  oil.grain = 0.5f;

  CKV3ToolPreset preset;
  ASSERT_EQ(ReadPath(preset, path, 1), kStatusOk);
  EXPECT_EQ(preset.IsLoaded(), 0u);
  EXPECT_EQ(preset.GetSettings(), nullptr);
  EXPECT_EQ(Utf8(preset.GetPresetName()), "oil");
  EXPECT_EQ(Utf8(preset.GetFullPath()), path);

  // Drops what was noted before, so that the list compared below holds the messages of Apply
  // alone.
  paint.sets.clear();
  // The header-only read left no settings, so Apply goes back to the file through the path the
  // preset kept, and the preset counts as loaded afterwards.
  ASSERT_EQ(preset.Apply(), kStatusOk);
  EXPECT_EQ(preset.IsLoaded(), 1u);
  EXPECT_FLOAT_EQ(oil.grain, 0.875f);
  EXPECT_EQ(oil.resets, 1);
  // Colour flag 0: the paint values stay; the engine and the interface hear of the preset.
  EXPECT_EQ(paint.sets, std::vector<uint32_t>{kMsgPresetSettingsRestored});
  EXPECT_EQ(ui.Ids(), std::vector<uint32_t>{kMsgPresetApplied});
  EXPECT_TRUE(presetHost.recorded.empty());
}

TEST_F(ToolPresetFile, ColourFlagSetsThePaintValuesAndRecordingWritesThePreset) {
  CKV3ToolPreset made;
  made.colourFlag = 1;
  gCMemFile file;
  ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);
  // Cleared after the write, so that the values found later must have been set from the preset.
  paint.first[0] = paint.second[0] = paint.metallic = 0.0f;
  presetHost.state = 1;
  presetHost.recordAnswer = kStatusNotWritten;

  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&file, 0), kStatusOk);
  // Apply hands back the recorder's answer as its own result. The paint values have been set all
  // the same, so a failure here does not mean that nothing changed.
  EXPECT_EQ(preset.Apply(), kStatusNotWritten);
  EXPECT_FLOAT_EQ(paint.first[0], 0.1f);
  EXPECT_FLOAT_EQ(paint.second[0], 0.4f);
  EXPECT_FLOAT_EQ(paint.metallic, 0.7f);
  ASSERT_EQ(presetHost.recorded.size(), 1u);
  EXPECT_EQ(presetHost.recorded[0].toolId, static_cast<uint32_t>(kToolOilPaint));
  EXPECT_EQ(presetHost.recorded[0].name, "Oil Brush");
  EXPECT_EQ(presetHost.recorded[0].bytes, static_cast<int64_t>(OilRecord().size()));
}

TEST_F(ToolPresetFile, PresetOfAnotherToolLoadsNothingAndSelectsTheCurrentToolAgain) {
  CKV3ToolPreset made;
  gCMemFile file;
  ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);  // written for the oil brush
  PresetTool pencil(kToolPencil);
  paint.toolId = kToolPencil;
  paint.tool = &pencil;
  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&file, 0), kStatusOk);
  // A preset for another tool is no error, but nothing of it is loaded: the pencil is not reset
  // and no applied message goes out. The one command sent carries the pencil's id, the current
  // tool's, not the oil brush's from the preset.
  EXPECT_EQ(preset.Apply(), kStatusOk);
  EXPECT_EQ(pencil.resets, 0);
  ASSERT_EQ(presetUi.commands.size(), 1u);
  EXPECT_EQ(presetUi.commands[0].id, 0xB2DFA070u);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolPresetFile, ApplyWithoutSettingsToolOrReadableFile) {
  CKV3ToolPreset empty;
  // With neither settings nor a path there is nothing to apply, which is a bad parameter. A path
  // whose file does not read, or a loaded preset without a current tool, gives kStatusCreateFailed
  // instead.
  EXPECT_EQ(empty.Apply(), kStatusBadParameter);
  const std::string path = root + "/files/broken.kpr";
  Touch(path, "not a preset");
  CKV3ToolPreset broken;
  const gCFRef ref(Text(path));
  ASSERT_EQ(broken.SetFilePath(&ref), kStatusOk);
  EXPECT_EQ(broken.Apply(), kStatusCreateFailed);
  CKV3ToolPreset made;
  gCMemFile file;
  ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);
  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&file, 0), kStatusOk);
  paint.tool = nullptr;
  EXPECT_EQ(preset.Apply(), kStatusCreateFailed);
  // A missing path and a file that is not there.
  EXPECT_EQ(preset.Read(nullptr, 0), kStatusBadParameter);
  EXPECT_EQ(CKV3ToolPreset::CreateFromFile(nullptr), nullptr);
  const gCFRef gone(Text(root + "/files/none.kpr"));
  EXPECT_EQ(CKV3ToolPreset::CreateFromFile(&gone), nullptr);
  // CreateFromFile gives an object even for the broken file, whose content no read accepts. A
  // result that is not null therefore does not promise a usable preset.
  EXPECT_NE(CKV3ToolPreset::CreateFromFile(&ref), nullptr);
}

}  // namespace
}  // namespace presettest

namespace presettest {
namespace {

TEST_F(ToolPresetFile, TheTextToolReadsItsPresetThroughItsOwnLoader) {
  CTextTool text;
  text.SetSize(0.8f);
  paint.toolId = kToolText;
  paint.tool = &text;
  gCMemFile before;
  ASSERT_EQ(text.WriteSettings(&before), kStatusOk);
  CKV3ToolPreset made;
  made.sizeFlag = 1;
  gCMemFile file;
  ASSERT_EQ(made.Write(&file, nullptr), kStatusOk);
  // Moves the size from 0.8 to 0.3 after the snapshot and the write. Equal records before and
  // after then show that Apply brought the tool back to its saved state.
  text.SetSize(0.3f);
  CKV3ToolPreset preset;
  ASSERT_EQ(preset.ReadFromStream(&file, 0), kStatusOk);
  EXPECT_EQ(preset.GetTool(), 0xB2DFA07Au);
  paint.sets.clear();
  ASSERT_EQ(preset.Apply(), kStatusOk);
  gCMemFile after;
  ASSERT_EQ(text.WriteSettings(&after), kStatusOk);
  EXPECT_EQ(Bytes(after), Bytes(before));
  // The loader's reset tells no one: the engine hears the style read, then the preset.
  EXPECT_EQ(paint.sets,
            (std::vector<uint32_t>{CTextTool::kMsgStyleWhole, kMsgPresetSettingsRestored}));
}

}  // namespace
}  // namespace presettest
