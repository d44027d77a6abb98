/*
 * Checks where dialogs are placed, how paths are judged and how the scripted dialogs answer. The
 * placement and path functions are plain calls run over tables of cases, with the case's text or
 * path printed on a failure. HeadlessDialogs is given its answers through a queue first, then
 * asked, then read back for the requests it recorded. The last test swaps the process-wide active
 * dialogs and puts the default back before its own object dies.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "platform/Dialogs.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"

namespace plat {
namespace {

TEST(CentreDialog, CentresOverTheOwnerAndKeepsOnTheScreen) {
  struct Case {
    const char* what;
    int width, height;
    bool hasOwner;
    Rect owner;
    int x, y;
  };
  // The corner is the owner's plus half the difference in size, then held to the screen: 100 +
  // (800 - 400) / 2 = 300 over the owner, while 1700 near the right edge is drawn back to 1920 -
  // 400 = 1520. A dialog larger than the screen gets 0, so its top left corner stays in view.
  const Case cases[] = {
      {"over the owner", 400, 300, true, {100, 50, 800, 600}, 300, 200},
      {"no owner: the screen", 400, 300, false, {}, 760, 390},
      {"larger than the screen", 2500, 1200, true, {100, 50, 800, 600}, 0, 0},
      {"owner near the right edge", 400, 300, true, {1700, 900, 400, 300}, 1520, 780},
      {"owner off the left edge", 400, 300, true, {-600, -400, 200, 200}, 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output left unwritten fails the check.
    int x = -1, y = -1;
    CentreDialog(c.width, c.height, c.hasOwner ? &c.owner : nullptr, 1920, 1080, x, y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}

TEST(FitDialog, NoLargerThanTheWorkAreaCentredOverTheOwnerAndOnIt) {
  const Rect work{0, 0, 1280, 770};  // a panel along the screen's foot
  struct Case {
    const char* what;
    int width, height;
    bool hasOwner;
    Rect owner;
    Rect expected;
  };
  // Here the size is held to the work area as well as the place: a height of 822 becomes 770,
  // which leaves 0 as the one possible y, while x is still 64 + (1152 - 1096) / 2 = 92. Near the
  // foot, 600 + (600 - 400) / 2 = 700 comes back to 770 - 400 = 370.
  const Case cases[] = {
      {"fits: centred over the owner", 600, 400, true, {100, 50, 800, 600}, {200, 150, 600, 400}},
      {"taller than the work area: as tall as it, at its top",
       1096,
       822,
       true,
       {64, 40, 1152, 720},
       {92, 0, 1096, 770}},
      {"wider and taller: the whole work area", 2000, 900, false, {}, work},
      {"owner near the foot: kept above it",
       600,
       400,
       true,
       {0, 600, 800, 600},
       {100, 370, 600, 400}},
      {"no owner: over the work area", 400, 300, false, {}, {440, 235, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect r = FitDialog(c.width, c.height, c.hasOwner ? &c.owner : nullptr, work);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
  // A work area of nothing leaves the dialog a pixel at its corner.
  const Rect none = FitDialog(400, 300, nullptr, Rect{10, 20, 0, 0});
  EXPECT_EQ(none.x, 10);
  EXPECT_EQ(none.y, 20);
}

TEST(PathHasExtension, OnlyADotInsideTheLastName) {
  // A dot counts when the last name has characters on both sides of it, so .b, b. and .. have no
  // extension, and the dot in the folder a.d is ignored.
  const std::pair<const char*, bool> cases[] = {
      {"/a/b.psd", true}, {"/a/b", false},       {"/a.d/b", false},
      {"/a/.b", false},   {"/a/b.", false},      {"b.ptg", true},
      {"", false},        {"/a/b.tar.gz", true}, {"/a/..", false}};
  for (const auto& [path, has] : cases) EXPECT_EQ(PathHasExtension(path), has) << path;
}

TEST(IsInSystemFolder, WholeComponentsWithoutCaseAndThroughLinks) {
  const std::pair<const char*, bool> cases[] = {
      {"/usr/share/x.png", true}, {"/USR/x", true},
      {"//usr//x", true},         {"/etc", true},
      {"/usrdata/x", false},      {"/home/u/usr/x", false},
      {"/bin/x", true},           {"relative/x", false}};
  for (const auto& [path, inside] : cases) EXPECT_EQ(IsInSystemFolder(path), inside) << path;

  ScopedTempFolder folder;
  const std::string link = folder.Path() + "/into-usr";
  // The test makes no pic.psd on either side, so the folder part has to lead to the answer.
  // Without the link the next check would mean nothing, hence the ASSERT.
  ASSERT_EQ(symlink("/usr/share", link.c_str()), 0);
  EXPECT_TRUE(IsInSystemFolder(link + "/pic.psd"));
  EXPECT_FALSE(IsInSystemFolder(folder.Path() + "/pic.psd"));
}

TEST(HeadlessDialogs, RecordsEachRequestAndAnswersFromTheQueue) {
  HeadlessDialogs dialogs;
  FileDialogRequest request;
  request.kind = FileDialogKind::Save;
  request.initialName = "a.psd";
  FileDialogAnswer scripted;
  scripted.chosen = true;
  scripted.path = "/b.psd";
  scripted.filterIndex = 2;
  dialogs.QueueAnswer(scripted);
  const FileDialogAnswer first = dialogs.Run(request);
  EXPECT_TRUE(first.chosen);
  EXPECT_EQ(first.path, "/b.psd");
  EXPECT_EQ(first.filterIndex, 2u);
  const FileDialogAnswer second = dialogs.Run(request);  // the queue is empty: cancelled
  EXPECT_FALSE(second.chosen);
  // An error of 0 tells a cancelled dialog from one that failed.
  EXPECT_EQ(second.error, 0u);
  ASSERT_EQ(dialogs.Requests().size(), 2u);
  EXPECT_EQ(dialogs.Requests()[0].initialName, "a.psd");
  dialogs.Clear();
  EXPECT_TRUE(dialogs.Requests().empty());
}

TEST(HeadlessDialogs, MessageBoxesAnswerFromTheScriptWithinTheirButtons) {
  using A = MessageAnswer;
  using B = MessageButtons;
  struct Case {
    const char* what;
    B buttons;
    std::optional<A> scripted;
    A want;
  };
  const Case cases[] = {
      {"OK box, nothing scripted: closed, OK", B::Ok, std::nullopt, A::Ok},
      {"question, nothing scripted: closed, No", B::YesNo, std::nullopt, A::No},
      {"question answered Yes", B::YesNo, A::Yes, A::Yes},
      {"question answered No", B::YesNo, A::No, A::No},
      {"OK box answered OK", B::Ok, A::Ok, A::Ok},
      {"Yes on an OK box has no button: closed", B::Ok, A::Yes, A::Ok},
      {"OK on a question has no button: closed, No", B::YesNo, A::Ok, A::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case keeps an answer that was not used from reaching the next box.
    HeadlessDialogs dialogs;
    if (c.scripted) dialogs.QueueMessageAnswer(*c.scripted);
    MessageRequest request;
    request.owner = 7;
    request.caption = "Error.";
    request.text = "A file could not be located.";
    request.buttons = c.buttons;
    EXPECT_EQ(dialogs.ShowMessage(request), c.want);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].owner, 7u);
    EXPECT_EQ(dialogs.Messages()[0].caption, "Error.");
    EXPECT_EQ(dialogs.Messages()[0].buttons, c.buttons);
  }
  // Answers are taken in order, one a box; clearing forgets boxes and answers alike.
  HeadlessDialogs dialogs;
  dialogs.QueueMessageAnswer(A::Yes);
  dialogs.QueueMessageAnswer(A::No);
  dialogs.QueueMessageAnswer(A::Yes);
  EXPECT_EQ(dialogs.ShowMessage({0, "", "?", B::YesNo}), A::Yes);
  EXPECT_EQ(dialogs.ShowMessage({0, "", "?", B::YesNo}), A::No);
  // One Yes is still queued here. Had it outlived Clear, the box below would answer Yes instead of
  // the No of a closed question.
  dialogs.Clear();
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(dialogs.ShowMessage({0, "", "?", B::YesNo}), A::No);
}

TEST(ActiveDialogs, AreTheHeadlessOnesWithoutADisplayBackend) {
  EXPECT_EQ(&ActiveDialogs(), &HeadlessFileDialogs());
  HeadlessDialogs mine;
  SetActiveDialogs(&mine);
  EXPECT_EQ(&ActiveDialogs(), &mine);
  // Null brings the default back. It has to be set before mine goes out of scope, as the active
  // dialogs are held by address.
  SetActiveDialogs(nullptr);
  EXPECT_EQ(&ActiveDialogs(), &HeadlessFileDialogs());
}

}  // namespace
}  // namespace plat
