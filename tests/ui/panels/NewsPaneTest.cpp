// The news pane over the packed resources: the news markup and its colours, links that open
// only web pages, commands that close the pane and run, the update status and the version line,
// the check started and cancelled through the engine, the busy indicator on the manual clock,
// the limits a server's news text meets, and the pane's pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingOpener.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "net/CKV3NewsBundle.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panels/news/CKV3News.h"
#include "ui/panels/news/NewsIds.h"
#include "ui/panels/news/NewsMarkup.h"
#include "ui/panes/DialogTestSupport.h"

namespace newspanetest {
namespace {

namespace nid = news_ids;

// Both a null widget and one of another type give 0, as the cast then yields null. The colours the
// tests expect all have an opaque 0xFF top byte, so a 0 from here cannot pass for one of them.
uint32_t ColourOf(CWidget* widget) {
  uint32_t c = 0;
  if (auto* co = dynamic_cast<CCoWidget*>(widget)) (void)co->GetColour(c);
  return c;
}

// Null goes straight through: no line, no text child or a child of another type all come back as
// null, so callers may chain this without a check of their own. Where the result is dereferenced
// at once, the line is one the test has already counted.
CTxWidget* TextOf(CWidget* line) {
  return line != nullptr ? dynamic_cast<CTxWidget*>(line->FindChildById(nid::kLineText)) : nullptr;
}

// A null text widget reads as an empty string, so a missing widget shows up as a failed comparison
// with the expected words rather than as a crash.
std::u16string TextIn(const CTxWidget* text) {
  gCString out;
  if (text != nullptr) text->GetText(out);
  return std::u16string(out.Text());
}

std::u16string Shown(CWidget* line) { return TextIn(TextOf(line)); }

// The pane is handed the address of this record as an integer, so each test keeps the returned
// value in a named local that lives through the opening.
CKV3NewsBundle Bundle(uint32_t available, const char16_t* latest, const char16_t* news) {
  CKV3NewsBundle b;
  b.updateAvailable = available;
  b.latestVersion = gCString(latest);
  b.newsText = gCString(news);
  return b;
}

class NewsPanes : public dialogtest::DialogWorld {
 protected:
  // The pane is a member of the derived fixture and would otherwise be destroyed only with the
  // fixture object, after the base class has taken its world down. It has to go first.
  void TearDown() override {
    pane_.reset();
    DialogWorld::TearDown();
  }
  // Opened with or without a result; false when it could not be.
  bool OpenPane(const CKV3NewsBundle* bundle = nullptr) {
    // The new pane is made before the assignment destroys the old one, so for a moment both exist.
    // Tests that open several panes in a row reset pane_ beforehand to avoid this.
    pane_ = Make<CKV3News>();
    if (!pane_) return false;
    // The result travels as a 64-bit message value. Without a bundle the null pointer becomes 0,
    // which is the opening that makes the pane start a check of its own.
    return pane_->Open(0, 1, reinterpret_cast<uint64_t>(bundle), nullptr) == 0u;
  }
  // A widget that is missing altogether counts as hidden, so an expectation of false does not
  // prove that the widget exists. The pane itself must already be open, as it is used without a
  // check.
  bool Visible(uint32_t id) const {
    CWidget* w = pane_->FindWidget(id);
    return w != nullptr && w->IsVisible() != 0;
  }
  // A link button is attached to the line's text widget, not to the line, so the search compares
  // against TextOf. A plain line has no button and gives null.
  CKV2Button* ButtonOn(CWidget* line) const {
    CTxWidget* text = TextOf(line);
    for (CKV2Button* b : pane_->LinkButtons())
      if (b->GetWidget() == text) return b;
    return nullptr;
  }
  // Owned by the fixture and replaced by each OpenPane; references to its line lists do not
  // outlive a reset.
  std::unique_ptr<CKV3News> pane_;
};

TEST(NewsMarkupColours, ParseColourRows) {
  struct Case {
    const char16_t* text;
    gCStatus status;
    uint32_t colour;  // starting from 0x80112233
  };
  // An RGB colour keeps the top byte it started with, here 0x80, while a grey one sets it to 0xFF.
  // Grey too keeps only the low 8 bits: 300 is 256 + 44, and 44 is 0x2C. Rows with status 6 (wrong
  // number of parts, an unknown name, an empty text) must leave the colour exactly as it was.
  const Case cases[] = {
      {u"RGB-255,0,0", 0, 0x80FF0000u},     {u"rgb - 1,2,3", 0, 0x80010203u},
      {u"RGB-256,513,x10", 0, 0x80000110u},  // low 8 bits; an "x" reads hexadecimal
      {u"RGB-1,2", 6, 0x80112233u},         {u"RGB-1,2,3,4", 6, 0x80112233u},
      {u"GREY-200", 0, 0xFFC8C8C8u},        {u"GRAY-300", 0, 0xFF2C2C2Cu},
      {u"gray-0", 0, 0xFF000000u},          {u"purple", 6, 0x80112233u},
      {u"HSV-1,2,3", 6, 0x80112233u},       {u"", 6, 0x80112233u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(gCString(c.text).ToUtf8().CStr()));
    // Set afresh for each row, so that a colour left over from the row before cannot hide a failed
    // parse.
    uint32_t colour = 0x80112233u;
    EXPECT_EQ(CKV3News::ParseColour(gCString(c.text), colour), c.status);
    EXPECT_EQ(colour, c.colour);
  }
}

TEST(NewsMarkupLines, EachLineItsTextColoursLinkAndCommand) {
  struct Case {
    const char16_t* news;
    std::vector<std::u16string> texts;
    // These columns describe the first line only; the texts column covers all of them.
    uint32_t text0, back0;
    std::u16string link0, command0;
    bool badge0;
  };
  // An underscore ends a line. Lines left without text are dropped: in the fifth row the tag alone
  // and the tag that never closes both vanish, and only the trimmed "last" stays. Keys are read in
  // any case with spaces round them, and unknown entries are passed over. In "{{URL=y}}b}c" the
  // tag ends at the first closing brace, so the second one belongs to the text. A background that
  // cannot be parsed turns black, not the default white.
  const Case cases[] = {
      {u"Hello_World", {u"Hello", u"World"}, 0xFF000000u, 0xFFFFFFFFu, u"", u"", false},
      {u"{BACKCOL=GREY-200;TEXTCOL=RGB-0,0,255}Update notes",
       {u"Update notes"},
       0xFF0000FFu,
       0xFFC8C8C8u,
       u"",
       u"",
       false},
      {u"{BACKCOL=purple}X", {u"X"}, 0xFF000000u, 0xFF000000u, u"", u"", false},
      {u"{URL=x}_{URL=x Hello_ \t\r\nlast\n", {u"last"}, 0xFF000000u, 0xFFFFFFFFu, u"", u"", false},
      {u"{ url = https://a.example/ ; command=Show About Box ; junk ; size=3}  Visit us ",
       {u"Visit us"},
       0xFF000000u,
       0xFFFFFFFFu,
       u"https://a.example/",
       u"Show About Box",
       false},
      {u"{{URL=y}}b}c", {u"}b}c"}, 0xFF000000u, 0xFFFFFFFFu, u"y", u"", false},
      {u"Our pemzo is back", {u"Our pemzo is back"}, 0xFF000000u, 0xFFFFFFFFu, u"", u"", true},
      {u"{TEXTCOL=nothing}Red", {u"Red"}, 0xFF000000u, 0xFFFFFFFFu, u"", u"", false},
      {u"___", {}, 0, 0, u"", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(gCString(c.news).ToUtf8().CStr()));
    const std::vector<NewsLine> lines = ParseNewsLines(gCString(c.news));
    // This has to stop the test on a mismatch, because the loop below indexes the expected texts
    // by the parsed lines.
    ASSERT_EQ(lines.size(), c.texts.size());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(std::u16string(lines[i].text.Text()), c.texts[i]);
    // A row without lines has no first line to look at, so its colour and link columns are only
    // placeholders.
    if (lines.empty()) continue;
    EXPECT_EQ(lines[0].textColour, c.text0);
    EXPECT_EQ(lines[0].backColour, c.back0);
    EXPECT_EQ(std::u16string(lines[0].link.Text()), c.link0);
    EXPECT_EQ(std::u16string(lines[0].command.Text()), c.command0);
    EXPECT_EQ(lines[0].badge, c.badge0);
  }
}

TEST(NewsMarkupLinks, OnlyWebAddressesMayBeOpened) {
  struct Case {
    const char16_t* link;
    bool web;
  };
  // The scheme is matched in any case and must stand at the very start, so a leading space is
  // refused, and a scheme with nothing behind it is not an address. Besides the ASCII controls,
  // U+007F, U+0085 and the line separator U+2028 are refused, while an ordinary accented letter
  // passes.
  const Case cases[] = {
      {u"https://kolvane.example/news", true},
      {u"HTTP://KOLVANE.EXAMPLE", true},
      {u"http://", false},
      {u"file:///etc/passwd", false},
      {u"javascript:x", false},
      {u" https://a.example", false},
      {u"x", false},
      {u"--help", false},
      // Anything that could end the address early or start a second line or command.
      {u"https://a.example/\a", false},
      {u"https://a.example/\r\nX-Other: 1", false},
      {u"https://a.example/\x1b[2J", false},
      {u"https://a.example/a b", false},
      {u"https://a.example/\tb", false},
      {u"https://a.example/\x7f", false},
      {u"https://a.example/\x85", false},
      {u"https://a.example/\u2028", false},
      {u"https://a.example/caf\u00e9?q=1&r=%20", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWebAddress(gCString(c.link)), c.web) << gCString(c.link).ToUtf8().CStr();
}

// What a server can send is bounded before any widget is made.
TEST(NewsMarkupLimits, ManyLinesAndOneHugeLineAreCut) {
  // Each underscore ends an empty line, and empty lines are dropped, so 200,000 of them leave
  // nothing.
  EXPECT_TRUE(ParseNewsLines(gCString(std::u16string(200000, u'_').c_str())).empty());
  const std::vector<NewsLine> huge =
      ParseNewsLines(gCString(std::u16string(1 << 20, u'w').c_str()));
  ASSERT_EQ(huge.size(), 1u);
  // The text of 1,048,576 characters holds no underscore and is therefore one line, which is kept
  // but cut to the limit.
  EXPECT_EQ(huge[0].text.GetLength(), nid::kMostLineText);
  std::u16string many;
  // The letter runs through the alphabet every 26 lines, so the last line kept tells where the cut
  // fell. The 500th line has i = 499, and 499 - 19 * 26 = 5 gives the letter f.
  for (int i = 0; i < 2000; ++i) many += u"line " + std::u16string(1, u'a' + i % 26) + u"_";
  const std::vector<NewsLine> lines = ParseNewsLines(gCString(many.c_str()));
  ASSERT_EQ(lines.size(), static_cast<size_t>(nid::kMostLines));
  EXPECT_EQ(std::u16string(lines.back().text.Text()), u"line f");  // line 500 of the text
}

TEST_F(NewsPanes, WithoutAResultTheCheckStartsAndClosingCancelsIt) {
  ASSERT_TRUE(OpenPane());
  EXPECT_EQ(pane_->GetNewsShown(), 0);
  EXPECT_TRUE(Visible(nid::kCheckingGroup));
  EXPECT_FALSE(Visible(nid::kResultGroup));
  const auto started = engine_.Of(nid::kMsgStartCheck);
  ASSERT_EQ(started.size(), 1u);
  // The request carries the pane's own address as its first value.
  EXPECT_EQ(started[0].a, reinterpret_cast<uint64_t>(pane_.get()));
  EXPECT_TRUE(engine_.Of(nid::kMsgCancelCheck).empty());
  // Key code 27 is Escape. The open flag and the cancel are looked at only after the Run that
  // follows.
  Key(27);
  Run(400);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(engine_.Of(nid::kMsgCancelCheck).size(), 1u);
  // Still the one start from the opening: closing cancels the check and does not begin another.
  EXPECT_EQ(engine_.Of(nid::kMsgStartCheck).size(), 1u);
}

TEST_F(NewsPanes, AResultGivenAtOpeningShowsAtOnceAndAsksNothing) {
  const CKV3NewsBundle bundle = Bundle(0, u"", u"One_Two");
  ASSERT_TRUE(OpenPane(&bundle));
  // The flag is already set when Open returns, with no message and no time passed in between.
  EXPECT_EQ(pane_->GetNewsShown(), 1);
  EXPECT_TRUE(Visible(nid::kResultGroup));
  EXPECT_FALSE(Visible(nid::kCheckingGroup));
  EXPECT_EQ(pane_->LineWidgets().Count(), 2);
  EXPECT_TRUE(engine_.Of(nid::kMsgStartCheck).empty());
  // Closed by its close button: the engine hears the cancel, which it ignores with no check.
  ASSERT_EQ(Click(*pane_, Find(pane_->Controls(), nid::kCloseButton)), 1);
  Run(400);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(engine_.Of(nid::kMsgCancelCheck).size(), 1u);
}

TEST_F(NewsPanes, TheResultMessageFillsThePaneAndAServerTextShowsInABox) {
  ASSERT_TRUE(OpenPane());
  const CKV3NewsBundle bundle = Bundle(1, u"2.1.0", u"{URL=https://a.example/}Read more_Plain");
  // The result comes in the second value, as the bundle's address, with the flag set; the pane
  // goes from its checking group to its result group within this call.
  EXPECT_EQ(pane_->HandleMessage(nid::kMsgResult, 0, reinterpret_cast<uint64_t>(&bundle), 1), 0);
  EXPECT_EQ(pane_->GetNewsShown(), 1);
  EXPECT_TRUE(Visible(nid::kResultGroup));
  EXPECT_FALSE(Visible(nid::kCheckingGroup));
  ASSERT_EQ(pane_->LineWidgets().Count(), 2);
  EXPECT_EQ(pane_->GetRootWidget()->GetHeight(), nid::kNewsHeight);
  // Each line sits below the one before, one pixel apart; the list is as tall as its lines.
  CWidget* first = pane_->LineWidgets()[0];
  CWidget* second = pane_->LineWidgets()[1];
  EXPECT_EQ(first->GetPosition().y, 0);
  // With heights of 40 and 30, for example, the second line starts at 41 and the list is 40 + 1 +
  // 30 = 71 high; no gap follows the last line.
  EXPECT_EQ(second->GetPosition().y, first->GetHeight() + 1);
  EXPECT_EQ(pane_->GetNewsList()->GetHeight(), first->GetHeight() + 1 + second->GetHeight());
  // The text keeps 20 pixels free in the line both in height and in width. Its own height follows
  // from its words, so only the differences can be checked.
  EXPECT_EQ(first->GetHeight(), TextOf(first)->GetHeight() + 20);
  EXPECT_EQ(TextOf(first)->GetWidth(), first->GetWidth() - 20);
  EXPECT_GT(TextOf(first)->GetHeight(), 0);

  gCHeadlessMessageBoxes boxes;
  // The box host is global and the recorder a local, so it is taken out again right after the
  // message, before an assertion could leave the test with the pointer still set.
  SetMessageBoxHost(&boxes);
  // The message brings the number of a text, not the words; the pane looks it up and shows it
  // under its own caption.
  EXPECT_EQ(pane_->HandleMessage(nid::kMsgServerText, 0, 3000000736u, 1), 0);
  SetMessageBoxHost(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, u"Message");
  EXPECT_EQ(boxes.Shown()[0].text, u"The update server could not be reached.");
}

TEST_F(NewsPanes, LinesShowTheirColoursBadgeAndButtons) {
  const CKV3NewsBundle bundle = Bundle(0, u"",
                                       u"Hello_{BACKCOL=GREY-200;TEXTCOL=RGB-0,0,255}Update notes_"
                                       u"{BACKCOL=purple}X_{URL=x}_{URL=x Hello_"
                                       u"Meet the pemzo_{COMMAND=No Such Command}Nothing");
  ASSERT_TRUE(OpenPane(&bundle));
  const gCArray<CWidget*>& lines = pane_->LineWidgets();
  // The markup holds seven pieces, but the tag without text and the tag that is never closed make
  // no line, which leaves five.
  ASSERT_EQ(lines.Count(), 5);
  const std::u16string texts[] = {u"Hello", u"Update notes", u"X", u"Meet the pemzo", u"Nothing"};
  const uint32_t backs[] = {0xFFFFFFFFu, 0xFFC8C8C8u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const uint32_t fores[] = {0xFF000000u, 0xFF0000FFu, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Shown(lines[i]), texts[i]);
    EXPECT_EQ(ColourOf(lines[i]), backs[i]);
    uint32_t fore = 0;
    // Unlike the getter used in ColourOf, the text widget's getter returns the colour, so it is
    // the return value that is compared and not the variable passed in.
    EXPECT_EQ(TextOf(lines[i])->GetColour(fore), fores[i]);
    CWidget* badge = lines[i]->FindChildById(nid::kLineBadge);
    // Every line has the badge widget, which is merely hidden where it does not apply; only the
    // line at index 3 names the pemzo.
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->IsVisible() != 0, i == 3);
  }
  // Only the line naming a command has a button; a name not in the command table runs nothing.
  ASSERT_EQ(pane_->LinkButtons().Count(), 1);
  EXPECT_EQ(ButtonOn(lines[4]), pane_->LinkButtons()[0]);
  // Slot 0 holds the number of the line's link and slot 1 its command id, with 0 for none. An
  // unknown command leaves both at 0 although the line still gets its button.
  EXPECT_EQ(TextOf(lines[4])->GetUserData(0), 0u);
  EXPECT_EQ(TextOf(lines[4])->GetUserData(1), 0u);
  // The click counts as handled, yet with no command id behind it the pane stays open.
  EXPECT_EQ(Click(*pane_, ButtonOn(lines[4])), 1);
  EXPECT_EQ(pane_->open, 1u);
  EXPECT_TRUE(dialogHost_.commands.empty());
}

// What reaches the opener is the clean address exactly; a link with a control character in it
// starts nothing at all.
TEST_F(NewsPanes, AControlCharacterInALinkKeepsItFromTheOpener) {
  // Declared before the opener that works inside it, so the folder is removed only after the
  // opener is gone.
  ScopedTempFolder folder;
  panelsopener::RecordingOpener opener(folder.Path());
  ASSERT_TRUE(opener.Ready());
  for (const char16_t* bad : {u"\a", u"\r\n", u"\x1b", u"\x0b"}) {
    SCOPED_TRACE(gCString(bad).ToUtf8().CStr());
    // The bad characters are joined in at run time. Written in one literal, the escape \x1b
    // followed by the letter b would be read as a single longer number.
    const std::u16string news = u"{URL=https://kolvane.example/a" + std::u16string(bad) +
                                u"b}Bad_{URL=https://kolvane.example/c}Good";
    const CKV3NewsBundle bundle = Bundle(0, u"", news.c_str());
    ASSERT_TRUE(OpenPane(&bundle));
    // Taken anew in each pass, because the list belongs to the pane that the pass before
    // destroyed.
    const gCArray<CWidget*>& lines = pane_->LineWidgets();
    ASSERT_EQ(lines.Count(), 2);
    // Drops what the pass before recorded; otherwise its good address could be taken for one
    // opened now.
    opener.Forget();
    EXPECT_EQ(Click(*pane_, ButtonOn(lines[0])), 1);
    EXPECT_FALSE(opener.RanSoon());
    // The good link is clicked in the same pane right after the bad one. That it does reach the
    // opener shows that the silence before was a refusal and not an opener that failed to run.
    EXPECT_EQ(Click(*pane_, ButtonOn(lines[1])), 1);
    EXPECT_EQ(opener.Opened(), "https://kolvane.example/c");
    // The old pane is gone before the next pass opens its own, instead of living on until the
    // assignment in OpenPane.
    pane_.reset();
  }
}

TEST_F(NewsPanes, ALinkOpensOnlyWhenItIsAWebPage) {
  ScopedTempFolder folder;
  panelsopener::RecordingOpener opener(folder.Path());
  ASSERT_TRUE(opener.Ready());
  const CKV3NewsBundle bundle =
      Bundle(0, u"",
             u"{URL=https://kolvane.example/a}Web_{URL=file:///etc/passwd}File_"
             u"{URL=javascript:x}Script_{URL=HTTP://KOLVANE.EXAMPLE/B}Loud");
  ASSERT_TRUE(OpenPane(&bundle));
  const gCArray<CWidget*>& lines = pane_->LineWidgets();
  ASSERT_EQ(lines.Count(), 4);
  ASSERT_EQ(pane_->Links().Count(), 4);
  // Link numbers start at 1 because 0 means no link. The two addresses that will be refused are
  // numbered as well: the refusal comes at the click, not when the lines are made.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(TextOf(lines[i])->GetUserData(0), uint64_t(i + 1));
  struct Case {
    int32_t line;
    // Empty means that nothing at all may be started for this line.
    std::string opened;
  };
  const Case cases[] = {
      {0, "https://kolvane.example/a"}, {1, ""}, {2, ""}, {3, "HTTP://KOLVANE.EXAMPLE/B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    opener.Forget();
    // A refused link still answers 1, so the return value does not tell whether anything was
    // opened; only the opener's record does.
    EXPECT_EQ(Click(*pane_, ButtonOn(lines[c.line])), 1);
    if (c.opened.empty()) {
      EXPECT_FALSE(opener.RanSoon());
    } else {
      EXPECT_EQ(opener.Opened(), c.opened);
    }
    EXPECT_EQ(pane_->open, 1u) << "a link leaves the pane open";
  }
}

// A real press and release on the line's text, as a person clicks it.
TEST_F(NewsPanes, APressOnALinkLineReachesItsButton) {
  ScopedTempFolder folder;
  panelsopener::RecordingOpener opener(folder.Path());
  ASSERT_TRUE(opener.Ready());
  const CKV3NewsBundle bundle =
      Bundle(0, u"", u"Plain_{URL=https://kolvane.example/press}Press me");
  ASSERT_TRUE(OpenPane(&bundle));
  Run(400);
  ASSERT_EQ(pane_->LineWidgets().Count(), 2);
  // The plain line goes first. As it must leave no record, the press on the link after it needs no
  // Forget.
  PressWidget(*pane_, TextOf(pane_->LineWidgets()[0]));
  EXPECT_FALSE(opener.RanSoon()) << "a plain line opens nothing";
  PressWidget(*pane_, TextOf(pane_->LineWidgets()[1]));
  EXPECT_EQ(opener.Opened(), "https://kolvane.example/press");
}

TEST_F(NewsPanes, AFailedOpenIsReportedWithTheTextOfItsKind) {
  const CKV3NewsBundle bundle = Bundle(1, u"3.0", u"{URL=https://kolvane.example/}News");
  ASSERT_TRUE(OpenPane(&bundle));
  gCHeadlessMessageBoxes boxes;
  SetMessageBoxHost(&boxes);
  // With a program that does not exist, each start fails, whichever address is asked for.
  plat::SetDefaultOpener("/nonexistent/kolvane-opener");
  (void)Click(*pane_, ButtonOn(pane_->LineWidgets()[0]));
  (void)Click(*pane_, Find(pane_->Controls(), nid::kWebButton));
  (void)Click(*pane_, Find(pane_->Controls(), nid::kDownloadButton));
  // The opener and the box host are both global. They are put back before the first assertion that
  // can end the test, so a failure here does not reach the tests that follow.
  plat::SetDefaultOpener("");
  SetMessageBoxHost(nullptr);
  // The boxes stand in the order of the clicks: the news link, the web button, the download
  // button. The last two share one text, the link has its own.
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_NE(boxes.Shown()[0].text.find(u"The news link could not be opened."),
            std::u16string::npos);
  for (int i = 1; i < 3; ++i)
    EXPECT_NE(boxes.Shown()[i].text.find(u"The web page could not be opened."),
              std::u16string::npos);
}

TEST_F(NewsPanes, TheWebAndDownloadButtonsOpenTheirAddresses) {
  ScopedTempFolder folder;
  panelsopener::RecordingOpener opener(folder.Path());
  ASSERT_TRUE(opener.Ready());
  // The update flag is set because the download button is enabled only when a newer version is
  // available.
  const CKV3NewsBundle bundle = Bundle(1, u"3.0", u"");
  ASSERT_TRUE(OpenPane(&bundle));
  EXPECT_EQ(Click(*pane_, Find(pane_->Controls(), nid::kWebButton)), 1);
  EXPECT_EQ(opener.Opened(), "https://kolvane.org/news/");
  opener.Forget();
  EXPECT_EQ(Click(*pane_, Find(pane_->Controls(), nid::kDownloadButton)), 1);
  EXPECT_EQ(opener.Opened(), "https://kolvane.org/download/");
  // Without the texts nothing opens.
  Strings("");
  opener.Forget();
  // The addresses come from the string table, so with an empty table the click is still handled
  // but there is no address to open.
  EXPECT_EQ(Click(*pane_, Find(pane_->Controls(), nid::kWebButton)), 1);
  EXPECT_FALSE(opener.RanSoon());
}

TEST_F(NewsPanes, ACommandLineClosesThePaneAndRunsItsCommand) {
  const CKV3NewsBundle bundle = Bundle(0, u"", u"{COMMAND=show about box}About us");
  ASSERT_TRUE(OpenPane(&bundle));
  CWidget* line = pane_->LineWidgets()[0];
  // The command name in the markup is lower case here and finds its entry all the same; the id it
  // stands for waits in slot 1 until the click.
  EXPECT_EQ(TextOf(line)->GetUserData(1), 0xB2DFA0A8u);
  EXPECT_EQ(Click(*pane_, ButtonOn(line)), 1);
  Run(400);
  EXPECT_EQ(pane_->open, 0u);
  // The command runs as part of the closing, and only once.
  EXPECT_EQ(dialogHost_.commands, std::vector<uint32_t>{0xB2DFA0A8u});
  EXPECT_EQ(engine_.Of(nid::kMsgCancelCheck).size(), 1u);
  // A close result outside the program's commands runs nothing.
  EXPECT_EQ(pane_->OnButton(0xB2DFA170u), 0u);
  EXPECT_EQ(pane_->OnButton(1), 0u);
  // The count still stands at the one command from the click, so neither of the two calls added
  // another.
  EXPECT_EQ(dialogHost_.commands.size(), 1u);
}

TEST_F(NewsPanes, TheUpdateStatusAndTheDownloadButton) {
  struct Case {
    const char* what;
    uint32_t available;
    const char16_t* latest;
    const char* strings;  // null: the packed strings
    std::u16string status;
    std::u16string caption;
    bool enabled;
  };
  // Without an update the version sent along is ignored, and a newer one without a number gets
  // wording in its place. The last row's table lacks the pane's texts, so the bare version and a
  // built-in caption appear. That row has to stay last, because the loop loads its table and never
  // loads the packed one again.
  const Case cases[] = {
      {"up to date", 0, u"9.9", nullptr, u"Kolvane is up to date", u"Kolvane is up to date", false},
      {"newer", 1, u"2.1.0", nullptr, u"A newer version is available: 2.1.0",
       u"Download the New Version", true},
      {"newer, no version", 1, u"", nullptr, u"A newer version is available: a newer version",
       u"Download the New Version", true},
      {"no texts", 1, u"2.2", "1 \"x\" \"y\"\n", u"2.2", u"Download New Version", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before leaves its pane open; it goes before the strings may change under it.
    pane_.reset();
    if (c.strings != nullptr) Strings(c.strings);
    const CKV3NewsBundle bundle = Bundle(c.available, c.latest, u"");
    ASSERT_TRUE(OpenPane(&bundle));
    auto* status = dynamic_cast<CTxWidget*>(pane_->FindWidget(nid::kStatusLine));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(TextIn(status), c.status);
    auto* download = dynamic_cast<CKV3PushButton*>(pane_->FindDownloadButton());
    ASSERT_NE(download, nullptr);
    // The caption is a child of the button's widget, so it is read from there as the user would
    // see it.
    EXPECT_EQ(TextIn(dynamic_cast<CTxWidget*>(
                  download->GetWidget()->FindChildById(CKV3PushButton::kCaptionId))),
              c.caption);
    EXPECT_EQ(download->IsEnabled() != 0, c.enabled);
    // Without news the list and its scroll bar are hidden.
    EXPECT_FALSE(Visible(nid::kViewport));
    EXPECT_FALSE(Visible(nid::kScrollBar));
  }
  // Without a result there is no status to show, and the call reports 6.
  EXPECT_EQ(pane_->ShowUpdateStatus(nullptr), 6u);
}

TEST_F(NewsPanes, TheVersionLine) {
  struct Case {
    const char* strings;
    std::u16string line;
  };
  // Text 100 holds the edition and the number with a bar between them, and the line shows them the
  // other way round. The edition "S" is left out of the line. Without the leading text the line
  // starts at the number; without text 100 only the leading text remains.
  const Case cases[] = {
      {"128136 \"a\" \"Version \"\n100 \"v\" \"Standard|2.0.0\"\n", u"Version 2.0.0 Standard"},
      {"128136 \"a\" \"Version \"\n100 \"v\" \"S|2.0.0\"\n", u"Version 2.0.0"},
      {"100 \"v\" \"Standard|2.0.0\"\n", u"2.0.0 Standard"},
      {"128136 \"a\" \"Version \"\n", u"Version "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strings);
    // The line is built by a static method from the string table alone, so no pane is opened here.
    Strings(c.strings);
    EXPECT_EQ(std::u16string(CKV3News::BuildVersionLine().Text()), c.line);
  }
}

TEST_F(NewsPanes, WithoutItsGroupsThePaneIsNotBuilt) {
  for (uint32_t missing : {nid::kResultGroup, nid::kCheckingGroup}) {
    SCOPED_TRACE(missing);
    dialogtest::Trimmed<CKV3News> pane;
    // The pane is made by hand and not through OpenPane, because the list of missing widgets must
    // be filled before Create loads the tree.
    pane.missing = {missing};
    EXPECT_EQ(pane.Create(&owner_, root_, 0), 22u);
  }
  // The optional widgets may be missing: the pane still shows a result.
  dialogtest::Trimmed<CKV3News> pane;
  pane.missing = {nid::kScrollBar, nid::kBusyIndicator, nid::kVersionLine, nid::kDownloadButton};
  // Unlike the two groups, whose absence makes Create fail with 22, these four are looked up but
  // not required.
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  const CKV3NewsBundle bundle = Bundle(1, u"2", u"a_b");
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&bundle), nullptr), 0u);
  EXPECT_EQ(pane.LineWidgets().Count(), 2);
  EXPECT_EQ(pane.GetScrollBar(), nullptr);
  (void)pane.Close(0, 1, 0);
}

// The row of dots: the tint's colour runs along it and back, one step per 250 ms.
TEST_F(NewsPanes, TheBusyIndicatorRunsBackAndForth) {
  dialogHost_.tint = 0xFF2060C0u;
  ASSERT_TRUE(OpenPane());
  CWidget* row = pane_->FindWidget(nid::kBusyIndicator);
  ASSERT_NE(row, nullptr);
  const int32_t n = row->GetChildCount();
  // The expected path divides by 2 * (n - 1), which needs more than one dot, and with three there
  // is also a dot between the two ends.
  ASSERT_GE(n, 3);
  // Gives the index of the lit dot, and -1 when none or more than one is lit, so a dot that is not
  // put out again spoils the sequence.
  const auto lit = [&]() {
    int32_t at = -1, count = 0;
    for (int32_t i = 0; i < n; ++i)
      if (ColourOf(row->GetChild(i)) == 0xFF2060C0u) {
        at = i;
        ++count;
      }
    return count == 1 ? at : -1;
  };
  std::vector<int32_t> seen;
  // Each pass makes two moves: one after a full 250 ms, and one after 249 + 1 ms, where the step
  // in between must change nothing. That adds two entries a pass, 4 * n in all.
  for (int step = 0; step < 2 * n; ++step) {
    Advance(250);
    (void)CKV3News::StepBusyIndicator(pane_.get(), row);
    seen.push_back(lit());
    // Sooner than 250 ms nothing moves.
    Advance(249);
    (void)CKV3News::StepBusyIndicator(pane_.get(), row);
    EXPECT_EQ(lit(), seen.back());
    Advance(1);
    (void)CKV3News::StepBusyIndicator(pane_.get(), row);
    seen.push_back(lit());
  }
  std::vector<int32_t> expected;
  for (int32_t i = 0; static_cast<int32_t>(expected.size()) < 4 * n; ++i) {
    // The end dots are lit once per turn, not twice. With n = 5 the period is 8 and the path 0 1 2
    // 3 4 3 2 1, then 0 again: at p = 6 it is 8 - 6 = 2.
    const int32_t period = 2 * (n - 1);
    const int32_t p = i % period;
    expected.push_back(p < n ? p : period - p);
  }
  EXPECT_EQ(seen, expected);
  // Hidden, it stands still.
  const int32_t before = lit();
  // It is the group that is hidden, not the row itself. The second that follows would be enough
  // for four moves.
  pane_->FindWidget(nid::kCheckingGroup)->SetVisible(0, 0);
  Advance(1000);
  (void)CKV3News::StepBusyIndicator(pane_.get(), row);
  EXPECT_EQ(lit(), before);
}

TEST_F(NewsPanes, ALightOrGreyTintLightsTheDotsInGrey) {
  struct Case {
    uint32_t tint;
    uint32_t dot;
  };
  // A clear blue is used as it is. A mid grey and a very light tint both give way to the same
  // light grey.
  const Case cases[] = {
      {0xFF2060C0u, 0xFF2060C0u}, {0xFF808080u, 0xFFD0D0D0u}, {0xFFF8F0F0u, 0xFFD0D0D0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tint);
    pane_.reset();
    dialogHost_.tint = c.tint;
    ASSERT_TRUE(OpenPane());
    CWidget* row = pane_->FindWidget(nid::kBusyIndicator);
    // The chosen colour is kept in the row's slot 1 and is read there, so no step of the indicator
    // is needed.
    EXPECT_EQ(row->GetUserData(1), c.dot);
  }
}

TEST_F(NewsPanes, AServersFloodStaysWithinTheLimits) {
  std::u16string flood;
  // Each pair of characters is a line of its own, so this text makes 100,000 lines of one letter.
  for (int i = 0; i < 100000; ++i) flood += u"x_";
  struct Case {
    const char* what;
    std::u16string news;
    int32_t lines;
    int64_t firstLength;
  };
  const Case cases[] = {{"200,000 underscores", std::u16string(200000, u'_'), 0, 0},
                        {"a 1 MiB line", std::u16string(1 << 20, u'm'), 1, nid::kMostLineText},
                        {"100,000 lines", flood, nid::kMostLines, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pane_.reset();
    const CKV3NewsBundle bundle = Bundle(0, u"", c.news.c_str());
    ASSERT_TRUE(OpenPane(&bundle));
    ASSERT_EQ(pane_->LineWidgets().Count(), c.lines);
    // The list's children are counted as well as the pane's own record, so that a widget made
    // beyond the limit would be found.
    EXPECT_EQ(pane_->GetNewsList()->GetChildCount(), c.lines);
    if (c.lines > 0) {
      EXPECT_EQ(static_cast<int64_t>(Shown(pane_->LineWidgets()[0]).size()), c.firstLength);
    }
  }
}

// ---- Pictures ----

class NewsPictures : public NewsPanes {
 protected:
  // The pane at three quarters of its size, as a user may scale a pane,, so that its full height
  // shows in the test's window.
  void Fit() {
    // Call this after the pane is open and before the picture is taken. A pane without a transform
    // widget is only placed again, at its full size.
    if (CXFormWidget* t = pane_->GetTransformWidget()) {
      (void)t->SetScale(0.75f, 1, 1, 1);
    }
    // The placement is worked out again once the scale has changed, since the pane now takes up a
    // different area.
    pane_->ApplyDefaultPlacement(1);
  }
};

TEST_F(NewsPictures, CheckingAtThreeIndicatorSteps) {
  ASSERT_TRUE(OpenPane());
  Run(300);
  CWidget* row = pane_->FindWidget(nid::kBusyIndicator);
  const char* files[] = {"news-checking-1.png", "news-checking-2.png", "news-checking-3.png"};
  for (const char* file : files) {
    // A full 250 ms is the least that moves the dot, so each picture shows the indicator one step
    // further on.
    Advance(250);
    (void)CKV3News::StepBusyIndicator(pane_.get(), row);
    EXPECT_TRUE(Matches(file));
  }
}

TEST_F(NewsPictures, UpToDate) {
  const CKV3NewsBundle bundle = Bundle(0, u"", u"");
  ASSERT_TRUE(OpenPane(&bundle));
  Run(300);
  EXPECT_TRUE(Matches("news-up-to-date.png"));
}

// One line of each kind: coloured, linked, with the badge, and with a command. The link's text is
// written as two literals with no underscore between them, so it stays one long line.
const char16_t kPictureNews[] =
    u"{BACKCOL=RGB-40,60,110;TEXTCOL=GREY-255}Kolvane 2.1 is here_"
    u"{URL=https://kolvane.example/notes}New brushes, faster layers and a calmer palette knife. "
    u"Read the notes on the web site._"
    u"{BACKCOL=GREY-230;TEXTCOL=RGB-160,40,20}Our pemzo has a new hat_"
    u"{COMMAND=Show About Box}About Kolvane";

TEST_F(NewsPictures, NewerVersionWithNews) {
  const CKV3NewsBundle bundle = Bundle(1, u"2.1.0", kPictureNews);
  ASSERT_TRUE(OpenPane(&bundle));
  // The scale is set before time runs on, so the picture is taken of the pane in its final place.
  Fit();
  Run(300);
  EXPECT_TRUE(Matches("news-newer.png"));
}

// The tint shows in the lit dot (and in the buttons' highlight, which only a hover shows).
TEST_F(NewsPictures, CheckingInADarkTint) {
  // Set before the opening, as the dots' colour is chosen from the tint by the time the pane is
  // open.
  dialogHost_.tint = 0xFF7A2E5Cu;
  ASSERT_TRUE(OpenPane());
  Run(300);
  // Three steps, as many as it takes to reach the last of the checking pictures.
  for (int i = 0; i < 3; ++i) {
    Advance(250);
    (void)CKV3News::StepBusyIndicator(pane_.get(), pane_->FindWidget(nid::kBusyIndicator));
  }
  EXPECT_TRUE(Matches("news-dark-tint.png"));
}

}  // namespace
}  // namespace newspanetest
