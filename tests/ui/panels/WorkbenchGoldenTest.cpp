// The workbench as the program draws it from its packed resources in a 640 x 400 window: on each
// side, collapsed, with two item pages, with a tray of three rows and with an item of each badge;
// its read-outs with a colour, a tool and a zoom of their own, and the well's tracing state.
#include "engine/backbone/uihost/CommandTable.h"
#include "tests/ui/panels/WorkbenchWorld.h"

namespace wbtest {
namespace {

class WorkbenchGolden : public WorkbenchWorld {
 public:
  CKV4Workbench* OpenInWindow(uint32_t side) { return Open(side, kWidth, kHeight); }
};

TEST_F(WorkbenchGolden, TheBarOnEachSide) {
  const struct {
    uint32_t side;
    const char* file;
  } cases[] = {{1, "workbench-top.png"},
               {2, "workbench-bottom.png"},
               {3, "workbench-left.png"},
               {4, "workbench-right.png"}};
  CKV4Workbench* wb = OpenInWindow(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(wb->Dock(c.side), kStatusOk);
    EXPECT_TRUE(Matches(c.file));
  }
}

TEST_F(WorkbenchGolden, CollapsedOnTheBottom) {
  CKV4Workbench* wb = OpenInWindow(2);
  wb->SetCollapsed(1);
  EXPECT_TRUE(Matches("workbench-collapsed.png"));
}

TEST_F(WorkbenchGolden, TwoItemPagesAndATrayOfThreeRows) {
  CKV4Workbench* wb = OpenInWindow(1);
  const uint32_t colours[] = {0xD04030u, 0xE0A020u, 0x40A050u};
  for (uint32_t colour : colours) (void)PinSwatch(colour);
  (void)wb->SetTrayLength(70, 0, 0);
  for (int i = 0; i < 3; ++i) (void)PinObject(new CKV4ToolboxLayer(501 + static_cast<uint32_t>(i)));
  ASSERT_EQ(wb->GetItemPages(), 2);
  ASSERT_EQ(wb->GetSwatchTray(0)->GetUserData(3), 3u);
  EXPECT_TRUE(Matches("workbench-pages-tray.png"));
}

// Three items fit a page of a top bar in this window: the second page shows the other two.
TEST_F(WorkbenchGolden, ItemsWithEachBadge) {
  CKV4Workbench* wb = OpenInWindow(1);
  references_.kinds = {{70, 0}, {71, 1}, {72, 2}};
  (void)PinObject(new CKV4ToolboxLayer(501));
  (void)PinObject(new CKV4ToolboxRef(70));
  (void)PinObject(new CKV4ToolboxRef(71));
  (void)PinObject(new CKV4ToolboxRef(72));
  (void)PinObject(new CKV4ToolboxTracing());
  ASSERT_EQ(wb->ObjectItems().Count(), 5);
  EXPECT_TRUE(Matches("workbench-badges.png"));
  tickMicros = 10000;
  wb->ScrollItems(1);
  ASSERT_EQ(wb->GetItemPage(), 1);
  EXPECT_TRUE(Matches("workbench-badges-page2.png"));
}

TEST_F(WorkbenchGolden, ReadoutsTheColourWellAndItsTracingState) {
  engine_.colour = 0xFFD06020u;
  engine_.toolId = CommandToToolId(0xB2DFA070u);  // "Pencil"
  engine_.size = 0.08f;
  engine_.zoom = 0.25f;
  engine_.painting = CProjectInfo{300, 400, gCString(u"p"), gCString(), nullptr};
  CKV4Workbench* wb = OpenInWindow(1);
  EXPECT_TRUE(Matches("workbench-readouts.png"));
  engine_.autoTracing = 1;
  engine_.tracingImage = 1;
  (void)wb->HandleMessage(0xFF00002Cu, 0, 0, 1);
  EXPECT_TRUE(Matches("workbench-tracing.png"));
}

}  // namespace
}  // namespace wbtest
