/*
 * Exercises the move, rotate and zoom tools from outside: their defaults, property list, settings
 * record and the message sent when the move choice changes. Each test builds a ToolFakes first,
 * which installs listening command targets, and then makes its tools by id through the registry.
 * Values go in through SetProperty, HandleMessage or ReadSettings and are checked through the
 * getters, the listed properties and what the targets heard. Because the fakes are declared before
 * the tools, they are destroyed after them and stay installed for a tool's whole life.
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

namespace {

using namespace tooltest;

// The caller owns the tool. The cast turns a tool of another class, or none at all, into an empty
// pointer.
std::unique_ptr<CTransToolBase> MakeViewTool(uint32_t id) {
  RegisterBrushTools();
  CToolBase* made = nullptr;
  EXPECT_EQ(MakeTool(id, &made), kStatusOk) << id;
  return std::unique_ptr<CTransToolBase>(dynamic_cast<CTransToolBase*>(made));
}

// The list holds heap rows that the caller must free, so each id is copied before its row is
// deleted. List order is kept, which lets tests compare whole vectors and so pin the order of the
// rows too.
std::vector<uint32_t> ListedIds(CToolBase* tool) {
  gCArray<CToolProperty*> list;
  EXPECT_EQ(tool->GetPropertyList(&list), kStatusOk);
  std::vector<uint32_t> ids;
  for (CToolProperty* row : list) {
    ids.push_back(row->propertyId);
    delete row;
  }
  return ids;
}

// The settings pane: on a rebuild it reads the tool's property list, as the UI does.
class CPaneTarget final : public gCCmdTarget {
 public:
  // The list is read inside the handler because the choice is hidden only while the message is
  // being handled; reading it after the call would show both rows again.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    if (id == CTransToolBase::kMsgRebuildSettingsPane && tool) builds.push_back(ListedIds(tool));
    return 0;
  }
  CToolBase* tool = nullptr;
  std::vector<std::vector<uint32_t>> builds;
};

// A record whose own block holds the given words.
gCMemFile* ViewToolsRecordWithOwnBlock(gCMemFile* file, uint32_t toolId,
                                       std::vector<uint32_t> own) {
  EXPECT_EQ(file->WriteUInt32(toolId), kStatusOk);
  EXPECT_EQ(file->WriteUInt32(0), kStatusOk);  // an empty common block
  // The length counts bytes, not words: own words {1, 2} give the stream toolId, 0, 8, 1, 2.
  EXPECT_EQ(file->WriteUInt32(static_cast<uint32_t>(own.size() * 4)), kStatusOk);
  for (uint32_t word : own) EXPECT_EQ(file->WriteUInt32(word), kStatusOk);
  EXPECT_EQ(file->Rewind(), kStatusOk);
  return file;
}

constexpr uint32_t kChoice = CTransToolBase::kPropMoveChoice;
constexpr uint32_t kToggle = CTransToolBase::kPropOptionToggle;

TEST(ViewToolsTest, EachViewToolIsMadeByIdWithItsDefaults) {
  ToolFakes fakes;
  for (uint32_t id : {uint32_t{kToolMove}, uint32_t{kToolRotate}, uint32_t{kToolZoom}}) {
    std::unique_ptr<CTransToolBase> tool = MakeViewTool(id);
    ASSERT_TRUE(tool) << id;
    EXPECT_EQ(tool->GetToolId(), id);
    EXPECT_EQ(tool->GetStateFlag(), 0u) << "the painting controls stay off";
    EXPECT_EQ(tool->GetOptionToggle(), 0u);
    EXPECT_EQ(tool->GetMoveChoiceShown(), 1u);
    EXPECT_EQ(tool->GetMoveChoice(), 0u);
    EXPECT_EQ(ListedIds(tool.get()), (std::vector<uint32_t>{kChoice, kToggle}));
    EXPECT_EQ(tool->GetMinSize(), 1.0f);
    EXPECT_EQ(tool->GetDabSpacing(30.0f), 1.0f);
  }
}

TEST(ViewToolsTest, PaneRebuiltForTheOverlayHidesTheChoiceOnlyWhileItBuilds) {
  ToolFakes fakes;
  std::unique_ptr<CTransToolBase> tool = MakeViewTool(kToolMove);
  CPaneTarget pane;
  pane.tool = tool.get();
  // Takes the place of the fakes' own UI target. The pane is destroyed before the fakes, so the
  // target must not outlive this test's use of it.
  SetUICommandTarget(&pane);
  for (uint64_t shown : {uint64_t{0}, uint64_t{1}}) {
    pane.builds.clear();
    EXPECT_EQ(tool->HandleMessage(CTransToolBase::kMsgShowMoveChoice, 0, shown, 1), 0);
    // Must stop here on failure, since builds[0] is read next.
    ASSERT_EQ(pane.builds.size(), 1u);
    const std::vector<uint32_t> expected =
        shown ? std::vector<uint32_t>{kChoice, kToggle} : std::vector<uint32_t>{kToggle};
    EXPECT_EQ(pane.builds[0], expected);
    EXPECT_EQ(tool->GetMoveChoiceShown(), 1u);
    EXPECT_EQ(ListedIds(tool.get()), (std::vector<uint32_t>{kChoice, kToggle}));
  }
  // Without a UI the flag still comes back.
  SetUICommandTarget(nullptr);
  EXPECT_EQ(tool->HandleMessage(CTransToolBase::kMsgShowMoveChoice, 0, 0, 1), 0);
  EXPECT_EQ(tool->GetMoveChoiceShown(), 1u);
}

struct ChoiceCase {
  float value;
  uint32_t stored;
  int announced;  // 0xFF00118E sent
};

TEST(ViewToolsTest, MoveChoiceIsTruncatedAndAnnouncedOnlyWhenItChanges) {
  // The order matters. 1.9 truncates to 1 and is announced, then 1.0 is the same 1 and stays
  // silent; -3.0 arrives while 2 is stored and becomes 0; 2.2 after 2.7 is still 2, so nothing is
  // sent.
  const ChoiceCase cases[] = {{1.9f, 1, 1}, {1.0f, 1, 0},  {5.0f, 5, 1}, {0.2f, 0, 1},
                              {2.0f, 2, 1}, {-3.0f, 0, 1}, {2.7f, 2, 1}, {2.2f, 2, 0}};
  ToolFakes fakes;
  std::unique_ptr<CTransToolBase> tool = MakeViewTool(kToolMove);
  // Each case starts from the one before; the first from a fresh tool's 0.
  for (const ChoiceCase& c : cases) {
    fakes.engineTarget.heard.clear();
    EXPECT_EQ(tool->SetProperty(kChoice, c.value), kStatusOk);
    EXPECT_EQ(tool->GetMoveChoice(), c.stored) << c.value;
    EXPECT_EQ(tool->GetProperty(kChoice), static_cast<float>(c.stored));
    ASSERT_EQ(fakes.engineTarget.Count(CTransToolBase::kMsgMoveChoiceChanged), c.announced)
        << c.value;
    if (c.announced) {
      EXPECT_EQ(fakes.engineTarget.heard[0].sender, reinterpret_cast<uintptr_t>(tool.get()));
    }
  }
}

TEST(ViewToolsTest, ToggleTakesAnyNonZeroValue) {
  // NaN compares unequal to zero and so switches the toggle on; the closing 0 shows it can still
  // be switched off afterwards.
  const struct {
    float value;
    float got;
  } cases[] = {{0.0f, 0.0f}, {0.3f, 1.0f}, {-1.0f, 1.0f}, {std::nanf(""), 1.0f}, {0.0f, 0.0f}};
  ToolFakes fakes;
  std::unique_ptr<CTransToolBase> tool = MakeViewTool(kToolZoom);
  for (const auto& c : cases) {
    EXPECT_EQ(tool->SetProperty(kToggle, c.value), kStatusOk);
    EXPECT_EQ(tool->GetProperty(kToggle), c.got) << c.value;
  }
  EXPECT_EQ(tool->GetProperty(3000000052u), 0.0f) << "the view tools list no weight";
}

TEST(ViewToolsTest, TheMoveToolsModeIsItsToggle) {
  ToolFakes fakes;
  std::unique_ptr<CTransToolBase> move = MakeViewTool(kToolMove);
  EXPECT_EQ(move->GetMode(), 0u);
  EXPECT_EQ(move->SetProperty(kToggle, 1.0f), kStatusOk);
  EXPECT_EQ(move->GetMode(), 1u);
  std::unique_ptr<CTransToolBase> zoom = MakeViewTool(kToolZoom);
  EXPECT_EQ(zoom->SetProperty(kToggle, 1.0f), kStatusOk);
  EXPECT_EQ(zoom->GetMode(), 0u) << "only the move tool picks layers";
}

TEST(ViewToolsTest, SettingsRecordKeepsTheChoiceButNeverTheToggle) {
  ToolFakes fakes;
  std::unique_ptr<CTransToolBase> tool = MakeViewTool(kToolRotate);
  (void)tool->SetProperty(kToggle, 1.0f);
  (void)tool->SetProperty(kChoice, 5.0f);
  gCMemFile written;
  ASSERT_EQ(tool->WriteSettings(&written), kStatusOk);
  // The own block's length word sits at byte 32, after the tool id, the common block's length and
  // 24 bytes of common block. With the toggle and the choice behind it, 32 + 12 = 44 bytes are
  // needed before the copy below.
  ASSERT_GE(written.GetSize(), 44u);
  uint32_t own[3] = {};
  std::memcpy(own, written.GetData() + 32, sizeof own);
  EXPECT_EQ(own[0], 8u);
  EXPECT_EQ(own[1], 1u) << "written as it was";
  EXPECT_EQ(own[2], 5u);

  // Reading back: 5 is out of range, so the choice in force stays and nothing is sent.
  (void)tool->SetProperty(kChoice, 1.0f);
  // Going from 5 to 1 was itself announced, so the log is emptied to count only what the read
  // sends.
  fakes.engineTarget.heard.clear();
  ASSERT_EQ(written.Rewind(), kStatusOk);
  EXPECT_EQ(tool->ReadSettings(&written, 0), kStatusOk);
  EXPECT_EQ(tool->GetMoveChoice(), 1u);
  EXPECT_EQ(tool->GetOptionToggle(), 0u);
  EXPECT_EQ(fakes.engineTarget.Count(CTransToolBase::kMsgMoveChoiceChanged), 0);

  // Each case starts from choice 1 with the toggle on. {1, 2} moves the choice to 2 and announces
  // it; {1} has no choice word and {0, 3} one out of range, so both leave 1 in silence; the third
  // word of {1, 2, 9} is ignored. The toggle ends at 0 whatever the record says.
  const struct {
    std::vector<uint32_t> own;
    uint32_t choice;
    int announced;
  } cases[] = {{{1, 2}, 2, 1}, {{1, 0}, 0, 1}, {{1}, 1, 0}, {{0, 3}, 1, 0}, {{1, 2, 9}, 2, 1}};
  for (const auto& c : cases) {
    (void)tool->SetProperty(kChoice, 1.0f);
    (void)tool->SetProperty(kToggle, 1.0f);
    fakes.engineTarget.heard.clear();
    gCMemFile file;
    EXPECT_EQ(tool->ReadSettings(ViewToolsRecordWithOwnBlock(&file, kToolRotate, c.own), 0),
              kStatusOk);
    EXPECT_EQ(tool->GetMoveChoice(), c.choice) << c.own.size();
    EXPECT_EQ(tool->GetOptionToggle(), 0u);
    EXPECT_EQ(fakes.engineTarget.Count(CTransToolBase::kMsgMoveChoiceChanged), c.announced);
  }
}

// Choice 2 and weight 0.9 both differ from a fresh tool's values, so the test can tell what a
// reset keeps from what it restores.
TEST(ViewToolsTest, ResetKeepsTheChoice) {
  ToolFakes fakes;
  std::unique_ptr<CTransToolBase> tool = MakeViewTool(kToolMove);
  (void)tool->SetProperty(kChoice, 2.0f);
  (void)tool->SetProperty(kToggle, 1.0f);
  tool->SetWeight(0.9f);
  EXPECT_EQ(tool->ResetToDefaults(), kStatusOk);
  EXPECT_EQ(tool->GetMoveChoice(), 2u);
  EXPECT_EQ(tool->GetOptionToggle(), 0u);
  EXPECT_EQ(tool->GetMoveChoiceShown(), 1u);
  EXPECT_EQ(tool->GetWeight(), 0.5f);
}

}  // namespace
