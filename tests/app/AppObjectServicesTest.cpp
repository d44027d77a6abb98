// The application object's services: where the main window opens, the scratch names, the path
// order, the splash texts, and the quit, close and pen-down hooks against a recording UI manager
// and engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppSplashTexts.h"
#include "app/CDWXApp.h"
#include "app/MainWindowPlan.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/backbone/gradients/GradientEngine.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/gCFPath.h"
#include "framework/widgets/CWidget.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "tests/app/UiManagerTestWorld.h"

namespace appobjecttest {

// Monitors of the test's own: each a whole rectangle and a work area.
class TableMonitors final : public gCMonitorHost {
 public:
  // The list is taken by value and moved into place, so every test row or test owns its own set
  // and the order given becomes the monitor index.
  explicit TableMonitors(std::vector<gCMonitorInfo> monitors) : monitors_(std::move(monitors)) {}
  // The window handle is ignored: the first monitor is the answer, or -1 for an empty list.
  int32_t MonitorNearestWindow(plat::WindowId) override { return monitors_.empty() ? -1 : 0; }
  int32_t MonitorAtPoint(const IPoint& p) override {
    for (size_t i = 0; i < monitors_.size(); ++i) {
      const IRect& r = monitors_[i].rect;
      // Left and top count as inside, right and bottom as outside, so monitors that share an edge
      // never both claim a point: x = 1920 belongs to the one starting at 1920, not the one ending
      // there.
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        return static_cast<int32_t>(i);
    }
    return kNoMonitor;
  }
  bool GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) override {
    // An index outside the list leaves info untouched and answers false.
    if (monitor < 0 || static_cast<size_t>(monitor) >= monitors_.size()) return false;
    info = monitors_[static_cast<size_t>(monitor)];
    return true;
  }
  IRect PrimaryWorkArea() override {
    // The first monitor in the list stands in as the primary; an empty list gives an empty
    // rectangle.
    return monitors_.empty() ? IRect{0, 0, 0, 0} : monitors_[0].workArea;
  }
  IPoint ScreenSize() override { return {0, 0}; }
  void VirtualScreen(IPoint& origin, IPoint& size) override {
    origin = {0, 0};
    size = {0, 0};
  }

 private:
  std::vector<gCMonitorInfo> monitors_;
};

// Whole rectangle and work area are the same here, with the origin at 0, 0, so a row using it
// cannot tell which of the two the plan read; the two-monitor test below gives them different
// heights for that.
gCMonitorInfo Screen(int32_t w, int32_t h) { return {{0, 0, w, h}, {0, 0, w, h}}; }

TEST(AppMainWindowPlan, TheWindowFitsItsMonitorAndTheFirstPaintingFollowsIt) {
  constexpr int32_t kCaption = 23;
  struct Case {
    const char* what;
    std::vector<gCMonitorInfo> monitors;
    MainWindowStart start;
    // Left, top, right and bottom, not a position and a size: {100, 0, 900, 1080} is 800 wide.
    IRect rect;
    // In the rows below a stored place that is used gives 0x20, a default or collapsed place 0x26,
    // and a maximised start 0x27.
    uint32_t flags;
    // The remembered size stays what was asked for even where the window is cut, so the tall row
    // keeps 1400 here while its painting gets 1080.
    IPoint remembered;
    IPoint painting;
  };
  MainWindowStart none;
  MainWindowStart maximised;
  maximised.maximised = true;
  // The centre lies at 5000 + 500, 5000 + 350, which is on no monitor, so TableMonitors answers
  // kNoMonitor for it.
  MainWindowStart offScreen;
  offScreen.size = {1000, 700};
  offScreen.position = {5000, 5000};
  offScreen.positionStored = true;
  MainWindowStart tall;
  tall.size = {800, 1400};
  tall.position = {100, 50};
  tall.positionStored = true;
  // The top is off the monitor but the centre, 500 by 100, is still on it, so the place is
  // corrected rather than collapsed.
  MainWindowStart above;
  above.size = {800, 600};
  above.position = {100, -200};
  above.positionStored = true;
  MainWindowStart kept;
  kept.size = {900, 640};
  kept.position = {200, 120};
  kept.positionStored = true;
  // Two corrections meet here: the top moves from -5 to 23, which would put the bottom at 23 +
  // 1070 = 1093, so the height is cut to 1080 - 23 = 1057 and the top stays put.
  MainWindowStart aboveAndHigh;
  aboveAndHigh.size = {800, 1070};
  aboveAndHigh.position = {100, -5};
  aboveAndHigh.positionStored = true;
  // A frame of 1 pixel on three sides and a caption of 20: the stored place is its corner.
  MainWindowStart framed = kept;
  // Left, top, right and bottom thickness. The client area therefore starts at 200 + 1, 120 + 20
  // and, at 900 x 640, ends at 1101, 780.
  framed.frame = {1, 20, 1, 1};
  // Client height 1070 plus 20 above and 1 below is 1091, more than the monitor's 1080. The
  // frame's top goes to 0, so the client area runs from 20 to 1079 and is 1059 high.
  MainWindowStart framedHigh;
  framedHigh.size = {1280, 1070};
  framedHigh.position = {300, 10};
  framedHigh.positionStored = true;
  framedHigh.frame = {1, 20, 1, 1};
  // The first two rows differ only in the monitor: 1280 x 1024 is kept where it fits, while 1280 x
  // 800 is too low for it and both sides come from the monitor instead, 1280 * 0.9 = 1152 and 800
  // * 0.9 = 720.
  const Case cases[] = {
      {"no size on 1920 x 1080",
       {Screen(1920, 1080)},
       none,
       {0, kCaption, 1280, 1024 + kCaption},
       0x26,
       {1280, 1024},
       {1280, 1024}},
      {"no size on 1280 x 800: 90% each way",
       {Screen(1280, 800)},
       none,
       {0, kCaption, 1152, 720 + kCaption},
       0x26,
       {1152, 720},
       {1152, 720}},
      {"a centre on no monitor collapses",
       {Screen(1920, 1080)},
       offScreen,
       {0, 0, 1024, 768},
       0x26,
       {1000, 700},
       {1024, 768}},
      {"taller than its monitor: cut to its height",
       {Screen(1920, 1080)},
       tall,
       {100, 0, 900, 1080},
       0x20,
       {800, 1400},
       {800, 1080}},
      {"a top above the monitor lands a caption below it",
       {Screen(1920, 1080)},
       above,
       {100, kCaption, 900, 600 + kCaption},
       0x20,
       {800, 600},
       {800, 600}},
      {"a stored place that fits stays",
       {Screen(1920, 1080)},
       kept,
       {200, 120, 1100, 760},
       0x20,
       {900, 640},
       {900, 640}},
      {"a top above the monitor, as high as the monitor: a caption below it and no lower",
       {Screen(1920, 1080)},
       aboveAndHigh,
       {100, kCaption, 900, 1080},
       0x20,
       {800, 1070},
       {800, 1080 - kCaption}},
      {"framed: the client area inside the frame that stands at the stored corner",
       {Screen(1920, 1080)},
       framed,
       {201, 140, 1101, 780},
       0x20,
       {900, 640},
       {900, 640}},
      {"framed and high: the frame, caption and all, moved up onto the monitor",
       {Screen(1920, 1080)},
       framedHigh,
       {301, 20, 1581, 1079},
       0x20,
       {1280, 1070},
       {1280, 1059}},
      {"maximised on 2560 x 1400: the painting is capped",
       {Screen(2560, 1400)},
       maximised,
       {0, kCaption, 1280, 1024 + kCaption},
       0x27,
       {1280, 1024},
       {1280, 1280}},
  };
  for (const Case& c : cases) {
    // Names the row in each failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.what);
    TableMonitors monitors(c.monitors);
    const MainWindowPlan plan = PlanMainWindow(c.start, monitors, kCaption);
    EXPECT_EQ(plan.rect.left, c.rect.left);
    EXPECT_EQ(plan.rect.top, c.rect.top);
    EXPECT_EQ(plan.rect.right, c.rect.right);
    EXPECT_EQ(plan.rect.bottom, c.rect.bottom);
    EXPECT_EQ(plan.flags, c.flags);
    EXPECT_EQ(plan.rememberedSize.x, c.remembered.x);
    EXPECT_EQ(plan.rememberedSize.y, c.remembered.y);
    EXPECT_EQ(plan.paintingSize.x, c.painting.x);
    EXPECT_EQ(plan.paintingSize.y, c.painting.y);
  }
}

// The clamp works on each side separately: width is held to 400..10000 and height to 300..10000,
// so {4000, 12000} changes only its height.
TEST(AppMainWindowPlan, TheWindowsLimitsAndASecondMonitor) {
  struct Case {
    IPoint in, out;
  };
  for (const Case c : {Case{{20000, 50}, {10000, 300}}, Case{{100, 100}, {400, 300}},
                       Case{{4000, 12000}, {4000, 10000}}}) {
    const IPoint clamped = ClampMainWindowSize(c.in);
    EXPECT_EQ(clamped.x, c.out.x);
    EXPECT_EQ(clamped.y, c.out.y);
  }
  // A window kept on the right-hand monitor is fitted into that one, not the primary.
  TableMonitors two({Screen(1920, 1080), {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}}});
  // At 2500, 400 with 900 x 700 the window would end at 3400, 1100. That is 200 past the right
  // edge and 100 past the work area's foot at 1000, hence left 2300 and top 300. The size is
  // unchanged because it fits.
  MainWindowStart start;
  start.size = {900, 700};
  start.position = {2500, 400};
  start.positionStored = true;
  const MainWindowPlan plan = PlanMainWindow(start, two, 20);
  EXPECT_EQ(plan.rect.left, 2300) << "moved left by what passed the right edge";
  EXPECT_EQ(plan.rect.right, 3200);
  EXPECT_EQ(plan.rect.top, 300) << "moved up by what passed the work area's foot";
  EXPECT_EQ(plan.rect.bottom, 1000);
  EXPECT_EQ(plan.flags, 0x20u);
}

// Each of the six letters holds five bits, with A for 0 and 9 for 31. Counter 32 has only bit 5
// set, so the second letter becomes B. Six letters carry 30 bits: the top two bits of the counter
// do not show, and names repeat after 2^30 steps.
TEST(AppScratchNames, LettersComeFiveBitsAtATimeLowestFirst) {
  struct Case {
    uint32_t counter;
    const char16_t* name;
  };
  for (const Case c : {Case{0, u"_AAAAAA"}, Case{1, u"_BAAAAA"}, Case{31, u"_9AAAAA"},
                       Case{32, u"_ABAAAA"}, Case{0xFFFFFFFFu, u"_999999"}}) {
    EXPECT_EQ(std::u16string(TempNameLetters(c.counter).Text()), c.name) << c.counter;
  }
}

// Turns a reference's path into the byte string that open and std::filesystem take.
std::string Utf8Of(const gCFRef& ref) {
  gCString path;
  ref.GetPath(&path);
  return path.ToUtf8().CStr();
}

// Creates the scratch file as every caller must: exclusively, never through a link, asking for
// a new name when one is there.
int CreateExclusively(CDWXApp& app, std::string* made, int* refused) {
  // Returns an open descriptor that the caller must close, or -1 after four refusals or another
  // failure. The refused counter goes up once per name that was already there, and made holds the
  // last name tried even when -1 comes back.
  for (int attempt = 0; attempt < 4; ++attempt) {
    gCFRef ref;
    if (app.MakeTempFileName(&ref, gCString(u"KVTx")) != kStatusOk) return -1;
    *made = Utf8Of(ref);
    // O_CREAT with O_EXCL fails with EEXIST when the name exists in any form, a dangling link
    // included, so the file behind the descriptor is always one this call made.
    const int fd = ::open(made->c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY, 0600);
    if (fd >= 0) return fd;
    // Only a taken name is worth another try; a missing folder or denied access would meet the
    // next name as well.
    if (errno != EEXIST) return -1;
    ++*refused;
  }
  return -1;
}

TEST(AppScratchNames, APlantedLinkIsNeverWrittenThroughAndTakenNamesAreSkipped) {
  ScopedTempFolder folder;
  // Must be set before the names are asked for: the expected paths below all start with this
  // folder.
  ScopedEnvVar tmp{"TMPDIR", folder.Path()};
  CDWXApp app;
  // Never created, so the links to it dangle. It would come into being only if something created a
  // file through one of them, which is what the exists checks look for.
  const std::string victim = folder.Path() + "/victim";
  // A link planted where the next name will be, after the name was given and before the
  // caller creates it: the exclusive creation refuses it and the caller asks again.
  app.SetTempNameCounter(40);
  // Asking for a name creates nothing on disk, which leaves the gap in which the link is planted.
  gCFRef first;
  ASSERT_EQ(app.MakeTempFileName(&first, gCString(u"KVTx")), kStatusOk);
  EXPECT_EQ(Utf8Of(first), folder.Path() + "/KVTx" + TempNameLetters(40).ToUtf8().CStr() + ".tmp");
  std::filesystem::create_symlink(victim, Utf8Of(first));
  // Winds the counter back so that the next request starts at the very name the link now occupies;
  // without this it would move on to 41 and prove nothing.
  app.SetTempNameCounter(40);
  std::string made;
  int refused = 0;
  // The name itself skips the link (a dangling one too), so even a caller without the rule
  // would not meet it again.
  const int fd = CreateExclusively(app, &made, &refused);
  ASSERT_GE(fd, 0);
  // Zero refusals shows that the naming step stepped over the link itself, before the exclusive
  // creation had to.
  EXPECT_EQ(refused, 0);
  EXPECT_NE(made, Utf8Of(first));
  ASSERT_EQ(::write(fd, "paint", 5), 5);
  ::close(fd);
  EXPECT_FALSE(std::filesystem::exists(victim)) << "nothing went through the link";

  // A link planted between the name and the creation.
  app.SetTempNameCounter(500);
  gCFRef next;
  ASSERT_EQ(app.MakeTempFileName(&next, gCString(u"KVTx")), kStatusOk);
  std::filesystem::create_symlink(victim, Utf8Of(next));
  app.SetTempNameCounter(500);
  gCFRef same;
  ASSERT_EQ(app.MakeTempFileName(&same, gCString(u"KVTx")), kStatusOk);
  EXPECT_NE(Utf8Of(same), Utf8Of(next)) << "a taken name is not given again";
  // Opens the occupied name directly, without the naming step, to show that the creation flags
  // refuse the link on their own.
  const int planted = ::open(Utf8Of(next).c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY, 0600);
  EXPECT_LT(planted, 0);
  EXPECT_FALSE(std::filesystem::exists(victim));

  // 100 names in a row taken: 16, and the reference untouched.
  app.SetTempNameCounter(1000);
  // Occupies every name from counter 1000 to 1000 + kTempNameTries - 1, exactly as many as one
  // request tries. The temporary stream creates an empty file and closes it at once.
  for (uint32_t i = 0; i < CDWXApp::kTempNameTries; ++i) {
    std::ofstream(folder.Path() + "/KVRec" + TempNameLetters(1000 + i).ToUtf8().CStr() + ".tmp");
  }
  // A recognisable path, so that a failed request which wrote to its output would show.
  gCFRef none(gCString(u"/kept"));
  EXPECT_EQ(app.MakeTempFileName(&none, gCString(u"KVRec")), kStatusReadWrite);
  EXPECT_EQ(Utf8Of(none), "/kept");
  // Succeeds without resetting the counter: the failed request has used up its names, so this one
  // starts just past the occupied run. Had the counter gone back, the same names would be tried
  // and refused again.
  EXPECT_EQ(app.MakeTempFileName(&none, gCString(u"KVRec")), kStatusOk) << "the 101st is free";
  EXPECT_EQ(app.MakeTempFileName(nullptr, gCString(u"KVRec")), kStatusBadParameter);
}

// The texture cache's engine as the backbone gives it, whose name source plants a link at the
// first name it hands out, after naming it and before the cache creates it.
class PlantingGradientEngine final : public GradientEngine {
 public:
  // The application object is held by reference and must outlive this engine; the victim path is
  // copied.
  PlantingGradientEngine(CDWXApp& app, std::string victim)
      : app_(app), victim_(std::move(victim)) {}
  GradientColours GetColours() override { return {}; }
  int64_t ForwardToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  gCStatus GetLocationFolder(uint32_t, gCFolderRef*) override { return kStatusCreateFailed; }
  gCStatus GetDefaultFolder(uint32_t, gCFolderRef*, uint32_t) override {
    return kStatusCreateFailed;
  }
  gCStatus ShowOpenDialog(uint32_t, gCFRef*) override { return kStatusCancelled; }
  std::unique_ptr<GradientLibrary> MakeLibrary() override { return nullptr; }
  uint32_t IsScriptRecording() override { return 0; }
  gCStatus RecordCurrentGradient(const CGradientDef&) override { return kStatusOk; }
  gCStatus RecordCurrentFillTexture(const TextureFillDef&) override { return kStatusOk; }
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) override {
    // Names come from the application's real engine host, so they follow the counter the test sets
    // on the app.
    const gCStatus named = app_.GetAppEngineHost().MakeTempFileName(out, prefix);
    // An empty planted string means no link has been made yet. Only the first successful name gets
    // one; otherwise each retry by the cache would be refused too.
    if (named == kStatusOk && planted.empty()) {
      planted = Utf8Of(*out);
      std::filesystem::create_symlink(victim_, planted);
    }
    // Counts every request, failed ones included, so the test can tell how often the cache came
    // back for a name.
    ++names;
    return named;
  }
  std::string planted;
  int names = 0;

 private:
  CDWXApp& app_;
  std::string victim_;
};

// Name 77 is handed out and at once occupied by the link, the cache's creation is refused, and it
// asks again and gets 78. That makes two requests and one finished file.
TEST(AppScratchNames, TheTextureCacheNeverWritesThroughALinkPlantedAfterTheName) {
  ScopedTempFolder folder;
  ScopedEnvVar tmp{"TMPDIR", folder.Path()};
  CDWXApp app;
  app.SetTempNameCounter(77);
  const std::string victim = folder.Path() + "/victim";
  PlantingGradientEngine engine(app, victim);
  gCFRef cache;
  ASSERT_EQ(CreateTextureCacheFile(engine, &cache), kStatusOk);
  EXPECT_EQ(engine.names, 2) << "the refused name is followed by a new one";
  EXPECT_EQ(engine.planted, folder.Path() + "/KVTx" + TempNameLetters(77).ToUtf8().CStr() + ".tmp");
  EXPECT_EQ(Utf8Of(cache), folder.Path() + "/KVTx" + TempNameLetters(78).ToUtf8().CStr() + ".tmp");
  // is_symlink looks at the link itself, whereas exists follows it to the victim, so the two
  // checks together show the link in place and nothing behind it.
  EXPECT_TRUE(std::filesystem::is_symlink(engine.planted)) << "the planted link is left alone";
  EXPECT_FALSE(std::filesystem::exists(victim)) << "nothing was written through it";
  // Exact equality: read and write for the owner, and no bit for group or others.
  const auto mode = std::filesystem::status(Utf8Of(cache)).permissions();
  EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Only ASCII letters are folded, so /p/Apple equals /P/aPPLE, but U+00C4 sorts before U+00E4 as a
// plain unit value. A path that is the beginning of another comes first.
TEST(AppPathOrder, NullAndEmptyFirstThenUnitsWithAsciiFolded) {
  const gCFRef a(gCString(u"/p/Apple")), a2(gCString(u"/P/aPPLE")), b(gCString(u"/p/banana"));
  const gCFRef empty, longer(gCString(u"/p/apple2")), umlaut(gCString(u"/p/\u00C4pfel"));
  const gCFRef umlautLower(gCString(u"/p/\u00E4pfel"));
  struct Case {
    // Pointers, so that a row can pass null as well as an empty path.
    const gCFPath* x;
    const gCFPath* y;
    int sign;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, &a, -1},
      {&a, nullptr, 1},
      {&empty, &empty, 0},
      {&empty, &a, -1},
      {&a, &empty, 1},
      {&a, &a2, 0},
      {&a, &b, -1},
      {&b, &a2, 1},
      {&a, &longer, -1},
      {&umlaut, &umlautLower, -1},
  };
  for (const Case& c : cases) {
    const int32_t r = ComparePathsNoCase(c.x, c.y);
    // Reduces the answer to -1, 0 or 1, because only its sign is expected, not its size. The row
    // number in the message relies on c being a reference into the array.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (&c - cases);
  }
}

TEST(AppSplashTexts, TitleFromTheBuildsPartsAndNoticeWithLineBreaks) {
  // Pointer size picks the part of the kinds text: the first for 32-bit, the second for 64-bit.
  // With the single part "only", a 64-bit build finds no second one and the title ends without a
  // suffix.
  const bool wide = sizeof(void*) == 8;
  struct Case {
    const char16_t* build;
    const char16_t* kinds;
    const char16_t* title;
  };
  // The build's parts appear in reverse, each after a space: "Standard|Kolvane" gives " Kolvane
  // Standard". Parts of one letter or starting with %% are dropped, and if nothing is left the
  // title is empty.
  const Case cases[] = {
      {u"Standard|Kolvane", u"32-bit|64-bit",
       wide ? u" Kolvane Standard - 64-bit" : u" Kolvane Standard - 32-bit"},
      {u"Standard", u"32-bit|64-bit", wide ? u" Standard - 64-bit" : u" Standard - 32-bit"},
      {u"X|%%gone", u"%%String Table Error", u""},  // one-letter name, missing parts
      {u"Standard|Kolvane", u"only", wide ? u" Kolvane Standard" : u" Kolvane Standard - only"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(SplashTitle(gCString(c.build), gCString(c.kinds)).Text()), c.title)
        << std::u16string(c.build).size();
  }
  // The underscore becomes a carriage return and the closing full stop is left off.
  EXPECT_EQ(std::u16string(SplashNotice(gCString(u"A_B.")).Text()), u"A\rB");
  EXPECT_EQ(std::u16string(SplashNotice(gCString(u"")).Text()), u"");
}

// ---- the hooks against a recording UI manager and engine ----

class AppHooks : public uimworld::UiManagerWorld {};

constexpr uint32_t kShowSavePrompt = 0xB2DFA198u;

TEST_F(AppHooks, CloseWithChangesAsksAndKeepsTheWindowWithoutItCloses) {
  SetEngineCommandTarget(&engine);
  engine.changed = 1;
  // An answer of 0 keeps the window and 2, further down, lets it close.
  EXPECT_EQ(app->OnCloseRequest(), 0u) << "the prompt is up: the window stays";
  EXPECT_EQ(manager->CommandIds(), std::vector<uint32_t>{kShowSavePrompt});
  EXPECT_EQ(manager->commands[0].parameters, nullptr) << "the prompt's parameter is 0";

  manager->commands.clear();
  engine.changed = 0;
  // The panes hear that they close (the notice the UI manager sends them) before the window.
  uimworld::FakeEngine ui;
  // UI commands go to a separate recorder for this step, so the closing notice can be counted
  // there.
  SetUICommandTarget(&ui);
  EXPECT_EQ(app->OnCloseRequest(), 2u);
  EXPECT_TRUE(manager->commands.empty());
  EXPECT_EQ(ui.Of(0xFF0010EBu).size(), 1u);
  // The recorder is local to this test, so the target must go back to the manager before it is
  // destroyed, and the last step needs the manager to receive the prompt.
  SetUICommandTarget(manager.get());

  // A prompt that cannot start: the dispatcher shows why, and the window stays with its
  // painting rather than closing over the changes.
  engine.changed = 1;
  manager->failingCommand = kShowSavePrompt;
  // The prompt command now answers with a failure code, which must end in one message box and a
  // window that stays.
  manager->failingAnswer = 24;
  EXPECT_EQ(app->OnCloseRequest(), 0u);
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(AppHooks, QuitWithChangesWaitsForThePromptWithoutItQuits) {
  SetEngineCommandTarget(&engine);
  engine.changed = 1;
  app->Quit();
  EXPECT_EQ(app->IsQuitting(), 0u) << "the UI manager quits again after the answer";
  EXPECT_EQ(manager->CommandIds(), std::vector<uint32_t>{kShowSavePrompt});
  // An engine that cannot tell: no prompt, the program quits.
  engine.changedAnswer = 8;
  manager->commands.clear();
  // Without a main window the framework's quit ends the pump instead of closing the window.
  SetMainWindow(nullptr);
  app->Quit();
  // Put back before the checks, so the fixture has its window again however they turn out.
  SetMainWindow(window);
  EXPECT_TRUE(manager->commands.empty());
  EXPECT_NE(app->IsQuitting(), 0u);
}

TEST_F(AppHooks, PenDownBecomesTheEnginesMessageUnlessAModalWidgetIsUp) {
  SetEngineCommandTarget(&engine);
  // The one message that counts as a pen press here: PenDown with wParam 1. The later variants
  // each change one of these two values.
  const plat::Message down{window->GetHandle(), plat::msg::PenDown, 1, 0, nullptr};
  EXPECT_EQ(app->OnMessage(down), kStatusOk);
  EXPECT_EQ(engine.Of(0xFF000017u).size(), 1u);
  // The engine's answer is the hook's, except 0 and 2.
  engine.onMessage = [](uint32_t id, uint64_t, uint64_t) -> int64_t {
    return id == 0xFF000017u ? 7 : 0;
  };
  EXPECT_EQ(app->OnMessage(down), 7u);
  engine.onMessage = [](uint32_t id, uint64_t, uint64_t) -> int64_t {
    return id == 0xFF000017u ? 2 : 0;
  };
  // The engine's 2 must come out as kStatusOk, not be passed on as the 7 was.
  EXPECT_EQ(app->OnMessage(down), kStatusOk);
  engine.onMessage = nullptr;
  // Clears the presses recorded so far; the empty checks and the final count of one depend on it.
  engine.heard.clear();
  // wParam other than 1, other messages: nothing.
  EXPECT_EQ(app->OnMessage({window->GetHandle(), plat::msg::PenDown, 0, 0, nullptr}), kStatusOk);
  EXPECT_EQ(app->OnMessage({window->GetHandle(), 0x200, 1, 0, nullptr}), kStatusOk);
  EXPECT_TRUE(engine.heard.empty());

  CWidget modal;
  ASSERT_EQ(root->AddChild(&modal, 0), kStatusOk);
  ASSERT_EQ(root->PushModalWidget(&modal), kStatusOk);
  EXPECT_EQ(app->OnMessage(down), kStatusOk);
  EXPECT_TRUE(engine.Of(0xFF000017u).empty()) << "ignored while a modal widget is up";
  // The widget lives on this test's stack, so it has to leave both the modal stack and the root
  // before the scope ends. The same press then reaches the engine again.
  root->PopModalWidget();
  (void)root->RemoveChild(&modal, 0);
  EXPECT_EQ(app->OnMessage(down), kStatusOk);
  EXPECT_EQ(engine.Of(0xFF000017u).size(), 1u);

  // A closed menu tells the engine.
  app->OnPopupMenuClosed();
  EXPECT_EQ(engine.Of(0xFF001050u).size(), 1u);
}

TEST_F(AppHooks, ErrorBoxCaptionIsTheFailureTextAndTheDetailItsBody) {
  // The text's number is 1010000 plus the status code: 16 here, and 1010040 for code 40 below.
  SetAppString(1010016u, u"Read or write failed");
  EXPECT_EQ(app->ShowErrorMessage(kStatusReadWrite, gCString(u"The file ends early.")), kStatusOk);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, u"Read or write failed");
  EXPECT_EQ(boxes.Shown()[0].text, u"The file ends early.");
  EXPECT_EQ(boxes.Shown()[0].kind, gCMessageBoxKind::kOk);
  // A code above the framework's own without a failure text shows nothing; one with a text
  // is looked up like any other.
  boxes.Clear();
  // Showing nothing still counts as success, so the caller cannot tell from the answer whether a
  // box appeared.
  EXPECT_EQ(app->ShowErrorMessage(40, gCString(u"hidden")), kStatusOk);
  EXPECT_TRUE(boxes.Shown().empty());
  SetAppString(1010040u, u"Forty");
  EXPECT_EQ(app->ShowErrorMessage(40, gCString(u"shown")), kStatusOk);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, u"Forty");
}

}  // namespace appobjecttest
