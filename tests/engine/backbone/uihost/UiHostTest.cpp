// UI objects register with the interface host installed when they are made and leave the one
// installed when they go; without an interface nothing registers and every service answers
// nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"

namespace uihosttest {

// Only notes the pointers it is handed, in order; it neither owns nor follows them, so a removed
// object may already be half destroyed. Services other than these two come from UiHost itself.
class RecordingHost : public UiHost {
 public:
  gCStatus AddObject(CKV3UIBaseObject* object) override {
    added.push_back(object);
    return kStatusOk;
  }
  gCStatus RemoveObject(CKV3UIBaseObject* object) override {
    removed.push_back(object);
    return kStatusOk;
  }
  std::vector<CKV3UIBaseObject*> added;
  std::vector<CKV3UIBaseObject*> removed;
};

class UiHostTest : public ::testing::Test {
 protected:
  // The installed host is process-wide state, and the tests install hosts that live on their own
  // stack. Without the reset the next test would start with a pointer to a dead one.
  void TearDown() override { SetUiHost(nullptr); }
};

TEST_F(UiHostTest, ObjectsRegisterWithTheHostOfTheirBirthAndLeaveTheHostOfTheirDeath) {
  EXPECT_EQ(GetUiHost(), DefaultUiHost());
  {
    // The block ends this object's life before any host is installed, so both its making and its
    // removal happen without an interface.
    CKV3UIBaseObject early;
    EXPECT_EQ(early.GetOwner(), nullptr) << "made before any interface";
    EXPECT_EQ(early.HandleMessage(0xFF000034u, 0, 4901, 1), 0);
    EXPECT_EQ(early.GetRootWidget(), nullptr);
  }

  RecordingHost first;
  RecordingHost second;
  SetUiHost(&first);
  // Made on the heap so that the test decides which host is installed at the moment of deletion.
  auto* object = new CKV3UIBaseObject();
  EXPECT_EQ(object->GetOwner(), &first);
  EXPECT_EQ(first.added, std::vector<CKV3UIBaseObject*>{object});

  // The host changes while the object lives: it leaves the host installed now.
  SetUiHost(&second);
  // The destructor asks for the host installed now, not for the owner stored at birth, so it is
  // the second host that hears of the removal.
  delete object;
  EXPECT_TRUE(first.removed.empty()) << "the owner it was born with may be gone";
  EXPECT_EQ(second.removed, std::vector<CKV3UIBaseObject*>{object});

  // Back to no interface: an object made under a host and deleted without one calls nobody.
  SetUiHost(&first);
  auto* orphan = new CKV3UIBaseObject();
  // From here on the first host must hear nothing, although the orphan registered with it; its
  // list of removals stays empty to the end.
  SetUiHost(nullptr);
  EXPECT_EQ(GetUiHost(), DefaultUiHost());
  delete orphan;
  EXPECT_EQ(first.removed.size(), 0u);
}

TEST_F(UiHostTest, TheDefaultHostAnswersAsAProgramWithoutAnInterface) {
  UiHost* host = GetUiHost();
  CKV3UIBaseObject pane;
  // Adding is refused but removing succeeds, so an object that was never registered can still
  // leave without an error.
  EXPECT_NE(host->AddObject(&pane), kStatusOk);
  EXPECT_EQ(host->RemoveObject(&pane), kStatusOk);
  EXPECT_EQ(host->HandleCommand(0xB2DFA042u, nullptr, nullptr), 0u);
  EXPECT_TRUE(host->GetCommandText(0xB2DFA042u).IsEmpty());
  EXPECT_TRUE(host->GetUiString(3000000207u, 0).IsEmpty());
  EXPECT_EQ(host->GetPanel(101000, nullptr, 1, nullptr), nullptr) << "no pane, even with create";
  EXPECT_EQ(host->ShowPanel(101000, 0, nullptr, 0), kStatusOk);
  // Hide records are taken over: LeakSanitizer fails the run when one is dropped.
  EXPECT_EQ(host->AddHideRecord(new CKV3PanelHideData{&pane, {0, 0, 10, 10}}), kStatusOk);
  // Both calls take ownership of the record but not of the pane it points at, which here is a
  // local.
  EXPECT_EQ(host->AddHideData(new CKV3PanelHideData{&pane, {0, 0, 10, 10}}), kStatusOk);
  int panes = 0;
  host->ForEachPane([&](CKV3UIBaseObject*) { ++panes; });
  EXPECT_EQ(panes, 0);

  // The new user's values, and no change is kept.
  host->SetInterfaceTint(0xFF102030u);
  host->SetCurrentTool(4901);
  host->SetLicenceAccepted(1);
  host->SetPickerMode(PickerModeSlot::kPod, 5);
  // None of these equals what was just set: tool 4901 was asked for and 4900 comes back, picker
  // mode 5 was asked for and 2 comes back.
  EXPECT_EQ(host->GetInterfaceTint(), 0xFFD3FF4Cu);
  EXPECT_EQ(host->GetCurrentTool(), 4900u);
  EXPECT_EQ(host->GetLicenceAccepted(), 0u);
  EXPECT_EQ(host->GetPickerMode(PickerModeSlot::kPod), 2u);
  EXPECT_EQ(host->GetToolTipDelay(), 500u);
  EXPECT_EQ(host->GetWindowSize(), (IPoint{1280, 1024}));
  EXPECT_EQ(host->GetModalCount(), 0);
}

// The tests call neither maker; they only compare addresses to see which one is registered.
CKV3UIBaseObject* MakeA(PaneId) { return new CKV3UIBaseObject(); }
CKV3UIBaseObject* MakeB(PaneId) { return nullptr; }

// The registry outlives the test, so every id registered here is removed again before the end; the
// first check relies on nobody else using the id.
TEST_F(UiHostTest, PaneMakersOnePerIdReplacedOrRemoved) {
  constexpr PaneId kPane = 987001;
  EXPECT_EQ(FindPaneMaker(kPane), nullptr);
  ASSERT_EQ(RegisterPaneMaker(kPane, MakeA), kStatusOk);
  ASSERT_EQ(RegisterPaneMaker(kPane + 1, MakeB), kStatusOk);
  EXPECT_EQ(FindPaneMaker(kPane), &MakeA);
  // A second registration for the same id replaces the first without an error.
  ASSERT_EQ(RegisterPaneMaker(kPane, MakeB), kStatusOk);
  EXPECT_EQ(FindPaneMaker(kPane), &MakeB);
  // Registering a null maker removes the entry, and does so successfully even for an id that has
  // none.
  ASSERT_EQ(RegisterPaneMaker(kPane, nullptr), kStatusOk);
  EXPECT_EQ(FindPaneMaker(kPane), nullptr);
  EXPECT_EQ(FindPaneMaker(kPane + 1), &MakeB) << "the other id keeps its maker";
  ASSERT_EQ(RegisterPaneMaker(kPane + 1, nullptr), kStatusOk);
  EXPECT_EQ(RegisterPaneMaker(kPane + 2, nullptr), kStatusOk) << "removing nothing";
}

TEST(DialogRecords, CustomItemsAndTheValidator) {
  CKV3StringPromptSetup setup(3000000716u, {40, 50}, gCString(u"Untitled"), -1, gCString(), -1);
  EXPECT_EQ(setup.reportCancel, 0u);
  EXPECT_EQ(setup.customItems.Count(), 0);
  ASSERT_EQ(AddCustomData(&setup.customItems, kDialogKeyCommand, static_cast<int32_t>(0xB2DFA065u)),
            kStatusOk);
  ASSERT_EQ(AddCustomData(&setup.customItems, kDialogKeyLayer, 3), kStatusOk);
  // A repeated key is accepted and does not replace the earlier item: the lookup below still gives
  // 3, not 9.
  ASSERT_EQ(AddCustomData(&setup.customItems, kDialogKeyLayer, 9), kStatusOk);
  const CKV4DialogCustomData* command = FindCommandParam(setup.customItems, kDialogKeyCommand);
  ASSERT_NE(command, nullptr);
  // The id is 3001000037 unsigned; less 4294967296 it becomes -1293967259. Cast the value back to
  // uint32_t before comparing it with a command id.
  EXPECT_EQ(command->value, -1293967259) << "a command id is kept sign-extended";
  EXPECT_EQ(static_cast<uint32_t>(command->value), 0xB2DFA065u);
  EXPECT_EQ(FindCommandParam(setup.customItems, kDialogKeyLayer)->value, 3) << "the first wins";
  EXPECT_EQ(FindCommandParam(setup.customItems, 0xB2DFA1EEu), nullptr);
  EXPECT_EQ(AddCustomData(nullptr, kDialogKeyLayer, 1), kStatusBadParameter);

  // Without a validator every text is taken, and the out values say nothing.
  uint32_t message = 7;
  // The 7 is a marker: if Accepts left the out values alone, it would still be there instead of
  // 0xFFFFFFFF.
  uint32_t question = 7;
  EXPECT_TRUE(setup.Accepts(nullptr, gCString(u"x"), &message, &question));
  EXPECT_EQ(message, 0xFFFFFFFFu);
  EXPECT_EQ(question, 0xFFFFFFFFu);

  // A validator sees -1 in both and may refuse with a reason.
  setup.validator = [](gCCmdTarget*, const gCString& text, uint32_t* m, uint32_t* q) -> uint32_t {
    EXPECT_EQ(*m, 0xFFFFFFFFu);
    EXPECT_EQ(*q, 0xFFFFFFFFu);
    if (text.IsEmpty()) {
      *m = 3000000249u;
      return 0;
    }
    return 1;
  };
  // The refusal sets only the message, so the question keeps the 0xFFFFFFFF it had when the
  // validator was called.
  EXPECT_FALSE(setup.Accepts(nullptr, gCString(), &message, &question));
  EXPECT_EQ(message, 3000000249u);
  EXPECT_EQ(question, 0xFFFFFFFFu);
  // The caller may pass no out values, yet the validator reads through both pointers, so Accepts
  // has to give it storage of its own.
  EXPECT_TRUE(setup.Accepts(nullptr, gCString(u"Layer 2"), nullptr, nullptr));

  // In a fresh record 0xFFFFFFFF stands for an id that was not given, so code that fills one sets
  // only the texts it needs.
  CKV3YesNoDialogSetup yesNo;
  EXPECT_EQ(yesNo.questionId, 0xFFFFFFFFu);
  EXPECT_EQ(yesNo.buttonTextIds[2], 0xFFFFFFFFu) << "no third button unless given a text";
  EXPECT_EQ(yesNo.oneButton, 0u);
  EXPECT_EQ(yesNo.owner, nullptr);
}

}  // namespace uihosttest
