// The news pane in the running program, driven through the X test extension: opened with an
// update result, a click on a link line hands its address to the desktop opener, a click on a
// command line closes the pane and runs the command (the about box opens), and Escape closes
// the pane opened again; "Show Kolvane News" with the loopback peer as the update server shows
// the news it sends.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "net/CKV3NewsBundle.h"
#include "support/TestPaths.h"
#include "support/TestPeer.h"
#include "support/UpdateAnswerWriter.h"
#include "ui/panels/RecordingOpener.h"
#include "ui/panels/news/CKV3News.h"
#include "ui/panels/news/NewsIds.h"

namespace newswindowgui {
namespace {

constexpr uint64_t kNewsGuiTimeout = 90'000'000;
constexpr uint32_t kAboutPane = 127500u;

// The script's steps are lambdas that run while the program runs, so the helpers look the pane up
// afresh on each call and keep no pointer to it: between two steps a pane can close or give way to
// a new one.
class NewsApp final : public appgui::WindowScriptApp {
 public:
  NewsApp() : WindowScriptApp(kNewsGuiTimeout) { sleepMsPerPass = 2; }
  // Null without a UI manager, without such a panel, or when the panel is not a CKV3Pane. Whether
  // the pane is open is not looked at here; Shows does that.
  CKV3Pane* Pane(uint32_t id) {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3Pane*>(ui->GetPanel(id, nullptr, 0, nullptr)) : nullptr;
  }
  // Both the open flag and the root's visibility count. A closing pane has its flag at 0 while its
  // window still fades, so a wait for "not shown" ends when the close begins, not when the fade is
  // over.
  bool Shows(uint32_t id) {
    CKV3Pane* pane = Pane(id);
    return pane != nullptr && pane->open != 0 && pane->GetRootWidget() != nullptr &&
           pane->GetRootWidget()->IsVisible() != 0;
  }
  CKV3News* News() { return dynamic_cast<CKV3News*>(Pane(news_ids::kPane)); }
  // The screen point at the middle of the text of news line `index`.
  IPoint Line(int32_t index) {
    // The result is {-1, -1} as long as the pane, the main window, the line or its text widget is
    // not there; `index` counts from 0.
    CKV3News* pane = News();
    CWinWindow* main = Main();
    if (pane == nullptr || main == nullptr || index >= pane->LineWidgets().Count()) return {-1, -1};
    CWidget* widget = pane->LineWidgets()[index]->FindChildById(news_ids::kLineText);
    if (widget == nullptr) return {-1, -1};
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    // The conversion comes before the test for the root, so the root's own offset is still added.
    // The walk stops there because the transform widget's mapping is applied on its own below.
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane->GetRootWidget()) break;
    }
    CXFormWidget* transform = pane->GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    // The transform works in floats and the result can fall between pixels; lround takes halves
    // away from zero, so 10.5 becomes 11.
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    IPoint origin{};
    // A pane with a window of its own is measured from that window's client corner, any other from
    // the main window's. With the corner at (100, 50) and the point at (30, 12), the result is
    // (130, 62).
    if (CPaletteWindow* own = pane->GetPaletteWindow())
      own->ClientToScreen(origin);
    else
      main->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  // The bundle's address travels as an integer argument. The tests declare the bundle outside
  // Play, so it outlives the program that is given the address.
  void OpenNews(const CKV3NewsBundle* bundle) {
    (void)GetUiManager()->ShowPanel(news_ids::kPane, reinterpret_cast<uint64_t>(bundle),
                                    GetUiManager(), 0);  // always 0
  }
};

using appgui::ScriptStep;

// The place is passed as a function because the pane and its lines do not exist yet when the
// script is filled. The pauses keep the move, the press and the release apart.
void Click(std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, false));
}

// The display, the X test extension, settings and data folders of the test's own and the
// recording opener; Play runs a script in a new program and ends with the window closed.
class NewsWindowGui : public ::testing::Test {
 protected:
  // The start comes first because the opener is made with its folder. After a skip there is no
  // opener, and TearDown, which still runs, only resets an empty pointer.
  void SetUp() override {
    start_ = std::make_unique<appgui::WindowTestStart>();
    if (!start_->SkipReason().empty()) GTEST_SKIP() << start_->SkipReason();
    opener_ = std::make_unique<panelsopener::RecordingOpener>(start_->Folder());
    ASSERT_TRUE(opener_->Ready());
  }
  void TearDown() override {
    // Reverse order of SetUp: the opener goes before the start whose folder it was given.
    opener_.reset();
    start_.reset();
  }
  // `build` fills the script of the program made for it.
  void Play(const std::function<void(NewsApp&, std::vector<ScriptStep>&)>& build) {
    bool timedOut = false, finished = false;
    size_t failedStep = 0;
    start_->BeforeApp();
    {
      // The program lives only in this block, so it is destroyed before the script's outcome is
      // checked; what is needed from it is copied out first.
      NewsApp app;
      start_->AppMade();
      app.input = &start_->Input();
      // This only queues the steps; they run inside Run, after `build` has returned. A step may
      // therefore refer to the app and to variables of the test body, but not to locals of `build`
      // itself.
      build(app, app.script);
      EXPECT_EQ(app.Run(gCString(), 1), 0u);
      timedOut = app.timedOut;
      finished = app.finished;
      failedStep = app.failedStep;
    }
    EXPECT_FALSE(timedOut) << "the script stood still at step " << failedStep;
    EXPECT_TRUE(finished);
  }
  // The file stays once it is there, as the fixture does not remove it between clicks. A wait for
  // a second opening in the same test would end at once.
  bool Opened() const { return std::filesystem::exists(start_->Folder() + "/opened"); }

  std::unique_ptr<appgui::WindowTestStart> start_;
  std::unique_ptr<panelsopener::RecordingOpener> opener_;
};

TEST_F(NewsWindowGui, ALinkLineOpensItsPageAndACommandLineRunsItsCommand) {
  CKV3NewsBundle bundle;
  bundle.updateAvailable = 1;
  bundle.latestVersion = gCString(u"2.1.0");
  bundle.newsText = gCString(
      u"{URL=https://kolvane.example/gui-news;BACKCOL=GREY-220}Read the release notes_"
      u"{COMMAND=Show About Box}About Kolvane");
  // Each flag is set by a step of the script, so one still false after Play also tells how far the
  // script came.
  bool shown = false, aboutShown = false, newsGone = false, reopened = false, closed = false;
  int32_t lines = 0;
  Play([&](NewsApp& app, std::vector<ScriptStep>& s) {
    s.push_back(appgui::ScriptRun([&] { app.OpenNews(&bundle); }));
    s.push_back(appgui::ScriptWait([&] { return app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      shown = true;
      lines = app.News()->LineWidgets().Count();
    }));
    Click(s, [&] { return app.Line(0); });
    s.push_back(appgui::ScriptWait([&] { return Opened(); }));
    s.push_back(appgui::ScriptPause(10));
    Click(s, [&] { return app.Line(1); });
    s.push_back(appgui::ScriptWait([&] { return app.Shows(kAboutPane); }));
    s.push_back(appgui::ScriptRun([&] {
      aboutShown = true;
      // Read as soon as the about box shows and before any Escape is sent, so only the command
      // line's click can have closed the news.
      newsGone = !app.Shows(news_ids::kPane);
    }));
    s.push_back(appgui::ScriptPause(20));
    appgui::ScriptTap(s, {"Escape"});
    // The about box has to be gone before the news opens again, so that the next Escape is meant
    // for the news pane alone.
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(kAboutPane); }));
    s.push_back(appgui::ScriptRun([&] { app.OpenNews(&bundle); }));
    s.push_back(appgui::ScriptWait([&] { return app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptRun([&] { reopened = true; }));
    s.push_back(appgui::ScriptPause(20));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptRun([&] { closed = true; }));
  });
  EXPECT_TRUE(shown) << "the pane opened with the result";
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(opener_->Opened(), "https://kolvane.example/gui-news") << "the link line's click";
  EXPECT_TRUE(aboutShown) << "the command line's click ran \"Show About Box\"";
  EXPECT_TRUE(newsGone) << "and closed the news pane";
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(closed) << "Escape closed the news pane";
}

// Shown again while the last close still fades its window out: that close ends and a new pane
// opens, where the fading pane used to swallow the opening and then go.
TEST_F(NewsWindowGui, ShowingTheNewsAgainWhileItFadesOutOpensItAgain) {
  CKV3NewsBundle bundle;
  bundle.updateAvailable = 1;
  bundle.latestVersion = gCString(u"2.1.0");
  bundle.newsText = gCString(u"{URL=https://kolvane.example/again}Again");
  bool fading = false, reopened = false, closed = false;
  // Kept only to compare the addresses; the first pane may be gone by then, so neither pointer is
  // followed after the step that sets it.
  const CKV3Pane* first = nullptr;
  const CKV3Pane* second = nullptr;
  Play([&](NewsApp& app, std::vector<ScriptStep>& s) {
    s.push_back(appgui::ScriptRun([&] { app.OpenNews(&bundle); }));
    s.push_back(appgui::ScriptWait([&] { return app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptPause(20));
    // Closing and opening again happen within one step, so the program gets no pass in between in
    // which the fade could end.
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* pane = app.Pane(news_ids::kPane);
      first = pane;
      (void)pane->Close(1, 1, 0);
      // Must be read before OpenNews, which ends the close and may take this pane with it.
      fading = pane->open == 0 && pane->GetFadeState() == 1 &&
               pane->GetPaletteWindow() != nullptr && pane->GetTransformWidget()->IsVisible() != 0;
      app.OpenNews(&bundle);
      second = app.Pane(news_ids::kPane);
    }));
    s.push_back(appgui::ScriptWait([&] { return app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptRun([&] { reopened = app.News()->LineWidgets().Count() == 1; }));
    s.push_back(appgui::ScriptPause(20));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptRun([&] { closed = true; }));
  });
  EXPECT_TRUE(fading) << "the close left the window fading out";
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first) << "the fading pane went and a new one opened";
  EXPECT_TRUE(reopened) << "the new pane shows the news";
  EXPECT_TRUE(closed) << "Escape closed the new pane";
}

TEST_F(NewsWindowGui, TheNewsCommandChecksWithTheServerAndShowsItsNews) {
  // The answer gives no length, so under HTTP/1.0 its body ends where the peer closes the
  // connection; "close" has to follow the send.
  testsupport::TestPeer peer(
      testpaths::kPeerProgram, testpaths::kPeerEmulator,
      {"head",
       "send:HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" +
           updatewire::Answer({"UPTODATE:no", "LATESTVER:2.5"},
                              {{u"{URL=https://kolvane.example/served}Served news_Second line"}}),
       "close"});
  ASSERT_NE(peer.Port(), 0) << "the test peer did not start";
  const std::u16string server =
      u"127.0.0.1:" + std::u16string(gCString::FromInt(peer.Port()).Text()) + u"|/check?";
  bool arrived = false, closed = false;
  int32_t lines = 0;
  Play([&](NewsApp& app, std::vector<ScriptStep>& s) {
    s.push_back(appgui::ScriptRun([&] {
      // The installation's server entry names the peer.
      (void)app.GetStringTable().SetString(101, gCString(server.c_str()));
      (void)app.GetUiManager()->HandleCommand(0xB2DFA0C2u, nullptr, nullptr);
    }));
    // The pane already shows while the check is under way, with GetNewsShown at 0, so its
    // visibility alone would end the wait too early. Testing Shows first also keeps News() from
    // being followed while null.
    s.push_back(appgui::ScriptWait(
        [&] { return app.Shows(news_ids::kPane) && app.News()->GetNewsShown() == 1; }));
    s.push_back(appgui::ScriptRun([&] {
      arrived = true;
      lines = app.News()->LineWidgets().Count();
    }));
    s.push_back(appgui::ScriptPause(20));
    Click(s, [&] { return app.Line(0); });
    s.push_back(appgui::ScriptWait([&] { return Opened(); }));
    s.push_back(appgui::ScriptPause(10));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptRun([&] { closed = true; }));
  });
  EXPECT_TRUE(arrived) << "the server's answer reached the pane";
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(opener_->Opened(), "https://kolvane.example/served") << "the link line's click";
  EXPECT_TRUE(closed) << "Escape closed the news pane";
}

// A server that takes the request and answers nothing: the pane keeps checking until Escape
// closes it, and the closing stops the check.
TEST_F(NewsWindowGui, EscapeWhileTheServerIsSilentCancelsTheCheck) {
  testsupport::TestPeer peer(testpaths::kPeerProgram, testpaths::kPeerEmulator, {"head", "silent"});
  ASSERT_NE(peer.Port(), 0) << "the test peer did not start";
  const std::u16string server =
      u"127.0.0.1:" + std::u16string(gCString::FromInt(peer.Port()).Text()) + u"|/check?";
  // Both start at the value that fails the expectations below, so a script that never reaches its
  // reading steps cannot pass.
  uint32_t modeWhileOpen = 0, modeAfter = 1;
  bool checking = false;
  Play([&](NewsApp& app, std::vector<ScriptStep>& s) {
    s.push_back(appgui::ScriptRun([&] {
      (void)app.GetStringTable().SetString(101, gCString(server.c_str()));
      (void)app.GetUiManager()->HandleCommand(0xB2DFA0C2u, nullptr, nullptr);
    }));
    s.push_back(appgui::ScriptWait([&] { return app.Shows(news_ids::kPane); }));
    s.push_back(appgui::ScriptPause(30));
    // No answer will come, so the script pauses instead of waiting for news, then reads the
    // client's mode and the pane's state together while the pane is still open.
    s.push_back(appgui::ScriptRun([&] {
      modeWhileOpen = app.GetEngine()->GetUpdateClient().GetMode();
      checking = app.News()->GetNewsShown() == 0;
    }));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(news_ids::kPane); }));
    // Shows turns false as soon as the close begins; the pause leaves the closing some time before
    // the mode is read.
    s.push_back(appgui::ScriptPause(10));
    s.push_back(
        appgui::ScriptRun([&] { modeAfter = app.GetEngine()->GetUpdateClient().GetMode(); }));
  });
  EXPECT_EQ(modeWhileOpen, 1u) << "the check ran while the pane was open";
  EXPECT_TRUE(checking) << "the checking group stood";
  EXPECT_NE(modeAfter, 1u) << "closing the pane stopped the check";
}

}  // namespace
}  // namespace newswindowgui
