// The painting file commands, layer export and the image loading commands, driven against an
// engine that records what it is sent, the real file location manager over scripted dialogs,
// and a host that records the recorder's and the prompts' calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "UiDataMakerReset.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/FileCommandHost.h"
#include "app/StencilRequest.h"
#include "app/UiDataMakers.h"
#include "app/UiManagerEditCommands.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"

namespace filecommandstest {

// Messages carry pointers as integers in b. Nothing checks the type, so the caller has to pick T
// to fit the message id.
template <class T>
T* At(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

// The byte string owns the characters, so they are copied into the result before it goes out of
// scope. Passing the size avoids relying on a terminator.
std::string Utf8(const gCString& s) {
  const gCByteString bytes = s.ToUtf8();
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
gCString Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), kStatusOk);
  return text;
}

std::string PathOf(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return Utf8(text);
}

using Bytes = std::vector<char>;
// A file that is missing or cannot be opened gives an empty vector, not an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// command under test looks. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A failed ASSERT leaves this helper alone, so tests check HasFatalFailure after calling it. It
// needs the codec tables that SetUp fills.
void WritePng(const std::string& path, int32_t width, int32_t height) {
  CImage image;
  ASSERT_EQ(image.Create(width, height), kStatusOk);
  ASSERT_EQ(SaveImageToFile(gCFRef(Text(path)), &image, gCString(u"PNG"), DefaultImageSaveParams),
            kStatusOk);
}

// One message the engine (or the interface) was sent.
struct Sent {
  // In entries made by the interface side the path stays empty. Where b was a pointer it is good
  // for comparing, not for following, since what it pointed to may be gone by the time the test
  // looks.
  uint32_t id;
  std::string path;  // the record's file, where the message carries one
  uint64_t b;
};

// An engine that keeps a painting record, answers as the test sets it and records the rest.
class CommandEngine final : public gCCmdTarget {
 public:
  // Flag 0 marks a question, which is answered by Read and not logged. Ids() therefore lists what
  // the commands told the engine to do, without the queries in between.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (flag == 0) return Read(id, b);
    Sent sent{id, std::string(), b};
    switch (id) {
      case engine_msg::kSavePainting:
      case engine_msg::kOpenPainting:
      case engine_msg::kKeepBackups:
        // The record belongs to the sender and may end with the call, so the path and the name are
        // copied out as text now.
        sent.path = PathOf(At<CProjectInfo>(b)->file);
        names.push_back(Utf8(At<CProjectInfo>(b)->name));
        break;
      case engine_msg::kNewPainting: {
        const CProjectInfo* info = At<CProjectInfo>(b);
        newSize = {static_cast<int32_t>(info->width), static_cast<int32_t>(info->height)};
        names.push_back(Utf8(info->name));
        // -1 means that a new painting came without paper settings, while the starting -2 means
        // that no new painting was asked for.
        paperOpacity = info->paper != nullptr ? static_cast<int32_t>(info->paper->opacity) : -1;
        break;
      }
      case 0xFF000037u:
        // The image stays the sender's: its size is read and nothing is deleted, unlike the layer
        // placement below.
        placedSize = {At<CImage>(b)->GetWidth(), At<CImage>(b)->GetHeight()};
        break;
      case engine_msg::kExportPainting:
        sent.path = PathOf(*At<gCFPath>(b));
        break;
      case kMsgPlaceImageAsLayer:
        // The size has to be read before the next line deletes the image. This message passes
        // ownership with it, so a sender that used or deleted the image afterwards would touch
        // freed memory.
        placedSize = {At<CImage>(b)->GetWidth(), At<CImage>(b)->GetHeight()};
        delete At<CImage>(b);  // the canvas's from here on
        break;
      // Returns from inside the case, so this render request does not appear in Ids(). On success
      // the caller receives a new image through the record; on failure the record's image is left
      // as it came.
      case kMsgPaintingImage: {
        auto* record = At<PaintingImageRecord>(b);
        // The flatten flag travels in the second 32-bit word of the reserved field.
        flattenAsked = static_cast<const uint32_t*>(record->reserved)[1];
        if (renderFails == 0) {
          record->image = new CImage();
          (void)record->image->Create(8, 6);  // a small image: the test's own memory
        }
        return renderFails;
      }
      case kMsgWholePaintingOp: {
        // Here the caller supplies the four images and the engine fills them. A failure returns
        // before an image is filled and before the request is logged; a success is logged like
        // other messages.
        auto* request = At<LayerPlanesRequest>(b);
        flattenAsked = request->paperFlag;
        if (renderFails != 0) return renderFails;
        (void)request->colour->Create(8, 6);  // as above
        (void)request->height->Create(8, 6);
        (void)request->surface->Create(8, 6);
        (void)request->metallic->Create(8, 6);
        break;
      }
      default:
        break;
    }
    // Logged before the planted results are returned, so a save or an open that fails is still
    // found in the log.
    sent_.push_back(sent);
    if (id == engine_msg::kSavePainting) return saveResult;
    if (id == engine_msg::kOpenPainting) return openResult;
    return 0;
  }

  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Sent& s : sent_) ids.push_back(s.id);
    return ids;
  }
  // Gives the first message with that id, or null. The pointer leads into the vector and is
  // invalid after the next logged message or Clear().
  const Sent* Find(uint32_t id) const {
    for (const Sent& s : sent_)
      if (s.id == id) return &s;
    return nullptr;
  }
  // Forgets the messages and names but keeps the painting, the planted results and the last sizes
  // and flags; a test that reuses those has to reset them itself.
  void Clear() {
    sent_.clear();
    names.clear();
  }

  CProjectInfo painting;
  // When false the engine answers the painting question with a null pointer, which is how a
  // command learns that no painting is open.
  bool hasPainting = true;
  uint32_t modified = 0;
  uint32_t saveResult = 0;
  uint32_t openResult = 0;
  uint32_t renderFails = 0;
  // 99 is neither answer a render request can give in these tests, so it shows that no render was
  // requested.
  uint32_t flattenAsked = 99;
  IPoint newSize{0, 0};
  IPoint placedSize{0, 0};
  int32_t paperOpacity = -2;
  std::vector<std::string> names;

 private:
  // Answers through the pointer in b. An unknown question leaves the asker's slot untouched and
  // still returns 0, so commands run on their own defaults there.
  int64_t Read(uint32_t id, uint64_t b) {
    switch (id) {
      case engine_msg::kPaintingInfo:
        *At<CProjectInfo*>(b) = hasPainting ? &painting : nullptr;
        break;
      case engine_msg::kModifiedFlag:
        *At<uint32_t>(b) = modified;
        break;
      case kMsgLayerName:
        *At<LayerProp>(b)->text = gCString(u"leaf");
        break;
      case engine_msg::kPaperSettings:
        // Non-zero on purpose: the import test expects opacity 0 in the new painting, which then
        // has to come from the command and not from these settings.
        At<PaperSettings>(b)->opacity = 200;
        break;
      default:
        break;
    }
    return 0;
  }
  std::vector<Sent> sent_;
};

// The UI objects' side: what the interface was told.
class UiListener final : public CKV3UIBaseObject {
 public:
  // Keeps what it hears and answers nothing, so it can serve as a listener, as a gradient's target
  // and as the pane that is up.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    heard.push_back({id, std::string(), b});
    return 0;
  }
  std::vector<Sent> heard;
};

// Takes the place of the script recorder and its prompts. Calls are flattened to text such as "2
// /path/leaf_rf.png 1" (layer, path, channels), so one comparison covers all arguments.
class RecordingHost final : public FileCommandHost {
 public:
  // With 1 or 2 here, opening and importing are refused. The tests for layer export and for the
  // tracing image set 1 to see what gets recorded.
  uint32_t GetScriptState() override { return state; }
  void ShowNotWhileRecording(const gCString& title) override { notices.push_back(Utf8(title)); }
  gCStatus RecordImportLayer(int32_t layer, gCStream*, const gCString& name) override {
    imports.push_back(std::to_string(layer) + " " + Utf8(name));
    return kStatusOk;
  }
  gCStatus RecordExportLayer(int32_t layer, const gCString& path, uint32_t channels) override {
    exports.push_back(std::to_string(layer) + " " + Utf8(path) + " " + std::to_string(channels));
    return kStatusOk;
  }
  gCStatus RecordLoadTraceImage(gCStream*) override {
    ++tracings;
    return kStatusOk;
  }
  // False means that there is no preset paper; the settings passed in are left as they were.
  bool GetCanvasPresetPaper(PaperSettings*) override { return false; }
  uint32_t LoadGrainFromStream(gCStream* stream) override {
    // Kept for comparing addresses. The stream belongs to the test and is not read here.
    grainStreams.push_back(stream);
    return 0;
  }
  uint32_t state = 0;
  std::vector<std::string> notices;
  std::vector<std::string> imports;
  std::vector<std::string> exports;
  int tracings = 0;
  std::vector<gCStream*> grainStreams;
};

// The panes the commands ask for, without a pane factory: recorded, and one pane that may be up.
class PaneRecordingManager final : public CKV3UIManager {
 public:
  // Notes the pane's id and puts its parameter in b instead of building a pane, and reports
  // success so that the command goes on.
  gCStatus ShowPanel(PaneId id, uint64_t parameter, gCCmdTarget* owner, uint32_t) override {
    shown.push_back({static_cast<uint32_t>(id), std::string(), parameter});
    (void)owner;
    return kStatusOk;
  }
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget*, uint32_t create, CWidget*) override {
    // With create set the pane is handed out as if it had just been made; without it, the answer
    // is null unless paneUp says it is open. The default upPane of -1 keeps tests that do not use
    // a pane from getting one.
    if (id == upPane && (create != 0 || paneUp)) return &pane;
    return nullptr;
  }
  std::vector<Sent> shown;
  PaneId upPane = -1;
  bool paneUp = false;
  UiListener pane;
};

// A real UI manager and real data managers run between scripted ends: dialogs and message boxes
// answer from queues, and the engine and the recorder just take notes. Home and data folders point
// into a temporary folder, so file tests cannot reach the user's own files.
class UiManagerFileCommands : public ::testing::Test {
 protected:
  // The order matters. The application's strings have to be there before the interface strings
  // load, the makers before CreateManagers uses them, and the manager has to be the UI host before
  // the listener is made.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    SetMessageBoxHost(&boxes);
    // The application is up: the codec tables for the image files.
    InstallImageCodecs();
    // The tables are emptied before they are filled again, so a test does not build on what an
    // earlier one left.
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    std::filesystem::create_directories(folder.Path() + "/Documents");
    std::filesystem::create_directories(folder.Path() + "/Pictures");
    std::filesystem::create_directories(folder.Path() + "/lang");
    app = std::make_unique<CDWXApp>();
    gCMemFile appStrings;
    // String 207 is the name of the interface string file, written below as lang/ui.bsf; without
    // it LoadResourceFiles would not know which file to read.
    ASSERT_EQ(WriteStringRecord(&appStrings, 225, gCString(), gCString(u"Paintings")), 0u);
    ASSERT_EQ(WriteStringRecord(&appStrings, 150156, gCString(), gCString(u"Gradients")), 0u);
    ASSERT_EQ(WriteStringRecord(&appStrings, 207, gCString(), gCString(u"ui.bsf")), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&appStrings, 1), kStatusOk);
    {
      // The interface strings the commands compare extensions with.
      gCMemFile ui;
      // These texts steer the commands: the older painting extension stands without a dot, the
      // gradient one with it, and the two command names are the titles of the refusal notices.
      ASSERT_EQ(WriteStringRecord(&ui, 150170, gCString(), gCString(u"kvold")), 0u);
      ASSERT_EQ(WriteStringRecord(&ui, 150154, gCString(), gCString(u".kgrad")), 0u);
      ASSERT_EQ(WriteStringRecord(&ui, 0xB2DFA043u, gCString(), gCString(u"File Open")), 0u);
      ASSERT_EQ(WriteStringRecord(&ui, 0xB2DFA046u, gCString(), gCString(u"File Import")), 0u);
      std::ofstream out(folder.Path() + "/lang/ui.bsf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(ui.GetData()), ui.GetSize());
    }
    manager = std::make_unique<PaneRecordingManager>();
    SetUiHost(manager.get());
    SetUICommandTarget(manager.get());
    SetEngineCommandTarget(&engine);
    const std::string lang = folder.Path() + "/lang/";
    // The lambda is stored in the manager and called after this statement, so it copies lang and
    // does not refer to the local.
    manager->SetLanguageFolderSource(
        [lang](gCFolderRef* out) { return gCFPath::SetPathString(out, Text(lang)); });
    (void)manager->LoadResourceFiles();  // the strings load; there is no resource file here
    RegisterUiDataMakers();
    ASSERT_EQ(manager->CreateManagers(), kStatusOk);
    auto recording = std::make_unique<RecordingHost>();
    // The raw pointer is taken before the move below, since the manager owns the host from then
    // on. It is good for as long as the manager lives.
    host = recording.get();
    manager->SetFileCommandHost(std::move(recording));
    listener = std::make_unique<UiListener>();
    boxes.Clear();  // the missing resource file's report
  }
  // Takes things down against the order they were made in: the listener goes before its manager,
  // and the makers are emptied after the manager, so the next test's creation table starts without
  // them.
  void TearDown() override {
    listener.reset();
    SetEngineCommandTarget(nullptr);
    manager.reset();
    ForgetUiDataMakers();
    app.reset();
    SetMessageBoxHost(nullptr);
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  std::string File(const std::string& name) const { return folder.Path() + "/" + name; }
  // Queues an answer for one dialog. A dialog that opens with an empty queue counts as cancelled,
  // which is how the tests below cancel: they simply do not call this first.
  void Choose(const std::string& path) {
    plat::FileDialogAnswer answer;
    answer.chosen = true;
    answer.path = path;
    dialogs.QueueAnswer(answer);
  }
  bool Heard(uint32_t id) const {
    for (const Sent& s : listener->heard)
      if (s.id == id) return true;
    return false;
  }
  // The fixed text of the box's code begins every error box.
  bool BoxShowsCode(size_t index, gCStatus code) const {
    // A box that was not shown makes the check false instead of reading past the end of the list.
    if (index >= boxes.Shown().size()) return false;
    const std::string expected = GetStatusText(code);
    const std::u16string& text = boxes.Shown()[index].text;
    // Searching backwards from position 0 is a prefix test: the code's fixed text has to start the
    // box, and what follows it is not compared.
    return Utf8(gCString(text.c_str())).rfind(expected, 0) == 0;
  }

  // Declared first because the environment variables below are built from its path. Members are
  // destroyed in reverse, so the variables go before the folder does.
  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<PaneRecordingManager> manager;
  CommandEngine engine;
  // Borrowed from the manager, which owns it; it must not be used once the manager is reset.
  RecordingHost* host = nullptr;
  std::unique_ptr<UiListener> listener;
};

// The argument 0 is a plain save and 1 is save as. The parts share one engine and one dialog
// queue, so each depends on the state that the part before it left.
TEST_F(UiManagerFileCommands, SavingDoesWhatThePaintingsStateAsks) {
  engine.painting.name = gCString(u"sky");
  // Never saved: the save dialog names the file, and the record its name part.
  Choose(File("Documents/sky one.ptg"));
  // The painting has no file yet, so even a plain save has to ask for one.
  EXPECT_EQ(manager->SavePainting(0), 0u);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].kind, plat::FileDialogKind::Save);
  EXPECT_EQ(engine.Ids(), (std::vector<uint32_t>{0xFF0011AAu, 0xFF000003u}));
  EXPECT_EQ(engine.Find(0xFF000003u)->path, File("Documents/sky one.ptg"));
  // The name comes from the chosen file without its extension, so "sky one" replaces the earlier
  // "sky".
  EXPECT_EQ(engine.names.back(), "sky one");

  // Saved and unchanged: nothing at all.
  engine.Clear();
  dialogs.Clear();
  ASSERT_EQ(engine.painting.file.SetPath(Text(File("Documents/sky.ptg"))), kStatusOk);
  engine.painting.modified = 0;
  EXPECT_EQ(manager->SavePainting(0), 0u);
  EXPECT_TRUE(engine.Ids().empty());
  EXPECT_TRUE(dialogs.Requests().empty());

  // Saved and changed: the same file, no dialog; the older extension becomes the painting one.
  engine.painting.modified = 1;
  // No dialog answer is queued, so a save that asked for a file would be cancelled here and the
  // lookup below would find nothing.
  EXPECT_EQ(manager->SavePainting(0), 0u);
  EXPECT_EQ(engine.Find(0xFF000003u)->path, File("Documents/sky.ptg"));
  engine.Clear();
  // The extension string is "kvold" and the file ends in "KVOLD", so the match ignores case. The
  // save goes to sky.ptg beside the older file and not over it.
  ASSERT_EQ(engine.painting.file.SetPath(Text(File("Documents/sky.KVOLD"))), kStatusOk);
  EXPECT_EQ(manager->SavePainting(0), 0u);
  ASSERT_NE(engine.Find(0xFF000003u), nullptr);
  EXPECT_EQ(engine.Find(0xFF000003u)->path, File("Documents/sky.ptg"));

  // Save as, cancelled: nothing saved, nothing shown.
  engine.Clear();
  // The painting has a file and is changed, so a plain save would go through; the 1 forces the
  // dialog, which is cancelled. Cancelling returns 0 because it is not a failure to report.
  EXPECT_EQ(manager->SavePainting(1), 0u);
  EXPECT_TRUE(engine.Ids().empty());
  EXPECT_TRUE(boxes.Shown().empty());

  // A failed save is shown; no painting at all is 6.
  engine.saveResult = kStatusReadWrite;
  ASSERT_EQ(engine.painting.file.SetPath(Text(File("Documents/sky.ptg"))), kStatusOk);
  // This failure is shown here and swallowed, so the dispatch would not add a second box. The
  // missing painting below is returned instead, which leaves the box to the dispatch.
  EXPECT_EQ(manager->SavePainting(0), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(BoxShowsCode(0, kStatusReadWrite));
  engine.hasPainting = false;
  EXPECT_EQ(manager->SavePainting(0), uint32_t{kStatusBadParameter});
}

// The second argument says whether the question about unsaved changes is already settled: 0 may
// raise the prompt, 1 goes straight on. The manager keeps the wanted path between the two calls.
TEST_F(UiManagerFileCommands, OpeningWithUnsavedChangesWaitsForTheSavePrompt) {
  const gCFPath wanted(Text(File("Documents/next.ptg")));
  engine.modified = 1;
  // The call returns 0 although nothing has been opened: the prompt is up and the open is put off
  // until its answer.
  EXPECT_EQ(manager->OpenPainting(&wanted, 0), 0u);
  ASSERT_EQ(manager->shown.size(), 1u);
  EXPECT_EQ(manager->shown[0].id, 1000u);
  EXPECT_EQ(manager->shown[0].b, 1u) << "the prompt's open mode";
  EXPECT_EQ(PathOf(manager->GetPendingPath()), File("Documents/next.ptg"));
  EXPECT_EQ(engine.Find(0xFF000004u), nullptr) << "a cancelled prompt keeps the painting";

  // The answer reopens with the pending path, which is used up.
  EXPECT_EQ(manager->OpenPainting(nullptr, 1), 0u);
  ASSERT_NE(engine.Find(0xFF000004u), nullptr);
  EXPECT_EQ(engine.Find(0xFF000004u)->path, File("Documents/next.ptg"));
  EXPECT_EQ(engine.names.back(), "next");
  // The path has to be cleared once used, or a later open without a path would take this file
  // again instead of asking.
  EXPECT_FALSE(manager->GetPendingPath().IsSet());
  // The interface hears this after an open that worked; the failing opens further down check that
  // it stays silent.
  EXPECT_TRUE(Heard(0xFF0010B9u));
  EXPECT_TRUE(dialogs.Requests().empty());

  // Without a path the open dialog asks; a prompt with no path clears the pending one.
  engine.Clear();
  // The painting is still changed, so this raises the prompt again. It has no path to keep and has
  // to drop an older one, or the answer would open a file the user did not ask for this time.
  EXPECT_EQ(manager->OpenPainting(nullptr, 0), 0u);
  EXPECT_FALSE(manager->GetPendingPath().IsSet());
  Choose(File("Documents/other.ptg"));
  EXPECT_EQ(manager->OpenPainting(nullptr, 1), 0u);
  EXPECT_EQ(engine.Find(0xFF000004u)->path, File("Documents/other.ptg"));
}

// Follows the prompt's answer through message handling and the File Open command, where the test
// above calls OpenPainting directly.
TEST_F(UiManagerFileCommands, DontSaveOnThePromptGoesOnToTheFileDialog) {
  // The painting keeps its changes after "Don't save": the open it stood before must not ask
  // again, or nothing at all comes up.
  engine.modified = 1;
  EXPECT_EQ(manager->OpenPainting(nullptr, 0), 0u);
  ASSERT_EQ(manager->shown.size(), 1u);
  // The file dialog may not appear before the prompt is answered.
  EXPECT_TRUE(dialogs.Requests().empty());
  // Queued ahead because the answer sent below runs through to the file dialog within one call.
  Choose(File("Documents/next.ptg"));
  RegisterEditCommandCases();  // the answer goes on through the File Open command
  (void)manager->HandleMessage(0xFF00001Du, 0, manager->shown[0].b, 1);
  // The cases live in a table outside the fixture, so they are emptied here and not left for the
  // next test.
  ClearEditCommandCases();
  EXPECT_EQ(manager->shown.size(), 1u) << "the prompt came back";
  EXPECT_EQ(dialogs.Requests().size(), 1u) << "the file dialog asked";
  ASSERT_NE(engine.Find(0xFF000004u), nullptr);
  EXPECT_EQ(engine.Find(0xFF000004u)->path, File("Documents/next.ptg"));

  // Asked again later, the changes still bring the prompt up.
  engine.Clear();
  engine.modified = 1;
  // The permission to skip the question covers one open. Had it stuck, this call would go on to
  // the dialog and lose the changes without asking.
  EXPECT_EQ(manager->OpenPainting(nullptr, 0), 0u);
  EXPECT_EQ(manager->shown.size(), 2u);
}

// The engine's code is translated before it is shown: 6, for example, appears with the text of
// kStatusReadWrite and not with its own. A result of 2 gives no box, and in none of the rows does
// the interface hear that a painting was opened.
TEST_F(UiManagerFileCommands, AFailedOpenIsShownWithTheCodeItStandsFor) {
  struct Case {
    uint32_t result;
    int boxes;
    gCStatus shownCode;
  };
  const Case cases[] = {{2, 0, 0},
                        {6, 1, kStatusReadWrite},
                        {10, 1, kStatusNotWritten},
                        {17, 1, kStatusInvalidFile},
                        {24, 1, kStatusCreateFailed}};
  const gCFPath file(Text(File("Documents/a.ptg")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    boxes.Clear();
    listener->heard.clear();
    engine.openResult = c.result;
    // The painting is unchanged, so the open goes straight to the engine. The command reports
    // failures itself and returns 0.
    EXPECT_EQ(manager->OpenPainting(&file, 0), 0u);
    EXPECT_EQ(static_cast<int>(boxes.Shown().size()), c.boxes);
    if (c.boxes > 0) {
      EXPECT_TRUE(BoxShowsCode(0, c.shownCode));
    }
    EXPECT_FALSE(Heard(0xFF0010B9u));
  }
}

TEST_F(UiManagerFileCommands, OpenAndImportAreRefusedWhileAScriptIsRecorded) {
  const gCFPath file(Text(File("Documents/a.ptg")));
  // Both non-zero states refuse alike. The open passes 1 to skip the unsaved-changes prompt, which
  // shows that the recorder check still applies then.
  for (uint32_t state : {1u, 2u}) {
    host->state = state;
    EXPECT_EQ(manager->OpenPainting(&file, 1), 0u);
    EXPECT_EQ(manager->ImportFile(1, &file), 0u);
  }
  EXPECT_EQ(host->notices,
            (std::vector<std::string>{"File Open", "File Import", "File Open", "File Import"}));
  // The refusal comes before the engine is told anything, so the open painting is untouched.
  EXPECT_TRUE(engine.Ids().empty());
}

TEST_F(UiManagerFileCommands, ImportingOpensAPsdAsAChangedPaintingAndAnImageAsANewOne) {
  const gCFPath psd(Text(File("Pictures/layers.psd")));
  // The file does not exist: the command decides by the extension and leaves the reading to the
  // engine, which here accepts the path. Marking the painting as changed makes a later close or
  // open ask about saving.
  EXPECT_EQ(manager->ImportFile(0, &psd), 0u);
  EXPECT_EQ(engine.Ids(), (std::vector<uint32_t>{0xFF000004u, 0xFF00000Du}))
      << "opened as a painting, then marked as changed";

  engine.Clear();
  WritePng(File("Pictures/small.png"), 30, 20);
  ASSERT_FALSE(HasFatalFailure());
  host->state = 0;
  const gCFPath small(Text(File("Pictures/small.png")));
  EXPECT_EQ(manager->ImportFile(0, &small), 0u);
  // The image is 30 by 20 but the canvas is 50 by 50: both sides are raised to 50. The image
  // itself is placed at its own size, not stretched.
  EXPECT_EQ(engine.newSize, (IPoint{50, 50}));
  EXPECT_EQ(engine.placedSize, (IPoint{30, 20}));
  EXPECT_EQ(engine.names.back(), "small");
  EXPECT_EQ(engine.paperOpacity, 0) << "the paper does not show through";
  // The painting has to exist before the image can be placed in it, so the order of the three
  // messages is part of the check.
  EXPECT_EQ(engine.Ids(), (std::vector<uint32_t>{0xFF000002u, 0xFF000037u, 0xFF001001u}));
  EXPECT_TRUE(Heard(0xFF00109Eu));

  // Wider than any canvas: refused before the engine is asked, shown as an import failure.
  engine.Clear();
  // Large in one direction alone: 40000 wide but 10 high, so a single side over the limit is
  // enough to be refused.
  WritePng(File("Pictures/wide.png"), 40000, 10);
  ASSERT_FALSE(HasFatalFailure());
  const gCFPath wide(Text(File("Pictures/wide.png")));
  EXPECT_EQ(manager->ImportFile(0, &wide), 0u);
  EXPECT_TRUE(engine.Ids().empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(BoxShowsCode(0, kStatusNotWritten));
  CImage huge;
  ASSERT_EQ(huge.Create(32001, 4), kStatusOk);
  // Called directly, the size check hands its code to the caller, where ImportFile shows a box and
  // returns 0. The width is tested at 32001 with a height of 4.
  EXPECT_EQ(manager->NewPaintingFromImage(&huge, gCString(u"h"), nullptr), 10u);
  EXPECT_TRUE(engine.Ids().empty());
}

TEST_F(UiManagerFileCommands, ExportingThePaintingSendsTheChosenFile) {
  engine.painting.name = gCString(u"dusk");
  Choose(File("Pictures/dusk.png"));
  EXPECT_EQ(manager->ExportPainting(), 0u);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].kind, plat::FileDialogKind::Save);
  ASSERT_NE(engine.Find(0xFF000006u), nullptr);
  EXPECT_EQ(engine.Find(0xFF000006u)->path, File("Pictures/dusk.png"));
  engine.Clear();
  // The queue is empty again after the first export, so this dialog is cancelled and the engine
  // hears nothing.
  EXPECT_EQ(manager->ExportPainting(), 0u) << "cancelled";
  EXPECT_TRUE(engine.Ids().empty());
}

// One dialog names the colour file, and the three others take its name with "_bm", "_sh" and "_rf"
// put before the extension.
TEST_F(UiManagerFileCommands, AChannelExportWritesFourFilesBesideTheChosenOne) {
  Choose(File("Pictures/leaf.png"));
  host->state = 1;
  EXPECT_EQ(manager->ExportLayer(2, 1), 0u);
  for (const char* name : {"leaf.png", "leaf_bm.png", "leaf_sh.png", "leaf_rf.png"}) {
    SCOPED_TRACE(name);
    CImage image;
    // The files are read back through the codecs, so an empty or broken file fails here. The width
    // of 8 is that of the images the engine filled.
    EXPECT_EQ(LoadImageFromFile(gCFRef(Text(File(std::string("Pictures/") + name))), &image),
              kStatusOk);
    EXPECT_EQ(image.GetWidth(), 8);
  }
  EXPECT_NE(dialogs.Requests()[0].initialName.find("leaf"), std::string::npos)
      << "the layer's name";
  // Four files make one recorder entry: layer 2, the path of the last file written, and the
  // channels flag 1.
  EXPECT_EQ(host->exports, (std::vector<std::string>{"2 " + File("Pictures/leaf_rf.png") + " 1"}));

  // Cancelled: nothing is written or recorded.
  host->exports.clear();
  // The folder is emptied first, so a file found after the cancelled export could not be left over
  // from the one above.
  std::filesystem::remove_all(folder.Path() + "/Pictures");
  std::filesystem::create_directories(folder.Path() + "/Pictures");
  EXPECT_EQ(manager->ExportLayer(2, 1), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() + "/Pictures"));
  EXPECT_TRUE(host->exports.empty());
}

// JPEG cannot hold transparency, so its layer is flattened before writing; the other formats ask
// for no flattening. The jp2 row guards against a test that matches just the start of the
// extension.
TEST_F(UiManagerFileCommands, TheFlattenFlagFollowsTheFormat) {
  struct Case {
    const char* name;
    uint32_t flatten;
  };
  const Case cases[] = {{"a.jpg", 1}, {"a.png", 0}, {"a.psd", 0}, {"a.tif", 0}, {"a.jp2", 0}};
  for (const Case& c : cases) {
    // The two export kinds use different engine messages, and each carries the flag in its own
    // field, so both are checked for each format.
    for (uint32_t channels : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + (channels ? " channels" : ""));
      // Reset on each round, or an export that asked for nothing would pass with the value of the
      // round before.
      engine.flattenAsked = 99;
      Choose(File(std::string("Pictures/") + c.name));
      // Whether this build can write the format is not the question here.
      (void)manager->ExportLayer(0, channels);
      EXPECT_EQ(engine.flattenAsked, c.flatten);
    }
  }
}

TEST_F(UiManagerFileCommands, ADeclinedChannelFileAndAFailedRenderKeepTheFilesThere) {
  // An existing "_sh" file that the user keeps: the colour and "_bm" files are written.
  WriteFile(File("Pictures/leaf_sh.png"), "keep me");
  Choose(File("Pictures/leaf.png"));
  // The one existing file raises one yes/no box, and No is queued for it. The export stops there:
  // colour and "_bm" are already written and stay, "_rf" is not attempted, and the command still
  // returns 0.
  boxes.QueueAnswer(kMessageBoxAnswerNo);
  EXPECT_EQ(manager->ExportLayer(0, 1), 0u);
  EXPECT_TRUE(std::filesystem::exists(File("Pictures/leaf.png")));
  EXPECT_TRUE(std::filesystem::exists(File("Pictures/leaf_bm.png")));
  EXPECT_EQ(ReadFile(File("Pictures/leaf_sh.png")), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_FALSE(std::filesystem::exists(File("Pictures/leaf_rf.png")));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].kind, gCMessageBoxKind::kYesNo);

  // A render that fails leaves the user's file as it was and records nothing.
  host->state = 1;
  engine.renderFails = kStatusNoMemory;
  WriteFile(File("Pictures/leaf.png"), "the user's file");
  for (uint32_t channels : {0u, 1u}) {
    Choose(File("Pictures/leaf.png"));
    // The file's bytes are unchanged afterwards, so the render has to succeed before the chosen
    // file is opened for writing; opening it first would empty it. The code goes back to the
    // caller.
    EXPECT_EQ(manager->ExportLayer(0, channels), uint32_t{kStatusNoMemory});
    EXPECT_EQ(ReadFile(File("Pictures/leaf.png")),
              Bytes({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'f', 'i', 'l', 'e'}));
  }
  EXPECT_TRUE(host->exports.empty());
  engine.hasPainting = false;
  EXPECT_EQ(manager->ExportLayer(0, 0), uint32_t{kStatusBadParameter});
}

TEST_F(UiManagerFileCommands, ATracingFileThatHoldsNoImageSendsNothing) {
  // The extension promises an image but the bytes do not, so the failure has to come from reading
  // the content.
  WriteFile(File("Pictures/notes.png"), "not an image at all");
  Choose(File("Pictures/notes.png"));
  EXPECT_EQ(manager->LoadTracingImage(nullptr), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(BoxShowsCode(0, kStatusCreateFailed));
  // Nothing may be reset before the image is known to load, or a bad file would cost the user the
  // placement of the tracing image already there.
  for (uint32_t id : {0xFF00002Fu, 0xFF000031u, 0xFF000032u, 0xFF000027u})
    EXPECT_EQ(engine.Find(id), nullptr) << std::hex << id;

  // An image: the placement is reset, then the stream command loads and shows it.
  WritePng(File("Pictures/trace.png"), 12, 9);
  ASSERT_FALSE(HasFatalFailure());
  Choose(File("Pictures/trace.png"));
  // With a recording running, the load is also passed to the recorder, once.
  host->state = 1;
  EXPECT_EQ(manager->LoadTracingImage(nullptr), 0u);
  // The stream command goes through the dispatch, whose pre-command notice comes first.
  EXPECT_EQ(engine.Ids(), (std::vector<uint32_t>{0xFF00002Fu, 0xFF000031u, 0xFF000032u, 0xFF001138u,
                                                 0xFF000027u, 0xFF000029u}));
  EXPECT_EQ(host->tracings, 1);
}

// The interface string says ".kgrad" and the file ends in ".KGRAD". A comparison that minded case
// would send this file to the import pane.
TEST_F(UiManagerFileCommands, AGradientExtensionInAnotherCaseIsReadAsOurOwnFile) {
  std::filesystem::create_directories(folder.Path() + "/Documents");
  {
    // The inner block ends the file object's life before the command opens the same path for
    // reading.
    CGradientDef gradient;
    ASSERT_EQ(gradient.SetName(gCString(u"dawn")), kStatusOk);
    gCFile file;
    const gCFRef ref(Text(File("Documents/dawn.KGRAD")));
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), kStatusOk);
    ASSERT_EQ(WriteGradientFile(gradient, &file, GradientColours{{1, 0, 0}, {0, 0, 1}}), kStatusOk);
  }
  UiListener target;
  Choose(File("Documents/dawn.KGRAD"));
  EXPECT_EQ(manager->LoadGradientFile(&target, 5), 0u);
  // The gradient goes straight to the target that asked for it, as one message.
  ASSERT_EQ(target.heard.size(), 1u);
  EXPECT_EQ(target.heard[0].id, 0xFF001180u);
  EXPECT_TRUE(manager->shown.empty()) << "no Photoshop import pane";

  // Another extension goes to the Photoshop gradient import pane with the caller's value.
  Choose(File("Documents/dawn.grd"));
  // No such file was written: here the command just passes it on to the pane, which is recorded
  // and not built.
  EXPECT_EQ(manager->LoadGradientFile(&target, 5), 0u);
  ASSERT_EQ(manager->shown.size(), 1u);
  EXPECT_EQ(manager->shown[0].id, 151000u);
  // Without a target the command returns 0 quietly, and a missing target is not treated as a
  // failure.
  EXPECT_EQ(manager->LoadGradientFile(nullptr, 5), 0u);
}

// paneUp plays the part of a pane left open by the first import; the second import has to reuse
// it.
TEST_F(UiManagerFileCommands, TheBrushImportPaneIsOpenedOnce) {
  manager->upPane = 128800;
  Choose(File("Documents/brushes.abr"));
  EXPECT_EQ(manager->ImportPSBrush(), 0u);
  ASSERT_EQ(manager->shown.size(), 1u);
  EXPECT_EQ(manager->shown[0].id, 128800u);
  // From here GetPanel finds the pane without being asked to create it, so the count of shown
  // panes has to stay at 1.
  manager->paneUp = true;
  Choose(File("Documents/brushes.abr"));
  EXPECT_EQ(manager->ImportPSBrush(), 0u);
  EXPECT_EQ(manager->shown.size(), 1u) << "already open";
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(UiManagerFileCommands, StreamCommandsHandTheirStreamToTheirCallees) {
  gCMemFile png;
  {
    CImage image;
    ASSERT_EQ(image.Create(5, 4), kStatusOk);
    ASSERT_EQ(SaveImageAs(&png, &image, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
    // Saving leaves the position at the end, so without this the image command further down would
    // find nothing to read.
    ASSERT_EQ(png.Rewind(), kStatusOk);
  }
  // The stream is compared by address, which shows that the callee gets the caller's own stream
  // and not a copy.
  const uint64_t stream = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&png));
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1D9u, &png), 0u);
  ASSERT_NE(engine.Find(0xFF0010BAu), nullptr);
  EXPECT_EQ(engine.Find(0xFF0010BAu)->b, stream);
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1DAu, &png), 0u);
  EXPECT_EQ(host->grainStreams, (std::vector<gCStream*>{&png}));
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1DBu, &png), 0u);
  ASSERT_FALSE(listener->heard.empty());
  EXPECT_TRUE(Heard(0xFF00110Du));
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1DCu, &png), 0u);
  EXPECT_EQ(engine.Find(0xFF000027u)->b, stream);
  // This command does read the stream. The recording objects above took its address without
  // reading, so the 5 by 4 image is still there to decode.
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1DEu, &png), 0u);
  EXPECT_EQ(engine.placedSize, (IPoint{5, 4})) << "a new layer of the image";
  engine.Clear();
  const gCFPath psd(Text(File("Pictures/x.psd")));
  // For this id the untyped argument is a path and not a stream, so the caller has to match the
  // argument to the id. The cast drops const because the parameter is a plain void pointer.
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1DFu, const_cast<gCFPath*>(&psd)), 0u);
  ASSERT_NE(engine.Find(0xFF000004u), nullptr);
  EXPECT_EQ(engine.Find(0xFF000004u)->path, File("Pictures/x.psd"));
  engine.Clear();
  // The last id of the group returns 0 and sends the engine nothing.
  EXPECT_EQ(manager->HandleStreamCommand(0xB2DFA1E0u, &png), 0u);
  EXPECT_TRUE(engine.Ids().empty());
  EXPECT_EQ(manager->LoadStencil(nullptr), uint32_t{kStatusBadParameter});
}

}  // namespace filecommandstest
