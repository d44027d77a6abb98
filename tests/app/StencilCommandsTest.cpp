// The stencil manager as the UI manager makes it, and the menu commands on every stencil.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/StencilCommands.h"
#include "app/StencilRequest.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Launcher.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"

namespace stencilcommandstest {

// Fixture without an engine or a canvas: it suits commands that work on the stencil list or the
// library folder alone. StencilScriptCommands below adds the canvas, view and engine that placing
// a stencil needs.
class StencilCommands : public ::testing::Test {
 protected:
  // The backend and dialogs go in before the application and the UI manager are built, and
  // TearDown takes them out after both are gone, so neither lives without a platform under it.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    // The host is a plain pointer; the fixture's unique_ptr keeps ownership, so TearDown has to
    // clear the host as well as destroy the manager.
    SetUiHost(manager.get());
    // The library is the interface's; an earlier case's hooks would make it over folders this
    // world has no names for.
    SetStencilUiHost(nullptr);
    RegisterStencilCommands();
  }
  void TearDown() override {
    // Makers are registered outside the manager object and would outlive it, so the slot is
    // emptied here for the cases that follow.
    SetUiManagerMaker(UiManagerSlot::kStencil, nullptr);
    manager.reset();
    SetUiHost(nullptr);
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // Gives null while the slot is empty or holds another type, so a test must have run
  // CreateManagers before it uses the result.
  CKV3FrisketManager* Stencils() {
    return dynamic_cast<CKV3FrisketManager*>(manager->GetManager(UiManagerSlot::kStencil));
  }
  // A stencil on the list without a view: enough for showing, hiding and removing.
  CFrisketWidget* Insert() {
    auto* s = new CFrisketWidget();
    s->SetManager(Stencils());
    // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which does not
    // compile in a function returning a pointer.
    EXPECT_EQ(Stencils()->InsertFrisket(s, 1.0f, 0.0f, {}), kStatusOk);
    return s;
  }

  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
};

TEST_F(StencilCommands, TheTableMakesTheManagerAndTheMenuActsOnEveryStencil) {
  // Empties these eight slots first, so that makers left by another case in the same process do
  // not run in CreateManagers.
  for (UiManagerSlot slot :
       {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
        UiManagerSlot::kFileLocation, UiManagerSlot::kMenu, UiManagerSlot::kCustomPicker,
        UiManagerSlot::kSwatch, UiManagerSlot::kPattern})
    SetUiManagerMaker(slot, nullptr);
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  ASSERT_NE(Stencils(), nullptr);
  // Two stencils, so that a command which touched just the first or the last would be caught. The
  // pointers are not read again after the removal below.
  CFrisketWidget* a = Insert();
  CFrisketWidget* b = Insert();
  ASSERT_EQ(Stencils()->GetFrisketCount(), 2);
  manager->HandleCommand(0xB2DFA103u, nullptr, nullptr);  // "Hide All Stencils"
  EXPECT_EQ(a->IsVisible(), 0u);
  EXPECT_EQ(b->IsVisible(), 0u);
  manager->HandleCommand(0xB2DFA104u, nullptr, nullptr);  // "Show All Stencils"
  EXPECT_EQ(a->IsVisible(), 1u);
  EXPECT_EQ(b->IsVisible(), 1u);
  manager->HandleCommand(0xB2DFA105u, nullptr, nullptr);  // "Remove All Stencils"
  EXPECT_EQ(Stencils()->GetFrisketCount(), 0);
}

// "Manage Stencils" makes the library folder and hands it to the desktop's opener, a script
// here that notes what it was given.
TEST_F(StencilCommands, ManageStencilsOpensTheLibraryFolderItMade) {
  ScopedTempFolder folder;
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  // The opener writes its first argument to the record file, which is how a path handed to a
  // separate process gets back to the test.
  const std::string script = folder.Path() + "/opener", record = folder.Path() + "/record";
  {
    // The inner block closes the stream, which flushes the script and ends the write handle; Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream out(script);
    // printf '%s' adds no newline, so the record holds the bare path and can go straight to
    // is_directory below.
    out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  plat::SetDefaultOpener(script);
  // The folder's names come from the string table.
  for (auto [id, text] : {std::pair<uint32_t, const char16_t*>{284, u"Content"},
                          {231, u"Resources:Stencils:|Stencils"}}) {
    gCMemFile strings;
    ASSERT_EQ(WriteStringRecord(&strings, id, gCString(), gCString(text)), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&strings, 1), kStatusOk);
  }
  // CreateManagers is not called here: this command has to work without the stencil manager having
  // been made by the test.
  manager->HandleCommand(0xB2DFA12Fu, nullptr, nullptr);
  std::string opened;
  // The opener runs as its own process, so its record may appear after the command returns. Up to
  // 200 tries with 10 ms between them wait about two seconds, ending at the first non-empty read.
  for (int i = 0; i < 200 && opened.empty(); ++i) {
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    opened = text.str();
    if (opened.empty()) ::usleep(10000);
  }
  ASSERT_FALSE(opened.empty());
  // rfind with position 0 can match only at the start, so this is a prefix test: the folder must
  // lie under the XDG_DATA_HOME set above.
  EXPECT_EQ(opened.rfind(folder.Path() + "/data/", 0), 0u) << opened;
  EXPECT_NE(opened.find("Stencils"), std::string::npos) << opened;
  EXPECT_TRUE(std::filesystem::is_directory(opened)) << opened;
  plat::SetDefaultOpener("");
}

// What the stencil commands record, and a UI manager that records into it.
class StencilRecorder final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return 1; }
  // Keeps the two pointers without reading the stream, so tests can compare addresses and see
  // where the command left the stream's position.
  void RecordFrisketLoaded(CFrisketWidget* stencil, gCStream* image) override {
    loaded.push_back({stencil, image});
  }
  void RecordDeleteFrisket(uint32_t id) override { deleted.push_back(id); }
  struct Loaded {
    CFrisketWidget* stencil;
    gCStream* image;
  };
  std::vector<Loaded> loaded;
  std::vector<uint32_t> deleted;
};

// The recorder is a member, so what it recorded is readable as long as the manager lives and goes
// with it.
class RecordingUiManager final : public CKV3UIManager {
 public:
  StencilRecorder recorder;

 protected:
  EngineScriptManager* ScriptRecorder() override { return &recorder; }
};

// The engine's answers the stencil manager asks for, and what it is told.
class StencilEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    // Logged before any answer is chosen, so Count also sees messages this engine otherwise
    // ignores. Tests clear the list to count from a given step.
    ids.push_back(id);
    // Here b is the address of the asker's CCanvas pointer. Until a test sets canvas the question
    // falls through and returns 0.
    if (id == kMsgFrisketAskCanvas && canvas) {
      *reinterpret_cast<CCanvas**>(b) = canvas;
      return 1;
    }
    if (id == kMsgFrisketFromLayer && b)
      layerRequests.push_back(*reinterpret_cast<FrisketLayerRequest*>(b));
    // The request above was copied by value, so it stays readable after the sender's own object is
    // gone.
    return 0;
  }
  int Count(uint32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
  CCanvas* canvas = nullptr;
  std::vector<uint32_t> ids;
  std::vector<FrisketLayerRequest> layerRequests;
};

// A real canvas with its view in a 1200 x 800 window, so that stencils can be placed.
class StencilScriptCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    // The list of shown boxes is shared between cases; clearing it here and in TearDown lets a
    // case count just its own.
    HeadlessMessageBoxes().Clear();
    SetStencilUiHost(nullptr);  // no library: these cases are the commands'
    InstallImageCodecs();
    // The codec list outlasts a single case, so it is filled only when empty.
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    app = std::make_unique<CDWXApp>();
    root = std::make_unique<CBackdrop>();
    ASSERT_EQ(root->SetSize(1200, 800, 0), kStatusOk);
    auto* view = new CWidget();
    ASSERT_EQ(view->SetSize(1200, 800, 0), kStatusOk);
    ASSERT_EQ(root->AddChild(view, 0), kStatusOk);
    auto* container = new CWidget();
    container->SetId(7);
    ASSERT_EQ(container->SetSize(1200, 800, 0), kStatusOk);
    ASSERT_EQ(root->AddChild(container, 0), kStatusOk);
    ASSERT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 1000;
    painting.height = 600;
    ASSERT_EQ(canvas.SetUp(&painting), kStatusOk);
    ASSERT_EQ(canvas.AttachView(view), kStatusOk);
    // The rectangle is 1100 - 100 = 1000 wide and 700 - 100 = 600 high, the painting's own size,
    // so one painting pixel covers one view pixel with a margin of 100 on each side of the window.
    canvas.SetViewRect({100, 100, 1100, 700});
    // The engine needs the canvas before CreateManagers runs, since the stencil manager gets it by
    // asking; the last assertion of SetUp checks that it did.
    engine.canvas = &canvas;
    SetEngineCommandTarget(&engine);
    manager = std::make_unique<RecordingUiManager>();
    SetUiHost(manager.get());
    SetUICommandTarget(manager.get());
    manager->SetBackdrop(root.get());
    RegisterStencilCommands();
    for (UiManagerSlot slot :
         {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
          UiManagerSlot::kFileLocation, UiManagerSlot::kMenu, UiManagerSlot::kCustomPicker,
          UiManagerSlot::kSwatch, UiManagerSlot::kPattern})
      SetUiManagerMaker(slot, nullptr);
    ASSERT_EQ(manager->CreateManagers(), kStatusOk);
    ASSERT_NE(Stencils(), nullptr);
    ASSERT_EQ(Stencils()->GetCanvas(), &canvas);
  }
  void TearDown() override {
    // Stencils go while the canvas, view and engine still exist. The test for null matters because
    // gtest runs TearDown even after a fatal failure in SetUp, when the manager may not have been
    // made.
    if (Stencils()) Stencils()->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    SetUiManagerMaker(UiManagerSlot::kStencil, nullptr);
    manager.reset();
    SetUiHost(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    // The backdrop outlives the manager, which was given a plain pointer to it.
    root.reset();
    app.reset();
    HeadlessMessageBoxes().Clear();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  CKV3FrisketManager* Stencils() {
    return manager ? dynamic_cast<CKV3FrisketManager*>(manager->GetManager(UiManagerSlot::kStencil))
                   : nullptr;
  }
  // A PNG of a soft disc, written by our own encoder.
  static void WriteDisc(gCMemFile& file) {
    CImage8 image;
    ASSERT_EQ(image.Create(60, 40), kStatusOk);
    {
      // The block ends the navigator's hold on the pixels before the image is encoded.
      CImNav8 nav(&image);
      ASSERT_TRUE(nav.IsLocked());
      for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x) nav.Row(y)[x] = static_cast<uint8_t>((x * 4 + y) & 0xFF);
    }
    ASSERT_EQ(SaveImageAs(&file, &image, gCString(u"PNG"), ImageSaveParams()), kStatusOk);
    // Writing leaves the position at the end, so a reader would find nothing without this.
    ASSERT_EQ(file.Rewind(), kStatusOk);
  }

  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CBackdrop> root;
  CCanvas canvas;
  StencilEngine engine;
  std::unique_ptr<RecordingUiManager> manager;
};

TEST_F(StencilScriptCommands, CreateRulerMakesARulerAnnouncedAndRecorded) {
  EXPECT_EQ(manager->HandleCommand(0xB2DFA106u, nullptr, nullptr), 0u);  // "Create Ruler"
  ASSERT_EQ(Stencils()->GetFrisketCount(), 1);
  CFrisketWidget* ruler = Stencils()->GetFrisketAt(0);
  EXPECT_EQ(ruler->GetKind(), FrisketKind::kRuler);
  EXPECT_EQ(ruler->GetMode(), 1u);
  EXPECT_EQ(engine.Count(kMsgFrisketAdded), 1);
  ASSERT_EQ(manager->recorder.loaded.size(), 1u);
  EXPECT_EQ(manager->recorder.loaded[0].stencil, ruler);
  // A ruler has no source image, so the recorder gets null in its place.
  EXPECT_EQ(manager->recorder.loaded[0].image, nullptr);
  // A request at a point gets the ruler made there back.
  StencilRequest request;
  request.x = 300;
  request.y = 200;
  EXPECT_EQ(manager->HandleCommand(0xB2DFA1B9u, &request, nullptr), 0u);
  // The widget field is the command's answer: it starts null and is filled with the new stencil.
  ASSERT_NE(request.widget, nullptr);
  EXPECT_EQ(Stencils()->GetFrisketCount(), 2);
}

TEST_F(StencilScriptCommands, AStreamBecomesAStencilInTheRequestsMode) {
  struct Row {
    uint32_t mode;
    int32_t x, y;
    int announced;
  };
  // Under the pointer (-2, -2) the placing drag announces it, not the command.
  const Row rows[] = {{0, -1, -1, 1}, {1, 400, 300, 1}, {2, -2, -2, 0}};
  for (const Row& row : rows) {
    // A new stream for each row, while the stencils stay on the list and add up to the three
    // counted after the loop.
    gCMemFile file;
    WriteDisc(file);
    StencilRequest request;
    request.stream = &file;
    request.kind = row.mode;
    request.x = row.x;
    request.y = row.y;
    request.name = gCString(u"Disc");
    engine.ids.clear();
    // Earlier entries point to the previous row's stream, which no longer exists, so they are
    // dropped before the next command.
    manager->recorder.loaded.clear();
    EXPECT_EQ(manager->HandleCommand(0xB2DFA1DDu, &request, nullptr), 0u);
    ASSERT_NE(request.widget, nullptr) << row.mode;
    EXPECT_EQ(request.widget->GetKind(), FrisketKind::kBitmap);
    EXPECT_EQ(request.widget->GetMode(), row.mode);
    EXPECT_EQ(request.widget->GetName(), gCString(u"Disc"));
    ASSERT_GT(request.widget->GetLevelCount(), 0);
    // Level 0 has the full width of the 60 x 40 image from WriteDisc.
    EXPECT_EQ(request.widget->GetLevel(0)->GetWidth(), 60);
    EXPECT_EQ(engine.Count(kMsgFrisketAdded), row.announced) << row.mode;
    ASSERT_EQ(manager->recorder.loaded.size(), 1u);
    EXPECT_EQ(manager->recorder.loaded[0].image, &file);
    EXPECT_EQ(file.Tell(), 0);  // the recorder reads the image from its start
  }
  EXPECT_EQ(Stencils()->GetFrisketCount(), 3);
}

TEST_F(StencilScriptCommands, BytesThatAreNoImageMakeNothingAndSaySo) {
  gCMemFile file;
  ASSERT_EQ(file.WriteUInt32(0x12345678u), kStatusOk);
  ASSERT_EQ(file.Rewind(), kStatusOk);
  StencilRequest request;
  request.stream = &file;
  // The command returns 0 here too, as it does on success; a caller learns of the failure from the
  // null widget.
  EXPECT_EQ(manager->HandleCommand(0xB2DFA1DDu, &request, nullptr), 0u);
  EXPECT_EQ(request.widget, nullptr);
  EXPECT_EQ(Stencils()->GetFrisketCount(), 0);
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_TRUE(manager->recorder.loaded.empty());
}

TEST_F(StencilScriptCommands, VisibilityAndRemovalGoThroughTheirScriptCommands) {
  ASSERT_EQ(manager->HandleCommand(0xB2DFA106u, nullptr, nullptr), 0u);
  ASSERT_EQ(manager->HandleCommand(0xB2DFA106u, nullptr, nullptr), 0u);
  ASSERT_EQ(Stencils()->GetFrisketCount(), 2);
  CFrisketWidget* first = Stencils()->GetFrisketAt(0);
  CFrisketWidget* second = Stencils()->GetFrisketAt(1);
  engine.ids.clear();
  manager->HandleCommand(0xB2DFA103u, nullptr, nullptr);  // "Hide All Stencils"
  EXPECT_EQ(first->IsVisible() + second->IsVisible(), 0u);
  // One message for the whole command, not one for each of the two stencils.
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);  // the journal saves them first
  // This command takes the address of the wanted visibility, unlike the menu command above, which
  // needs no parameter.
  uint32_t visible = 1;
  manager->HandleCommand(0xB2DFA1B7u, &visible, nullptr);
  EXPECT_EQ(first->IsVisible() + second->IsVisible(), 2u);
  // One stencil, then the rest: each recorded with its id, 0 for all.
  const uint32_t id = second->GetId();
  // The id was read beforehand because the stencil is off the list after this and must not be
  // touched.
  manager->HandleCommand(0xB2DFA1B8u, second, nullptr);
  EXPECT_EQ(Stencils()->GetFrisketCount(), 1);
  manager->HandleCommand(0xB2DFA105u, nullptr, nullptr);  // "Remove All Stencils"
  EXPECT_EQ(Stencils()->GetFrisketCount(), 0);
  // The order counts: first the single stencil's id, then 0 for the command that removed the rest.
  EXPECT_EQ(manager->recorder.deleted, (std::vector<uint32_t>{id, 0u}));
}

TEST_F(StencilScriptCommands, AStencilFromALayerAsksTheEngineAndTellsTheJournal) {
  // The layer index is the parameter itself.
  manager->HandleCommand(0xB2DFA17Bu, reinterpret_cast<void*>(uintptr_t{3}), nullptr);
  // The test engine only notes the request and makes no stencil, so the check is on what was
  // asked.
  ASSERT_EQ(engine.layerRequests.size(), 1u);
  EXPECT_EQ(engine.layerRequests[0].layerIndex, 3);
  EXPECT_EQ(engine.layerRequests[0].tellEngine, 1u);
}

}  // namespace stencilcommandstest

namespace stencilcommandstest {

// What the engine tells the interface about a new painting and settled paint reaches the
// stencil manager through the UI manager: a painting being made or read removes every stencil
// (0xFF00109E), the new painting counts ids from 0 again (0xFF000002).
TEST_F(StencilScriptCommands, ANewPaintingTakesTheStencilsAndTheirIdsAway) {
  ASSERT_EQ(manager->HandleCommand(0xB2DFA106u, nullptr, nullptr), 0u);
  ASSERT_EQ(manager->HandleCommand(0xB2DFA106u, nullptr, nullptr), 0u);
  ASSERT_EQ(Stencils()->GetFrisketCount(), 2);
  // Makes sure the counter has moved, or the later check for 0 would prove nothing. The counter
  // belongs to the class and not to a manager, so it carries over between cases.
  EXPECT_GT(CFrisketWidget::PeekIdCounter(), 0u);
  (void)manager->HandleMessage(0xFF00109Eu, 0, 0, 1);
  EXPECT_EQ(Stencils()->GetFrisketCount(), 0);
  CProjectInfo painting;
  painting.width = 1000;
  painting.height = 600;
  (void)manager->HandleMessage(0xFF000002u, 0, reinterpret_cast<uint64_t>(&painting), 1);
  EXPECT_EQ(CFrisketWidget::PeekIdCounter(), 0u);
  ASSERT_EQ(manager->HandleCommand(0xB2DFA106u, nullptr, nullptr), 0u);
  // The first ruler after the reset takes the id 0, which shows that the counter's value is given
  // out before it is raised.
  EXPECT_EQ(Stencils()->GetFrisketAt(0)->GetId(), 0u);
}

}  // namespace stencilcommandstest
