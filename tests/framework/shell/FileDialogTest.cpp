// The open, save and folder dialogs over the headless dialogs: what each asks the system and
// what it makes of the answer.
#include <fstream>

#include "ShellFixture.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFTypeList.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/gCFileDlg.h"
#include "platform/Dialogs.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"

namespace shelltest {
namespace {

using plat::FileDialogAnswer;
using plat::FileDialogKind;
using plat::FileDialogRequest;

constexpr uint32_t kPsdCode = 0x38425053;  // '8BPS'
constexpr uint32_t kPtgCode = 0x4B565447;  // 'KVTG'

// Builds an answer as if the user had accepted. The filter index counts from 1, with 0 for no
// entry. The path is passed on unchecked, so tests can also supply an empty or overlong one.
FileDialogAnswer Chosen(std::string path, uint32_t filterIndex) {
  FileDialogAnswer answer;
  answer.chosen = true;
  answer.path = std::move(path);
  answer.filterIndex = filterIndex;
  return answer;
}

// Leaves chosen at its default and sets only the error. An answer with neither counts as a cancel.
FileDialogAnswer Failed(uint32_t error) {
  FileDialogAnswer answer;
  answer.error = error;
  return answer;
}

// The headless dialogs are one shared object, so answers and requests are cleared before and after
// each test; otherwise a leftover answer would be consumed by the next dialog.
class FileDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Dialogs().Clear();
    // PSD and the painting file, the selection on the painting file.
    EXPECT_EQ(kStatusOk, list_.AddPlainId(9));
    EXPECT_EQ(kStatusOk, list_.AddPlainId(12));
    EXPECT_EQ(kStatusOk, list_.SetSelection(12));
  }
  // The window enabler is global too and one test installs its own, so it is reset here before the
  // base class takes down the rest.
  void TearDown() override {
    Dialogs().Clear();
    SetDialogWindowEnabler(nullptr);
    ShellTest::TearDown();
  }
  static plat::HeadlessDialogs& Dialogs() { return plat::HeadlessFileDialogs(); }
  // Needs at least one earlier request, since back() on an empty list is undefined. Tests that
  // hold on to the reference finish with it before raising another dialog.
  const FileDialogRequest& LastRequest() { return Dialogs().Requests().back(); }

  gCFTypeList list_;
};

TEST_F(FileDialogTest, CancellingChangesNothingAndOpensNothing) {
  gCFPath path(gCString(u"/home/u/old.ptg"));
  path.SetTypeCode(kPtgCode);
  gCFileDlg dialog;
  // With no answer queued the headless dialogs behave as if the user cancelled, which comes back
  // as status 2.
  EXPECT_EQ(dialog.DoSaveDialog(path, &list_), 2u);
  gCString text(u"/home/u/old.ptg");
  EXPECT_EQ(gCFileDlg::DoOpenDialog(text, &list_), 2u);
  EXPECT_EQ(text, u"/home/u/old.ptg");
  gCString full;
  path.GetFullPath(&full);
  EXPECT_EQ(full, u"/home/u/old.ptg");
  EXPECT_EQ(path.GetTypeCode(), kPtgCode);
  EXPECT_EQ(list_.GetSelection(), 12);

  // An unset path is what makes OpenOrAsk and OpenOrAskSave raise a dialog; the cancel must pass
  // through with the file left closed.
  gCFPath unset;
  gCFile file;
  EXPECT_EQ(OpenOrAsk(file, unset, &list_, FileAccessMode::kRead), 2u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(OpenOrAskSave(file, unset, &list_, FileAccessMode::kWrite), 2u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(AskSaveFileName(unset, nullptr), 2u);
  gCFolderRef folder;
  EXPECT_EQ(BrowseForFolder(folder), 2u);
  EXPECT_FALSE(folder.IsSet());
  // One request for each call above, so none of them returned 2 without asking.
  EXPECT_EQ(Dialogs().Requests().size(), 6u);
}

TEST_F(FileDialogTest, TheOpenDialogStartsOnAFileOrInAFolderWithTheListsEntries) {
  // The trailing slash decides: this text is sent as the starting folder with an empty name. The
  // path without one further down is sent whole as the initial name.
  gCString text(u"/data/pictures/");
  (void)gCFileDlg::DoOpenDialog(text, &list_);  // no answer queued: only the request is looked at
  const FileDialogRequest& folder = LastRequest();
  EXPECT_EQ(folder.kind, FileDialogKind::Open);
  EXPECT_TRUE(folder.fileMustExist);
  EXPECT_EQ(folder.initialFolder, "/data/pictures/");
  EXPECT_EQ(folder.initialName, "");
  // The list's two entries plus the all-files entry added after them.
  ASSERT_EQ(folder.filters.size(), 3u);
  EXPECT_EQ(folder.filters[0].name, "Photoshop PSD (*.psd)");
  EXPECT_EQ(folder.filters[0].patterns, std::vector<std::string>{"*.psd"});
  EXPECT_EQ(folder.filters[1].name, "Kolvane Painting (*.ptg)");
  EXPECT_EQ(folder.filters[2].name, "All Files (*.*)");
  EXPECT_EQ(folder.filters[2].patterns, std::vector<std::string>{"*.*"});
  // Counted from 1, and type 12 was added second.
  EXPECT_EQ(folder.filterIndex, 2u);  // the painting file
  EXPECT_EQ(folder.owner, 0u);        // no main window

  text = u"/data/pictures/cat.psd";
  (void)gCFileDlg::DoOpenDialog(text, nullptr);  // no answer queued: only the request is looked at
  EXPECT_EQ(LastRequest().initialName, "/data/pictures/cat.psd");
  EXPECT_EQ(LastRequest().initialFolder, "");
  EXPECT_TRUE(LastRequest().filters.empty());
  EXPECT_EQ(LastRequest().filterIndex, 0u);

  // Selection 0 preselects the all-files entry; a type not in the list preselects nothing.
  EXPECT_EQ(kStatusOk, list_.SetSelection(0));
  (void)gCFileDlg::DoOpenDialog(text, &list_);
  // The all-files entry sits after the two listed types, so its index is 3.
  EXPECT_EQ(LastRequest().filterIndex, 3u);
  EXPECT_EQ(kStatusOk, list_.SetSelection(15));
  (void)gCFileDlg::DoOpenDialog(text, &list_);
  EXPECT_EQ(LastRequest().filterIndex, 0u);
}

TEST_F(FileDialogTest, AChosenFileAndTypeComeBack) {
  // The index maps back to a type through the list order: 1 selects type 9 and 2 selects type 12.
  // The path keeps the case it was answered with.
  Dialogs().QueueAnswer(Chosen("/data/Cat.PSD", 1));
  gCString text;
  ASSERT_EQ(gCFileDlg::DoOpenDialog(text, &list_), 0u);
  EXPECT_EQ(text, u"/data/Cat.PSD");
  EXPECT_EQ(list_.GetSelection(), 9);

  Dialogs().QueueAnswer(Chosen("/data/dog.ptg", 2));
  gCFPath path;
  ASSERT_EQ(AskOpenFileName(path, &list_), 0u);
  gCString full;
  path.GetFullPath(&full);
  EXPECT_EQ(full, u"/data/dog.ptg");
  EXPECT_EQ(list_.GetSelection(), 12);

  // An accepted dialog with an empty path is an error of its own, 6, and not a cancel.
  Dialogs().QueueAnswer(Chosen("", 2));
  gCFPath empty;
  EXPECT_EQ(AskOpenFileName(empty, &list_), 6u);
}

// One save: the answer given, then the path, list selection and type code expected afterwards.
struct SaveCase {
  const char* what;
  std::string answer;
  uint32_t filterIndex;
  std::u16string path;
  FileTypeId selection;
  uint32_t typeCode;
};

TEST_F(FileDialogTest, SaveResultTable) {
  // A missing extension comes from the chosen entry, or from the first one when all files or
  // nothing was chosen. The selection ends as 1 for all files and 0 for no entry. The type code
  // need not match the extension: the first row is named .psd but carries the painting code, and
  // .PNG goes with the PSD code.
  const SaveCase cases[] = {
      {"all files, no extension typed: the first entry's", "/d/pic", 3, u"/d/pic.psd", 1, kPtgCode},
      {"an entry, no extension typed: its own", "/d/pic", 2, u"/d/pic.ptg", 12, kPtgCode},
      {"an extension typed stays", "/d/pic.PNG", 1, u"/d/pic.PNG", 9, kPsdCode},
      {"a trailing dot is no extension", "/d/pic.", 1, u"/d/pic..psd", 9, kPsdCode},
      {"a leading dot is no extension", "/d/.pic", 2, u"/d/.pic.ptg", 12, kPtgCode},
      {"no entry chosen: the first entry's", "/d/pic", 0, u"/d/pic.psd", 0, kPsdCode},
  };
  for (const SaveCase& c : cases) {
    // The previous row's answer has moved the selection, so each row starts from the painting type
    // again.
    EXPECT_EQ(kStatusOk, list_.SetSelection(12));
    gCFPath path(gCString(u"/d/old.ptg"));
    Dialogs().QueueAnswer(Chosen(c.answer, c.filterIndex));
    gCFileDlg dialog;
    ASSERT_EQ(dialog.DoSaveDialog(path, &list_), 0u) << c.what;
    gCString full;
    path.GetFullPath(&full);
    EXPECT_EQ(std::u16string(full.Text()), c.path) << c.what;
    EXPECT_EQ(list_.GetSelection(), c.selection) << c.what;
    EXPECT_EQ(path.GetTypeCode(), c.typeCode) << c.what;
  }
  // The rows share the same starting path and selection, so the last request speaks for them. The
  // default extension is that of the selected type, the fallback that of the first entry.
  const FileDialogRequest& request = LastRequest();
  EXPECT_EQ(request.kind, FileDialogKind::Save);
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_EQ(request.initialName, "/d/old.ptg");
  EXPECT_EQ(request.defaultExtension, "ptg");
  EXPECT_EQ(request.fallbackExtension, "psd");

  // Without a list the name stays as chosen.
  Dialogs().QueueAnswer(Chosen("/d/plain", 0));
  gCFPath path;
  ASSERT_EQ(AskSaveFileName(path, nullptr), 0u);
  gCString full;
  path.GetFullPath(&full);
  EXPECT_EQ(full, u"/d/plain");
}

TEST_F(FileDialogTest, ANameInASystemFolderIsACancel) {
  // The second answer shows that case is ignored, the third that a doubled slash does not hide the
  // folder.
  for (const char* answer : {"/usr/share/pic.psd", "/ETC/pic.psd", "//usr/lib/pic"}) {
    gCFPath path(gCString(u"/d/old.ptg"));
    path.SetTypeCode(kPtgCode);
    EXPECT_EQ(kStatusOk, list_.SetSelection(12));
    // Filter 1 would move the selection to type 9 and change the type code if the name were
    // accepted, so the unchanged values below prove the answer was dropped entirely.
    Dialogs().QueueAnswer(Chosen(answer, 1));
    // Emptied on each turn, so that the count of one belongs to this answer alone.
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(AskSaveFileName(path, &list_), 2u) << answer;
    // The refusal is told, naming the file: nothing saved without a word.
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u) << answer;
    const std::u16string& told = HeadlessMessageBoxes().Shown()[0].text;
    const std::string name = std::string(answer).substr(std::string(answer).rfind('/') + 1);
    // Widening the name character by character works because the test names are plain ASCII.
    EXPECT_NE(told.find(std::u16string(name.begin(), name.end())), std::u16string::npos) << answer;
    gCString full;
    path.GetFullPath(&full);
    EXPECT_EQ(full, u"/d/old.ptg") << answer;
    EXPECT_EQ(path.GetTypeCode(), kPtgCode) << answer;
    EXPECT_EQ(list_.GetSelection(), 12) << answer;
  }
  // Asking for a save stream on an empty path opens nothing.
  gCFPath empty;
  gCFile file;
  Dialogs().QueueAnswer(Chosen("/usr/pic.psd", 1));
  EXPECT_EQ(OpenOrAskSave(file, empty, &list_, FileAccessMode::kWrite), 2u);
  EXPECT_FALSE(empty.IsSet());
  EXPECT_FALSE(file.IsOpen());
  // A folder merely named like one is not a system folder.
  Dialogs().QueueAnswer(Chosen("/usrdata/pic.psd", 1));
  gCFPath path;
  HeadlessMessageBoxes().Clear();
  EXPECT_EQ(AskSaveFileName(path, &list_), 0u);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  gCString full;
  path.GetFullPath(&full);
  EXPECT_EQ(full, u"/usrdata/pic.psd");
}

TEST_F(FileDialogTest, DialogFailuresBecomeStatuses) {
  // Pairs of dialog error and resulting status. Opening gives 24 or 9 for these codes, and the
  // text passed in must stay as it was.
  const std::pair<uint32_t, gCStatus> open[] = {{2, 24},     {9, 24},     {10, 24}, {0xFFFF, 24},
                                                {0x3001, 9}, {0x3003, 9}, {1, 9},   {4, 9}};
  for (const auto& [error, status] : open) {
    Dialogs().QueueAnswer(Failed(error));
    gCString text(u"/keep");
    EXPECT_EQ(gCFileDlg::DoOpenDialog(text, &list_), status) << error;
    EXPECT_EQ(text, u"/keep");
  }
  // Saving maps the same errors differently: 10 gives 5 here but 24 on opening, and 4 gives 6
  // instead of 9. The two tables must not be merged.
  const std::pair<uint32_t, gCStatus> save[] = {
      {2, 24}, {3, 6},  {4, 6}, {11, 6}, {5, 22},     {6, 22},     {7, 22},     {8, 22},
      {9, 5},  {10, 5}, {1, 1}, {12, 1}, {0xFFFF, 1}, {0x3001, 1}, {0x3002, 1}, {0x3003, 1}};
  for (const auto& [error, status] : save) {
    Dialogs().QueueAnswer(Failed(error));
    gCFPath path(gCString(u"/keep"));
    gCFileDlg dialog;
    EXPECT_EQ(dialog.DoSaveDialog(path, &list_), status) << error;
  }
  // A chosen path the dialogs' buffer cannot hold fails as the system's dialog would.
  const std::string longPath = "/" + std::string(1023, 'a');
  Dialogs().QueueAnswer(Chosen(longPath, 1));
  gCString text;
  EXPECT_EQ(gCFileDlg::DoOpenDialog(text, &list_), 9u);
  Dialogs().QueueAnswer(Chosen(longPath, 1));
  gCFPath path;
  EXPECT_EQ(AskSaveFileName(path, &list_), 1u);
  // An initial path too long for the buffer is left out.
  gCString tooLong(std::u16string(1030, u'b').c_str());
  (void)gCFileDlg::DoOpenDialog(tooLong,
                                nullptr);  // no answer queued: only the request is looked at
  // The dialog was still raised, with neither a name nor a folder to start from.
  EXPECT_EQ(LastRequest().initialName, "");
  EXPECT_EQ(LastRequest().initialFolder, "");
}

// Looks at the application while the dialog is up.
class WatchingDialogs final : public plat::Dialogs {
 public:
  // Runs in place of the dialog, so what it records is the state while the dialog is up. The list
  // is copied because the windows are enabled again afterwards. The default answer counts as a
  // cancel.
  FileDialogAnswer Run(const FileDialogRequest& request) override {
    owner = request.owner;
    cursorVisible = GetModalStateHost().IsCursorVisible();
    disabledWhileUp = disabled;
    return FileDialogAnswer{};
  }
  // An unexpected message box fails the test, but the call still has to return an answer so that
  // the code under test can finish.
  plat::MessageAnswer ShowMessage(const plat::MessageRequest&) override {
    ADD_FAILURE() << "no message box was expected";
    return plat::MessageAnswer::Ok;
  }
  plat::WindowId owner = 0;
  bool cursorVisible = false;
  std::vector<CWindowBase*> disabledWhileUp;
  // Static, so that the enabler lambda can reach it without a capture.
  static inline std::vector<CWindowBase*> disabled;
};

TEST_F(FileDialogTest, OtherWindowsAreDisabledAndTheCursorShownWhileADialogIsUp) {
  FakeApp app;
  CWinWindow* main = MakeMainWindow(app);
  ASSERT_NE(main, nullptr);
  CWindowBase* palette = app.NewAppWindow();
  CWindowBase* other = app.NewAppWindow();
  ASSERT_NE(palette, nullptr);
  ASSERT_NE(other, nullptr);

  WatchingDialogs::disabled.clear();
  // Disabling adds a window and enabling removes it, so an empty list after the dialog means that
  // each disabled window was enabled again.
  SetDialogWindowEnabler([](CWindowBase* window, bool enable) {
    auto& list = WatchingDialogs::disabled;
    if (enable) {
      list.erase(std::remove(list.begin(), list.end(), window), list.end());
    } else {
      list.push_back(window);
    }
  });
  WatchingDialogs watching;
  plat::SetActiveDialogs(&watching);
  // The cursor starts hidden, so the test can see it shown for the dialog and hidden again
  // afterwards.
  GetModalStateHost().HideCursor();
  ASSERT_FALSE(GetModalStateHost().IsCursorVisible());

  gCFPath path;
  gCFileDlg dialog;
  EXPECT_EQ(dialog.DoSaveDialog(path, &list_), 2u);
  EXPECT_EQ(watching.owner, main->GetHandle());
  EXPECT_TRUE(watching.cursorVisible);
  // Only the other two windows are disabled. The main window is not in the list; it is passed to
  // the dialog as its owner.
  EXPECT_EQ(watching.disabledWhileUp, (std::vector<CWindowBase*>{palette, other}));
  EXPECT_TRUE(WatchingDialogs::disabled.empty());
  EXPECT_FALSE(GetModalStateHost().IsCursorVisible());

  gCString text;
  EXPECT_EQ(gCFileDlg::DoOpenDialog(text, nullptr), 2u);
  EXPECT_EQ(watching.disabledWhileUp.size(), 2u);
  EXPECT_TRUE(WatchingDialogs::disabled.empty());

  // The global pointer is cleared before watching goes out of scope.
  plat::SetActiveDialogs(nullptr);
  delete other;
  delete palette;
  main->Destroy();
}

TEST_F(FileDialogTest, OpenOrAskAsksOnlyForAnUnsetPath) {
  ScopedTempFolder folder;
  const std::string existing = folder.Path() + "/there.ptg";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before it is opened below.
  std::ofstream(existing) << "bytes";

  gCFPath set(gCString(u""));
  // The temporary folder's path is a UTF-8 std::string, so it is converted to a gCString before it
  // can be set as the path.
  ASSERT_EQ(set.SetPathByValue([&] {
    gCString t;
    EXPECT_EQ(kStatusOk, t.AssignUtf8(existing.c_str()));
    return t;
  }()),
            0u);
  gCFile file;
  ASSERT_EQ(OpenOrAsk(file, set, &list_, FileAccessMode::kRead), 0u);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(kStatusOk, file.Close());
  // A path that is already set is opened directly, without a dialog.
  EXPECT_TRUE(Dialogs().Requests().empty());

  gCFPath unset;
  Dialogs().QueueAnswer(Chosen(existing, 2));
  ASSERT_EQ(OpenOrAsk(file, unset, &list_, FileAccessMode::kRead), 0u);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(kStatusOk, file.Close());

  gCFPath fresh;
  // The name has no extension and entry 1 is PSD, so the file is created as new.psd. The check on
  // disk below shows that the completed name is the one opened, not just the one reported.
  Dialogs().QueueAnswer(Chosen(folder.Path() + "/new", 1));
  ASSERT_EQ(OpenOrAskSave(file, fresh, &list_, FileAccessMode::kWrite), 0u);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(kStatusOk, file.Close());
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/new.psd"));
  EXPECT_EQ(fresh.GetTypeCode(), kPsdCode);
}

TEST_F(FileDialogTest, TheFolderChooser) {
  gCFolderRef folder;
  plat::FileDialogAnswer answer = Chosen("/data/brushes", 0);
  Dialogs().QueueAnswer(answer);
  ASSERT_EQ(BrowseForFolder(folder), 0u);
  EXPECT_EQ(LastRequest().kind, FileDialogKind::Folder);
  EXPECT_EQ(LastRequest().title, "Select a directory...");
  EXPECT_EQ(LastRequest().initialFolder, "");  // nothing preselected
  gCString text;
  folder.GetPath(&text);
  // The chooser's answer had no trailing slash; the folder reference adds one.
  EXPECT_EQ(text, u"/data/brushes/");

  // A chooser that could not be shown brings no folder back, as a cancel does.
  Dialogs().QueueAnswer(Failed(1));
  // For a folder, error 1 is treated as a cancel, while the open dialog turns it into 9 and the
  // save dialog into 1. The folder chosen earlier stays set and is offered as the starting folder.
  EXPECT_EQ(BrowseForFolder(folder), 2u);
  EXPECT_EQ(LastRequest().initialFolder, "/data/brushes/");
  folder.GetPath(&text);
  EXPECT_EQ(text, u"/data/brushes/");
  Dialogs().QueueAnswer(Chosen("", 0));
  // An accepted but empty folder path gives 24, unlike the 6 of an empty file name.
  EXPECT_EQ(BrowseForFolder(folder), 24u);
}

}  // namespace
}  // namespace shelltest
