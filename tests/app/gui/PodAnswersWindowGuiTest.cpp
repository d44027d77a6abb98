// The presets and refs pods in the program's own window, driven through the X test extension:
// the refs pod's caption counts the reference images as two are added and one is deleted, and a
// press held on the presets pod shows the current tool's preset menu, which Escape closes with
// nothing chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppManagersReach.h"
#include "ClientShot.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"

namespace podanswersgui {

// One scripted run takes the program through two stories and records text, pixels and menu labels
// for checks made after the app is gone. Pictures are added and deleted through the reference
// manager, and the script waits for the pod's caption to follow before it captures the pod. Then a
// real button press is held until a popup menu is open, its labels are read, and Escape closes it.
// The waits are what keep the steps in time with the program, so a caption or menu that never
// comes shows up as a timeout.
constexpr uint64_t kPodAnswersTimeout = 90'000'000;
constexpr uint32_t kPresetsPanel = 112160u;

class PodAnswersApp final : public appgui::WindowScriptApp {
 public:
  PodAnswersApp() : WindowScriptApp(kPodAnswersTimeout) {
    sleepMsPerPass = 2;
    stepInMouseLoops = true;
  }

  CKV3PodManager* Pods() { return appgui::PodsOf(*this); }
  CKV3ReferenceManager* References() { return appgui::ReferencesOf(*this); }
  CKV3Pod* Pod(uint32_t id) { return Pods() != nullptr ? Pods()->FindPod(id) : nullptr; }
  std::string Caption() {
    CKV3Pod* refs = Pod(pod_id::kRefs);
    CTxWidget* caption = refs != nullptr ? refs->GetCaption() : nullptr;
    if (caption == nullptr) return "(no caption)";
    gCString text;
    caption->GetText(text);
    return std::string(text.ToUtf8().CStr());
  }
  IPoint Middle(CKV3Pod* pod) { return appgui::PodMiddle(pod); }
  void AddPicture(int32_t width, int32_t height) {
    appgui::AddReferencePicture(References(), width, height);
  }
  // The refs pod as it shows in the window's client picture.
  void ShootRefsPod(std::vector<uint32_t>& out, int& w, int& h) {
    std::vector<uint32_t> whole;
    int ww = 0, wh = 0;
    CKV3Pod* refs = Pod(pod_id::kRefs);
    // Leaving early does not touch the output. The test hands in empty shots and later asserts
    // that each one holds pixels.
    if (refs == nullptr || refs->GetWidget() == nullptr || !Capture(whole, ww, wh)) return;
    CWidget* widget = refs->GetWidget();
    IPoint corner{};
    // The pod's own corner (0, 0) is carried up to the root, which gives the place where the pod
    // is cut out of the window's picture.
    widget->LocalToRoot(corner);
    w = widget->GetWidth();
    h = widget->GetHeight();
    out.clear();
    // Positions outside the window are filled with 0 instead of being left out, so the result has
    // exactly w times h entries: a pod of 64 by 80 gives 5120 whatever part of it is in view.
    for (int y = corner.y; y < corner.y + h; ++y)
      for (int x = corner.x; x < corner.x + w; ++x)
        out.push_back(x >= 0 && y >= 0 && x < ww && y < wh ? whole[static_cast<size_t>(y * ww + x)]
                                                           : 0u);
  }
  // The labels come from the menu manager's current menu and not from the screen, so they have to
  // be read while the menu is open. With no current menu the list is empty.
  std::vector<std::string> ShownLabels() {
    std::vector<std::string> labels;
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    if (menus != nullptr && menus->CurrentMenu() != nullptr)
      for (const plat::PopupMenuItem& item : menus->CurrentMenu()->items)
        labels.push_back(item.label);
    return labels;
  }

 protected:
  bool Ready() override {
    CKV3Pod* presets = Pod(pod_id::kPresets);
    // The presets pod must be visible as well as present, because the script later moves the
    // pointer to its middle and presses there.
    return References() != nullptr && presets != nullptr && presets->GetWidget() != nullptr &&
           presets->GetWidget()->IsVisible() != 0;
  }
};

struct Shot {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
};

TEST(PodAnswersWindowGui, TheRefsPodCountsThePicturesAndTheHeldPresetsPodShowsItsMenu) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::vector<std::string> captions, labels;
  Shot shots[3];  // the refs pod with none, two and one picture
  // This starts as true so that a run which never reaches its last step fails the check for an
  // unopened panel.
  bool panelOpened = true, timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    PodAnswersApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      // The caption and the picture are taken before anything is added, as the state to compare
      // with.
      captions.push_back(app.Caption());
      app.ShootRefsPod(shots[0].pixels, shots[0].w, shots[0].h);
      app.AddPicture(60, 40);
      app.AddPicture(30, 30);
    }));
    s.push_back(appgui::ScriptWait([&app] { return app.Caption() == "2 References"; }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      captions.push_back(app.Caption());
      app.ShootRefsPod(shots[1].pixels, shots[1].w, shots[1].h);
      // The wait before this step has seen two references, so the last one is at index 1. It is
      // deleted through its own menu command.
      CKV2Reference* last = app.References()->At(app.References()->Count() - 1);
      (void)last->DoMenuCommand(reference_ids::kMenu, reference_commands::kDelete);
    }));
    // The caption changes from plural to singular here, so the wait covers the wording as well as
    // the number.
    s.push_back(appgui::ScriptWait([&app] { return app.Caption() == "1 Reference"; }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      captions.push_back(app.Caption());
      app.ShootRefsPod(shots[2].pixels, shots[2].w, shots[2].h);
    }));
    // Held past the quarter second, the pod shows the menu; the release over it chooses nothing.
    s.push_back(appgui::ScriptMove([&app] { return app.Middle(app.Pod(pod_id::kPresets)); }));
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptButton(1, true));
    // The button stays down for as long as this wait lasts, so the hold is ended by the menu's
    // appearance and not by a guessed time.
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    // The labels are copied now because Escape is about to close the menu.
    s.push_back(appgui::ScriptRun([&] { labels = app.ShownLabels(); }));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptPause(20));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] { return !app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      // A panel found under this id means that something in the menu was chosen.
      panelOpened = app.GetUiManager()->GetPanel(kPresetsPanel, nullptr, 0, nullptr) != nullptr;
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  const char* files[3] = {"refs-pod-none.png", "refs-pod-two.png", "refs-pod-one.png"};
  for (int i = 0; i < 3; ++i)
    appgui::SaveClientShot(shots[i].pixels, shots[i].w, shots[i].h, files[i]);
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  // The whole list is compared, so a step that did not run shows up as a missing entry.
  EXPECT_EQ(captions, (std::vector<std::string>{"References", "2 References", "1 Reference"}));
  for (const Shot& shot : shots) ASSERT_FALSE(shot.pixels.empty());
  EXPECT_NE(shots[0].pixels, shots[1].pixels) << "the caption's new text is on the screen";
  EXPECT_NE(shots[1].pixels, shots[2].pixels);
  // The entries at 0 and 5 are read next, so a shorter list has to stop the test first.
  ASSERT_GE(labels.size(), 8u);
  EXPECT_EQ(labels[0], "Reset Current Tool");
  EXPECT_EQ(labels[5], "Toggle Presets Panel");
  EXPECT_FALSE(panelOpened) << "nothing was chosen";
}

}  // namespace podanswersgui
