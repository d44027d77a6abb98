/*
 * Drives the sampler tool through the general tool interface and checks how its two switches are
 * set, listed, saved and loaded. Each test gets its tool from one helper that registers the maker
 * and then builds by id, so the factory path is exercised as well. Property calls carry floats
 * while the settings stream carries 32-bit words, and the tests pin how one maps to the other.
 * Stream tests write to a memory file, rewind it and read it back, since reads and writes share
 * one position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/SampleTool.h"
#include "framework/core/gCMemFile.h"

namespace {

// Registration has to come before MakeTool looks the id up. The raw pointer that comes back is
// owned by the caller, so it goes straight into a unique_ptr.
std::unique_ptr<CToolBase> MakeSampler() {
  (void)RegisterTool(kToolSampler, CSampleTool::Make);  // an id in range: cannot fail
  CToolBase* made = nullptr;
  EXPECT_EQ(MakeTool(kToolSampler, &made), 0);
  return std::unique_ptr<CToolBase>(made);
}

// Builds the word lowest byte first, whatever the host's byte order: bytes 07 00 00 00 give 7. The
// caller must keep at + 3 inside the file.
uint32_t U32At(const gCMemFile& file, uint64_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(file.GetData()[at + i]) << (8 * i);
  return v;
}

TEST(SampleTool, SwitchesAsPropertiesTable) {
  struct Case {
    const char* name;
    uint32_t id;
    float set;
    float layerOnly, rendered;
  } const cases[] = {
      {"fresh: layer off, rendered on", 0, 0.0f, 0.0f, 1.0f},
      {"half a toggle stores on", kSamplerWithLighting, 0.5f, 0.0f, 1.0f},
      {"rendered off", kSamplerWithLighting, 0.0f, 0.0f, 0.0f},
      {"layer on by a negative value", kSamplerLayerOnly, -3.0f, 1.0f, 1.0f},
      {"unlisted id changes nothing", kPropWeight, 0.0f, 0.0f, 1.0f},
      {"unlisted id changes nothing either", 3000000070u, 1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CToolBase> tool = MakeSampler();
    ASSERT_TRUE(tool);
    // Id 0 marks the row that sets nothing and so shows the defaults.
    if (c.id != 0) {
      EXPECT_EQ(tool->SetProperty(c.id, c.set), 0);
    }
    EXPECT_EQ(tool->GetProperty(kSamplerLayerOnly), c.layerOnly);
    EXPECT_EQ(tool->GetProperty(kSamplerWithLighting), c.rendered);
    // An unlisted id reads as 0 even in the row that has just set it to 1.
    EXPECT_EQ(tool->GetProperty(3000000070u), 0.0f);
    // A reset puts both back.
    EXPECT_EQ(tool->ResetToDefaults(), 0);
    EXPECT_EQ(tool->GetProperty(kSamplerLayerOnly), 0.0f);
    EXPECT_EQ(tool->GetProperty(kSamplerWithLighting), 1.0f);
  }
}

TEST(SampleTool, ListsTheTwoTogglesOnly) {
  std::unique_ptr<CToolBase> tool = MakeSampler();
  gCArray<CToolProperty*> list;
  ASSERT_EQ(tool->GetPropertyList(&list), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->propertyId, kSamplerLayerOnly);
  EXPECT_EQ(list[1]->propertyId, kSamplerWithLighting);
  // The caller owns the listed properties, so each is deleted once checked.
  for (CToolProperty* p : list) {
    EXPECT_EQ(p->valueType, static_cast<uint32_t>(kPropertyFlag));
    delete p;
  }
  EXPECT_EQ(tool->GetPropertyList(nullptr), 0);
}

TEST(SampleTool, RecordKeepsAnEightByteBlock) {
  std::unique_ptr<CToolBase> tool = MakeSampler();
  EXPECT_EQ(tool->SetProperty(kSamplerLayerOnly, 1.0f), 0);
  EXPECT_EQ(tool->SetProperty(kSamplerWithLighting, 0.0f), 0);
  gCMemFile file;
  ASSERT_EQ(tool->WriteSettings(&file), 0);
  // The word at offset 4 is the length of the block starting at 8, so a length of 40 would put the
  // tool's own block at 48. That block opens with its length, 8, followed by the two switches.
  const uint64_t ownAt = 8 + U32At(file, 4);
  EXPECT_EQ(U32At(file, ownAt), 8u);
  EXPECT_EQ(U32At(file, ownAt + 4), 1u);
  EXPECT_EQ(U32At(file, ownAt + 8), 0u);

  std::unique_ptr<CToolBase> copy = MakeSampler();
  ASSERT_EQ(file.Seek(0), 0);
  ASSERT_EQ(copy->ReadSettings(&file, 1), 0);
  EXPECT_EQ(copy->GetProperty(kSamplerLayerOnly), 1.0f);
  EXPECT_EQ(copy->GetProperty(kSamplerWithLighting), 0.0f);
}

TEST(SampleTool, OwnBlockLengthsTable) {
  // The block's bytes are followed by a word of the next record, which must stay unread.
  struct Case {
    const char* name;
    uint32_t length;
    std::vector<uint32_t> words;
    gCStatus status;
    float layerOnly, rendered;
    int64_t consumed;
  } const cases[] = {
      {"empty block keeps both", 0, {5, 0, 0xEEEEEEEE}, 0, 0.0f, 1.0f, 0},
      {"full block, stored value 7 stays on", 8, {7, 0, 0xEEEEEEEE}, 0, 1.0f, 0.0f, 8},
      {"short block reads the first switch only", 4, {1, 0, 0xEEEEEEEE}, 0, 1.0f, 1.0f, 4},
      {"stream ends inside the block", 8, {1}, kStatusReadWrite, 1.0f, 1.0f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CToolBase> tool = MakeSampler();
    gCMemFile file;
    for (uint32_t w : c.words) ASSERT_EQ(file.WriteUInt32(w), 0);
    ASSERT_EQ(file.Seek(0), 0);
    const gCStatus status = tool->ReadOwnSettings(&file, c.length);
    // Only success or failure is compared, not the exact code. In the cut-off row the first switch
    // has already been taken when the read fails, and the second keeps its default.
    EXPECT_EQ(status != 0, c.status != 0);
    EXPECT_EQ(tool->GetProperty(kSamplerLayerOnly), c.layerOnly);
    EXPECT_EQ(tool->GetProperty(kSamplerWithLighting), c.rendered);
    if (c.status == 0) {
      EXPECT_EQ(file.Tell(), c.consumed);
    }
  }
  // A stored 7 is written back as 7: nothing clamps it.
  std::unique_ptr<CToolBase> tool = MakeSampler();
  gCMemFile in;
  ASSERT_EQ(in.WriteUInt32(7), 0);
  ASSERT_EQ(in.WriteUInt32(9), 0);
  ASSERT_EQ(in.Seek(0), 0);
  ASSERT_EQ(tool->ReadOwnSettings(&in, 8), 0);
  gCMemFile out;
  ASSERT_EQ(tool->WriteOwnSettings(&out), 0);
  // Two words and no length in front: the length seen in the full record is not written by this
  // call.
  ASSERT_EQ(out.GetSize(), 8u);
  EXPECT_EQ(U32At(out, 0), 7u);
  EXPECT_EQ(U32At(out, 4), 9u);
}

}  // namespace
