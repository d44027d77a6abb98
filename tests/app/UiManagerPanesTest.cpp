// The pane factory: one listed pane per id made with the table's options, showing and
// toggling, the failures it reports, retiring, and the new-painting dialog's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/PaneFactoryTable.h"
#include "tests/app/UiManagerTestWorld.h"

namespace uimpanestest {

using uimworld::FakePane;
using uimworld::Ptr;

// Both failures are reported with status 24, so these texts are what tells a pane that could not
// be had from one that was made but did not open.
constexpr uint32_t kNoPaneText = 3000000215u;
constexpr uint32_t kNotOpenedText = 3000000216u;

class PaneFactoryTest : public uimworld::UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    SetAppString(kNoPaneText, u"no pane");
    SetAppString(kNotOpenedText, u"pane did not open");
  }
};

// Needs no fixture, because the table is read through free functions without a manager.
TEST(PaneFactoryTableTest, RowsKeepTheirOptions) {
  struct Row {
    PaneId id;
    const char* className;
    uint8_t modal, deleted, noFrame, fixed;
    uint32_t title, tag;
  };
  // A title of 0xFFFFFFFF leaves the pane's own title in place, and a tag of 0 means the row has
  // no panel-state tag. The title id need not match the pane id: 129850 uses text 129800.
  const Row rows[] = {
      {1000, "CSavePrompt", 1, 1, 0, 0, 3000000431u, 0},
      {104000, "CKV2CustomColour", 1, 0, 1, 0, 0xFFFFFFFFu, 0},
      {106000, "CKV2Busy", 0, 0, 0, 0, 0xFFFFFFFFu, 0},
      {109100, "CKV3PodMenuBar", 0, 0, 1, 1, 0xFFFFFFFFu, 0xFF003E8Bu},
      {129850, "CKV3PlaybackControls", 1, 1, 0, 0, 129800u, 0xFF003E9Du},
      {140250, "CKV3FloatingPreciseColourPane", 0, 0, 0, 0, 112181u, 0xFF003E9Eu},
      {150850, "CKV4CanvasControls", 0, 1, 0, 0, 0xFFFFFFFFu, 0xFF003EA2u},
      {151800, "CEULAPrompt", 1, 0, 1, 0, 0xFFFFFFFFu, 0},
      {122121, "CContrastDlg", 1, 1, 0, 0, 122121u, 0},
  };
  for (const Row& row : rows) {
    const PaneFactoryRow* found = FindPaneFactoryRow(row.id);
    ASSERT_NE(found, nullptr) << row.id;
    EXPECT_STREQ(found->className, row.className);
    EXPECT_EQ(found->modal, row.modal) << row.id;
    EXPECT_EQ(found->deleteWhenClosed, row.deleted) << row.id;
    EXPECT_EQ(found->noFrame, row.noFrame) << row.id;
    EXPECT_EQ(found->fixed, row.fixed) << row.id;
    EXPECT_EQ(found->titleTextId, row.title) << row.id;
    EXPECT_EQ(found->stateTag, row.tag) << row.id;
  }
  // Includes the direct neighbours of known ids, 999 below 1000 and 151801 above 151800, so a
  // lookup that settles for the nearest row would fail here.
  for (PaneId unknown : {0, 999, 100000, 123000, 128400, 151801, -1}) {
    EXPECT_EQ(FindPaneFactoryRow(unknown), nullptr) << unknown;
  }

  // Every row once, each panel-state tag once.
  std::set<PaneId> ids;
  std::set<uint32_t> tags;
  int tagged = 0;
  for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
    const PaneFactoryRow* row = PaneFactoryRowAt(i);
    ASSERT_NE(row, nullptr);
    // Looks the row up by its own id and expects the same address. If two rows shared an id, the
    // lookup could return only one of them and the other would fail.
    EXPECT_EQ(FindPaneFactoryRow(row->id), row);
    ids.insert(row->id);
    // Untagged rows share the value 0, so they are left out; otherwise they would look like
    // duplicates.
    if (row->stateTag != 0) {
      tags.insert(row->stateTag);
      ++tagged;
    }
  }
  EXPECT_EQ(ids.size(), 67u);
  // A set drops repeats, so equal counts mean that no tag is used twice.
  EXPECT_EQ(tags.size(), static_cast<size_t>(tagged));
  EXPECT_EQ(PaneFactoryRowAt(kPaneFactoryRowCount), nullptr);
  EXPECT_TRUE(IsBackdropEmbeddedPane(128300));
  EXPECT_TRUE(IsBackdropEmbeddedPane(104000));
  EXPECT_FALSE(IsBackdropEmbeddedPane(122200));
}

// The first call makes the pane with owner first and parameter 7. The later GetPanel and
// CreatePanel calls bring another owner and the parameters 1 and 9, get the same pane back and
// change nothing on it.
TEST_F(PaneFactoryTest, AskingTwiceGivesOnePaneAndTheFirstOwnerStays) {
  Register({124000});
  uimworld::FakeEngine first, second;
  CKV3UIBaseObject* made = manager->CreatePanel(124000, &first, 7, root);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(manager->GetPanel(124000, &second, 1, root), made);
  EXPECT_EQ(manager->CreatePanel(124000, &second, 9, root), made);
  ASSERT_EQ(FakePane::Alive().size(), 1u);
  FakePane* pane = FakePane::Alive()[0];
  EXPECT_EQ(pane->creates, 1);
  EXPECT_EQ(pane->GetPaneOwner(), &first);
  EXPECT_EQ(pane->creationParameter, 7u);
  EXPECT_EQ(pane->panelStateId, 0xFF003E94u) << "the table's tag";
  EXPECT_EQ(manager->ListedPaneCount(), 1);
}

TEST_F(PaneFactoryTest, TheOwnerIsStoredOnlyWithACreationParameterAndNotForTheManager) {
  Register({124100, 124200, 124300});
  uimworld::FakeEngine owner;
  struct Case {
    PaneId id;
    gCCmdTarget* owner;
    uint64_t parameter;
    bool stored;
  };
  // One case per condition: parameter 0 stores no owner, the manager as owner is not stored even
  // with parameter 5, and another owner with parameter 5 is.
  const Case cases[] = {
      {124100, &owner, 0, false},
      {124200, manager.get(), 5, false},
      {124300, &owner, 5, true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(manager->CreatePanel(c.id, c.owner, c.parameter, root), nullptr) << c.id;
    FakePane* pane = Pane(c.id);
    ASSERT_NE(pane, nullptr);
    // Looks at the owner as it stood when Create ran, so storing it afterwards would not pass. The
    // next check shows that Create is handed the caller's owner in every case, stored or not.
    EXPECT_EQ(pane->ownerBeforeCreate, c.stored ? c.owner : nullptr) << c.id;
    EXPECT_EQ(pane->createdOwner, c.owner) << c.id;
  }
}

TEST_F(PaneFactoryTest, TheTableSetsTheOptionsBeforeCreate) {
  Register({1000, 109100, 128300});
  ASSERT_NE(manager->CreatePanel(1000, nullptr, 0, root), nullptr);
  FakePane* prompt = Pane(1000);
  EXPECT_EQ(prompt->modal, 1u);
  EXPECT_EQ(prompt->destroyWhenClosed, 1u);
  EXPECT_EQ(prompt->titleTextId, 3000000431u);
  // The table states the opposite, noFrame: 0 for pane 1000 gives a title bar, 1 for pane 109100
  // below gives none.
  EXPECT_EQ(prompt->titleBar, 1u);
  ASSERT_NE(manager->CreatePanel(109100, nullptr, 0, root), nullptr);
  FakePane* bar = Pane(109100);
  EXPECT_EQ(bar->titleBar, 0u) << "no frame";
  EXPECT_EQ(bar->fixed, 1u);
  EXPECT_EQ(bar->panelStateId, 0xFF003E8Bu);
  EXPECT_EQ(bar->titleTextId, 0xFFFFFFFFu) << "the pane's own title stays";

  // The icon creator captures the backdrop: it is made inside it whatever the caller asks.
  ASSERT_NE(manager->CreatePanel(128300, nullptr, 0, nullptr), nullptr);
  FakePane* icon = Pane(128300);
  EXPECT_EQ(icon->createdParent, root);
  EXPECT_EQ(icon->embedded, 1u);
  EXPECT_EQ(icon->GetPaletteWindow(), nullptr);
}

TEST_F(PaneFactoryTest, AnIdWithoutARowOrAMakerMakesNothingAndShowPanelReportsIt) {
  Register({100000});  // a maker, but the table does not know the id
  EXPECT_EQ(manager->CreatePanel(100000, nullptr, 0, root), nullptr);
  EXPECT_EQ(manager->CreatePanel(124400, nullptr, 0, root), nullptr) << "no maker registered";
  EXPECT_TRUE(FakePane::Alive().empty());
  // ShowPanel returns kStatusOK although no pane could be had; the caller learns of it only
  // through the reported error.
  EXPECT_EQ(manager->ShowPanel(100000, 0, nullptr, 0), kStatusOk);
  ASSERT_EQ(manager->errors.size(), 1u);
  EXPECT_EQ(manager->errors[0].first, 24u);
  EXPECT_EQ(manager->errors[0].second, u"no pane");
}

TEST_F(PaneFactoryTest, AFailingCreateLeavesNothingListed) {
  Register({124500});
  // Settings in Next() apply to a pane the maker has yet to build, so they must be set before the
  // call that creates it.
  FakePane::Next().failCreate = true;
  EXPECT_EQ(manager->CreatePanel(124500, nullptr, 0, root), nullptr);
  EXPECT_EQ(manager->ListedPaneCount(), 0);
  EXPECT_TRUE(FakePane::Alive().empty()) << "the half-made pane is deleted";
  // With 0 as third argument GetPanel only looks and makes nothing, so null here means that no
  // entry was left behind.
  EXPECT_EQ(manager->GetPanel(124500, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(manager->ShowPanel(124500, 0, nullptr, 0), kStatusOk);
  ASSERT_EQ(manager->errors.size(), 1u);
  EXPECT_EQ(manager->errors[0].second, u"no pane");
}

// The last argument of ShowPanel is the toggle. With 0 a shown pane stays untouched, so the second
// call's parameter 43 is ignored; with 1 a shown pane is closed and a hidden one opened.
TEST_F(PaneFactoryTest, ShowPanelOpensOnceAndTheToggleClosesWithResultOne) {
  Register({124400});
  uimworld::FakeEngine owner;
  ASSERT_EQ(manager->ShowPanel(124400, 42, &owner, 0), kStatusOk);
  FakePane* pane = Pane(124400);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->Shown());
  EXPECT_EQ(pane->openParameter, 42u);
  EXPECT_EQ(pane->openOwner, &owner);

  ASSERT_EQ(manager->ShowPanel(124400, 43, &owner, 0), kStatusOk);
  EXPECT_EQ(pane->opens, 1) << "a shown pane is left as it is";
  EXPECT_EQ(pane->closes, 0);

  ASSERT_EQ(manager->ShowPanel(124400, 0, nullptr, 1), kStatusOk);
  EXPECT_FALSE(pane->Shown());
  EXPECT_EQ(pane->closes, 1);
  EXPECT_EQ(pane->closeResult, 1u);
  ASSERT_EQ(manager->ShowPanel(124400, 0, nullptr, 1), kStatusOk);
  EXPECT_TRUE(pane->Shown()) << "toggled open again";
  EXPECT_EQ(pane->openOwner, manager.get()) << "without an owner the manager hears it";
  EXPECT_TRUE(manager->errors.empty());
  EXPECT_EQ(FakePane::Alive().size(), 1u) << "the same pane throughout";
}

// Differs from a failed Create: the pane stays listed after its Open fails, so it can still be
// found by its id.
TEST_F(PaneFactoryTest, APaneThatDoesNotOpenIsReported) {
  Register({124700});
  FakePane::Next().failOpen = true;
  ASSERT_EQ(manager->ShowPanel(124700, 0, nullptr, 0), kStatusOk);
  ASSERT_EQ(manager->errors.size(), 1u);
  EXPECT_EQ(manager->errors[0], (std::pair<uint32_t, std::u16string>{24u, u"pane did not open"}));
  EXPECT_EQ(manager->ListedPaneCount(), 1) << "made, only not opened";
}

TEST_F(PaneFactoryTest, AControlPaneIsFoundByItsIdBeforeItBuildsItsContents) {
  Register({150200});
  // Makes the pane carry the frame's id 123000 in place of the 150200 it was asked for. The list
  // must therefore go by the requested id; comparing the pane's own id would miss it and make a
  // second pane.
  FakePane::Next().controlFrameId = true;
  CKV3UIBaseObject* made = manager->GetPanel(150200, nullptr, 1, root);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(dynamic_cast<FakePane*>(made)->paneId, 123000u) << "still the frame's id";
  EXPECT_EQ(manager->GetPanel(150200, nullptr, 0, nullptr), made);
  EXPECT_EQ(manager->GetPanel(150200, nullptr, 1, root), made);
  EXPECT_EQ(FakePane::Alive().size(), 1u) << "one pane per id";
  EXPECT_EQ(manager->GetPanel(123000, nullptr, 0, nullptr), nullptr)
      << "the frame's id names no pane of the list";
}

// Retiring takes a pane off the list at once but puts off its deletion, so code still running on
// the pane keeps a valid object until DeleteRetiredPanes.
TEST_F(PaneFactoryTest, RetiringTwiceListsThePaneOnceAndTheNextHeartbeatDeletesIt) {
  Register({128000});
  CKV3UIBaseObject* pane = manager->GetPanel(128000, nullptr, 1, root);
  ASSERT_NE(pane, nullptr);
  // The record points at the pane, so it must not outlast it. Retiring drops the count from 1 to 0
  // before the pane is deleted.
  ASSERT_EQ(manager->AddHideRecord(new CKV3PanelHideData{pane, {10, 10, 50, 50}}), kStatusOk);
  ASSERT_EQ(manager->HideRecordCount(), 1);
  ASSERT_EQ(manager->RetirePane(pane), kStatusOk);
  ASSERT_EQ(manager->RetirePane(pane), kStatusOk);
  EXPECT_EQ(manager->RetiredPaneCount(), 1);
  EXPECT_EQ(manager->ListedPaneCount(), 0);
  EXPECT_EQ(manager->HideRecordCount(), 0) << "its hide records go with it";
  EXPECT_EQ(FakePane::Alive().size(), 1u) << "alive until the heartbeat";
  ASSERT_EQ(manager->DeleteRetiredPanes(), kStatusOk);
  EXPECT_TRUE(FakePane::Alive().empty());
  EXPECT_EQ(manager->RetiredPaneCount(), 0);

  // A pane that was never listed is retired all the same.
  auto* loose = new FakePane(124200);
  ASSERT_EQ(manager->RetireUnlistedPane(loose), kStatusOk);
  ASSERT_EQ(manager->RetireUnlistedPane(loose), kStatusOk);
  EXPECT_EQ(manager->RetiredPaneCount(), 1);
  ASSERT_EQ(manager->DeleteRetiredPanes(), kStatusOk);
  EXPECT_TRUE(FakePane::Alive().empty());
}

TEST_F(PaneFactoryTest, APaneDeletedWhenClosedRetiresItselfAndItsOwnerHearsIt) {
  Register({124850});
  uimworld::FakeEngine owner;
  // The parameter 1 matters: with 0 the owner would not be stored and could not be told of the
  // pane's end.
  ASSERT_NE(manager->CreatePanel(124850, &owner, 1, root), nullptr);
  FakePane* pane = Pane(124850);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), kStatusOk);
  // Closes the pane directly, not through the manager, so the retiring has to start from the
  // pane's own Close.
  ASSERT_EQ(pane->Close(0, 1, 0), kStatusOk);
  EXPECT_EQ(manager->GetPanel(124850, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(manager->RetiredPaneCount(), 1);
  EXPECT_EQ(owner.Of(kMsgPaneDestroyed).size(), 1u);
  EXPECT_EQ(FakePane::Alive().size(), 1u) << "still usable on this pass";
  ASSERT_EQ(manager->DeleteRetiredPanes(), kStatusOk);
  EXPECT_TRUE(FakePane::Alive().empty());
}

TEST_F(PaneFactoryTest, APaneDeletedByAnotherLeavesNoEntry) {
  Register({124900});
  CKV3UIBaseObject* pane = manager->GetPanel(124900, nullptr, 1, root);
  ASSERT_NE(pane, nullptr);
  // Bypasses retiring altogether. The entry has to vanish with the object, or the lookup below
  // would return a dangling pointer.
  delete pane;
  EXPECT_EQ(manager->ListedPaneCount(), 0);
  EXPECT_EQ(manager->GetPanel(124900, nullptr, 0, nullptr), nullptr);
}

// Result 0 sets this close apart from the toggle in ShowPanel, which closes with 1.
TEST_F(PaneFactoryTest, ThePopupPaneClosesWithResultZero) {
  Register({122200});
  ASSERT_EQ(manager->ShowPanel(122200, 0, nullptr, 0), kStatusOk);
  FakePane* pane = Pane(122200);
  SetOpenPopupPane(pane);
  manager->ClosePopupPanel();
  EXPECT_EQ(pane->closes, 1);
  EXPECT_EQ(pane->closeResult, 0u);
  // The open pop-up is kept as a plain pointer outside the manager. Clearing it makes the second
  // ClosePopupPanel find nothing, so the count stays at 1.
  SetOpenPopupPane(nullptr);
  manager->ClosePopupPanel();
  EXPECT_EQ(pane->closes, 1) << "no pop-up, nothing closes";
}

TEST_F(PaneFactoryTest, TheNewPaintingDialogWaitsForRecordingAndForUnsavedChanges) {
  Register({1000, 2000});
  SetAppString(3000000606u, u"not while recording");
  struct Case {
    const char* name;
    uint32_t scriptState;
    uint32_t changed;
    uint32_t skipCheck;
    bool refused;
    bool savePrompt;
    bool newFile;
  };
  // The order of the checks shows in "recording paused": it has unsaved changes and skips that
  // check, yet is still refused, so the script state is decisive before the other two. With state
  // 0, changes lead to the save prompt unless skipCheck is 1.
  const Case cases[] = {
      {"recording", 1, 0, 0, true, false, false},
      {"recording paused", 2, 1, 1, true, false, false},
      {"unsaved changes", 0, 1, 0, false, true, false},
      {"unsaved, check skipped", 0, 1, 1, false, false, true},
      {"clean", 0, 0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager->dialogs.clear();
    manager->scriptState = c.scriptState;
    engine.changed = c.changed;
    ASSERT_EQ(manager->ShowNewFilePane(c.skipCheck), kStatusOk);
    ASSERT_EQ(manager->dialogs.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(manager->dialogs[0].text, u"not while recording");
      EXPECT_EQ(manager->dialogs[0].oneButton, 1u);
      EXPECT_EQ(manager->dialogs[0].buttons[0], 3000000015u);
    }
    // Looked up again for each case, since the clean-up at the end of the loop may have deleted
    // the pane. A missing pane and a hidden one both count as not shown.
    FakePane* prompt = Pane(1000);
    FakePane* newFile = Pane(2000);
    EXPECT_EQ(prompt != nullptr && prompt->Shown(), c.savePrompt);
    if (c.savePrompt) {
      EXPECT_EQ(prompt->openParameter, 2u) << "pending action: new painting";
    }
    EXPECT_EQ(newFile != nullptr && newFile->Shown(), c.newFile);
    if (c.newFile) {
      EXPECT_EQ(newFile->openOwner, manager.get());
    }
    // Closes whatever this case opened, and the retired panes are then deleted, so a pane left
    // showing cannot pass for the next case's result.
    for (FakePane* pane : {prompt, newFile})
      if (pane != nullptr && pane->Shown()) {
        ASSERT_EQ(pane->Close(0, 1, 0), kStatusOk);
      }
    ASSERT_EQ(manager->DeleteRetiredPanes(), kStatusOk);
  }
  // A question the engine cannot answer ends it with that status.
  manager->scriptState = 0;
  // The script state is back at 0 first, because a recording would be refused before the engine is
  // asked. The 16 must come back unchanged and not as kStatusOk.
  engine.changedAnswer = 16;
  EXPECT_EQ(manager->ShowNewFilePane(0), 16u);
}

// A floating sticker sheet pane as the stickers' code makes it, outside the factory.
class SheetPane : public FakePane, public StickerSheetView {
 public:
  // Only the first byte of the sheet id is set and the other 15 stay zero, so SheetPane(2) matches
  // an id array written as {2}.
  explicit SheetPane(uint8_t first) : FakePane(119200) { sheet[0] = first; }
  // Compares all 16 bytes; equal first bytes alone are no match.
  bool ShowsSheet(const uint8_t id[16]) const override { return std::equal(sheet, sheet + 16, id); }
  uint8_t sheet[16] = {};
};

TEST_F(PaneFactoryTest, AStickerSheetPaneIsFoundByItsSheet) {
  auto* first = new SheetPane(1);
  auto* second = new SheetPane(2);
  ASSERT_EQ(manager->AddListedPane(first, 119200), kStatusOk);
  ASSERT_EQ(manager->AddListedPane(second, 119200), kStatusOk);
  // The same pane under the same id again: accepted with kStatusOk, but the count stays at 2.
  ASSERT_EQ(manager->AddListedPane(second, 119200), kStatusOk);
  EXPECT_EQ(manager->ListedPaneCount(), 2) << "listed once";
  EXPECT_EQ(manager->AddListedPane(nullptr, 119200), kStatusBadParameter);
  uint8_t wanted[16] = {2};
  EXPECT_EQ(manager->FindStickerSheetPane(wanted), second);
  wanted[0] = 1;
  EXPECT_EQ(manager->FindStickerSheetPane(wanted), first);
  wanted[0] = 3;
  EXPECT_EQ(manager->FindStickerSheetPane(wanted), nullptr);
  // Another pane of another id showing the sheet does not count.
  auto* elsewhere = new SheetPane(3);
  // The pane itself was built with id 119200 and does show sheet 3. It is passed over because it
  // is listed under 124100, so the id given to the list decides.
  ASSERT_EQ(manager->AddListedPane(elsewhere, 124100), kStatusOk);
  EXPECT_EQ(manager->FindStickerSheetPane(wanted), nullptr);
}

TEST_F(PaneFactoryTest, AShownStickerSheetIsShownAgainAndASavedOneReopened) {
  // The same text id as kNoPaneText, so this replaces the "no pane" set by the fixture for this
  // test.
  SetAppString(3000000215u, u"no sheet pane");
  auto* shown = new SheetPane(5);
  ASSERT_EQ(manager->AddListedPane(shown, 119200), kStatusOk);
  uint8_t id[16] = {5};
  // One pane per sheet: the listed one opens again, nothing new is made.
  EXPECT_EQ(manager->OpenStickerSheet(id), kStatusOk);
  EXPECT_EQ(shown->opens, 1);
  EXPECT_EQ(manager->ListedPaneCount(), 1);
  EXPECT_TRUE(manager->errors.empty());
  // Without a sticker manager a sheet that has no pane cannot get one.
  id[0] = 6;
  // Unlike ShowPanel, a failure here is also returned: the status and the reported error carry the
  // same code.
  EXPECT_EQ(manager->OpenStickerSheet(id), kStatusBadParameter);
  ASSERT_EQ(manager->errors.size(), 1u);
  EXPECT_EQ(manager->errors[0].first, kStatusBadParameter);
  EXPECT_EQ(manager->errors[0].second, u"no sheet pane");
  // A saved sheet's pane goes off the list at once and is asked for again.
  id[0] = 5;
  // Emptied so that the count of 1 below belongs to the reopening alone.
  manager->errors.clear();
  // The old pane is closed and unlisted before the sheet is asked for again. That second step
  // fails for want of a sticker manager, so the call returns its status and reports one error,
  // while the old pane is already gone from the list.
  EXPECT_EQ(manager->ReopenStickerSheet(id), kStatusBadParameter);
  EXPECT_EQ(shown->closes, 1);
  EXPECT_EQ(manager->FindStickerSheetPane(id), nullptr);
  EXPECT_EQ(manager->errors.size(), 1u);
  // A sheet without a pane is left alone.
  id[0] = 9;
  // Sheet 9 has nothing to close, so no new pane is asked for either: the status is kStatusOk and
  // the error count stays at 1.
  EXPECT_EQ(manager->ReopenStickerSheet(id), kStatusOk);
  EXPECT_EQ(manager->errors.size(), 1u);
  ASSERT_EQ(manager->DeleteRetiredPanes(), kStatusOk);
}

}  // namespace uimpanestest
