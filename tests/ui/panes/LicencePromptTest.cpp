// The licence text: where it is found, how its lines become a title and paragraphs, and what
// accepting and declining do.
#include <gtest/gtest.h>

#include <algorithm>

#include "DialogTestSupport.h"
#include "LanguageFolderFixture.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/panes/CEULAPrompt.h"

namespace dialogtest {
namespace {

// Seven lines, of which three count: the title and two paragraphs. The others are empty, a lone
// tab or a single letter, and the last has no line end. Spaces and tabs around the kept lines are
// there to be trimmed.
const std::u16string kLicence =
    u"\t Licence of the test \r\n"
    u"\r\n"
    u"x\r\n"
    u"  The first paragraph says what may be done.\t\r\n"
    u"\t\r\n"
    u"The second paragraph is long enough to take more than one line of the licence pane, so "
    u"that its height is more than the height of one line of text.\r\n"
    u"y";

class LicencePrompts : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings("151810 \"d\" \"Decline\"\n151811 \"a\" \"Accept\"\n");
    // Needed because the fixture's constructor installs itself as the folder source and its
    // destructor removes whatever is installed. Assigning a new fixture over a living one would
    // run the destructor second and leave no source at all.
    folders_.reset();  // the old folders go before the new ones take their place
    folders_ = std::make_unique<LanguageFolderFixture>();
    GetUiDataManagers().SetPersistency(&persistency_);
  }
  void TearDown() override {
    // The manager is a member of the test, so it is unregistered here, before it is destroyed with
    // the test object.
    GetUiDataManagers().SetPersistency(nullptr);
    folders_.reset();
    DialogWorld::TearDown();
  }
  // The paragraphs' widgets from the top down.
  static std::vector<CTxWidget*> InOrder(const CEULAPrompt& prompt) {
    // Sorts by position, so that the tests do not depend on the order in which the prompt added
    // its children. Each child has to be a text widget, since the sort reads the position of every
    // entry. Without content the result is empty.
    std::vector<CTxWidget*> out;
    CWidget* content = prompt.GetContent();
    for (int32_t i = 0; content != nullptr && i < content->GetChildCount(); ++i)
      out.push_back(dynamic_cast<CTxWidget*>(content->GetChild(i)));
    std::sort(out.begin(), out.end(),
              [](CWidget* a, CWidget* b) { return a->GetPosition().y < b->GetPosition().y; });
    return out;
  }
  static std::vector<std::u16string> Paragraphs(const CEULAPrompt& prompt) {
    std::vector<std::u16string> out;
    for (CTxWidget* p : InOrder(prompt)) {
      gCString text;
      p->GetText(text);
      out.emplace_back(text.Text());
    }
    return out;
  }
  // The main window's close waits on the queue: taken off it here, it is counted.
  int ClosesQueued() {
    // Empties the whole queue and drops messages of other kinds. A second call therefore counts
    // only what was queued since the first, which lets looping tests check each round by itself.
    int closes = 0;
    plat::Message m;
    while (backend_.PeekMessage(m))
      if (m.window == window_->GetHandle() && m.id == plat::msg::Close) ++closes;
    return closes;
  }

  // Held by pointer because some tests need fresh, empty folders in the middle of their run.
  std::unique_ptr<LanguageFolderFixture> folders_;
  CKV3PersistencyManager persistency_;
};

TEST_F(LicencePrompts, LinesAreTrimmedAndShortOnesLeftOut) {
  LanguageFolderFixture::Write(folders_->Language(), "eula.txt",
                               LanguageFolderFixture::Utf16(kLicence));
  gCFRef path;
  ASSERT_EQ(CEULAPrompt::FindLicenceText(&path), 0u);
  gCFile file;
  ASSERT_EQ(file.OpenExisting(&path, FileAccessMode::kRead), 0u);
  gCArray<gCString> lines;
  ASSERT_EQ(CEULAPrompt::ReadLicenceLines(&file, &lines), 0u);
  std::vector<std::u16string> got;
  for (const gCString& line : lines) got.emplace_back(line.Text());
  // The title is simply the first line kept; reading does not mark it in any way.
  EXPECT_EQ(got, (std::vector<std::u16string>{
                     u"Licence of the test", u"The first paragraph says what may be done.",
                     u"The second paragraph is long enough to take more than one line of the "
                     u"licence pane, so that its height is more than the height of one line of "
                     u"text."}));
  // A missing file is answered with status 6.
  EXPECT_EQ(CEULAPrompt::ReadLicenceLines(nullptr, &lines), 6u);
}

TEST_F(LicencePrompts, TheTextIsLookedForInTheUsersLanguageThenTheProgramsThenTheLanguages) {
  struct Case {
    const char* what;
    bool user, language, languages;
    // A word for the folder rather than its path, as the temporary folders do not exist until the
    // case runs.
    std::string expectedFolder;  // empty: none found
  };
  const Case cases[] = {
      {"all three", true, true, true, "user"},
      {"the program's language and the Languages folder", false, true, true, "language"},
      {"only the Languages folder", false, false, true, "languages"},
      {"none", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folders_.reset();  // the old folders go before the new ones take their place
    folders_ = std::make_unique<LanguageFolderFixture>();
    // The single letters only make the files exist; this test compares paths and never reads the
    // text.
    if (c.user) LanguageFolderFixture::Write(folders_->UserLanguage(), "eula.txt", "u");
    if (c.language) LanguageFolderFixture::Write(folders_->Language(), "eula.txt", "l");
    if (c.languages) LanguageFolderFixture::Write(folders_->Languages(), "eula.txt", "s");
    gCFRef path;
    const gCStatus found = CEULAPrompt::FindLicenceText(&path);
    // Status 2 means that no folder held the file. There is no path to compare then.
    if (c.expectedFolder.empty()) {
      EXPECT_EQ(found, 2u);
      continue;
    }
    ASSERT_EQ(found, 0u);
    gCString text;
    path.GetPath(&text);
    const std::string want = c.expectedFolder == "user"       ? folders_->UserLanguage()
                             : c.expectedFolder == "language" ? folders_->Language()
                                                              : folders_->Languages();
    gCString expected;
    // The expected path goes through the same text class as the found one, so both are compared as
    // UTF-16.
    ASSERT_EQ(expected.AssignUtf8((want + "/eula.txt").c_str()), 0u);
    EXPECT_EQ(std::u16string(text.Text()), std::u16string(expected.Text()));
  }
  // Without a current language only the Languages folder counts.
  folders_.reset();
  folders_ = std::make_unique<LanguageFolderFixture>();
  // The file lies in the English folder, but the source now reports no current language, so that
  // folder is not searched and the result is 2.
  folders_->noLanguage = true;
  LanguageFolderFixture::Write(folders_->Language(), "eula.txt", "l");
  gCFRef path;
  EXPECT_EQ(CEULAPrompt::FindLicenceText(&path), 2u);
}

TEST_F(LicencePrompts, TheTitleAndParagraphsFillTheScrolledContent) {
  LanguageFolderFixture::Write(folders_->Language(), "eula.txt",
                               LanguageFolderFixture::Utf16(kLicence));
  auto prompt = Make<CEULAPrompt>();
  ASSERT_TRUE(prompt);
  CWidget* tree = prompt->GetRootWidget();
  gCString title;
  dynamic_cast<CTxWidget*>(tree->FindChildById(kLicenceTitleLine))->GetText(title);
  EXPECT_EQ(std::u16string(title.Text()), u"Licence of the test");
  const auto paragraphs = Paragraphs(*prompt);
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(paragraphs[0], u"The first paragraph says what may be done.");
  CWidget* content = prompt->GetContent();
  const std::vector<CTxWidget*> ordered = InOrder(*prompt);
  // Paragraphs are stacked from 5 down with 10 after each. With heights of 20 and 60 they would
  // start at 5 and 35, and the content would be 105 high: the last gap counts too.
  int32_t y = 5;
  for (CTxWidget* p : ordered) {
    EXPECT_EQ(p->GetPosition().y, y);
    EXPECT_EQ(p->GetWidth(), content->GetWidth());
    EXPECT_EQ(p->IsActive(), 0u);
    y += p->GetHeight() + 10;
  }
  // The second paragraph wraps, so its height comes from its text and is not a fixed line height.
  EXPECT_GT(ordered[1]->GetHeight(), ordered[0]->GetHeight());
  EXPECT_EQ(content->GetHeight(), y);
  for (uint32_t id : {kLicenceDecline, kLicenceAccept}) {
    CWidget* button = tree->FindChildById(id);
    // The two buttons share the width left after 30 pixels of margins: a tree 430 wide would give
    // each 200.
    EXPECT_EQ(button->GetWidth(), (tree->GetWidth() - 30) / 2);
    EXPECT_NE(Find(prompt->Controls(), id), nullptr);
  }
  EXPECT_NE(dynamic_cast<CKV3ScrollBar*>(Find(prompt->Controls(), kLicenceScrollBar)), nullptr);
  EXPECT_EQ(prompt->GetFrameWidget()->IsVisible(), 0u);
}

TEST_F(LicencePrompts, AcceptingSetsTheFlagAndDecliningQuitsWithoutSettings) {
  LanguageFolderFixture::Write(folders_->Language(), "eula.txt",
                               LanguageFolderFixture::Utf16(kLicence));
  struct Case {
    const char* how;
    uint32_t button;  // 0: Escape
    bool accepted;
  };
  for (const Case c :
       {Case{"accept", kLicenceAccept, true}, Case{"decline", kLicenceDecline, false}}) {
    SCOPED_TRACE(c.how);
    dialogHost_.licence.clear();
    // Set in each round, so that the 0 expected after declining is a change made by the prompt.
    persistency_.enabled = 1;
    auto prompt = Make<CEULAPrompt>();
    ASSERT_TRUE(prompt);
    ASSERT_EQ(prompt->Open(0, 1, 0, nullptr), 0u);
    if (c.button != 0) {
      (void)Click(*prompt, Find(prompt->Controls(), c.button));
    } else {
      Key(27);
    }
    EXPECT_EQ(prompt->open, 0u);
    // The prompt's result is the id of the button that closed it.
    EXPECT_EQ(prompt->GetResult(), c.button);
    // Accepting reports a single 1 to the host. Declining reports nothing there; it turns
    // persistency off and queues one close of the main window.
    EXPECT_EQ(dialogHost_.licence, c.accepted ? std::vector<uint32_t>{1} : std::vector<uint32_t>{});
    EXPECT_EQ(persistency_.enabled, c.accepted ? 1u : 0u);
    EXPECT_EQ(ClosesQueued(), c.accepted ? 0 : 1);
  }
}

TEST_F(LicencePrompts, EscapeDeclines) {
  LanguageFolderFixture::Write(folders_->Language(), "eula.txt",
                               LanguageFolderFixture::Utf16(kLicence));
  auto prompt = Make<CEULAPrompt>();
  ASSERT_TRUE(prompt);
  ASSERT_EQ(prompt->Open(0, 1, 0, nullptr), 0u);
  // Enter is tried first, while the prompt is open, to show that the licence cannot be accepted by
  // a stray key.
  Key(13);
  EXPECT_EQ(prompt->open, 1u) << "Enter answers nothing";
  Key(27);
  EXPECT_EQ(prompt->open, 0u);
  EXPECT_TRUE(dialogHost_.licence.empty());
  EXPECT_EQ(persistency_.enabled, 0u);
  EXPECT_EQ(ClosesQueued(), 1);
}

TEST_F(LicencePrompts, WithoutATextOnlyEscapeCloses) {
  // The first round has no file at all. The second has a title and a line too short to keep, which
  // leaves no paragraph; both must give the same empty prompt.
  for (bool oneLine : {false, true}) {
    SCOPED_TRACE(oneLine);
    folders_.reset();  // the old folders go before the new ones take their place
    folders_ = std::make_unique<LanguageFolderFixture>();
    if (oneLine)
      LanguageFolderFixture::Write(folders_->Language(), "eula.txt",
                                   LanguageFolderFixture::Utf16(u"Only a title\r\n\r\nz\r\n"));
    auto prompt = Make<CEULAPrompt>();
    ASSERT_TRUE(prompt);
    // No controls means no accept button either, so the keyboard is the only way out.
    EXPECT_EQ(prompt->Controls().Count(), 0);
    EXPECT_TRUE(Paragraphs(*prompt).empty());
    ASSERT_EQ(prompt->Open(0, 1, 0, nullptr), 0u);
    for (uint32_t key : {uint32_t{13}, uint32_t{'a'}, uint32_t{32}}) Key(key);
    EXPECT_EQ(prompt->open, 1u);
    Key(27);
    EXPECT_EQ(prompt->open, 0u);
    // Escape queues the main window's close here as it does when a licence is shown, so a missing
    // text does not count as acceptance.
    EXPECT_EQ(ClosesQueued(), 1);
  }
}

}  // namespace
}  // namespace dialogtest
