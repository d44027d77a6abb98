/*
 * Checks the settings of four brushes, the crayon, pen, paint roller and eraser: what they list,
 * which values they accept, what a reset restores and how a saved record is read back. Each test
 * builds a ToolFakes first and then makes its brushes through MakeBrush, which registers the real
 * ones. Records for reading are assembled word by word with PutWord, PutReal and
 * RecordWithOwnBlock and go in through ReadRecord. WrittenRecord goes the other way, so that
 * WordAt can look into what a brush writes itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ToolTestSupport.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/FeltPen.h"
#include "engine/tools/brushes/PaintRoller.h"
#include "framework/core/gCMemFile.h"

namespace {

using namespace tooltest;
using BrushBytes = std::vector<uint8_t>;

// The caller owns the brush. A failed MakeTool is only recorded here, because a function that
// returns a value cannot use ASSERT; callers that go on to use the brush therefore test the
// pointer first.
std::unique_ptr<CToolBase> MakeBrush(uint32_t id) {
  RegisterBrushTools();  // over the fakes' stand-ins
  CToolBase* made = nullptr;
  EXPECT_EQ(MakeTool(id, &made), kStatusOk) << id;
  return std::unique_ptr<CToolBase>(made);
}

// The bytes are copied out because the memory file dies on return. A file without data gives an
// empty vector, which the caller's size check then reports.
BrushBytes WrittenRecord(CToolBase* tool) {
  gCMemFile file;
  EXPECT_EQ(tool->WriteSettings(&file), kStatusOk);
  const uint8_t* data = file.GetData();
  return data ? BrushBytes(data, data + file.GetSize()) : BrushBytes();
}

// Does no bounds check, so the caller must know that at + 4 bytes are there. The word is read in
// the host's byte order, which has to be low byte first to agree with PutWord.
uint32_t WordAt(const BrushBytes& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Appends the lowest byte first whatever the host's order: 24 becomes 18 00 00 00 in hex.
void PutWord(BrushBytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern instead of converting the number, so a NaN reaches the record as a NaN.
// For example 0.25 is 0x3E800000 and is stored as 00 00 80 3E.
void PutReal(BrushBytes& b, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutWord(b, bits);
}

// A record with the common block of our writer and the given own block, then `tail`.
BrushBytes RecordWithOwnBlock(uint32_t id, const BrushBytes& own, const BrushBytes& tail = {}) {
  BrushBytes b;
  PutWord(b, id);
  // Length of the common block: the six words from stroke count to auto-clean, 6 x 4 bytes.
  PutWord(b, 24);
  PutWord(b, 4);      // stroke count
  PutReal(b, 0.25f);  // size
  PutWord(b, 0);      // alternate
  PutWord(b, 100);    // travel distance
  PutReal(b, 0.5f);   // weight
  PutWord(b, 1);      // auto-clean
  // Counts the own block alone. The tail lies outside both lengths, so a reader that keeps to them
  // stops just before it.
  PutWord(b, static_cast<uint32_t>(own.size()));
  b.insert(b.end(), own.begin(), own.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// The file belongs to the caller, who can ask afterwards how far the reading went. Writing leaves
// the position at the end, hence the seek back to 0 before the brush reads.
gCStatus ReadRecord(CToolBase* tool, const BrushBytes& bytes, gCMemFile* file) {
  EXPECT_EQ(file->WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  EXPECT_EQ(file->Seek(0), kStatusOk);
  return tool->ReadSettings(file, 1);
}

// What a newly made brush must show before anything is set on it. The order of the properties and
// modifiers counts, since the test compares them index by index.
struct BrushListing {
  uint32_t id;
  std::vector<CToolProperty> properties;
  std::vector<std::vector<ToolModifier>> lists;  // 0 to 3
  // Expected value of the length word in front of the own block, not the size of the whole record.
  uint32_t ownBytes;
  uint32_t autoClean;
  float weight;
};

TEST(BrushToolSettings, EachBrushListsItsPropertiesModifiersAndOwnBlock) {
  ToolFakes fakes;
  const BrushListing table[] = {
      {kToolCrayon,
       {{4903, kPropertyImageChoice, 2, 150130, 0},
        {kPropWeight, kPropertySlider},
        {3000000055u, kPropertySlider},
        {kPropSize, kPropertySize}},
       {{{kPropSize, 0.0f}}, {{kPropSize, 1.0f}, {3000000055u, 0.0f}}, {}, {}},
       8,
       0,
       0.5f},
      {kToolPen,
       {{kPropWeight, kPropertySlider},
        {3000000055u, kPropertySlider},
        {3000000056u, kPropertySlider},
        {3000000067u, kPropertyFlag},
        {kPropSize, kPropertySize}},
       {{{3000000056u, 0.0f}},
        {{kPropSize, 1.0f}, {3000000055u, 0.0f}, {3000000056u, 0.0f}},
        {},
        {}},
       12,
       0,
       0.5f},
      {kToolPaintRoller,
       {{kPropWeight, kPropertySlider},
        {3000000053u, kPropertySlider},
        {3000000054u, kPropertySlider},
        {3000000063u, kPropertyFlag},
        {kPropSize, kPropertySize}},
       {{{kPropSize, 0.0f}}, {{kPropSize, 0.0f}, {3000000053u, 1.0f}}, {}, {}},
       8,
       1,
       0.25f},
      {kToolEraser,
       {{kPropWeight, kPropertySlider}, {3000000055u, kPropertySlider}, {kPropSize, kPropertySize}},
       {{{kPropWeight, 1.0f}, {kPropSize, 0.0f}, {3000000055u, 0.0f}}, {}, {}, {}},
       4,
       0,
       0.5f},
  };
  for (const BrushListing& row : table) {
    SCOPED_TRACE(row.id);
    std::unique_ptr<CToolBase> tool = MakeBrush(row.id);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetToolId(), row.id);
    EXPECT_EQ(tool->SupportsAutoClean(), row.autoClean);
    EXPECT_EQ(tool->GetWeight(), row.weight);

    // The list holds plain pointers that the caller must free, so each entry is deleted once it
    // has been compared.
    gCArray<CToolProperty*> list;
    ASSERT_EQ(tool->GetPropertyList(&list), kStatusOk);
    ASSERT_EQ(static_cast<size_t>(list.Count()), row.properties.size());
    for (int32_t i = 0; i < list.Count(); ++i) {
      const CToolProperty& want = row.properties[static_cast<size_t>(i)];
      EXPECT_EQ(list[i]->propertyId, want.propertyId) << i;
      EXPECT_EQ(list[i]->valueType, want.valueType) << i;
      EXPECT_EQ(list[i]->choiceCount, want.choiceCount) << i;
      EXPECT_EQ(list[i]->firstListId, want.firstListId) << i;
      EXPECT_EQ(list[i]->secondListId, want.secondListId) << i;
      EXPECT_EQ(tool->HasProperty(want.propertyId), 1u);
      delete list[i];
    }
    for (uint32_t l = 0; l < 4; ++l) {
      const auto& want = row.lists[l];
      ASSERT_EQ(static_cast<size_t>(tool->ModifierList(l).Count()), want.size()) << l;
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(tool->ModifierList(l)[static_cast<int32_t>(i)].propertyId, want[i].propertyId);
        EXPECT_EQ(tool->ModifierList(l)[static_cast<int32_t>(i)].amount, want[i].amount);
      }
    }
    const BrushBytes record = WrittenRecord(tool.get());
    // WordAt below reads bytes 32 to 35, so a shorter record has to end the test here.
    ASSERT_GE(record.size(), 36u);
    // Eight words come before the own block's length: the id, the common length and six common
    // words, 8 x 4 = 32.
    EXPECT_EQ(WordAt(record, 32), row.ownBytes);
    // An id that the brush does not list reads as 0.
    EXPECT_EQ(tool->GetProperty(123456u), 0.0f);
  }
}

TEST(BrushToolSettings, PropertiesAndResetToDefaults) {
  ToolFakes fakes;
  auto crayon = MakeBrush(kToolCrayon);
  auto pen = MakeBrush(kToolPen);
  auto roller = MakeBrush(kToolPaintRoller);
  auto eraser = MakeBrush(kToolEraser);
  ASSERT_TRUE(crayon && pen && roller && eraser);

  // Flags take any non-zero value; sliders store what they are given.
  const struct {
    CToolBase* tool;
    uint32_t id;
    // The value given to SetProperty and the one GetProperty must then answer. They differ where
    // the brush normalises or limits: 0.25 on a flag reads 1, and an eraser size of 12 is held to
    // 10.
    float set, read;
  } cases[] = {
      {crayon.get(), 4903, 0.25f, 1.0f},         {crayon.get(), 3000000055u, 0.75f, 0.75f},
      {pen.get(), 3000000067u, 3.0f, 1.0f},      {pen.get(), 3000000056u, 0.2f, 0.2f},
      {pen.get(), 3000000055u, 0.9f, 0.9f},      {roller.get(), 3000000053u, 0.1f, 0.1f},
      {roller.get(), 3000000054u, 0.8f, 0.8f},   {roller.get(), 3000000063u, 0.0f, 0.0f},
      {eraser.get(), 3000000055u, 0.05f, 0.05f}, {eraser.get(), kPropWeight, 0.3f, 0.3f},
      {crayon.get(), kPropSize, 3.5f, 3.5f},     {eraser.get(), kPropSize, 12.0f, 10.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.tool->SetProperty(c.id, c.set), kStatusOk);
    EXPECT_EQ(c.tool->GetProperty(c.id), c.read) << c.tool->GetToolId() << " " << c.id;
  }
  // The roller's flag property and its auto-clean state are one setting: the 0 set through the
  // property shows up in the getter.
  EXPECT_EQ(roller->GetAutoClean(), 0u);

  // None of the cases above touches the crayon's weight, so it is moved off its default here to
  // make the reset visible.
  crayon->SetWeight(0.9f);
  for (CToolBase* tool : {crayon.get(), pen.get(), roller.get(), eraser.get()})
    EXPECT_EQ(tool->ResetToDefaults(), kStatusOk);
  EXPECT_EQ(crayon->GetProperty(4903), 0.0f);
  EXPECT_EQ(crayon->GetProperty(3000000055u), 0.5f);
  EXPECT_EQ(crayon->GetWeight(), 0.5f);
  EXPECT_EQ(crayon->GetScaledSize(), 3.5f);  // the size stays
  EXPECT_EQ(pen->GetProperty(3000000067u), 0.0f);
  EXPECT_EQ(pen->GetProperty(3000000056u), 0.5f);
  EXPECT_EQ(roller->GetProperty(3000000053u), 0.5f);
  EXPECT_EQ(roller->GetProperty(3000000054u), 0.5f);
  EXPECT_EQ(roller->GetAutoClean(), 1u);
  // The roller goes back to its own default weight, not to the 0.5 of the crayon.
  EXPECT_EQ(roller->GetWeight(), 0.25f);
  EXPECT_EQ(eraser->GetProperty(3000000055u), 0.5f);
}

// Values from a file are held to their ranges; a block shorter than the writer's keeps the
// fields it lacks and reads nothing of what follows it.
TEST(BrushToolSettings, OwnBlocksClampAndReadOnlyTheirOwnBytes) {
  ToolFakes fakes;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Bytes placed behind a short own block. A reader that ignored the block's length would take the
  // first four of them for the missing field, and the checks on the kept value would fail.
  const BrushBytes nextRecord = {0x00, 0x46, 0x00, 0xFF, 0x99, 0x99, 0x99, 0x99};

  {  // The roller's 4-byte block: thinning only; loading stays as it was.
    auto roller = MakeBrush(kToolPaintRoller);
    // Differs from the default 0.5, so a loading that was kept can be told from one that was
    // reset.
    ASSERT_EQ(roller->SetProperty(3000000054u, 0.8f), kStatusOk);
    BrushBytes own;
    PutReal(own, 7.0f);
    gCMemFile file;
    ASSERT_EQ(
        ReadRecord(roller.get(), RecordWithOwnBlock(kToolPaintRoller, own, nextRecord), &file),
        kStatusOk);
    // The 7 from the file is held to the upper limit.
    EXPECT_EQ(roller->GetProperty(3000000053u), 1.0f);
    EXPECT_EQ(roller->GetProperty(3000000054u), 0.8f);
    // The unknown tag after the record is left for its reader.
    EXPECT_EQ(file.Tell(), static_cast<int64_t>(RecordWithOwnBlock(kToolPaintRoller, own).size()));
  }
  {  // Whole roller block with a NaN loading.
    auto roller = MakeBrush(kToolPaintRoller);
    BrushBytes own;
    PutReal(own, -2.0f);
    PutReal(own, nan);
    gCMemFile file;
    ASSERT_EQ(ReadRecord(roller.get(), RecordWithOwnBlock(kToolPaintRoller, own), &file),
              kStatusOk);
    EXPECT_EQ(roller->GetProperty(3000000053u), 0.0f);
    // A NaN ends at the lower limit, not at the default 0.5. Left in place it would fail this
    // check, as a NaN equals nothing.
    EXPECT_EQ(roller->GetProperty(3000000054u), 0.0f);
  }
  {  // Crayon: contrast clamped, the chalk word any non-zero; a 4-byte block keeps chalk.
    auto crayon = MakeBrush(kToolCrayon);
    BrushBytes own;
    PutReal(own, 9.0f);
    PutWord(own, 5);
    gCMemFile file;
    ASSERT_EQ(ReadRecord(crayon.get(), RecordWithOwnBlock(kToolCrayon, own), &file), kStatusOk);
    EXPECT_EQ(crayon->GetProperty(3000000055u), 1.0f);
    EXPECT_EQ(crayon->GetProperty(4903), 1.0f);
    // The second record goes to the same crayon, whose contrast is now 1 and whose chalk is on.
    // The new contrast must replace the first, while chalk can only still be 1 if the short block
    // left it alone.
    BrushBytes shortOwn;
    PutReal(shortOwn, nan);
    gCMemFile again;
    ASSERT_EQ(
        ReadRecord(crayon.get(), RecordWithOwnBlock(kToolCrayon, shortOwn, nextRecord), &again),
        kStatusOk);
    EXPECT_EQ(crayon->GetProperty(3000000055u), 0.0f);
    EXPECT_EQ(crayon->GetProperty(4903), 1.0f);
  }
  {  // Felt pen: an 8-byte block keeps the opaque switch.
    auto pen = MakeBrush(kToolPen);
    ASSERT_EQ(pen->SetProperty(3000000067u, 1.0f), kStatusOk);
    BrushBytes own;
    PutReal(own, 0.125f);
    // Two of the pen's three fields: the first is within range and comes back exactly, the second
    // is cut from 1.5 to 1.
    PutReal(own, 1.5f);
    gCMemFile file;
    ASSERT_EQ(ReadRecord(pen.get(), RecordWithOwnBlock(kToolPen, own, nextRecord), &file),
              kStatusOk);
    EXPECT_EQ(pen->GetProperty(3000000055u), 0.125f);
    EXPECT_EQ(pen->GetProperty(3000000056u), 1.0f);
    EXPECT_EQ(pen->GetProperty(3000000067u), 1.0f);
  }
  {  // Eraser: softness clamped; a block cut inside its field fails with the stream's status.
    auto eraser = MakeBrush(kToolEraser);
    BrushBytes own;
    PutReal(own, nan);
    gCMemFile file;
    ASSERT_EQ(ReadRecord(eraser.get(), RecordWithOwnBlock(kToolEraser, own), &file), kStatusOk);
    EXPECT_EQ(eraser->GetProperty(3000000055u), 0.0f);
    BrushBytes cut = RecordWithOwnBlock(kToolEraser, own);
    // The whole record is 36 + 4 = 40 bytes, and 38 remain. The length word still promises 4 bytes
    // of own block, so the stream runs out in the middle of the softness.
    cut.resize(cut.size() - 2);
    // A new eraser, because the first one now has softness 0. The default 0.5 still standing after
    // the failed read shows that the half-read field was not stored.
    auto other = MakeBrush(kToolEraser);
    gCMemFile damaged;
    EXPECT_EQ(ReadRecord(other.get(), cut, &damaged), kStatusReadWrite);
    EXPECT_EQ(other->GetProperty(3000000055u), 0.5f);
  }
}

TEST(BrushToolSettings, RegistrationMakesEveryBrush) {
  ToolFakes fakes;
  RegisterBrushTools();
  for (uint32_t id : {kToolCrayon, kToolPen, kToolPaintRoller, kToolEraser}) {
    EXPECT_TRUE(IsToolRegistered(id)) << id;
    // MakeBrush registers the brushes again on each pass, so repeated registration has to leave
    // them usable.
    EXPECT_TRUE(MakeBrush(id)) << id;
  }
  // Chalk is a setting of the crayon, property 4903, and not a tool of its own: its entry id is
  // refused even with all the brushes registered.
  CToolBase* chalk = nullptr;
  EXPECT_EQ(MakeTool(kToolChalkEntry, &chalk), kStatusBadParameter);
}

}  // namespace
