// What the application object brings with it: its sound device, the clipboard and preference
// slots, windows disabled around dialogs, progress in a modal section and the core folders.
#include <unistd.h>

#include "RecordingAudioDevice.h"
#include "ShellFixture.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCResourceObject.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CSoundVoice.h"
#include "framework/shell/ClipboardImage.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gCFileDlg.h"
#include "framework/shell/gCProgress.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/headless/MemoryClipboard.h"
#include "support/ScopedEnvironment.h"
#include "support/WavFixture.h"

namespace shelltest {
namespace {

// What Play answers in place of a voice id when no voice was started.
constexpr uint32_t kPlayFailed = 0xFFFFFFFFu;

class AppObjectTest : public ShellTest {};

// The recording scope is declared before the application and so outlives it. The application sits
// in a block of its own so that its end can be observed: after it no sound device is registered.
TEST_F(AppObjectTest, TheSoundDeviceIsTheApplicationsAndPlaysStreamedSounds) {
  RecordingDeviceScope devices;
  {
    FakeApp app;
    CSoundDevice* device = app.GetVoiceList();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetAppSoundDevice(), device);
    EXPECT_EQ(device->GetAudioDevice(), devices.last);

    // 2000 bytes at 4 bytes a frame. The two frames left out at the end take 8 bytes, so the
    // single write is expected to hold 1992 bytes, or 498 frames.
    const std::vector<uint8_t> data = Ramp(2000);  // 500 stereo frames
    StreamedSound s(data, 16, 2);
    ASSERT_TRUE(s.ok);
    const uint32_t id = s.sound.Play(0);
    ASSERT_NE(id, kPlayFailed);
    ASSERT_EQ(device->VoiceCount(), 1);
    EXPECT_EQ(device->GetVoice(0)->GetVoiceId(), id);
    std::shared_ptr<AudioLog> log = devices.last->log;
    ASSERT_EQ(log->opened.size(), 1u);
    EXPECT_EQ(log->opened[0].channels, 2u);
    EXPECT_EQ(log->opened[0].bits, 16u);
    ASSERT_EQ(log->WriteCount(), 1u);
    // The last two frames are never played.
    EXPECT_EQ(log->writes[0], std::vector<uint8_t>(data.begin(), data.end() - 8));
  }
  EXPECT_EQ(GetAppSoundDevice(), nullptr);
}

TEST_F(AppObjectTest, WithoutAWorkingDeviceSoundsPlayIntoSilence) {
  // No recording device: headless, the system's device is the silent sink, paced like a real
  // one. A streamed sound still gets its voice.
  FakeApp app;
  ASSERT_NE(app.GetVoiceList()->GetAudioDevice(), nullptr);
  StreamedSound s(Ramp(2000));
  ASSERT_TRUE(s.ok);
  EXPECT_NE(s.sound.Play(0), kPlayFailed);
  EXPECT_EQ(app.GetVoiceList()->VoiceCount(), 1);
}

// A pooled object that notes, as it goes, what of the application is still there.
class WitnessObject final : public gCResourceObject {
 public:
  // Kept outside the object because it is read after the object is gone. A voicesLeft of -1 means
  // that there was no sound device any more, while 0 means that the device was there without
  // voices.
  struct Seen {
    bool gone = false;
    int voicesLeft = -1;
    bool fontEngineRunning = false;
  };
  explicit WitnessObject(Seen* seen) : seen_(seen) {}
  // The destructor is the probe. It runs when the pool lets go of the object, so what it finds
  // shows how far the application's teardown had come by then.
  ~WitnessObject() override {
    seen_->gone = true;
    CSoundDevice* device = GetAppSoundDevice();
    seen_->voicesLeft = device != nullptr ? device->VoiceCount() : -1;
    seen_->fontEngineRunning = GetFontLibrary() != nullptr;
  }

 private:
  Seen* seen_;
};

// The device scope, the notes and the sound are all declared before the application, so they
// outlive it. It is therefore the teardown, not the sound's own end, that has to stop the voice.
TEST_F(AppObjectTest, TeardownStopsVoicesThenReleasesPoolsWhileFontsStillRun) {
  RecordingDeviceScope devices;
  WitnessObject::Seen seen;
  std::shared_ptr<AudioLog> log;
  StreamedSound s(Ramp(200000));  // longer than both buffers: still playing at teardown
  ASSERT_TRUE(s.ok);
  {
    FakeApp app;
    // The qualified call runs CApp's own start-up without virtual dispatch.
    ASSERT_EQ(app.CApp::InitInstance(), 0u);
    // A shared pointer keeps the log readable after the application has closed its output.
    log = devices.last->log;
    ASSERT_NE(s.sound.Play(0), kPlayFailed);
    // Two writes mean that both buffers are queued. With the voice still unfinished, the teardown
    // has something to drop.
    ASSERT_EQ(log->WriteCount(), 2u);
    ASSERT_EQ(app.GetVoiceList()->GetVoice(0)->IsFinished(), 0u);
    CResourcePool* pool = GetAppPool(0);
    ASSERT_NE(pool, nullptr);
    // The pool owns the witness from here on; the test never deletes it.
    ASSERT_EQ(pool->Add(new WitnessObject(&seen)), 0u);
  }
  EXPECT_TRUE(seen.gone);
  // 0 and not -1: the voices had been stopped, but the device still existed when the pool was
  // released. Together with the running font engine this fixes the order as voices, then pools,
  // then fonts and device.
  EXPECT_EQ(seen.voicesLeft, 0);
  EXPECT_TRUE(seen.fontEngineRunning);
  // The voice was stopped: its queued buffers dropped and its output closed.
  EXPECT_EQ(log->resets, 1);
  EXPECT_EQ(log->closed, 1);
  EXPECT_EQ(GetFontLibrary(), nullptr);
  EXPECT_EQ(GetAppSoundDevice(), nullptr);
  EXPECT_EQ(GetAppPool(0), nullptr);
}

// The clipboard and its image codecs are set outside the application, so the test puts both back
// at its end; the clipboard is a local object and must not stay registered after it.
TEST_F(AppObjectTest, ClipboardSlotsRoundTripThroughTheApplication) {
  plat::MemoryClipboard clipboard;
  plat::SetActiveClipboard(&clipboard);
  SetClipboardImageCodecs({});
  FakeApp app;
  CAppBase& base = app;

  gCString text(u"untouched");
  // An empty clipboard answers 2 and leaves the caller's string as it was.
  EXPECT_EQ(base.GetClipboardText(text), 2u);
  EXPECT_EQ(text, u"untouched");
  ASSERT_EQ(base.SetClipboardText(gCString(u"caf\u00E9 \u6F22")), 0u);
  ASSERT_EQ(base.GetClipboardText(text), 0u);
  EXPECT_EQ(text, u"caf\u00E9 \u6F22");

  CImage source;
  ASSERT_EQ(source.Resize(3, 2), 0u);
  // The values include partly and fully transparent pixels, and one whose colours exceed its alpha
  // (0x01020304). Multiplying colours by alpha or dropping the alpha on the way would change them.
  const uint32_t pixels[6] = {0xFF102030u, 0x80405060u, 0x00000000u,
                              0xFFFFFFFFu, 0x01020304u, 0x7F7F7F7Fu};
  {
    CImNav nav(&source);
    // Rows are copied one at a time through the navigator, 3 pixels of 4 bytes each, so the test
    // assumes nothing about how rows follow each other in memory.
    for (int32_t y = 0; y < 2; ++y) std::memcpy(nav.RowBytes(y), pixels + 3 * y, 12);
  }
  EXPECT_EQ(base.SetClipboardImage(nullptr), 2u);
  ASSERT_EQ(base.SetClipboardImage(&source), 0u);
  CImage back;
  EXPECT_EQ(base.GetClipboardImage(nullptr), 2u);
  ASSERT_EQ(base.GetClipboardImage(&back), 0u);
  CImNav nav(&back);
  ASSERT_EQ(nav.GetWidth(), 3);
  ASSERT_EQ(nav.GetHeight(), 2);
  for (int32_t y = 0; y < 2; ++y)
    EXPECT_EQ(std::memcmp(nav.RowBytes(y), pixels + 3 * y, 12), 0) << y;

  SetClipboardImageCodecs(DefaultClipboardImageCodecs());
  plat::SetActiveClipboard(nullptr);
}

TEST_F(AppObjectTest, PreferenceSlotsRoundTripThroughTheApplication) {
  ScopedTempFolder folder;
  // Points the configuration folder at a temporary one, so the test neither reads nor changes the
  // user's own preferences.
  ScopedEnvVar config("XDG_CONFIG_HOME", folder.Path());
  FakeApp app;
  CAppBase& base = app;
  gCString key;
  // The process id in the key keeps test processes that run at the same time apart.
  EXPECT_EQ(
      kStatusOk,
      key.AssignAnsi(("Software\\Kolvane\\AppObjectTest" + std::to_string(getpid())).c_str()));

  ASSERT_EQ(base.SetUserRegString(key, gCString(u"Name"), gCString(u"\u00E9t\u00E9")), 0u);
  // A value with the top bit set shows that all 32 bits come back unchanged.
  ASSERT_EQ(base.SetUserRegDword(key, gCString(u"Count"), 0xFFFFFFFEu), 0u);
  gCString text;
  uint32_t value = 0;
  ASSERT_EQ(base.GetUserRegString(key, gCString(u"Name"), text), 0u);
  EXPECT_EQ(text, u"\u00E9t\u00E9");
  ASSERT_EQ(base.GetUserRegDword(key, gCString(u"Count"), value), 0u);
  EXPECT_EQ(value, 0xFFFFFFFEu);
  // A value of the other type, and the machine's values, which are read-only here.
  text = gCString(u"kept");
  // Asking for a number as a string, or for a string as a number, answers 11 and leaves the output
  // alone. The machine's slots below answer the same for reading and writing, which is why text
  // and value are checked once more at the end.
  EXPECT_EQ(base.GetUserRegString(key, gCString(u"Count"), text), 11u);
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(base.GetUserRegDword(key, gCString(u"Name"), value), 11u);
  EXPECT_EQ(value, 0xFFFFFFFEu);
  EXPECT_EQ(base.SetMachineRegString(key, gCString(u"Name"), gCString(u"x")), 11u);
  EXPECT_EQ(base.SetMachineRegDword(key, gCString(u"Count"), 1), 11u);
  EXPECT_EQ(base.GetMachineRegString(key, gCString(u"Name"), text), 11u);
  EXPECT_EQ(base.GetMachineRegDword(key, gCString(u"Count"), value), 11u);
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(value, 0xFFFFFFFEu);
}

// Notes which of the program's windows the backend holds enabled while the dialog is up.
class EnabledWatchingDialogs final : public plat::Dialogs {
 public:
  explicit EnabledWatchingDialogs(plat::HeadlessBackend& backend) : backend_(backend) {}
  // The dialog counts as up for the length of this call, so the windows' state has to be sampled
  // here. The list is cleared first because one object serves several dialogs.
  plat::FileDialogAnswer Run(const plat::FileDialogRequest& request) override {
    enabledWhileUp.clear();
    for (int32_t i = 0; i < WindowCount(); ++i) {
      auto* window = dynamic_cast<CWinWindow*>(WindowAt(i));
      enabledWhileUp.push_back(backend_.IsWindowEnabled(window->GetHandle()));
    }
    owner = request.owner;
    plat::FileDialogAnswer answer = answer_;
    return answer;
  }
  // The failure is recorded without ending the function, which still owes its caller an answer.
  plat::MessageAnswer ShowMessage(const plat::MessageRequest&) override {
    ADD_FAILURE() << "no message box was expected";
    return plat::MessageAnswer::Ok;
  }
  // One entry per window, in the order of WindowAt.
  std::vector<bool> enabledWhileUp;
  plat::WindowId owner = 0;
  plat::FileDialogAnswer answer_;

 private:
  plat::HeadlessBackend& backend_;
};

TEST_F(AppObjectTest, OtherWindowsAreDisabledForTheDialogsLifeWhateverItAnswers) {
  FakeApp app;
  // Made first, so the main window is entry 0 of the enabled list.
  CWinWindow* main = MakeMainWindow(app);
  auto* palette = app.NewAppWindow();
  auto* other = app.NewAppWindow();
  ASSERT_TRUE(main && palette && other);
  ASSERT_NE(palette->Create(50, 40, gCString(u"p"), -1), 0u);
  ASSERT_NE(other->Create(50, 40, gCString(u"o"), -1), 0u);
  EnabledWatchingDialogs dialogs(Backend());
  plat::SetActiveDialogs(&dialogs);
  using Call = plat::HeadlessBackend::EnableCall;
  // The exact calls expected around one dialog: both other windows off, then both on again in the
  // same order. The main window, which owns the dialog, has no call at all.
  const std::vector<Call> aroundDialog = {{palette->GetHandle(), false},
                                          {other->GetHandle(), false},
                                          {palette->GetHandle(), true},
                                          {other->GetHandle(), true}};

  struct Case {
    const char* what;
    bool chosen;
    uint32_t error;
    gCStatus status;
  };
  // The path in the answer is the same each time, so the status depends on the other two fields:
  // not chosen without an error gives 2, not chosen with error 2 gives 24, and chosen gives 0.
  const Case cases[] = {
      {"cancelled", false, 0, 2}, {"failed", false, 2, 24}, {"chosen", true, 0, 0}};
  for (const Case& c : cases) {
    Backend().ClearEnableCalls();
    dialogs.answer_ = plat::FileDialogAnswer{c.chosen, c.error, "/home/u/a.png", 1};
    gCString path;
    EXPECT_EQ(gCFileDlg::DoOpenDialog(path, nullptr), c.status) << c.what;
    EXPECT_EQ(dialogs.owner, main->GetHandle()) << c.what;
    // The main window stays enabled; the others are disabled while it is up.
    EXPECT_EQ(dialogs.enabledWhileUp, (std::vector<bool>{true, false, false})) << c.what;
    EXPECT_EQ(Backend().EnableCalls(), aroundDialog) << c.what;
    EXPECT_TRUE(Backend().IsWindowEnabled(palette->GetHandle())) << c.what;
    EXPECT_TRUE(Backend().IsWindowEnabled(other->GetHandle())) << c.what;
  }

  // A save dialog does the same.
  Backend().ClearEnableCalls();
  // A default answer has nothing chosen, which counts as cancelled and gives 2.
  dialogs.answer_ = plat::FileDialogAnswer{};
  gCFPath path;
  gCFileDlg dialog;
  EXPECT_EQ(dialog.DoSaveDialog(path, nullptr), 2u);
  EXPECT_EQ(Backend().EnableCalls(), aroundDialog);

  // The dialogs object is local and must be taken out before it goes. The windows are destroyed
  // while the application still exists.
  plat::SetActiveDialogs(nullptr);
  other->Destroy();
  palette->Destroy();
  main->Destroy();
}

// The enabler is there as soon as the application is constructed, without InitInstance, and is
// gone once it is destroyed.
TEST_F(AppObjectTest, TheApplicationTakesItsWindowEnablerWithIt) {
  {
    FakeApp app;
    EXPECT_NE(GetDialogWindowEnabler(), nullptr);
  }
  EXPECT_EQ(GetDialogWindowEnabler(), nullptr);
}

TEST_F(AppObjectTest, ProgressHoldsTheApplicationModalWithTheBusyCursor) {
  FakeApp app;
  ASSERT_NE(GetProgressHost(), nullptr);
  app.SetCursorShape(1);
  {
    // The report opens the modal section when constructed and closes it when destroyed, so each
    // report here has its own block.
    gCProgress progress(10, gCString(u"Saving"), 0);
    EXPECT_EQ(app.IsModal(), 1u);
    EXPECT_EQ(app.GetCursorShape(), 2u);
    EXPECT_EQ(Backend().CurrentCursorShape(), plat::CursorShape::Wait);
    EXPECT_FALSE(progress.IsCancelled());
  }
  EXPECT_EQ(app.IsModal(), 0u);
  // The saved shape came back, then leaving the section showed the cursor afresh as the arrow.
  EXPECT_EQ(app.GetCursorShape(), 0u);
  EXPECT_EQ(Backend().CurrentCursorShape(), plat::CursorShape::Arrow);

  // A hidden cursor is shown for the report and hidden again after it.
  app.HideCursor();
  {
    gCProgress progress(10, gCString(u"Saving"), 0);
    EXPECT_EQ(app.IsCursorVisible(), 1u);
    EXPECT_EQ(app.GetCursorShape(), 2u);
  }
  EXPECT_EQ(app.IsModal(), 0u);
  EXPECT_EQ(app.IsCursorVisible(), 0u);

  // The application's broadcast carries the report: an answer to its start cancels it, and the
  // modal section still ends.
  app.broadcastAnswer = 1;
  {
    // The nonzero answer arrives while the report is being constructed, so it is already cancelled
    // on the next line. Later progress calls then answer 4 instead of 0.
    gCProgress progress(10, gCString(u"Loading"), 0);
    EXPECT_EQ(app.IsModal(), 1u);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_EQ(progress.SetFraction(0.5f), 4u);
  }
  EXPECT_EQ(app.IsModal(), 0u);
  app.ShowCursor();
}

TEST_F(AppObjectTest, TheProgressHostGoesWithTheApplication) {
  {
    FakeApp app;
    EXPECT_NE(GetProgressHost(), nullptr);
  }
  EXPECT_EQ(GetProgressHost(), nullptr);
  // Without an application a report changes no cursor and still runs.
  gCProgress progress(2, gCString(u"Alone"), 0);
  EXPECT_EQ(progress.SetStep(1), 0u);
}

TEST_F(AppObjectTest, CoreFoldersAreTheProgramFolderOnceTheApplicationExists) {
  // Emptied first, so the folders found below must have been filled in by creating the
  // application.
  CoreFolders().programFolder = gCString();
  CoreFolders().supportFolder = gCString();
  FakeApp app;
  const std::string exe = plat::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  // The + 1 keeps the slash: for "/a/b" the last one is at 2, and the first 3 characters are
  // "/a/".
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);
  gCString program, second;
  ASSERT_EQ(GetProgramFolder(program), 0u);
  ASSERT_EQ(GetSecondBaseFolder(second), 0u);
  EXPECT_EQ(std::string(program.ToUtf8().CStr()), folder);
  EXPECT_EQ(std::string(second.ToUtf8().CStr()), folder);
  gCString working;
  app.GetWorkingFolder(working);
  // The working folder starts out as the program folder too.
  EXPECT_EQ(working, program);
  // Colon paths of the program resolve inside its folder.
  gCFRelative relative(gCString(u"Resources:system.bsf"), 0);
  gCString full;
  relative.GetPath(&full);
  EXPECT_EQ(std::string(full.ToUtf8().CStr()), folder + "Resources/system.bsf");
}

// GetPathFolder is static, so no application or shell fixture is needed.
TEST(AppPathFolder, TheFolderPartKeepsItsLastSeparator) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
  };
  const Case cases[] = {{u"/opt/kolvane/kolvane", u"/opt/kolvane/"},
                        {u"/kolvane", u"/"},
                        {u"/opt/kolvane/", u"/opt/kolvane/"},
                        {u"", u""}};
  for (const Case& c : cases) {
    // Filled beforehand, so the empty path shows that the output is overwritten even when there is
    // no folder part.
    gCString out(u"x");
    CAppBase::GetPathFolder(gCString(c.path), out);
    EXPECT_EQ(out, c.folder) << std::string(gCString(c.path).ToUtf8().CStr());
  }
}

}  // namespace
}  // namespace shelltest
