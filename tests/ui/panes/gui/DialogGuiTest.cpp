// The dialogs in the real main window, driven at the X server through the X test extension,
// with the program's packed trees, skins and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PackedPaneGuiWorld.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCProgress.h"
#include "framework/shell/gCStringTable.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/panes/CEULAPrompt.h"
#include "ui/panes/CKV2Progress.h"
#include "ui/panes/CKV3About.h"
#include "ui/panes/CKV3YesNoDialog.h"
#include "ui/panes/CSavePrompt.h"
#include "ui/panes/CStringPrompt.h"
#include "ui/panes/LanguageFolders.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/gui/HeldDrive.h"

namespace dialoggui {
namespace {

// Keeps every message in order, with ids and values in step: the entry at one index in both
// belongs to the same message. Nothing is cleared, so an answer once heard stays heard for the
// rest of the test.
class Heard : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    values.push_back(b);
    // For these two ids the second argument is the address of a string. Its text is copied at
    // once, because the sender's string need not live beyond the call; for other ids the argument
    // is kept as a bare number.
    if ((id == 0xFF00105Fu || id == 0xFF001060u) && b != 0)
      text = reinterpret_cast<const gCString*>(b)->Text();
    return 0;
  }
  bool Got(uint32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
  std::vector<uint32_t> ids;
  std::vector<uint64_t> values;
  std::u16string text;
};

class GuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  // Reports success without freeing the pane, so panes stay with the tests, whether on the stack
  // or deleted by hand.
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  void SetLicenceAccepted(uint32_t accepted) override { licence = accepted; }
  uint32_t licence = 0;
};

// A text folder of the program's own licence for the test's life.
gCStatus PackedLanguageFolders(LanguageFolders* out) {
  gCString text;
  (void)text.AssignUtf8((std::string(testpaths::kBuiltResources) + "/Languages/").c_str());
  // The folder is taken from text before text is assigned again for the language's own folder.
  out->languages = gCFolderRef(text);
  (void)text.AssignUtf8((std::string(testpaths::kBuiltResources) + "/Languages/EN/").c_str());
  out->language = gCFolderRef(text);
  out->hasLanguage = true;
  return 0;
}

// Adds the dialogs' hooks to the shared window world. The base calls InstallTargets before the
// window exists and RemoveTargets before it is destroyed, so a pane finds its host and language
// folders at any time in between.
class DialogGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    SetUICommandTarget(&ui_);
    SetLanguageFolderSource(&PackedLanguageFolders);
  }
  void RemoveTargets() override {
    SetLanguageFolderSource(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
  }

  // The about pane made and shown in the window; the test deletes it.
  CKV3About* OpenedAbout() {
    auto* about = new CKV3About();
    // ASSERT macros return from a void function only, so a failure here is just recorded; the
    // caller checks HasFailure before it goes on.
    EXPECT_EQ(about->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(about->Open(0, 1, 0, nullptr), 0u);
    EXPECT_TRUE(Shown(*about));
    return about;
  }

  GuiHost host_;
  // Hears what goes to the UI command target, such as the save prompt's answer, while owner_ hears
  // what a pane tells its owner.
  Heard ui_;
  Heard owner_;
};

TEST_F(DialogGui, AQuestionAnsweredByEnter) {
  CKV3YesNoDialog dialog;
  ASSERT_EQ(dialog.Create(&owner_, root_, 0), 0u);
  CKV3YesNoDialogSetup setup;
  setup.questionText = gCString(u"Replace the brush?");
  // The setup travels as its address in a 64-bit argument, so it is kept alive in the test's own
  // scope while the dialog is open.
  ASSERT_EQ(dialog.Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  ASSERT_TRUE(Shown(dialog));
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return owner_.Got(kMsgPaneAnswer); })) << "no answer";
  EXPECT_EQ(owner_.values.back(), 1u);
  EXPECT_EQ(dialog.open, 0u);
}

TEST_F(DialogGui, APromptTypedAndConfirmed) {
  CStringPrompt prompt;
  ASSERT_EQ(prompt.Create(&owner_, root_, 0), 0u);
  CKV3StringPromptSetup setup(0xFFFFFFFFu, {}, gCString(u"Untitled"), -1, gCString(u"Name:"), -1);
  ASSERT_EQ(prompt.Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  ASSERT_TRUE(Shown(prompt));
  // Each key gets 50 ms of message handling before the next one. The condition is never true, so
  // PumpUntil serves as a timed wait and its false result is dropped.
  for (const char* key : {"s", "k", "y"}) {
    Press(key);
    (void)PumpUntil([] { return false; }, 50'000);
  }
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return owner_.Got(kMsgPromptAccepted); })) << "not confirmed";
  // The prompt opened with "Untitled"; getting "sky" alone shows that typing replaced that text
  // instead of adding to it.
  EXPECT_EQ(owner_.text, u"sky");
}

TEST_F(DialogGui, TheSavePromptAnsweredWithN) {
  auto* prompt = new CSavePrompt();
  ASSERT_EQ(prompt->Create(&owner_, root_, 0), 0u);
  // The 42 is an arbitrary token: it must come back with the answer, so that the receiver can tell
  // which question was answered.
  ASSERT_EQ(prompt->Open(0, 1, 42, nullptr), 0u);
  ASSERT_TRUE(Shown(*prompt));
  Press("n");
  ASSERT_TRUE(PumpUntil([&] { return ui_.Got(kMsgSaveAnswerDiscard); })) << "no answer";
  EXPECT_EQ(ui_.values.back(), 42u);
  EXPECT_FALSE(ui_.Got(kMsgSaveAnswerSave));
  delete prompt;
}

TEST_F(DialogGui, TheProgressPaneFollowsARunningProgress) {
  CKV2Progress pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  {
    // Making the progress opens the pane without a call to Open, and the end of this block
    // destroys it, which closes and hides the pane again.
    gCProgress work(50, gCString(u"Saving the painting"), 0);
    EXPECT_EQ(pane.open, 1u);
    ASSERT_TRUE(Shown(pane));
    for (uint32_t step = 1; step <= 20; ++step) {
      // With 60 ms between steps no step falls inside the 50 ms limit.
      plat::SleepMs(60);  // reports come at most every 50 ms
      ASSERT_EQ(work.SetStepOf(step, gCProgress::kKeepTotal), 0u);
      (void)PumpUntil([] { return false; }, 5'000);
    }
    // Step 20 of 50 is 0.4. One step is 0.02, so the tolerance lets the shown value lag by a
    // single step, 0.38, but not by two.
    EXPECT_NEAR(pane.GetShownFraction(), 0.4f, 0.021f);
    gCString text;
    pane.GetPercentage()->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()).substr(0, 2), u"40");
  }
  EXPECT_EQ(pane.open, 0u);
  EXPECT_EQ(pane.GetTransformWidget()->IsVisible(), 0u);
}

TEST_F(DialogGui, TheLicenceAcceptedByAClick) {
  CEULAPrompt prompt;
  ASSERT_EQ(prompt.Create(&owner_, root_, 0), 0u);
  // The text is found through the folder source that InstallTargets set, so a null here points at
  // the built resources and not at the pane.
  ASSERT_NE(prompt.GetContent(), nullptr) << "the packed licence text was not found";
  ASSERT_EQ(prompt.Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(prompt));
  Click(ScreenPoint(prompt, prompt.GetRootWidget()->FindChildById(kLicenceAccept)));
  ASSERT_TRUE(PumpUntil([&] { return prompt.open == 0; })) << "the click never closed it";
  // The result is the id of the clicked button, the same id it was found by.
  EXPECT_EQ(prompt.GetResult(), kLicenceAccept);
  EXPECT_EQ(host_.licence, 1u);
}

TEST_F(DialogGui, TheAboutCreditsDragged) {
  auto* about = new CKV3About();
  ASSERT_EQ(about->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(about->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(*about));
  CTxWidget* credits = about->GetCreditsWidget();
  ASSERT_NE(credits, nullptr);
  const IPoint from = ScreenPoint(*about, credits);
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  HeldDrive drive;
  app_->onTick = [&](int) { drive.OnTick(*app_); };
  // The last offset decides where the credits end: 25 pixels above the start, not 35.
  drive.Press(&x_, from, {{0, -10}, {0, -25}});
  ASSERT_TRUE(PumpUntil([&] { return drive.Released(); })) << "the drag never ran";
  (void)PumpUntil([&] { return app_->IsPrimaryDown() == 0; });
  (void)PumpUntil([] { return false; }, 200'000);
  app_->onTick = nullptr;
  // The credits may go up only until their bottom meets the parent's, and not at all if they fit.
  // With a parent of 100 and credits of 300, top is -200 and the drag ends at -25; with credits of
  // 110, top is -10 and the drag stops there.
  const int32_t top = std::min(credits->GetParent()->GetHeight() - credits->GetHeight(), 0);
  EXPECT_EQ(credits->GetPosition().y, std::max(-25, top));
  // A drag that left the credits at 0 counts as not having scrolled, so the expected state depends
  // on the position reached.
  EXPECT_EQ(about->GetScrollState(),
            credits->GetPosition().y != 0 ? CKV3About::kScrollingOut : CKV3About::kPausing);
  delete about;
}

TEST_F(DialogGui, TheAboutClosedByAClickOnOk) {
  std::unique_ptr<CKV3About> about(OpenedAbout());
  ASSERT_FALSE(HasFailure());
  // A click beside the buttons, on the pane's own ground, closes nothing.
  CWidget* tree = about->GetRootWidget();
  ASSERT_NE(tree, nullptr);
  CWidget* ok = tree->FindChildById(kAboutOk);
  ASSERT_NE(ok, nullptr);
  const IPoint onOk = ScreenPoint(*about, ok);
  // One button width left of its middle is half a width beyond its edge: for a width of 80 the
  // click lands 40 pixels outside.
  Click({onOk.x - ok->GetWidth(), onOk.y});
  (void)PumpUntil([] { return false; }, 200'000);
  EXPECT_EQ(about->open, 1u);
  Click(onOk);
  ASSERT_TRUE(PumpUntil([&] { return about->open == 0; })) << "the click never reached OK";
  EXPECT_EQ(about->GetTransformWidget()->IsVisible(), 0u);
}

}  // namespace
}  // namespace dialoggui
