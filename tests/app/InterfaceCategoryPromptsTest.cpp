// The nine "Add ... Category" commands: each asks for the name in a one-line prompt naming
// itself, and the typed name becomes a category of its library.
#include <filesystem>

#include "InterfaceCommandsWorld.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "framework/core/gCFolderRef.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/panels/LibraryStencilPane.h"

namespace ifcmdcategory {

using ifcmd::InterfaceCommandsWorld;
using uimworld::FakePane;

// Only the prompt test walks this list. The tests that type a name pair commands with libraries in
// tables of their own, so an id added here gets no library check by itself.
constexpr uint32_t kCategoryCommands[] = {0xB2DFA096u, 0xB2DFA097u, 0xB2DFA0CEu,
                                          0xB2DFA0E0u, 0xB2DFA107u, 0xB2DFA109u,
                                          0xB2DFA10Du, 0xB2DFA163u, 0xB2DFA165u};

// A case runs in two halves. Run sends the command, and CaseManager notes the prompt's setup
// instead of opening a dialog, since passScripts stays false. Answer then plays the user's reply
// by sending the manager the message a prompt pane would send.
class CategoryPrompts : public InterfaceCommandsWorld {
 protected:
  // The texts are set after the base set-up and before a test body makes a manager, so they are in
  // place by the time a manager's Init runs.
  void SetUp() override {
    InterfaceCommandsWorld::SetUp();
    for (auto [id, text] : {std::pair<uint32_t, const char16_t*>{284, u"Content"},
                            {220, u"Resources:Pickers:|Pickers"},
                            {221, u"Resources:Canvases:|Canvases"},
                            {223, u"Resources:Papers:|Papers"},
                            {226, u"Resources:Sizes:|Sizes"},
                            {227, u"Resources:Samples:|Samples"},
                            {150165, u"Resources:Patterns:|Patterns"},
                            {234, u"Resources:Tool Presets:|Tool Presets"},
                            {kSwatchVersionText, u"SwatchVersion"}})
      SetAppString(id, text);
  }
  // GetUiDataManagers holds plain pointers to objects this fixture owns, so they are cleared
  // before the objects are destroyed. The base tear-down comes last, while nothing registered here
  // is left dangling. Managers a test never made are null, and resetting them does nothing.
  void TearDown() override {
    GetUiDataManagers().SetSwatches(nullptr);
    GetUiDataManagers().SetCustomPickers(nullptr);
    GetUiDataManagers().SetPatterns(nullptr);
    GetUiDataManagers().SetCanvasPresets(nullptr);
    GetUiDataManagers().SetPresets(nullptr);
    presets.reset();
    swatches.reset();
    pickers.reset();
    patterns.reset();
    canvases.reset();
    InterfaceCommandsWorld::TearDown();
  }
  // The prompt the command opened, as its pane keeps the block's items, answered with `name`.
  void Answer(uint32_t command, const char16_t* name) {
    // A failed assertion here leaves Answer but not the test that called it, so the caller's own
    // checks still run and fail after it.
    ASSERT_EQ(manager->prompts.size(), 1u);
    auto pane = std::make_unique<FakePane>(101000);
    // The command id comes from the prompt that was noted, not from the `command` argument. A
    // prompt carrying the wrong origin would therefore send the name to the wrong library, and the
    // caller's checks would show it.
    ASSERT_EQ(AddCustomData(&pane->CustomData(), kDialogKeyCommand, manager->prompts[0].origin),
              kStatusOk);
    // The message carries the address of this local string, so it has to live until HandleMessage
    // returns.
    gCString typed(name);
    (void)manager->HandleMessage(0xFF00105Fu, ifcmd::Ptr(pane.get()), ifcmd::Ptr(&typed), 1);
    // Prompts pile up in the manager; emptying them lets the next Run and Answer pair again find
    // exactly one.
    manager->prompts.clear();
    (void)command;
  }
  // A null collection counts as not having the category, so a false answer alone does not prove
  // that a library exists. The tests assert their library pointers separately for that reason.
  bool HasCategory(CKV3ResourceCollection* collection, const char16_t* name) {
    return collection != nullptr && collection->GetCategoryByName(gCString(name)) != nullptr;
  }

  // Declared first because the variables below are built from its path. Members are destroyed in
  // reverse order, so it also outlives those variables and the managers.
  ScopedTempFolder folder;
  // The three variables are set while the fixture is constructed, before SetUp and before a
  // manager looks for its user folder. This keeps categories made by the tests under the temporary
  // folder and out of the real home directory.
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  // These stay null until a test makes the ones it needs. Registering one lends a plain pointer;
  // ownership stays here.
  std::unique_ptr<CKV3SwatchManager> swatches;
  std::unique_ptr<CKV3CustomPickerManager> pickers;
  std::unique_ptr<CKV4PatternManager> patterns;
  std::unique_ptr<CKV3CanvasPresetManager> canvases;
  std::unique_ptr<CKV3PresetManager> presets;
};

TEST_F(CategoryPrompts, EachCommandAsksInAPromptNamingItself) {
  for (uint32_t id : kCategoryCommands) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    // Without this the second command would find two prompts, and the count below would fail.
    manager->prompts.clear();
    EXPECT_EQ(Run(id), 0u);
    ASSERT_EQ(manager->prompts.size(), 1u);
    const ifcmd::PromptSeen& seen = manager->prompts[0];
    EXPECT_EQ(seen.script, 0xB2DFA199u);
    // The ids have their top bit set, so as signed 32-bit values they are negative: 0xB2DFA096 is
    // 3001000086 unsigned and -1293967210 signed. The 64-bit origin holds the signed value, which
    // is why the id is cast before comparing.
    EXPECT_EQ(seen.origin, static_cast<int32_t>(id));
    EXPECT_EQ(seen.numericMode, -1) << "any text";
    EXPECT_EQ(seen.promptText, ifcmd::Units(manager->GetCommandText(id)));
    // Asking for a name must not record a command line yet. Run empties the log first, so an 'R'
    // event found here belongs to this command.
    EXPECT_TRUE(log.Of('R', id).empty());
  }
}

TEST_F(CategoryPrompts, TheTypedNameBecomesACategoryOfItsLibrary) {
  swatches = std::make_unique<CKV3SwatchManager>();
  pickers = std::make_unique<CKV3CustomPickerManager>();
  patterns = std::make_unique<CKV4PatternManager>();
  canvases = std::make_unique<CKV3CanvasPresetManager>();
  ASSERT_EQ(swatches->Init(), kStatusOk);
  ASSERT_EQ(pickers->Init(), kStatusOk);
  ASSERT_EQ(patterns->Init(), kStatusOk);
  ASSERT_EQ(canvases->Init(), kStatusOk);
  GetUiDataManagers().SetSwatches(swatches.get());
  GetUiDataManagers().SetCustomPickers(pickers.get());
  GetUiDataManagers().SetPatterns(patterns.get());
  GetUiDataManagers().SetCanvasPresets(canvases.get());
  // The tool presets are the current tool's: the engine says the oil brush.
  presets = std::make_unique<CKV3PresetManager>();
  GetUiDataManagers().SetPresets(presets.get());
  // The answer must be set before the collection is asked for, because 0xFFFFFFFF names no tool
  // and leaves the choice to the engine. The owner check below proves that 4900 was the tool used.
  engine.AnswerWord(0xFF000036u, 4900);
  CKV3ResourceCollection* oilPresets = presets->GetToolCollection(0xFFFFFFFFu, 1);
  ASSERT_NE(oilPresets, nullptr);
  ASSERT_EQ(oilPresets->GetOwnerId(), CKV3UIManager::ToolIdToCommand(4900));
  struct Case {
    uint32_t command;
    CKV3ResourceCollection* library;
  };
  // Keep the rows in ascending command order: the check at the end of the loop uses that order to
  // tell which libraries have not had their turn.
  const Case cases[] = {{0xB2DFA096u, canvases->GetPresets()},
                        {0xB2DFA097u, canvases->GetGrains()},
                        {0xB2DFA0CEu, pickers->GetCollection()},
                        {0xB2DFA0E0u, swatches->GetCollection()},
                        {0xB2DFA10Du, oilPresets},
                        {0xB2DFA163u, patterns->GetCollection()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.command);
    ASSERT_NE(c.library, nullptr);
    // The name must be absent beforehand, or finding it later would not show that this command
    // made it.
    EXPECT_FALSE(HasCategory(c.library, u"Evening"));
    (void)Run(c.command);
    Answer(c.command, u"Evening");
    EXPECT_TRUE(HasCategory(c.library, u"Evening"));
    gCString userRoot;
    c.library->GetUserRoot()->GetPath(&userRoot);
    // The name is joined straight onto the root, which relies on GetPath ending in a separator.
    // Looking on disk shows that the category is a real folder and not just an entry in memory.
    EXPECT_TRUE(std::filesystem::is_directory(userRoot.ToUtf8().CStr() + std::string("Evening")));
    // Only that library has it.
    for (const Case& other : cases) {
      // Libraries from earlier turns already hold their own "Evening", so just the later rows are
      // checked. On the turn of 0xB2DFA0CE the two canvas libraries are skipped, and 0xB2DFA0E0,
      // 0xB2DFA10D and 0xB2DFA163 must still lack it.
      if (other.library != c.library && other.command > c.command) {
        EXPECT_FALSE(HasCategory(other.library, u"Evening")) << std::hex << other.command;
      }
    }
  }
  EXPECT_TRUE(manager->errors.empty());
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CategoryPrompts, ANameThatWouldLeaveTheLibraryIsRefusedAndNothingIsMade) {
  swatches = std::make_unique<CKV3SwatchManager>();
  ASSERT_EQ(swatches->Init(), kStatusOk);
  GetUiDataManagers().SetSwatches(swatches.get());
  gCString userRoot;
  swatches->GetCollection()->GetUserRoot()->GetPath(&userRoot);
  const std::filesystem::path rootPath(userRoot.ToUtf8().CStr());
  const int before = swatches->GetCollection()->GetCategoryCount();
  // The first name climbs out of the user folder, the second would nest a folder, the third is the
  // parent itself, and the empty one would name the root.
  for (const char16_t* bad : {u"../Outside", u"a/b", u"..", u""}) {
    // The trace shows the name's length, which is enough to tell the four apart: 10, 3, 2 and 0.
    SCOPED_TRACE(ifcmd::Units(gCString(bad)).size());
    (void)Run(0xB2DFA0E0u);
    Answer(0xB2DFA0E0u, bad);
    EXPECT_EQ(swatches->GetCollection()->GetCategoryCount(), before);
  }
  EXPECT_FALSE(std::filesystem::exists(rootPath.parent_path() / "Outside"));
  // A library that is not there takes the name and says it could not.
  GetUiDataManagers().SetSwatches(nullptr);
  (void)Run(0xB2DFA0E0u);
  Answer(0xB2DFA0E0u, u"Nowhere");
  GetUiDataManagers().SetSwatches(swatches.get());
  EXPECT_FALSE(HasCategory(swatches->GetCollection(), u"Nowhere"));
}

// A library over a program folder with one category and an empty user folder of its own.
std::unique_ptr<CKV3ResourceCollection> LibraryIn(const std::filesystem::path& root) {
  // Basic must exist before Init, since the test expects to find that category as soon as the
  // library is made.
  std::filesystem::create_directories(root / "program" / "Basic");
  std::filesystem::create_directories(root / "user");
  gCFolderRef program, user;
  gCString text;
  (void)text.AssignUtf8((root / "program").string().append("/").c_str());
  // Any failure gives back null, so callers must check the result before using it.
  if (program.SetPath(text) != kStatusOk) return nullptr;
  (void)text.AssignUtf8((root / "user").string().append("/").c_str());
  if (user.SetPath(text) != kStatusOk) return nullptr;
  auto library = std::make_unique<CKV3ResourceCollection>();
  if (library->Init(0, nullptr, &program, &user, 1, 0) != kStatusOk) return nullptr;
  return library;
}

// The stencil manager takes the library this host hands it and never frees it.
class HandingStencilHost final : public StencilUiHost {
 public:
  gCStatus MakeLibrary(uint32_t, uint32_t, gCCmdTarget*, const StencilLibraryCallbacks&,
                       CKV3ResourceCollection** out) override {
    *out = library;
    // This reports success even while `library` is null, so a test sets `library` before the
    // manager's Init.
    return kStatusOk;
  }
  // The test's unique_ptr owns the library; deleting it here would free it twice.
  void DeleteLibrary(CKV3ResourceCollection*) override {}
  CKV3ResourceCollection* library = nullptr;
};

class HandingStickerHost final : public StickerUiHost {
 public:
  // Null until the test sets it, which stands for a sticker library that is not there yet.
  CKV3ResourceCollection* GetLibraryCollection() override { return library; }
  CKV3ResourceCollection* library = nullptr;
};

// The source lambda captures nothing and reads this at each call, so the manager can appear and go
// away without the source being installed again.
CKV3FrisketManager* gStencilManager = nullptr;

// The stencil and sticker libraries: the stencil manager's, as the library pane finds it, and the
// sticker host's. Before either is there the typed name makes nothing.
TEST_F(CategoryPrompts, TheStencilAndStickerLibrariesTakeTheTypedCategory) {
  // The fixture's tear-down does not touch these three hooks, so the test keeps the old values and
  // puts them back at its end.
  const LibraryStencilSource keptSource = GetLibraryStencilSource();
  StencilUiHost* keptStencilHost = GetStencilUiHost();
  StickerUiHost* keptStickerHost = GetStickerUiHost();
  std::unique_ptr<CKV3ResourceCollection> stencils = LibraryIn(folder.Path() + "/stencils");
  std::unique_ptr<CKV3ResourceCollection> stickers = LibraryIn(folder.Path() + "/stickers");
  ASSERT_NE(stencils, nullptr);
  ASSERT_NE(stickers, nullptr);
  ASSERT_TRUE(HasCategory(stencils.get(), u"Basic"));
  HandingStickerHost stickerHost;
  SetStickerUiHost(&stickerHost);
  SetLibraryStencilSource([]() { return gStencilManager; });

  // No manager, no library yet: nothing is made anywhere.
  for (uint32_t command : {0xB2DFA107u, 0xB2DFA109u}) {
    (void)Run(command);
    // Answer still expects one prompt here: the command asks for the name even when there is no
    // library to put it in.
    Answer(command, u"Early");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/stencils/user/Early"));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/stickers/user/Early"));

  HandingStencilHost stencilHost;
  stencilHost.library = stencils.get();
  SetStencilUiHost(&stencilHost);
  {
    // The inner scope ends the manager while its host and library are still alive, and before the
    // old hooks return.
    CKV3FrisketManager stencilManager;
    ASSERT_EQ(stencilManager.Init(nullptr), kStatusOk);
    ASSERT_EQ(stencilManager.GetLibrary(), stencils.get());
    gStencilManager = &stencilManager;
    stickerHost.library = stickers.get();
    struct Case {
      uint32_t command;
      CKV3ResourceCollection* library;
      CKV3ResourceCollection* other;
      const char* folder;
    };
    const Case cases[] = {{0xB2DFA107u, stencils.get(), stickers.get(), "/stencils/user/Evening"},
                          {0xB2DFA109u, stickers.get(), stencils.get(), "/stickers/user/Dawn"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.command);
      const char16_t* name = c.command == 0xB2DFA107u ? u"Evening" : u"Dawn";
      // Counting before and after catches a command that makes more than the one named category.
      const int32_t before = c.library->GetCategoryCount();
      (void)Run(c.command);
      Answer(c.command, name);
      EXPECT_TRUE(HasCategory(c.library, name));
      EXPECT_EQ(c.library->GetCategoryCount(), before + 1);
      EXPECT_TRUE(HasCategory(c.library, u"Basic")) << "the program's categories stay";
      EXPECT_FALSE(HasCategory(c.other, name));
      EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + c.folder));
    }
    // A name that would leave the library makes nothing.
    const int32_t before = stencils->GetCategoryCount();
    (void)Run(0xB2DFA107u);
    Answer(0xB2DFA107u, u"../Outside");
    EXPECT_EQ(stencils->GetCategoryCount(), before);
    // The user root is stencils/user, so "../Outside" would land in stencils/Outside.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/stencils/Outside"));
    // Cleared before the manager goes out of scope, so the source cannot hand out a dead pointer.
    gStencilManager = nullptr;
  }
  SetLibraryStencilSource(keptSource);
  SetStencilUiHost(keptStencilHost);
  SetStickerUiHost(keptStickerHost);
}

}  // namespace ifcmdcategory
