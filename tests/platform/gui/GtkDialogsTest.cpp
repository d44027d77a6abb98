/*
 * Drives the file, message and colour dialogs with no person present. The fixture registers a
 * Script as observer; each dialog that comes up runs the script's next step, which inspects the
 * dialog and usually answers it. The call under test, such as Run or ShowMessage, then returns its
 * result, and the test checks that along with what the step captured. Steps capture locals by
 * reference, so a test that loops sets fresh steps and rewinds the script before each call. Tests
 * with an owner window also make the fixture's backend active, and clear it before the fixture
 * destroys it.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/SessionEnd.h"
#include "platform/gtk/GtkDialogs.h"
#include "support/ScopedEnvironment.h"

namespace plat {
namespace {

// Plays the user: each dialog that comes up takes the next step of the script.
struct Script {
  // One step per expected dialog, in order. A step that returns without answering leaves its
  // dialog up.
  std::vector<std::function<void(ShownDialog, void*)>> steps;
  // Also records dialogs that come up past the end of the script, so checking it exposes an
  // unplanned one.
  std::vector<ShownDialog> seen;
  // Must go back to 0 when steps is replaced within a test. Left at 1 with one new step, 1 < 1
  // fails and the dialog is cancelled without the step running.
  size_t next = 0;

  // Static, as a plain callback has no object; the Script comes back through context.
  static void Observe(ShownDialog kind, void* dialog, void* context) {
    auto* script = static_cast<Script*>(context);
    script->seen.push_back(kind);
    if (script->next < script->steps.size()) {
      // The index moves on before the step runs, so a dialog raised from inside a step takes the
      // following one.
      script->steps[script->next++](kind, dialog);
    } else {
      AnswerDialog(dialog, false);  // nothing more planned: cancel
    }
  }
};

class GtkDialogsTest : public ::testing::Test {
 protected:
  // A skip or failed assertion here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    std::string error;
    backend_ = CreateBackend(BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    dialogs_ = CreateGtkDialogs();
    ASSERT_TRUE(dialogs_);
    SetGtkDialogObserver(&Script::Observe, &script_);
  }
  // The observer holds the address of script_, which dies with the fixture, so it is unregistered
  // first.
  void TearDown() override { SetGtkDialogObserver(nullptr, nullptr); }

  // The chooser remembers its settings; keep them in memory, away from the user's.
  ScopedEnvVar settings_{"GSETTINGS_BACKEND", "memory"};
  // Members are destroyed in reverse order, so dialogs_ goes before the backend it was created
  // under, and the settings variable outlasts both.
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Dialogs> dialogs_;
  Script script_;
};

// The step looks at the dialog while it is up; the checks on both windows' enabled state come
// after it has gone.
TEST_F(GtkDialogsTest, TheChooserStaysAboveTheWindowItIsAskedForWhileOthersAreDisabled) {
  SetActiveBackend(backend_.get());
  const WindowId first = backend_->CreateWindow({"first", {40, 40, 300, 200}, true, true});
  const WindowId second = backend_->CreateWindow({"second", {400, 40, 200, 120}, true, true});
  ASSERT_TRUE(first != 0 && second != 0);
  backend_->ShowWindow(first, true);
  backend_->ShowWindow(second, true);
  // Each window owns the chooser once, so a dialog that attached itself to the same window both
  // times would fail one pass.
  for (const WindowId owner : {second, first}) {
    const WindowId other = owner == first ? second : first;
    FileDialogRequest request;
    request.owner = owner;
    // Both start at the opposite of the expected value, so a step that never ran fails the checks.
    bool above = false, otherEnabled = true;
    // The program disables its other windows around the dialog, as its dialogs do.
    ASSERT_TRUE(backend_->EnableWindow(other, false));
    script_.next = 0;
    script_.steps = {[&](ShownDialog, void* dialog) {
      above = DialogStaysAbove(dialog, owner);
      otherEnabled = backend_->IsWindowEnabled(other);
      AnswerDialog(dialog, false);
    }};
    EXPECT_FALSE(dialogs_->Run(request).chosen);
    ASSERT_TRUE(backend_->EnableWindow(other, true));
    EXPECT_TRUE(above) << owner;
    EXPECT_FALSE(otherEnabled) << owner;
    EXPECT_TRUE(backend_->IsWindowEnabled(other));
    EXPECT_TRUE(backend_->IsWindowEnabled(owner));
  }
  EXPECT_FALSE(backend_->EnableWindow(999, false));
  backend_->DestroyWindow(second);
  backend_->DestroyWindow(first);
  SetActiveBackend(nullptr);
}

// The name "picture" becomes picture.psd, which exists, so the question comes up; tested without
// its extension it would match no file. Declining returns to the chooser, where "fresh" becomes
// fresh.psd and needs no question.
TEST_F(GtkDialogsTest, ASaveNameGetsItsExtensionBeforeTheReplaceQuestion) {
  ScopedTempFolder folder;
  std::ofstream(folder.Path() + "/picture.psd") << "old";
  FileDialogRequest request;
  request.kind = FileDialogKind::Save;
  request.filters = {{"Photoshop PSD (*.psd)", {"*.psd"}}, {"All Files (*.*)", {"*.*"}}};
  // Counts from 1, so this selects the PSD filter, whose pattern also supplies the extension.
  request.filterIndex = 1;
  request.initialFolder = folder.Path();
  request.overwritePrompt = true;
  bool matchesUpper = false, matchesOther = true;
  script_.steps = {
      [&](ShownDialog kind, void* dialog) {
        EXPECT_EQ(kind, ShownDialog::Chooser);
        matchesUpper = ChooserFilterShows(dialog, "OLD.PSD");
        matchesOther = ChooserFilterShows(dialog, "old.png");
        TypeChooserName(dialog, "picture");
        AnswerDialog(dialog, true);
      },
      [&](ShownDialog kind, void* dialog) {
        EXPECT_EQ(kind, ShownDialog::ReplaceQuestion);
        AnswerDialog(dialog, false);  // keep the old file: back to the chooser
      },
      [&](ShownDialog kind, void* dialog) {
        EXPECT_EQ(kind, ShownDialog::Chooser);
        TypeChooserName(dialog, "fresh");
        AnswerDialog(dialog, true);
      },
  };
  const FileDialogAnswer answer = dialogs_->Run(request);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.path, folder.Path() + "/fresh.psd");
  EXPECT_EQ(answer.filterIndex, 1u);
  // Chooser, question, chooser. A fourth entry would mean that a question was asked for the new
  // name too.
  EXPECT_EQ(script_.seen.size(), 3u);
  EXPECT_TRUE(matchesUpper);  // patterns ignore case
  EXPECT_FALSE(matchesOther);
}

TEST_F(GtkDialogsTest, ReplacingAnExistingFileWhenTheUserAgrees) {
  ScopedTempFolder folder;
  std::ofstream(folder.Path() + "/picture.ptg") << "old";
  FileDialogRequest request;
  request.kind = FileDialogKind::Save;
  request.filters = {{"All Files (*.*)", {"*.*"}}};
  request.filterIndex = 1;
  // The pattern *.* offers no extension to add, so this one is used: "picture" becomes
  // picture.ptg, the file that exists.
  request.fallbackExtension = "ptg";
  request.initialFolder = folder.Path();
  request.overwritePrompt = true;
  script_.steps = {[](ShownDialog, void* dialog) {
                     TypeChooserName(dialog, "picture");
                     AnswerDialog(dialog, true);
                   },
                   [](ShownDialog kind, void* dialog) {
                     EXPECT_EQ(kind, ShownDialog::ReplaceQuestion);
                     AnswerDialog(dialog, true);
                   }};
  const FileDialogAnswer answer = dialogs_->Run(request);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.path, folder.Path() + "/picture.ptg");
}

TEST_F(GtkDialogsTest, CancellingAnswersNothingChosen) {
  for (FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Folder}) {
    FileDialogRequest request;
    request.kind = kind;
    request.title = "Select a directory...";
    script_.steps = {[](ShownDialog, void* dialog) { AnswerDialog(dialog, false); }};
    script_.next = 0;
    const FileDialogAnswer answer = dialogs_->Run(request);
    EXPECT_FALSE(answer.chosen);
    // A cancel is told apart from a failure: nothing is chosen, yet the error stays 0.
    EXPECT_EQ(answer.error, 0u);
  }
}

TEST_F(GtkDialogsTest, MessageBoxesAreModalAboveTheirOwnerWithTheirButtons) {
  SetActiveBackend(backend_.get());
  const WindowId owner = backend_->CreateWindow({"owner", {40, 40, 300, 200}, true, true});
  ASSERT_NE(owner, 0u);
  backend_->ShowWindow(owner, true);
  enum class Act { Accept, Decline, Close };
  struct Case {
    const char* what;
    MessageButtons buttons;
    Act act;
    MessageAnswer want;
  };
  // Closing a box without pressing a button still gives an answer its caller can act on: Ok for
  // the single button, No for a question, so closing never counts as consent.
  const Case cases[] = {
      {"OK pressed", MessageButtons::Ok, Act::Accept, MessageAnswer::Ok},
      {"OK box closed", MessageButtons::Ok, Act::Close, MessageAnswer::Ok},
      {"Yes pressed", MessageButtons::YesNo, Act::Accept, MessageAnswer::Yes},
      {"No pressed", MessageButtons::YesNo, Act::Decline, MessageAnswer::No},
      {"question closed", MessageButtons::YesNo, Act::Close, MessageAnswer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string title, text;
    std::vector<int> responses;
    bool modal = false, above = false;
    script_.next = 0;
    script_.seen.clear();
    script_.steps = {[&](ShownDialog, void* dialog) {
      title = MessageDialogTitle(dialog);
      text = MessageDialogText(dialog);
      responses = MessageDialogResponses(dialog);
      modal = DialogIsModal(dialog);
      above = DialogStaysAbove(dialog, owner);
      if (c.act == Act::Close) {
        CloseDialog(dialog);
      } else {
        AnswerDialog(dialog, c.act == Act::Accept);
      }
    }};
    EXPECT_EQ(dialogs_->ShowMessage({owner, "Error.", "A file could not be located.", c.buttons}),
              c.want);
    // Asserts exactly one box per call, and that the step which filled the locals below did run.
    ASSERT_EQ(script_.seen, std::vector<ShownDialog>{ShownDialog::Message});
    EXPECT_EQ(title, "Error.");
    EXPECT_EQ(text, "A file could not be located.");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(above);
    // Compared as a list, so the order counts as well: Yes before No.
    const std::vector<int> want = c.buttons == MessageButtons::Ok
                                      ? std::vector<int>{GTK_RESPONSE_OK}
                                      : std::vector<int>{GTK_RESPONSE_YES, GTK_RESPONSE_NO};
    EXPECT_EQ(responses, want);
  }

  // A name whose bytes are not UTF-8 still shows, the bad byte replaced; no owner, no parent.
  std::string text;
  // Starts true so that only a step that ran and found no parent can clear it.
  bool hasParent = true;
  script_.next = 0;
  script_.steps = {[&](ShownDialog, void* dialog) {
    text = MessageDialogText(dialog);
    hasParent = gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr;
    AnswerDialog(dialog, true);
  }};
  // The space after \xFF ends the hex escape, so the string holds a single 0xFF byte, which can't
  // occur in UTF-8.
  EXPECT_EQ(dialogs_->ShowMessage({0, "Message", "bad \xFF name.psd", MessageButtons::Ok}),
            MessageAnswer::Ok);
  // Which replacement is used is left open; the text only has to be valid and keep what stood on
  // either side of the bad byte.
  EXPECT_TRUE(g_utf8_validate(text.c_str(), -1, nullptr));
  EXPECT_EQ(text.rfind("bad ", 0), 0u);
  EXPECT_NE(text.find(" name.psd"), std::string::npos);
  EXPECT_FALSE(hasParent);
  backend_->DestroyWindow(owner);
  SetActiveBackend(nullptr);
}

// A logout or hang-up while a box or dialog stands: the box ends as closed and none comes up
// after it, so the program's loop takes the end (a box left to wait held the program until it
// was killed). Each dialog kind, once the end was signalled, answers as closed and shows nothing.
TEST_F(GtkDialogsTest, ASessionsEndClosesTheShownBoxAndShowsNoneAfterIt) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "signal delivery is tested on the real kernel only";
  struct Case {
    const char* what;
    int signal;
    ShownDialog kind;
  };
  const Case cases[] = {{"a question, hang-up", SIGHUP, ShownDialog::Message},
                        {"a file dialog, logout", SIGTERM, ShownDialog::Chooser},
                        {"a colour dialog, logout", SIGTERM, ShownDialog::ColourChooser}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageQueue queue;
    // The watch has to be running before the signal is raised, since the default action of both
    // SIGHUP and SIGTERM is to end the process.
    ASSERT_TRUE(StartSessionEndWatch(queue));
    EXPECT_FALSE(SessionEndSignalled());
    script_.next = 0;
    script_.seen.clear();
    // No answer from the person; a box still up long after the end is closed by the test
    // rather than left to hold it.
    struct Late {
      void* dialog = nullptr;
      bool closed = false;
    } late;
    // Stays 0 when the step never ran; GLib's source ids are greater than 0.
    guint rescue = 0;
    script_.steps = {[&](ShownDialog, void* dialog) {
      late.dialog = dialog;
      rescue = g_timeout_add(
          15000,
          [](gpointer data) -> gboolean {
            auto* held = static_cast<Late*>(data);
            held->closed = true;
            AnswerDialog(held->dialog, false);
            // Removes the source after one firing, which is why the cleanup below skips it once
            // closed is set.
            return G_SOURCE_REMOVE;
          },
          &late);
      // The step returns without an answer, so the signal has to end the dialog, or else the
      // rescue timer does.
      ASSERT_EQ(::raise(c.signal), 0);
    }};
    if (c.kind == ShownDialog::Message) {
      EXPECT_EQ(dialogs_->ShowMessage({0, "Question", "Go on?", MessageButtons::YesNo}),
                MessageAnswer::No);
    } else if (c.kind == ShownDialog::Chooser) {
      EXPECT_FALSE(dialogs_->Run(FileDialogRequest{}).chosen);
    } else {
      ColourRequest request;
      request.initial = 0x123456u;
      const ColourAnswer answer = dialogs_->ChooseColour(request);
      EXPECT_FALSE(answer.chosen);
      EXPECT_EQ(answer.colour, 0x123456u);
    }
    // A timer left pending would later write to late after this pass has ended. One that has fired
    // is already gone, and removing it again would make GLib complain.
    if (!late.closed && rescue != 0) g_source_remove(rescue);
    EXPECT_FALSE(late.closed) << "the box waited for an answer after the end";
    EXPECT_EQ(script_.seen, std::vector<ShownDialog>{c.kind});
    EXPECT_TRUE(SessionEndSignalled());
    // Besides closing the dialog, the signal must reach the program's loop: EndSession has to be
    // the first message in the queue.
    ASSERT_TRUE(queue.WaitForPost(10000));
    Message end;
    ASSERT_TRUE(queue.TryTake(end));
    EXPECT_EQ(end.id, msg::EndSession);
    // After the end nothing comes up: each answers as closed at once.
    EXPECT_EQ(dialogs_->ShowMessage({0, "Error.", "Saving failed.", MessageButtons::Ok}),
              MessageAnswer::Ok);
    EXPECT_EQ(dialogs_->ShowMessage({0, "Question", "Replace?", MessageButtons::YesNo}),
              MessageAnswer::No);
    FileDialogRequest save;
    save.kind = FileDialogKind::Save;
    EXPECT_FALSE(dialogs_->Run(save).chosen);
    EXPECT_FALSE(dialogs_->ChooseColour(ColourRequest{}).chosen);
    // The answers above can't prove this alone: the script has run out, so Observe would cancel an
    // extra dialog and the call could still answer as closed. The record would show it.
    EXPECT_EQ(script_.seen.size(), 1u) << "a dialog came up after the end";
    // The end stays heard after the watch (the program's last boxes come after it); a new
    // watch starts without it.
    StopSessionEndWatch();
    EXPECT_TRUE(SessionEndSignalled());
    ASSERT_TRUE(StartSessionEndWatch(queue));
    EXPECT_FALSE(SessionEndSignalled());
    // Stops the second watch before the queue it was given goes out of scope.
    StopSessionEndWatch();
  }
}

TEST_F(GtkDialogsTest, TheColourChooserStartsOnTheColourAndAnswersWhatWasPicked) {
  SetActiveBackend(backend_.get());
  const WindowId owner = backend_->CreateWindow({"owner", {60, 60, 320, 240}, true, true});
  ASSERT_NE(owner, 0u);
  backend_->ShowWindow(owner, true);
  struct Case {
    bool accept;
    bool chosen;
    uint32_t colour;
  };
  // Both passes pick 0x2040A0 in the chooser. Accepting answers that colour; cancelling drops it
  // and answers the initial 0xFF0000.
  for (const Case& c : {Case{true, true, 0x2040A0}, Case{false, false, 0xFF0000}}) {
    SCOPED_TRACE(c.accept);
    uint32_t started = 0;
    bool above = false, modal = false;
    script_.next = 0;
    script_.seen.clear();
    script_.steps = {[&](ShownDialog kind, void* dialog) {
      EXPECT_EQ(kind, ShownDialog::ColourChooser);
      // Read before the pick below overwrites it.
      started = ChooserColour(dialog);
      above = DialogStaysAbove(dialog, owner);
      modal = DialogIsModal(dialog);
      SetChooserColour(dialog, 0x2040A0);
      AnswerDialog(dialog, c.accept);
    }};
    ColourRequest request;
    request.owner = owner;
    request.initial = 0xFF0000;
    // One custom colour is set so that the comparison after the call shows the list coming back
    // unchanged, whether accepted or cancelled.
    request.custom[3] = 0x00FF00;
    const ColourAnswer answer = dialogs_->ChooseColour(request);
    // Red sits in the high byte, 0xRRGGBB; a mix-up of red and blue would read 0x0000FF here.
    EXPECT_EQ(started, 0xFF0000u) << "the chooser starts on red";
    EXPECT_TRUE(above);
    EXPECT_TRUE(modal);
    EXPECT_EQ(answer.chosen, c.chosen);
    EXPECT_EQ(answer.colour, c.colour) << "a cancel answers the colour it started on";
    EXPECT_EQ(answer.custom, request.custom);
    EXPECT_EQ(script_.seen.size(), 1u);
  }
  // The window goes while its backend is still active, and the fixture destroys the backend after
  // that.
  backend_->DestroyWindow(owner);
  SetActiveBackend(nullptr);
}

}  // namespace
}  // namespace plat
