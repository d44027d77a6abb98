/*
 * Checks how a tool's settings are written to a stream and read back, from byte layout to damaged
 * input. Spec describes a record, Build turns it into bytes that may contradict themselves, Load
 * puts them in a memory file, and ReadSettings runs over a tool that Prime has filled with other
 * values. A record is a tool id, a common block and the tool's own block, each block behind its
 * length, then an optional tagged chunk of modifier entries. The default Spec takes 100 bytes, of
 * which the first 48 come before the chunk. Written goes the other way, for the layout and
 * round-trip tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ToolTestSupport.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/utility/ViewTools.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedAllocFailure.h"

namespace {

using namespace tooltest;
using Bytes = std::vector<uint8_t>;

// Low byte first whatever the host's order: 1000 becomes E8 03 00 00.
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(Bytes& b, float v) {
  uint32_t bits;
  // Copies the bits rather than converting the value, so NaN and infinity can be put in a record
  // too. 0.25 comes out as 00 00 80 3E.
  std::memcpy(&bits, &v, 4);
  PutU32(b, bits);
}

// Takes 12 bytes in the stream: list index, property id, amount.
struct Entry {
  uint32_t list, id;
  float amount;
};

// A record as its fields say, written byte by byte so that any field can lie.
struct Spec {
  uint32_t toolId = kToolOilPaint;
  // Both the number written and, up to 24, the count of field bytes that follow it.
  uint32_t commonLength = 24;
  bool padCommon = true;  // zeros after the fields of either block up to a length below 64
  int32_t strokeCount = 3;
  float size = 0.25f;
  uint32_t alternate = 1, travel = 1000;
  float weight = 0.75f;
  uint32_t autoClean = 0;
  uint32_t ownLength = 12;
  float softness = 0.5f;
  uint32_t mode = 2;
  uint32_t rough = 1;
  bool chunk = true;
  uint64_t payload = ~0ull;  // ~0: from the entries
  // Like the payload, ~0 means that the number is taken from the entries.
  uint32_t count = ~0u;
  std::vector<Entry> entries = {
      {0, kPropSize, 1.0f}, {1, kPropSoftness, -0.5f}, {2, kPropWeight, 0.3f}};
  // Bytes placed after the record, for streams that go on with something else.
  Bytes tail;
};

Bytes Build(const Spec& s) {
  Bytes b;
  PutU32(b, s.toolId);
  PutU32(b, s.commonLength);
  Bytes common;
  PutU32(common, static_cast<uint32_t>(s.strokeCount));
  PutF32(common, s.size);
  PutU32(common, s.alternate);
  PutU32(common, s.travel);
  PutF32(common, s.weight);
  PutU32(common, s.autoClean);
  // A short length cuts the fields from the end: 4 leaves only the stroke count, 8 adds the size.
  common.resize(s.commonLength < 24 ? s.commonLength : 24);
  if (s.padCommon && s.commonLength > 24) common.resize(s.commonLength, 0);
  b.insert(b.end(), common.begin(), common.end());
  PutU32(b, s.ownLength);
  Bytes own;
  PutF32(own, s.softness);
  PutU32(own, s.mode);
  PutU32(own, s.rough);
  own.resize(s.ownLength < 12 ? s.ownLength : 12);
  // Lengths above 64 get no padding, so a length of 5000 promises bytes that the stream does not
  // hold.
  if (s.padCommon && s.ownLength > 12 && s.ownLength <= 64) own.resize(s.ownLength, 0);
  b.insert(b.end(), own.begin(), own.end());
  if (s.chunk) {
    PutU32(b, 0xFF004500u);
    // 4 bytes for the count and 12 for each entry: three entries give 40.
    PutU64(b, s.payload != ~0ull ? s.payload : 4 + 12 * s.entries.size());
    PutU32(b, s.count != ~0u ? s.count : static_cast<uint32_t>(s.entries.size()));
    for (const Entry& e : s.entries) {
      PutU32(b, e.list);
      PutU32(b, e.id);
      PutF32(b, e.amount);
    }
  }
  b.insert(b.end(), s.tail.begin(), s.tail.end());
  return b;
}

// gtest's ASSERT macros need a function returning void, and a failure leaves only this helper, not
// the test that called it. The rewind matters because reading starts at the current position.
void Load(gCMemFile* file, const Bytes& bytes) {
  ASSERT_EQ(file->WriteBytes(bytes.data(), bytes.size()), 0);
  ASSERT_EQ(file->Seek(0), 0);
}

Bytes Written(CToolBase* tool) {
  gCMemFile file;
  EXPECT_EQ(tool->WriteSettings(&file), 0);
  // The bytes are copied out because the file's buffer goes away with the file.
  return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

// The state a record is read over: every field away from the records' values.
void Prime(CTestOil* tool) {
  // Weight, auto-clean and softness keep their starting 0.5, 1 and 0.25, which already differ from
  // the record's. The extra tilt entry tells lists left alone (tilt 1) from lists reset to
  // defaults (tilt 0).
  ASSERT_EQ(tool->Initialise(), 0);
  ASSERT_EQ(tool->SetStrokeCount(9), 0);
  tool->SetSize(3.0f);
  tool->SetAlternate(0);
  tool->SetTravelDistance(7);
  const ToolModifier tilt[] = {{kPropWeight, 0.9f}};
  ASSERT_EQ(tool->SetModifierList(kModifiersTilt, tilt, 1), 0);
}

struct Expect {
  gCStatus status;
  int32_t strokeCount;
  float size;
  uint32_t alternate, travel;
  float weight;
  uint32_t autoClean;
  float softness;
  int32_t counts[4];
};

// Entry counts for lists 0 to 3: after the record's chunk is taken, after the defaults are
// installed, and as Prime left them.
constexpr int32_t kRecordLists[4] = {1, 1, 1, 0};
constexpr int32_t kDefaultLists[4] = {2, 1, 0, 0};
constexpr int32_t kPrimedLists[4] = {2, 1, 0, 1};

struct Row {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*edit)(Spec&);
  uint32_t applySize;
  float loadScale;
  Expect expect;
};

// What a complete default record leaves behind; rows that differ in a field or two start from
// this.
Expect Whole(const int32_t* lists = kRecordLists) {
  Expect e{0, 3, 0.25f, 1, 1000, 0.75f, 0, 0.5f, {}};
  std::memcpy(e.counts, lists, sizeof(e.counts));
  return e;
}
// Works on a copy, so each row states only its differences from the whole record.
Expect With(Expect e, void (*change)(Expect&)) {
  change(e);
  return e;
}

// A failure keeps what was read before it. A bad tool id or common block changes nothing; a bad
// own block leaves the common fields applied but softness and the lists as primed; a bad chunk
// leaves both blocks applied and installs the default lists. A common block that is merely short
// succeeds: stroke count, alternate and travel keep their old values if absent, but an absent size
// becomes 0.5, not the primed 3.
TEST(ToolSettingsRecord, DamagedAndUnusualRecords) {
  // Two rows have a count that seems to match its payload. 0x15555556 x 12 is 2^32 + 8, so in 32
  // bits 4 + 12 x count wraps to the stated 12. With 83 entries 4 + 996 is exactly 1000, and only
  // the stream's real length shows the lie. The sizes fit a limit of 50 applied before the load
  // scale: 80 gives 25 at 0.5 and 100 at 2. NaN becomes 0.5 for the size but 0 for the weight.
  const Row rows[] = {
      {"whole", [](Spec&) {}, 1, 1.0f, Whole()},
      {"common length 0",
       [](Spec& s) { s.commonLength = 0; },
       1,
       1.0f,
       {0, 9, 0.5f, 0, 7, 0.5f, 1, 0.5f, {1, 1, 1, 0}}},
      {"common length 4",
       [](Spec& s) { s.commonLength = 4; },
       1,
       1.0f,
       {0, 3, 0.5f, 0, 7, 0.5f, 1, 0.5f, {1, 1, 1, 0}}},
      {"common length 8",
       [](Spec& s) { s.commonLength = 8; },
       1,
       1.0f,
       {0, 3, 0.25f, 0, 7, 0.5f, 1, 0.5f, {1, 1, 1, 0}}},
      {"longer common block", [](Spec& s) { s.commonLength = 40; }, 1, 1.0f, Whole()},
      {"common past the stream",
       [](Spec& s) { s.commonLength = 1000, s.padCommon = false; },
       1,
       1.0f,
       {kStatusReadWrite, 9, 3.0f, 0, 7, 0.5f, 1, 0.25f, {2, 1, 0, 1}}},
      {"size 80 at scale 0.5", [](Spec& s) { s.size = 80.0f; }, 1, 0.5f,
       With(Whole(), [](Expect& e) { e.size = 25.0f; })},
      {"size 80 at scale 2", [](Spec& s) { s.size = 80.0f; }, 1, 2.0f,
       With(Whole(), [](Expect& e) { e.size = 100.0f; })},
      {"size 80 not applied", [](Spec& s) { s.size = 80.0f; }, 0, 2.0f,
       With(Whole(), [](Expect& e) { e.size = 3.0f; })},
      {"size negative", [](Spec& s) { s.size = -2.0f; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.size = 0.0f; })},
      {"size NaN", [](Spec& s) { s.size = NAN; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.size = 0.5f; })},
      {"weight -3", [](Spec& s) { s.weight = -3.0f; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.weight = 0.0f; })},
      {"weight 7", [](Spec& s) { s.weight = 7.0f; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.weight = 1.0f; })},
      {"weight NaN", [](Spec& s) { s.weight = NAN; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.weight = 0.0f; })},
      {"auto-clean 5", [](Spec& s) { s.autoClean = 5; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.autoClean = 1; })},
      {"own block of 4", [](Spec& s) { s.ownLength = 4; }, 1, 1.0f, Whole()},
      {"own block of 20", [](Spec& s) { s.ownLength = 20; }, 1, 1.0f, Whole()},
      {"own past the stream", [](Spec& s) { s.ownLength = 5000; }, 1, 1.0f,
       With(Whole(kPrimedLists),
            [](Expect& e) { e.status = kStatusReadWrite, e.softness = 0.25f; })},
      {"wrapping entry count", [](Spec& s) { s.count = 0x15555556u, s.payload = 12; }, 1, 1.0f,
       With(Whole(kDefaultLists), [](Expect& e) { e.status = kStatusReadWrite; })},
      {"payload below 4", [](Spec& s) { s.payload = 2; }, 1, 1.0f,
       With(Whole(kDefaultLists), [](Expect& e) { e.status = kStatusReadWrite; })},
      {"payload past the stream", [](Spec& s) { s.payload = 1000, s.count = 83; }, 1, 1.0f,
       With(Whole(kDefaultLists), [](Expect& e) { e.status = kStatusReadWrite; })},
      {"list index 4",
       [](Spec& s) {
         // List indexes run from 0 to 3. This entry comes last, so three good ones have been read
         // by then and must still be dropped.
         s.entries.push_back({4, kPropWeight, 0.1f});
       },
       1, 1.0f, With(Whole(kDefaultLists), [](Expect& e) { e.status = kStatusReadWrite; })},
      {"amount 1.5",
       [](Spec& s) {
         // Amounts must lie in -1..1; one outside spoils the whole chunk instead of being clamped.
         s.entries.push_back({3, kPropWeight, 1.5f});
       },
       1, 1.0f, With(Whole(kDefaultLists), [](Expect& e) { e.status = kStatusReadWrite; })},
      {"amount NaN",
       [](Spec& s) {
         // Placed first, so that the good entries after it cannot rescue the chunk.
         s.entries.insert(s.entries.begin(), {3, kPropWeight, NAN});
       },
       1, 1.0f, With(Whole(kDefaultLists), [](Expect& e) { e.status = kStatusReadWrite; })},
      {"amounts at the ends",
       [](Spec& s) {
         // Both limits are accepted. The chunk replaces all four lists, so those it does not
         // mention end up empty rather than keeping their defaults.
         s.entries = {{3, 1, -1.0f}, {3, 2, 1.0f}};
       },
       1, 1.0f,
       With(Whole(),
            [](Expect& e) { e.counts[0] = e.counts[1] = e.counts[2] = 0, e.counts[3] = 2; })},
      {"duplicate id",
       [](Spec& s) { s.entries = {{1, kPropWeight, 0.4f}, {1, kPropWeight, 0.6f}}; }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.counts[0] = e.counts[2] = 0; })},
      {"empty chunk", [](Spec& s) { s.entries.clear(); }, 1, 1.0f,
       With(Whole(), [](Expect& e) { e.counts[0] = e.counts[1] = e.counts[2] = 0; })},
      {"end of stream", [](Spec& s) { s.chunk = false; }, 1, 1.0f, Whole(kDefaultLists)},
      {"another tool's record",
       [](Spec& s) { s.toolId = kToolFill; },
       1,
       1.0f,
       {kStatusReadWrite, 9, 3.0f, 0, 7, 0.5f, 1, 0.25f, {2, 1, 0, 1}}},
  };
  ToolFakes fakes;
  for (const Row& row : rows) {
    Spec spec;
    row.edit(spec);
    // The fakes are shared by the rows, so the scale is set again for each one.
    fakes.engine.loadScale = row.loadScale;
    CTestOil tool;
    Prime(&tool);
    gCMemFile file;
    Load(&file, Build(spec));
    const Expect& e = row.expect;
    EXPECT_EQ(tool.ReadSettings(&file, row.applySize), e.status) << row.name;
    EXPECT_EQ(tool.GetStrokeCount(), e.strokeCount) << row.name;
    EXPECT_FLOAT_EQ(tool.GetScaledSize(), e.size) << row.name;
    EXPECT_EQ(tool.GetAlternate(), e.alternate) << row.name;
    EXPECT_EQ(tool.GetTravelDistance(), e.travel) << row.name;
    EXPECT_EQ(tool.GetWeight(), e.weight) << row.name;
    EXPECT_EQ(tool.GetAutoClean(), e.autoClean) << row.name;
    EXPECT_EQ(tool.softness, e.softness) << row.name;
    for (uint32_t list = 0; list < 4; ++list)
      EXPECT_EQ(tool.ModifierList(list).Count(), e.counts[list]) << row.name << " list " << list;
  }
}

TEST(ToolSettingsRecord, ChunkDetailsAndStreamPositions) {
  ToolFakes fakes;
  // Duplicate ids: the later amount wins.
  {
    Spec spec;
    spec.entries = {{1, kPropWeight, 0.4f}, {1, kPropWeight, 0.6f}};
    CTestOil tool;
    gCMemFile file;
    Load(&file, Build(spec));
    ASSERT_EQ(tool.ReadSettings(&file, 1), 0);
    EXPECT_EQ(tool.GetModifierAmount(kModifiersWheel, kPropWeight), 0.6f);
    // The chunk was consumed to its last byte.
    EXPECT_EQ(file.Tell(), file.GetSize());
  }
  // A foreign record after this one: defaults, and the stream back at its tag.
  {
    Spec spec;
    spec.chunk = false;
    PutU32(spec.tail, 0xFF004680u);
    PutU64(spec.tail, 4);
    PutU32(spec.tail, 77);
    CTestOil tool;
    gCMemFile file;
    Load(&file, Build(spec));
    ASSERT_EQ(tool.ReadSettings(&file, 1), 0);
    // 48 = 4 for the id + 4 + 24 for the common block + 4 + 12 for the own block. The foreign tag
    // was looked at and then given back, so the caller can read that record next.
    EXPECT_EQ(file.Tell(), 48);
    EXPECT_EQ(tool.GetModifierAmount(kModifiersWheel, kPropSoftness), -0.5f);
  }
  // The caller's end stops the chunk as the stream's end would.
  {
    Spec spec;
    CTestOil tool;
    gCMemFile file;
    Load(&file, Build(spec));
    // The third argument is a position in the stream that the read must not pass. At 48 the record
    // ends just before its chunk, which counts as having none.
    ASSERT_EQ(tool.ReadSettings(&file, 1, 48), 0);
    EXPECT_EQ(file.Tell(), 48);
    EXPECT_EQ(tool.ModifierList(kModifiersPressure).Count(), 2);  // defaults
    ASSERT_EQ(file.Seek(0), 0);
    // Tag and payload length take 12 bytes and end exactly at 60, so the chunk is recognised but
    // its payload no longer fits.
    EXPECT_EQ(tool.ReadSettings(&file, 1, 60), kStatusReadWrite);  // the chunk runs past 60
  }
  // Another tool's record: the stream stays after the id.
  {
    Spec spec;
    spec.toolId = kToolFill;
    CTestOil tool;
    gCMemFile file;
    Load(&file, Build(spec));
    EXPECT_EQ(tool.ReadSettings(&file, 1), kStatusReadWrite);
    EXPECT_EQ(file.Tell(), 4);
  }
}

TEST(ToolSettingsRecord, HandMadeRecordPinsTheFrame) {
  ToolFakes fakes;
  CTestOil tool;
  ASSERT_EQ(tool.Initialise(), 0);
  ASSERT_EQ(tool.SetStrokeCount(3), 0);
  tool.SetSize(0.25f);
  tool.SetAlternate(1);
  tool.SetTravelDistance(1000);
  tool.SetWeight(0.75f);
  tool.SetAutoClean(0);
  tool.softness = 0.5f;
  tool.mode = 2;
  tool.rough = true;
  // Spelled out byte by byte instead of coming from Build, so a change in the order, width or byte
  // order of a field fails here even if Build changes with it.
  const Bytes expected = {
      0x24, 0x13, 0x00, 0x00,                          // tool id 4900
      0x18, 0x00, 0x00, 0x00,                          // common length 24
      0x03, 0x00, 0x00, 0x00,                          // stroke count
      0x00, 0x00, 0x80, 0x3E,                          // size 0.25
      0x01, 0x00, 0x00, 0x00,                          // alternate
      0xE8, 0x03, 0x00, 0x00,                          // travel distance 1000
      0x00, 0x00, 0x40, 0x3F,                          // weight 0.75
      0x00, 0x00, 0x00, 0x00,                          // auto-clean
      0x0C, 0x00, 0x00, 0x00,                          // own length
      0x00, 0x00, 0x00, 0x3F,                          // softness 0.5
      0x02, 0x00, 0x00, 0x00,                          // mode
      0x01, 0x00, 0x00, 0x00,                          // rough
      0x00, 0x45, 0x00, 0xFF,                          // modifier chunk
      0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 4 + 3 x 12
      0x03, 0x00, 0x00, 0x00,                          // entries
      0x00, 0x00, 0x00, 0x00, 0x64, 0x5E, 0xD0, 0xB2, 0x00, 0x00, 0x80, 0x3F,  // 0, size, 1
      0x00, 0x00, 0x00, 0x00, 0x34, 0x5E, 0xD0, 0xB2, 0x00, 0x00, 0x00, 0x3F,  // 0, weight, .5
      0x01, 0x00, 0x00, 0x00, 0x3C, 0x5E, 0xD0, 0xB2, 0x00, 0x00, 0x00, 0xBF,  // 1, soft, -.5
  };
  EXPECT_EQ(Written(&tool), expected);

  // Empty lists write no chunk; reading that back installs the defaults.
  for (uint32_t list = 0; list < 4; ++list) ASSERT_EQ(tool.SetModifierList(list, nullptr, 0), 0);
  const Bytes bare = Written(&tool);
  ASSERT_EQ(bare.size(), 48u);
  // The two blocks must come out just as before: the bare record is the first 48 bytes of the full
  // one.
  EXPECT_TRUE(std::equal(bare.begin(), bare.end(), expected.begin()));
  CTestOil fresh;
  gCMemFile file;
  Load(&file, bare);
  ASSERT_EQ(fresh.ReadSettings(&file, 1), 0);
  EXPECT_EQ(fresh.ModifierList(kModifiersPressure).Count(), 2);
}

TEST(ToolSettingsRecord, RoundTripOverEveryRegisteredTool) {
  ToolFakes fakes;
  RegisterBrushTools();  // over the fakes' stand-ins
  int tools = 0;
  for (uint32_t id = kFirstToolId; id <= kLastToolId; ++id) {
    if (!IsToolRegistered(id)) continue;
    ++tools;
    CToolBase* made = nullptr;
    ASSERT_EQ(MakeTool(id, &made), 0) << id;
    std::unique_ptr<CToolBase> tool(made);
    // A negative count must come back with its sign, though the record holds it as plain 32 bits.
    ASSERT_EQ(tool->SetStrokeCount(-5), 0);
    tool->SetSize(7.5f);
    tool->SetAlternate(1);
    // Too large for a signed 32-bit number and not exact as a float, so a detour through either
    // type would show.
    tool->SetTravelDistance(0xFFFFFFF0u);
    tool->SetWeight(0.125f);
    tool->SetAutoClean(0);
    // Every property to a value away from its default, through the messages.
    gCArray<CToolProperty*> list;
    ASSERT_EQ(tool->GetPropertyList(&list), 0);
    for (CToolProperty* p : list) {
      // The view tools' toggle is written but never survives a load.
      if (p->valueType != kPropertySize && p->propertyId != CTransToolBase::kPropOptionToggle) {
        // Flags get 1 and sliders 0.375, which lies inside 0..1 and is exact in binary, so the
        // later comparisons can ask for equality. The size is left out because it was set above.
        ToolPropertyValue value{p->propertyId, p->valueType == kPropertyFlag ? 1.0f : 0.375f};
        EXPECT_EQ(tool->HandleMessage(kMsgProperty, 0, reinterpret_cast<uintptr_t>(&value), 1), 0);
      }
    }
    const ToolModifier twist[] = {{kPropWeight, -0.75f}, {kPropSize, 0.25f}};
    ASSERT_EQ(tool->SetModifierList(kModifiersTwist, twist, 2), 0);
    // An entry whose amount is 0 has to be written and read like any other, not dropped as if it
    // were absent.
    ASSERT_EQ(tool->SetModifierAmount(kModifiersPressure, kPropWeight, 0.0f), 0);
    const Bytes first = Written(tool.get());

    CToolBase* other = nullptr;
    ASSERT_EQ(MakeTool(id, &other), 0);
    std::unique_ptr<CToolBase> copy(other);
    gCMemFile file;
    Load(&file, first);
    ASSERT_EQ(copy->ReadSettings(&file, 1), 0) << id;
    EXPECT_EQ(file.Tell(), file.GetSize());
    EXPECT_EQ(copy->GetStrokeCount(), -5);
    EXPECT_EQ(copy->GetScaledSize(), 7.5f);
    EXPECT_EQ(copy->GetTravelDistance(), 0xFFFFFFF0u);
    // The list taken from the first tool serves again here; its entries are freed in this second
    // pass, once each.
    for (CToolProperty* p : list) {
      EXPECT_EQ(copy->GetProperty(p->propertyId), tool->GetProperty(p->propertyId)) << id;
      delete p;
    }
    for (uint32_t l = 0; l < 4; ++l) {
      ASSERT_EQ(copy->ModifierList(l).Count(), tool->ModifierList(l).Count());
      // Order counts as well as content.
      for (int32_t i = 0; i < copy->ModifierList(l).Count(); ++i) {
        EXPECT_EQ(copy->ModifierList(l)[i].propertyId, tool->ModifierList(l)[i].propertyId);
        EXPECT_EQ(copy->ModifierList(l)[i].amount, tool->ModifierList(l)[i].amount);
      }
    }
    // Writing the copy again also covers the fields not compared above, such as alternate, weight
    // and auto-clean.
    EXPECT_EQ(Written(copy.get()), first) << id;
  }
  // Without this the test would pass with nothing registered.
  EXPECT_GE(tools, 2);
}

TEST(ToolSettingsRecord, TruncationAtEveryByte) {
  ToolFakes fakes;
  const Bytes whole = Build(Spec{});
  // Cuts run from 0 to 99 bytes, always at least one short of the whole record.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CTestOil tool;
    Prime(&tool);
    gCMemFile file;
    Load(&file, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    const gCStatus status = tool.ReadSettings(&file, 1);
    if (cut == 48) {
      // Cut right after the own block: a whole record without its chunk.
      EXPECT_EQ(status, 0);
      // The primed tilt entry is gone, so the defaults were installed over the old lists.
      EXPECT_EQ(tool.ModifierList(kModifiersTilt).Count(), 0);
    } else {
      EXPECT_EQ(status, kStatusReadWrite) << cut;
    }
    // Even a failed read must not leave the position past the end of the data.
    EXPECT_LE(file.Tell(), static_cast<int64_t>(cut));
    // Whatever failed, the tool keeps a response to pressure.
    EXPECT_GT(tool.ModifierList(kModifiersPressure).Count(), 0) << cut;
  }
}

TEST(ToolSettingsRecord, FailuresOfStreamAndMemory) {
  ToolFakes fakes;
  CTestOil tool;
  ASSERT_EQ(tool.Initialise(), 0);
  EXPECT_EQ(tool.WriteSettings(nullptr), kStatusBadParameter);
  EXPECT_EQ(tool.ReadSettings(nullptr, 1), kStatusBadParameter);
  // A write that fails anywhere is returned as the stream gave it.
  const size_t whole = Written(&tool).size();
  // Each limit makes the write stop at a different byte, so every field gets its turn to fail.
  for (uint64_t limit = 0; limit < whole; ++limit) {
    CLimitedStream stream(limit);
    EXPECT_EQ(tool.WriteSettings(&stream), kStatusNotWritten) << limit;
  }
  // Room for exactly the record's size is enough.
  CLimitedStream roomy(whole);
  EXPECT_EQ(tool.WriteSettings(&roomy), 0);
  // Memory running out while the staged lists grow: 5, and the lists as they were.
  Spec spec;
  spec.entries.clear();
  // i % 4 deals ten entries to each list, and the ids 100 to 139 are all different, so none
  // replaces another.
  for (uint32_t i = 0; i < 40; ++i) spec.entries.push_back({i % 4, 100 + i, 0.5f});
  const Bytes bytes = Build(spec);
  for (uint64_t nth = 1; nth < 12; ++nth) {
    CTestOil target;
    Prime(&target);
    gCMemFile file;
    Load(&file, bytes);
    gCStatus status;
    {
      // Covers the read alone: the tool and the file are ready before it, and the checks run with
      // memory available again.
      ScopedAllocFailure fail(nth, true);
      status = target.ReadSettings(&file, 1);
    }
    // The read needed fewer allocations than nth, so nothing failed and the lists must be
    // complete.
    if (status == 0) {
      EXPECT_EQ(target.ModifierList(kModifiersTilt).Count(), 10) << nth;
      continue;
    }
    EXPECT_EQ(status, kStatusNoMemory) << nth;
    // Unlike a damaged chunk, which brings in the defaults, running out of memory leaves the
    // primed tilt entry in place.
    EXPECT_EQ(target.ModifierList(kModifiersTilt).Count(), 1) << nth;
    EXPECT_EQ(target.GetModifierAmount(kModifiersTilt, kPropWeight), 0.9f) << nth;
  }
}

}  // namespace
