// The panel states: records and their defaults, the global scale and rotation, slate scaling,
// the clear-canvas, solo and modal modes, the settings records, and panes that go while listed.
#include <cmath>
#include <limits>
#include <memory>

#include "PanelStateTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "ui/data/CKV3PanelStateManager.h"

namespace uidatatest {
namespace {

// Drives a CKV3PanelStateManager through fake panes and a recording host, and checks its records,
// its pane lists, the messages it sends and the settings it writes and reads. The fixture's
// manager is built but not given Init, so a test starts without panel records and adds them by
// asking for a tag. Fake panes add themselves to the host's list when they are built, so they must
// exist before the call that hides or shows panels. Stored settings are checked through ReadBack,
// which hands a written file to a second manager and lets its Init read it.
class PanelStates : public DataStand {
 protected:
  void SetUp() override {
    DataStand::SetUp();
    SetUICommandTarget(&listener);
    manager = std::make_unique<CKV3PanelStateManager>();
    // A pane that goes is forgotten, as the UI manager tells its listeners.
    host.gone = [this](CKV3UIBaseObject* gone) {
      if (manager) manager->ForgetPane(gone);
    };
  }
  // The order counts. `host.gone` captures the fixture, so it is cleared before the manager goes;
  // the manager goes while the command target is still set; the target is cleared before
  // `listener`, a member of the fixture, dies.
  void TearDown() override {
    host.gone = nullptr;
    manager.reset();
    SetUICommandTarget(nullptr);
    DataStand::TearDown();
  }
  // Reads the manager's settings as they would be written, into a new manager.
  std::unique_ptr<CKV3PanelStateManager> ReadBack(gCMemFile& settings) {
    // The file has to be in place before Init, since Init is what reads the stored values. The new
    // manager has records of its own, so nothing compared afterwards can come from the manager
    // that wrote them.
    UseSettings(settings);
    auto again = std::make_unique<CKV3PanelStateManager>();
    EXPECT_EQ(again->Init(), kStatusOk);
    return again;
  }

  ScaleListener listener;
  std::unique_ptr<CKV3PanelStateManager> manager;
};

TEST_F(PanelStates, RecordsAndTheirDefaults) {
  // Asking for a tag makes its record on the first request, so a lookup also changes the list. Tag
  // 0 is the exception and gives null.
  EXPECT_EQ(manager->GetPanelState(0), nullptr);
  CKV3PanelState* closed = manager->GetPanelState(0xFF003E84u);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(manager->GetPanelState(0xFF003E84u), closed) << "one record per tag";
  EXPECT_EQ(closed->visible, 0u);
  EXPECT_EQ(closed->savedScale, 1.0f);
  EXPECT_EQ(closed->useDefaultPlacement, 1u);
  EXPECT_EQ(closed->localPosition, 1u);
  EXPECT_EQ(closed->height, -1);
  for (uint32_t open : {0xFF003E85u, 0xFF003E87u, 0xFF003E8Bu})
    EXPECT_EQ(manager->GetPanelState(open)->visible, 1u) << std::hex << open;
  // A new record takes the scale and rotation in force.
  ASSERT_EQ(manager->SetPanelScale(1.5f), kStatusOk);
  ASSERT_EQ(manager->SetPanelRotation(0.25f), kStatusOk);
  // Made after both setters, so it takes 1.5 and 0.25 as its current values, while `savedScale`
  // still starts at 1.0. A record that already exists when SetPanelScale runs has `savedScale`
  // changed too, as the next test checks.
  CKV3PanelState* later = manager->GetPanelState(0xFF003E9Cu);
  EXPECT_EQ(later->scale, 1.5f);
  EXPECT_EQ(later->rotation, 0.25f);
  EXPECT_EQ(later->savedScale, 1.0f);

  struct TagCase {
    uint32_t tag;
    uint32_t pane;
  };
  // A tag without a pane answers 0xFFFFFFFF, not 0, and so does tag 0.
  for (const TagCase& c :
       {TagCase{0xFF003E84u, 112160}, TagCase{0xFF003E9Eu, 140250}, TagCase{0xFF003EA4u, 151400},
        TagCase{0xFF003E97u, 0xFFFFFFFFu}, TagCase{0, 0xFFFFFFFFu}})
    EXPECT_EQ(CKV3PanelStateManager::GetPaneIdForTag(c.tag), c.pane) << std::hex << c.tag;

  // Init brings the 19 standing records, so this needs a manager of its own. ClearStates drops the
  // standing records as well.
  CKV3PanelStateManager fresh;
  ASSERT_EQ(fresh.Init(), kStatusOk);
  EXPECT_EQ(fresh.States().Count(), 19) << "the panels that always have a record";
  EXPECT_EQ(fresh.ClearStates(), kStatusOk);
  EXPECT_EQ(fresh.States().Count(), 0);
}

TEST_F(PanelStates, ScaleAndRotationAreClampedAndToldToThePanes) {
  MainWindowOfTest main;
  // Fetched before the setters run, so this covers a record that already exists: both `scale` and
  // `savedScale` have to follow.
  CKV3PanelState* state = manager->GetPanelState(0xFF003E84u);
  struct Case {
    float asked;
    float scale;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Scales are held to 0.25 to 2.0, so 3.0 becomes 2.0 and 0.1 becomes 0.25. The NaN case must
  // stay behind 1.5, because it expects the value before it to survive. That call still returns
  // kStatusOk, so the status does not show that the value was ignored.
  for (const Case& c : {Case{3.0f, 2.0f}, Case{0.1f, 0.25f}, Case{1.5f, 1.5f}, Case{nan, 1.5f}}) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(manager->SetPanelScale(c.asked), kStatusOk);
    EXPECT_EQ(manager->GetPanelScale(), c.scale);
    EXPECT_EQ(manager->GetUserScale(), c.scale);
    EXPECT_EQ(state->scale, c.scale);
    EXPECT_EQ(state->savedScale, c.scale);
  }
  // Four calls give three messages: 2.0, 0.25 and 1.5. The message carries the clamped value, not
  // the 3.0 that was asked for.
  ASSERT_EQ(listener.told.size(), 3u) << "a value that is no number changes nothing";
  EXPECT_EQ(listener.told[0], (std::pair<uint32_t, float>{kMsgPanelScale, 2.0f}));
  // Rotation is held to 0.0 to 1.0. Case is reused, so its `scale` field holds the expected
  // rotation here.
  for (const Case& c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{0.3f, 0.3f}}) {
    EXPECT_EQ(manager->SetPanelRotation(c.asked), kStatusOk);
    EXPECT_EQ(manager->GetPanelRotation(), c.scale);
    EXPECT_EQ(state->rotation, c.scale);
  }
  EXPECT_EQ(listener.told.back(), (std::pair<uint32_t, float>{kMsgPanelRotation, 0.3f}));
  EXPECT_EQ(host.calls.back(), "layout 7");
}

TEST_F(PanelStates, SlateScalingKeepsTheUsersScale) {
  MainWindowOfTest main;
  manager->slateScaling = 1;
  CKV3PanelState* state = manager->GetPanelState(0xFF003E84u);
  ASSERT_EQ(manager->SetPanelScale(0.8f), kStatusOk);
  // Slate scaling lifts a smaller scale to 1.25: the manager and the record go from 0.8 to 1.25,
  // while `savedScale` and GetUserScale stay at 0.8. That kept value is what switching it off
  // returns to.
  manager->SetSlateScale(1);
  EXPECT_EQ(manager->GetPanelScale(), 1.25f);
  EXPECT_EQ(state->scale, 1.25f);
  EXPECT_EQ(state->savedScale, 0.8f) << "the settings keep the user's scale";
  EXPECT_EQ(manager->GetUserScale(), 0.8f);
  gCMemFile settings;
  // Written while 1.25 is in force, so the 0.8 read back shows that the file takes the user's
  // scale and not the current one.
  ASSERT_EQ(manager->WriteSettings(&settings), kStatusOk);
  EXPECT_EQ(ReadBack(settings)->GetPanelScale(), 0.8f);
  manager->SetSlateScale(0);
  EXPECT_EQ(manager->GetPanelScale(), 0.8f);

  // 1.25 is a lower bound, not a fixed scale: 1.5 stays 1.5 when slate scaling goes on and when it
  // goes off.
  ASSERT_EQ(manager->SetPanelScale(1.5f), kStatusOk);
  manager->SetSlateScale(1);
  EXPECT_EQ(manager->GetPanelScale(), 1.5f) << "already above the slate scale";
  manager->SetSlateScale(0);
  EXPECT_EQ(manager->GetPanelScale(), 1.5f);
  manager->slateScaling = 0;
  ASSERT_EQ(manager->SetPanelScale(0.5f), kStatusOk);
  manager->SetSlateScale(1);
  EXPECT_EQ(manager->GetPanelScale(), 0.5f) << "without the preference nothing changes";
}

TEST_F(PanelStates, HidingAllPanelsAndShowingThemAgain) {
  MainWindowOfTest main;
  // The main window covers 0 to 400 by 0 to 300, and a pane's window is 100 by 80. At (300, 200)
  // `floating` spans 300 to 400 by 200 to 280 and overlaps it; `outside` and `dragged` lie clear
  // of it. The other three have no window of their own.
  FakePanelPane docked(host, 112160);
  FakePanelPane floating(host, 124000, true, IPoint{300, 200});   // overlaps the main window
  FakePanelPane outside(host, 124100, true, IPoint{2000, 1500});  // beside it
  FakePanelPane dragged(host, 124200, true, IPoint{2200, 1500});
  FakePanelPane kept(host, 129700);
  FakePanelPane closed(host, 124300);
  // Invisible before the mode starts, so it must not be listed; otherwise leaving the mode would
  // show a pane that had been closed.
  closed.GetRootWidget()->SetVisible(0, 0);

  ASSERT_EQ(manager->SetPanelsHidden(1), kStatusOk);
  EXPECT_FALSE(docked.Visible());
  EXPECT_FALSE(floating.Visible());
  EXPECT_FALSE(floating.WindowShown());
  EXPECT_TRUE(outside.Visible()) << "a pane beside the main window stays";
  EXPECT_TRUE(kept.Visible());
  // `docked` and `floating` were hidden; `outside` and `dragged` were only noted and stay on
  // screen. `kept` and `closed` are in neither list.
  EXPECT_EQ(manager->HiddenPanes().Count(), 2);
  EXPECT_EQ(manager->OutsidePanes().Count(), 2);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pods hidden", "workbench shown 1"}));

  // Twice in a row changes nothing.
  ASSERT_EQ(manager->SetPanelsHidden(1), kStatusOk);
  // The lists must outlast the repeated call. The two panes are invisible by now, so a list built
  // afresh would leave them out and they would not come back.
  EXPECT_EQ(manager->HiddenPanes().Count(), 2);
  EXPECT_EQ(host.calls.size(), 2u);

  // Meanwhile the user closed one outside pane and dragged the other.
  outside.GetRootWidget()->SetVisible(0, 0);
  // Dragging takes the pane off the outside list. Both panes are made invisible in the same way,
  // so the list alone decides that `outside` is opened again and `dragged` is not.
  manager->ForgetPaneOnDrag(&dragged);
  dragged.GetRootWidget()->SetVisible(0, 0);
  ASSERT_EQ(manager->SetPanelsHidden(0), kStatusOk);
  EXPECT_TRUE(docked.Visible());
  EXPECT_EQ(docked.refreshed, 1);
  EXPECT_TRUE(floating.Visible());
  EXPECT_TRUE(floating.WindowShown());
  EXPECT_EQ(outside.opened, 1) << "reopened, since it was not visible";
  EXPECT_EQ(dragged.opened, 0) << "a dragged pane is not reopened";
  EXPECT_FALSE(closed.Visible());
  EXPECT_EQ(manager->HiddenPanes().Count(), 0);
  EXPECT_EQ(manager->OutsidePanes().Count(), 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pods hidden", "workbench shown 1", "pods shown",
                                                  "layout 6", "workbench hidden 1"}));
}

TEST_F(PanelStates, SoloModeHidesTheOthersUntilItsPaneRestoresThem) {
  MainWindowOfTest main;
  FakePanelPane solo(host, 112160);
  FakePanelPane a(host, 124000);
  FakePanelPane b(host, 124100);
  ASSERT_EQ(manager->HideOtherPanels(&solo, 1), kStatusOk);
  EXPECT_TRUE(solo.Visible());
  EXPECT_FALSE(a.Visible());
  EXPECT_FALSE(b.Visible());
  EXPECT_EQ(manager->GetSoloPane(), &solo);
  // Meanwhile the clear-canvas mode is off limits.
  ASSERT_EQ(manager->SetPanelsHidden(1), kStatusOk);
  EXPECT_EQ(manager->ArePanelsHidden(), 0u);
  // The status does not show a refusal: this call and the SetPanelsHidden above both return
  // kStatusOk and change nothing. ArePanelsHidden and GetSoloPane tell what is in force.
  ASSERT_EQ(manager->RestoreHiddenPanels(&a, 1), kStatusOk);
  EXPECT_FALSE(b.Visible()) << "only the solo pane ends the mode";
  ASSERT_EQ(manager->RestoreHiddenPanels(&solo, 1), kStatusOk);
  EXPECT_TRUE(a.Visible());
  EXPECT_TRUE(b.Visible());
  EXPECT_EQ(manager->GetSoloPane(), nullptr);
  // The two refused calls left nothing in this list. Unlike the clear-canvas mode, the solo mode
  // makes no workbench calls.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pods hidden", "pods shown", "layout 6"}));
}

TEST_F(PanelStates, ModalPanesAreDimmedBelowTheTop) {
  FakePanelPane first(host, 150550);
  FakePanelPane middle(host, 150850);
  FakePanelPane top(host, 151150);
  // After three pushes the stack is first, middle, top. Pushing `middle` again neither adds it nor
  // moves it up, so `top` keeps 1.0 and the two below it stay at 0.75.
  for (FakePanelPane* pane : {&first, &middle, &top, &middle})
    ASSERT_EQ(manager->PushModalPane(pane), kStatusOk);
  EXPECT_EQ(manager->ModalStack().Count(), 3) << "a pane is stacked once";
  EXPECT_EQ(first.opacity, 0.75f);
  EXPECT_TRUE(first.fadedAtOnce);
  EXPECT_EQ(middle.opacity, 0.75f);
  EXPECT_EQ(top.opacity, 1.0f);
  first.opacity = middle.opacity = top.opacity = 0.5f;  // to see who is restored
  // Popping removes the named pane and those above it: `middle` and `top` leave, and `first` is
  // the top again. All three go back to 1.0, so a pane does not stay dimmed after leaving the
  // stack.
  ASSERT_EQ(manager->PopModalPane(&middle), kStatusOk);
  EXPECT_EQ(top.opacity, 1.0f);
  EXPECT_EQ(middle.opacity, 1.0f);
  EXPECT_EQ(first.opacity, 1.0f);
  ASSERT_EQ(manager->ModalStack().Count(), 1);
  EXPECT_EQ(manager->ModalStack()[0], &first);
  // A pane that is not stacked ends the whole stack.
  ASSERT_EQ(manager->PushModalPane(&top), kStatusOk);
  ASSERT_EQ(manager->PopModalPane(&middle), kStatusOk);
  EXPECT_EQ(manager->ModalStack().Count(), 0);
}

// The 0xFF003E81 record of one panel, field by field; `scale` as given.
void WritePanelRecord(gCMemFile* block, uint32_t tag, float scale, float rotation) {
  // The fields go into a file of their own first, because the header written ahead of them in
  // `block` must state their total size.
  gCMemFile record;
  ASSERT_EQ(WriteChunkInt32(&record, 0, int32_t(tag)), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(&record, 1, scale), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(&record, 2, rotation), kStatusOk);
  // Field 8 is read back as `useDefaultPlacement`; the 5 is there to be turned into 1.
  ASSERT_EQ(WriteChunkInt32(&record, 8, 5), kStatusOk);
  ASSERT_EQ(WriteChunkHeader(block, kPanelStateEntry, record.GetSize()), kStatusOk);
  ASSERT_EQ(block->WriteBytes(record.GetData(), uint64_t(record.GetSize())), kStatusOk);
}

// GoogleTest's ASSERT macros need a void function, so the result goes into `settings`. A failure
// leaves this helper only, and the calling test runs on.
void WriteBlock(gCMemFile* settings, gCMemFile& block) {
  ASSERT_EQ(WriteChunkHeader(settings, kPanelStatesRecord, block.GetSize()), kStatusOk);
  ASSERT_EQ(settings->WriteBytes(block.GetData(), uint64_t(block.GetSize())), kStatusOk);
}

TEST_F(PanelStates, RecordsAndSingleValuesRoundTrip) {
  CKV3PanelState* state = manager->GetPanelState(0xFF003E92u);
  state->visible = 1;
  state->x = -40;
  state->y = 900;
  state->height = 321;
  state->localPosition = 0;
  state->useDefaultPlacement = 0;
  ASSERT_EQ(manager->SetPanelScale(1.75f), kStatusOk);
  ASSERT_EQ(manager->SetPanelRotation(0.5f), kStatusOk);
  (void)manager->GetPanelState(0xFF003E84u);
  manager->slateScaling = 1;
  manager->workbenchFlag = 0;
  manager->workbenchValue = 3;
  manager->workbenchSize = 240;
  gCMemFile settings;
  // This message does the work of WriteSettings, with the stream's address passed as the third
  // argument.
  ASSERT_EQ(manager->HandleMessage(0xFF001106u, 0, uint64_t(uintptr_t(&settings)), 0), kStatusOk);
  const std::unique_ptr<CKV3PanelStateManager> again = ReadBack(settings);
  const CKV3PanelState* read = again->GetPanelState(0xFF003E92u);
  // 0xFF003E92 was asked for before 0xFF003E84, so index 0 shows that the records are not sorted
  // by tag.
  EXPECT_EQ(again->States()[0], read) << "records keep their order";
  EXPECT_EQ(read->visible, 1u);
  EXPECT_EQ(read->x, -40);
  EXPECT_EQ(read->y, 900);
  EXPECT_EQ(read->height, 321);
  EXPECT_EQ(read->localPosition, 0u);
  EXPECT_EQ(read->useDefaultPlacement, 0u);
  EXPECT_EQ(read->scale, 1.75f);
  EXPECT_EQ(read->savedScale, 1.75f);
  EXPECT_EQ(read->rotation, 0.5f);
  EXPECT_EQ(again->GetPanelScale(), 1.75f);
  EXPECT_EQ(again->GetUserScale(), 1.75f);
  EXPECT_EQ(again->GetPanelRotation(), 0.5f);
  EXPECT_EQ(again->slateScaling, 1u);
  EXPECT_EQ(again->workbenchFlag, 0u);
  EXPECT_EQ(again->workbenchValue, 3u);
  EXPECT_EQ(again->workbenchSize, 240u);

  // Without Init and without a request for a tag the list is empty. WriteSettings then leaves out
  // the single values too and still returns kStatusOk.
  CKV3PanelStateManager none;
  gCMemFile nothing;
  ASSERT_EQ(none.WriteSettings(&nothing), kStatusOk);
  EXPECT_EQ(nothing.GetSize(), 0) << "no records, nothing written";
}

TEST_F(PanelStates, StoredScalesAreBoundedLikeTheCommands) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  gCMemFile block;
  // Three records for two tags. The repeat of 0xFF003E84 carries 0.5 twice, so the 1.0 and 0.0
  // expected below also show that it does not replace the first.
  WritePanelRecord(&block, 0xFF003E84u, nan, nan);
  WritePanelRecord(&block, 0xFF003E85u, 100.0f, 5.0f);
  WritePanelRecord(&block, 0xFF003E84u, 0.5f, 0.5f);  // a second record of a tag
  gCMemFile settings;
  WriteBlock(&settings, block);
  ASSERT_EQ(WriteChunkFloat32(&settings, kPanelScaleRecord, nan), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(&settings, kPanelRotationRecord, -3.0f), kStatusOk);
  const std::unique_ptr<CKV3PanelStateManager> read = ReadBack(settings);
  const CKV3PanelState* damaged = read->GetPanelState(0xFF003E84u);
  EXPECT_EQ(damaged->scale, 1.0f) << "no number keeps the default";
  EXPECT_EQ(damaged->rotation, 0.0f);
  EXPECT_EQ(damaged->useDefaultPlacement, 1u) << "any non-zero value is 1";
  const CKV3PanelState* large = read->GetPanelState(0xFF003E85u);
  EXPECT_EQ(large->scale, 2.0f);
  EXPECT_EQ(large->savedScale, 2.0f);
  EXPECT_EQ(large->rotation, 1.0f);
  // The single values are bounded in the same way: NaN leaves 1.0 and -3.0 becomes 0.0. They are
  // separate from the records, since 0xFF003E85 holds 2.0 while the manager's scale is 1.0.
  EXPECT_EQ(read->GetPanelScale(), 1.0f);
  EXPECT_EQ(read->GetPanelRotation(), 0.0f);

  gCMemFile large100;
  gCMemFile block2;
  // The single scale is read only when a block is present, so an ordinary record goes ahead of the
  // 100.0.
  WritePanelRecord(&block2, 0xFF003E86u, 1.0f, 0.0f);
  WriteBlock(&large100, block2);
  ASSERT_EQ(WriteChunkFloat32(&large100, kPanelScaleRecord, 100.0f), kStatusOk);
  EXPECT_EQ(ReadBack(large100)->GetPanelScale(), 2.0f);
}

TEST_F(PanelStates, WithoutTheBlockTheSingleValuesAreNotRead) {
  // Both values are in range, so the missing block alone keeps them from being read. This matches
  // the writer, which writes nothing when it has no records.
  gCMemFile settings;
  ASSERT_EQ(WriteChunkFloat32(&settings, kPanelScaleRecord, 1.5f), kStatusOk);
  ASSERT_EQ(WriteChunkFloat32(&settings, kPanelRotationRecord, 0.5f), kStatusOk);
  const std::unique_ptr<CKV3PanelStateManager> read = ReadBack(settings);
  EXPECT_EQ(read->GetPanelScale(), 1.0f);
  EXPECT_EQ(read->GetPanelRotation(), 0.0f);
}

TEST_F(PanelStates, AShortFieldFailsItsRecordAlone) {
  gCMemFile block;
  {
    // The tag field holds 2 bytes; 4 remain in the block (the next field's header).
    gCMemFile record;
    // Reading 4 bytes here would not reach the end of the block. It would join the 2 bytes to the
    // first 2 of the next header and make a wrong tag, so the field's own size has to be checked.
    ASSERT_EQ(WriteChunkHeader(&record, 0, 2), kStatusOk);
    ASSERT_EQ(record.WriteUInt16(0x3E93), kStatusOk);
    ASSERT_EQ(WriteChunkInt32(&record, 4, 77), kStatusOk);
    ASSERT_EQ(WriteChunkHeader(&block, kPanelStateEntry, record.GetSize()), kStatusOk);
    ASSERT_EQ(block.WriteBytes(record.GetData(), uint64_t(record.GetSize())), kStatusOk);
  }
  WritePanelRecord(&block, 0xFF003E95u, 1.25f, 0.0f);
  gCMemFile settings;
  WriteBlock(&settings, block);
  // The damaged record's total size is right, so it can be stepped over, and reading goes on to
  // the next record and to this value.
  ASSERT_EQ(WriteChunkUInt32(&settings, kWorkbenchSizeRecord, 200), kStatusOk);
  const std::unique_ptr<CKV3PanelStateManager> read = ReadBack(settings);
  EXPECT_EQ(read->States()[0]->tag, 0xFF003E95u) << "the damaged record is dropped";
  EXPECT_EQ(read->States()[0]->scale, 1.25f);
  EXPECT_EQ(read->workbenchSize, 200u);

  // A record running past its block ends the reading before the single values.
  gCMemFile cut;
  gCMemFile cutBlock;
  WritePanelRecord(&cutBlock, 0xFF003E96u, 1.5f, 0.0f);
  // The header claims 500 bytes and none follow, so there is no next record to step to. The
  // complete record before it is kept, and `workbenchSize` stays at 182 instead of the stored 200.
  ASSERT_EQ(WriteChunkHeader(&cutBlock, kPanelStateEntry, 500), kStatusOk);
  WriteBlock(&cut, cutBlock);
  ASSERT_EQ(WriteChunkUInt32(&cut, kWorkbenchSizeRecord, 200), kStatusOk);
  const std::unique_ptr<CKV3PanelStateManager> partly = ReadBack(cut);
  EXPECT_EQ(partly->States()[0]->tag, 0xFF003E96u);
  EXPECT_EQ(partly->workbenchSize, 182u);
}

TEST_F(PanelStates, APaneThatGoesWhileListedIsNeverTouched) {
  MainWindowOfTest main;
  auto docked = std::make_unique<FakePanelPane>(host, 112160);
  auto outside = std::make_unique<FakePanelPane>(host, 124100, true, IPoint{2000, 1500});
  auto modal = std::make_unique<FakePanelPane>(host, 150550);
  FakePanelPane other(host, 150850);
  ASSERT_EQ(manager->SetPanelsHidden(1), kStatusOk);
  // `docked`, `modal` and `other` have no window and were hidden; `outside` was only noted.
  ASSERT_EQ(manager->HiddenPanes().Count(), 3);
  ASSERT_EQ(manager->OutsidePanes().Count(), 1);
  ASSERT_EQ(manager->PushModalPane(modal.get()), kStatusOk);
  ASSERT_EQ(manager->PushModalPane(&other), kStatusOk);
  // A floating pane closed while the panels are hidden, a retired pane, a closed dialog.
  docked.reset();
  outside.reset();
  modal.reset();
  EXPECT_EQ(manager->HiddenPanes().Count(), 1);
  EXPECT_EQ(manager->OutsidePanes().Count(), 0);
  EXPECT_EQ(manager->ModalStack().Count(), 1);
  // Showing again and ending the modal stack reach only the live panes (AddressSanitizer
  // would stop a freed one here).
  ASSERT_EQ(manager->SetPanelsHidden(0), kStatusOk);
  EXPECT_TRUE(other.Visible());
  ASSERT_EQ(manager->PopModalPane(&other), kStatusOk);

  // The solo pane going ends the solo mode, and a hidden one going leaves its list.
  auto solo = std::make_unique<FakePanelPane>(host, 124000);
  auto hidden = std::make_unique<FakePanelPane>(host, 124200);
  // `other` is visible again by now, so it is hidden along with `hidden`, which makes two.
  ASSERT_EQ(manager->HideOtherPanels(solo.get(), 0), kStatusOk);
  ASSERT_EQ(manager->SoloHiddenPanes().Count(), 2);
  hidden.reset();
  EXPECT_EQ(manager->SoloHiddenPanes().Count(), 1);
  // With its pane gone, nothing could end the solo mode through RestoreHiddenPanels, so ForgetPane
  // has to end it; otherwise `other` would stay hidden.
  solo.reset();
  EXPECT_EQ(manager->GetSoloPane(), nullptr);
  EXPECT_EQ(manager->SoloHiddenPanes().Count(), 0);
  EXPECT_TRUE(other.Visible()) << "the others are shown again";
}

}  // namespace
}  // namespace uidatatest
