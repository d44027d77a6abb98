// The program's message boxes go to the platform's dialogs, owned by the main window, with the
// answers the framework's boxes promise.
#include "ShellFixture.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/AppMessageBox.h"
#include "platform/Dialogs.h"
#include "platform/headless/HeadlessDialogs.h"

namespace shelltest {
namespace {

class AppMessageBoxTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::SetActiveDialogs(&dialogs_);
    SetMessageBoxHost(&TheAppMessageBoxHost());
  }
  void TearDown() override {
    SetMessageBoxHost(nullptr);
    plat::SetActiveDialogs(nullptr);
    ShellTest::TearDown();
  }
  plat::HeadlessDialogs dialogs_;
};

TEST_F(AppMessageBoxTest, BoxesAreOwnedByTheMainWindowAndAnswerAsPromised) {
  FakeApp app;
  // Without a main window the box has no owner.
  EXPECT_EQ(ShowMessageBox(u"Stack overflow", u"Message"), kMessageBoxAnswerOk);
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].owner, 0u);
  EXPECT_EQ(dialogs_.Messages()[0].buttons, plat::MessageButtons::Ok);
  EXPECT_EQ(dialogs_.Messages()[0].caption, "Message");
  EXPECT_EQ(dialogs_.Messages()[0].text, "Stack overflow");

  auto* window = new CAppWindow();
  ASSERT_EQ(window->Create(200, 100, gCString(u"main"), -1), 1u);
  SetMainWindow(window);
  dialogs_.QueueMessageAnswer(plat::MessageAnswer::Yes);
  EXPECT_TRUE(AskYesNo(u"Replace it?", u"Question"));
  EXPECT_FALSE(AskYesNo(u"Replace it?", u"Question")) << "closed: No";
  ASSERT_EQ(dialogs_.Messages().size(), 3u);
  EXPECT_EQ(dialogs_.Messages()[1].owner, window->GetHandle());
  EXPECT_EQ(dialogs_.Messages()[1].buttons, plat::MessageButtons::YesNo);

  // Texts reach the system as UTF-8, characters beyond the basic plane included.
  EXPECT_EQ(ShowMessageBox(u"Gr\u00FC\u00DFe \u2713 \U0001F3A8", u"\u00C9"), kMessageBoxAnswerOk);
  EXPECT_EQ(dialogs_.Messages().back().text,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93 \xF0\x9F\x8E\xA8");
  EXPECT_EQ(dialogs_.Messages().back().caption, "\xC3\x89");

  // The error reporter's box comes up the same way.
  ReportErrorCode(40);
  EXPECT_EQ(dialogs_.Messages().back().caption, "Error.");
  EXPECT_EQ(dialogs_.Messages().back().text, "Generic Failure.");
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty()) << "nothing reached the stand-in";
  SetMainWindow(nullptr);
  window->Destroy();
}

}  // namespace
}  // namespace shelltest
