// The cursor options: the four records as WriteSettings writes them, Init reading them back,
// and the precise cursors' opacity held to 0..255 and given to 34 and 41 only.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "CursorTestWorld.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "framework/core/gCMemFile.h"

namespace cursortest {
namespace {

// The records of a stream our writers wrote: tag, size, then a 32-bit value each.
class WrittenRecords final : public SettingsRecords {
 public:
  // Parses fixed 16-byte records: the tag at offset 0, the size at 4 and the value at 12. The loop
  // needs a whole record to be left, so a shorter tail is ignored; 64 bytes give four records and
  // 70 bytes give the same four.
  explicit WrittenRecords(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at + 16 <= bytes.size()) {
      uint32_t tag = 0, value = 0;
      int64_t size = 0;
      std::memcpy(&tag, &bytes[at], 4);
      std::memcpy(&size, &bytes[at + 4], 8);
      std::memcpy(&value, &bytes[at + 12], 4);
      // The step to the next record assumes a 4-byte value, so any other size ends the parse and
      // the records after it count as missing.
      if (size != 4) break;
      // emplace keeps the first value when a tag occurs twice.
      values.emplace(tag, value);
      at += 16;
    }
  }
  bool HasSettingsPath() const override { return true; }
  gCStatus ReadBlob(uint32_t, gCMemFile*) override { return kStatusHandled; }
  gCStatus ReadValue(uint32_t tag, uint32_t* out) override {
    auto found = values.find(tag);
    // A missing tag leaves *out untouched and returns a status other than kStatusOk, which is how
    // the tests present an absent record to Init.
    if (found == values.end()) return kStatusHandled;
    *out = found->second;
    return kStatusOk;
  }
  std::map<uint32_t, uint32_t> values;
};

std::vector<uint8_t> Written(CKV2CursorManager& m) {
  gCMemFile file;
  // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
  // returns a value.
  EXPECT_EQ(m.WriteSettings(&file), kStatusOk);
  const auto* data = file.GetData();
  // The bytes are copied out because the local file is gone once this returns.
  return std::vector<uint8_t>(data, data + file.GetSize());
}

void PutRecord(std::vector<uint8_t>* out, uint32_t tag, uint32_t value) {
  const int64_t size = 4;
  // Packed by hand: in a plain struct the 64-bit size would usually be aligned to offset 8,
  // leaving four padding bytes that the stream doesn't have.
  uint8_t bytes[16];
  std::memcpy(bytes, &tag, 4);
  std::memcpy(bytes + 4, &size, 8);
  std::memcpy(bytes + 12, &value, 4);
  out->insert(out->end(), bytes, bytes + 16);
}

using CursorSettings = CursorWorld;

TEST_F(CursorSettings, TheFourRecordsInTheirOrder) {
  manager->SetCursorStyle(2);
  manager->SetFade(1);
  manager->SetMagnify(1);
  ASSERT_EQ(manager->SetPreciseCursorOpacity(200), kStatusOk);
  std::vector<uint8_t> expected;
  PutRecord(&expected, 0xFF003F82u, 2);
  PutRecord(&expected, 0xFF003F83u, 1);
  PutRecord(&expected, 0xFF003202u, 1);
  PutRecord(&expected, 0xFF003F96u, 200);
  // Comparing whole byte vectors checks order, sizes and the absence of extra bytes as well as the
  // values.
  EXPECT_EQ(Written(*manager), expected);
  // The defaults of a new user.
  CKV2CursorManager fresh(canvas);
  std::vector<uint8_t> defaults;
  PutRecord(&defaults, 0xFF003F82u, 1);
  PutRecord(&defaults, 0xFF003F83u, 0);
  PutRecord(&defaults, 0xFF003202u, 0);
  PutRecord(&defaults, 0xFF003F96u, 255);
  EXPECT_EQ(Written(fresh), defaults);
}

TEST_F(CursorSettings, InitReadsWhatWasWrittenAndKeepsDefaultsForMissingRecords) {
  // All four values differ from the defaults 1, 0, 0 and 255, so a record that Init failed to read
  // would show up below.
  manager->SetCursorStyle(0);
  manager->SetFade(1);
  manager->SetMagnify(1);
  ASSERT_EQ(manager->SetPreciseCursorOpacity(90), kStatusOk);
  WrittenRecords records(Written(*manager));
  CKV2CursorManager again(canvas);
  ASSERT_EQ(again.Init(&records), kStatusOk);
  EXPECT_EQ(again.GetCursorStyle(), 0u);
  EXPECT_EQ(again.GetFade(), 1u);
  EXPECT_EQ(again.GetMagnify(), 1u);
  EXPECT_EQ(again.GetPreciseOpacity(), 90);
  // Only the style written: the rest keep their defaults.
  std::vector<uint8_t> one;
  PutRecord(&one, 0xFF003F82u, 2);
  WrittenRecords some(one);
  CKV2CursorManager partly(canvas);
  ASSERT_EQ(partly.Init(&some), kStatusOk);
  EXPECT_EQ(partly.GetCursorStyle(), 2u);
  EXPECT_EQ(partly.GetFade(), 0u);
  EXPECT_EQ(partly.GetMagnify(), 0u);
  EXPECT_EQ(partly.GetPreciseOpacity(), 255);
}

TEST_F(CursorSettings, AFailingStreamStopsAtTheFirstRecord) {
  EXPECT_NE(manager->WriteSettings(nullptr), kStatusOk);
}

TEST_F(CursorSettings, OpacityIsHeldAndGivenToThePreciseCursorsOnly) {
  struct Row {
    int32_t value;
    int32_t stored;
  };
  // One value above the range, one below, one inside and one on the upper limit: 300 is stored as
  // 255 and -5 as 0.
  for (const Row& row : {Row{300, 255}, Row{-5, 0}, Row{128, 128}, Row{255, 255}}) {
    SCOPED_TRACE(row.value);
    ASSERT_EQ(manager->SetPreciseCursorOpacity(row.value), kStatusOk);
    EXPECT_EQ(manager->GetPreciseOpacity(), row.stored);
    for (int32_t i = 0; i < backdrop->GetCursorCount(); ++i) {
      CWidget* w = backdrop->GetCursorAt(i);
      const bool precise = w->GetId() == 34u || w->GetId() == 41u;
      // Every other cursor must stay at 255 whatever was set, so with -5 only 34 and 41 drop to 0.
      EXPECT_EQ(w->GetOpacity(), precise ? static_cast<uint32_t>(row.stored) : 255u) << w->GetId();
    }
  }
  // The stored value reaches the records too.
  ASSERT_EQ(manager->SetPreciseCursorOpacity(300), kStatusOk);
  WrittenRecords records(Written(*manager));
  // operator[] yields 0 for an absent tag, so a missing record fails here too.
  EXPECT_EQ(records.values[0xFF003F96u], 255u);
}

TEST_F(CursorSettings, WithoutTheBackdropNothingIsStored) {
  ASSERT_EQ(manager->SetPreciseCursorOpacity(100), kStatusOk);
  SetMainWindow(nullptr);
  app->GetUiManager()->SetBackdrop(nullptr);
  // The call still reports kStatusOk, so only the unchanged 100 shows that the 10 was dropped.
  ASSERT_EQ(manager->SetPreciseCursorOpacity(10), kStatusOk);
  EXPECT_EQ(manager->GetPreciseOpacity(), 100);
  // Puts back what the test detached, so the fixture is whole again before TearDown.
  app->GetUiManager()->SetBackdrop(backdrop);
  SetMainWindow(window);
}

TEST_F(CursorSettings, TheSettingsMessageWritesTheRecordsAndTheCanvasMessageReplacesIt) {
  gCMemFile file;
  EXPECT_EQ(manager->HandleMessage(kMsgCursorWriteSettings, 0, Ptr(&file), 1), 0);
  // Four records of 16 bytes each.
  EXPECT_EQ(file.GetSize(), 64);
  // A zero payload clears the canvas pointer; the next message sets the fixture's canvas again.
  EXPECT_EQ(manager->HandleMessage(kMsgCursorNewCanvas, 0, 0, 1), 0);
  EXPECT_EQ(manager->GetCanvas(), nullptr);
  EXPECT_EQ(manager->HandleMessage(kMsgCursorNewCanvas, 0, Ptr(canvas), 1), 0);
  EXPECT_EQ(manager->GetCanvas(), canvas);
}

}  // namespace
}  // namespace cursortest
