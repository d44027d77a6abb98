// The sticker manager's interface as the program installs it: the library bound as a resource
// collection over the program's packed Stickers folder and the user's sticker folder, the
// sticker menu and the library menu through the menu manager the UI manager made, and the
// dialogs' answers relayed to the manager in the form it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppMenuHosts.h"
#include "app/AppPodHost.h"
#include "app/AppStickerUiHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "tests/content/stickers/StickerTestSupport.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"
#include "ui/panes/CKV3Pane.h"

namespace stickeruihosttest {

// The engine as the menu reaches it: properties of sticker 1 on layer 2 read and applied.
class PropertiesEngine final : public gCCmdTarget {
 public:
  // Answers as the engine would for one sticker. The number b carries a pointer: to a manager
  // pointer for kManager, or to the caller's StickerProperties, which is filled when flag is 0 and
  // applied otherwise. Only the manager request answers 1; the rest answer 0, so a caller cannot
  // tell an applied change from an ignored one by the result.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    // With no manager named the request falls through to the final 0 and the caller's pointer is
    // left as it was; the pod test relies on this for its case without a menu.
    if (id == stickermsg::kManager && b != 0 && stickers != nullptr) {
      *reinterpret_cast<CStickerManager**>(b) = stickers;
      return 1;
    }
    if (id == kMsgStickerProperties && b != 0) {
      auto* props = reinterpret_cast<StickerProperties*>(b);
      // Another layer or sticker is neither answered nor recorded, so a test sees in applied just
      // the changes aimed at sticker 1 of layer 2.
      if (props->layerIndex != 2 || props->index != 1) return 0;
      if (flag == 0) {
        props->opacity = opacity;
        props->newIndex = props->index;
      } else {
        applied.push_back(*props);
        opacity = props->opacity;
      }
    }
    return 0;
  }
  float opacity = 0.8f;
  std::vector<StickerProperties> applied;
  CStickerManager* stickers = nullptr;  // the engine's sticker manager, once a test names one
};

// The UI manager with the string prompt's command caught: its pane is not made here.
class PromptCatchingUi final : public CKV3UIManager {
 public:
  // Takes the string prompt's command for itself and passes on other ids, so the rest of the UI
  // manager, the importer included, works as in the program. A test then plays the prompt's part
  // by sending the answer itself.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    if (id != 0xB2DFA199u) return CKV3UIManager::HandleCommand(id, parameters, sender);
    const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
    ++prompts;
    // The fields are copied out now, since parameters points at a setup owned by the sender that
    // need not last beyond this call.
    promptText = setup->defaultText;
    numericMode = setup->numericMode;
    promptKeys.assign(setup->customItems.begin(), setup->customItems.end());
    promptSender = sender;
    return 0;
  }
  int prompts = 0;
  gCString promptText;
  int32_t numericMode = -1;
  std::vector<CKV4DialogCustomData> promptKeys;
  gCCmdTarget* promptSender = nullptr;
};

// Fixture that joins the sticker host to the packed resources, a main window, the prompt-catching
// UI manager and the small engine above. Sticker managers made in a test are locals, so they are
// gone before TearDown withdraws the host and the engine.
class StickerUiHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    (void)EnumerateImageCodecs();
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    // The packed resources: the real strings (folders, menu texts) and the library menu's list.
    const std::string built = testpaths::kBuiltResources;
    gCString path;
    ASSERT_EQ(path.AssignUtf8((built + "/system.brf").c_str()), 0u);
    const gCFRef ref(path);
    ASSERT_EQ(resourceFile.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&resourceIndex, &resourceFile), 0u);
    ASSERT_EQ(path.AssignUtf8((built + "/system.bsf").c_str()), 0u);
    const gCFRef stringsRef(path);
    // Only read while the string table loads, so a local will do. resourceFile and resourceIndex
    // are members because the resource set holds pointers to them.
    gCFile strings;
    ASSERT_EQ(strings.OpenExisting(&stringsRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&strings, 1), 0u);
    AppResourceSet set;
    set.strings = &app->GetStringTable();
    set.systemFile = &resourceFile;
    set.systemIndex = &resourceIndex;
    set.pools = pools;
    SetAppResources(&set);
    window = new CWinWindow();
    ASSERT_EQ(window->Create(400, 300, gCString(u"main"), -1), 1u);
    window->SetRootWidget(new CBackdrop(), 1);
    SetMainWindow(window);
    ui = std::make_unique<PromptCatchingUi>();
    SetUiHost(ui.get());
    SetUICommandTarget(ui.get());
    RegisterUiDataMakers();
    ASSERT_EQ(ui->CreateManagers(), kStatusOk);
    SetEngineCommandTarget(&engine);
    SetStickerUiHost(&host);
  }
  void TearDown() override {
    // Withdrawn first, so that neither the host nor the engine can be reached through these
    // setters while the UI manager is taken down.
    SetStickerUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    for (UiManagerSlot slot :
         {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
          UiManagerSlot::kFileLocation, UiManagerSlot::kMenu})
      SetUiManagerMaker(slot, nullptr);
    ui.reset();
    SetMainWindow(nullptr);
    window->Destroy();
    SetAppResources(nullptr);
    for (CResourcePool& pool : pools) pool.RemoveAll();
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // The user's choice, through the application's per-message hook.
  void Choose(const std::vector<int>& path) {
    // Indexes count separators: in the sticker menu, with dividers at 1 and 5, the path {4} is the
    // fourth command. A failed check here ends only this helper, and the test goes on.
    ASSERT_TRUE(backend.ChoosePopupItem(path));
    plat::Message m;
    while (backend.Queue().TryTake(m)) (void)HandleAppMenuMessage(m);
  }
  // A sheet file of `count` discs in a category folder of the user's sticker folder.
  std::string WriteUserSheet(const std::string& category, const std::string& name, uint8_t idByte,
                             int32_t count) {
    // The folder is asked of the location manager and not spelled out, so the file lands where the
    // library will look. Checks are EXPECT because a function that returns a value cannot use
    // ASSERT.
    gCFolderRef root;
    EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationStickerSheets, &root, 1), 0u);
    gCString text;
    root.GetPath(&text);
    const std::filesystem::path dir = std::filesystem::path(text.ToUtf8().CStr()) / category;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".stk")).string();
    CStickerSheet sheet;
    // The ids differ only in the first byte, by which the tests recognise a sheet; two sheets of
    // one test need different bytes.
    uint8_t id[16] = {};
    id[0] = idByte;
    id[15] = 0x3C;
    sheet.SetId(id);
    // Each disc's size argument is 2 more than the last, 12 then 14, and the sheet is 64 wide for
    // each sticker: two discs give 128 by 64.
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(sheet.SetStickerImage(i, 4, sticktest::Disc(12 + 2 * i, 0x2080C0)), 0u);
    sheet.SetSheetSize({64 * count, 64});
    gCString file;
    EXPECT_EQ(file.AssignUtf8(path.c_str()), 0u);
    const gCFRef ref(file);
    gCFile out;
    EXPECT_EQ(out.Open(&ref, FileAccessMode::kWrite), 0u);
    EXPECT_EQ(sheet.Write(&out, true), 0u);
    return path;
  }

  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  ScopedEnvVar documents{"XDG_DOCUMENTS_DIR", folder.Path() + "/documents"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  CResourcePool pools[kResourcePoolCount];
  gCFile resourceFile;
  ResourceIndex resourceIndex;
  std::unique_ptr<CDWXApp> app;
  CWinWindow* window = nullptr;
  std::unique_ptr<PromptCatchingUi> ui;
  PropertiesEngine engine;
  AppStickerUiHost host;
};

}  // namespace stickeruihosttest

using namespace stickeruihosttest;

TEST_F(StickerUiHostTest, TheLibraryIsBoundOverBothFoldersAndRescannedLater) {
  WriteUserSheet("Mine", "dots", 0x41, 2);
  CStickerManager manager;
  ASSERT_EQ(manager.ScanLibrary(), 0u);
  // The first scan makes the host bind a collection; host and manager must then hold the very same
  // object, and the rescan below must not replace it.
  CKV3ResourceCollection* library = host.GetLibraryCollection();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(manager.GetSheetCollection(), library);
  // The packed samples (program side) and the user's own category.
  std::vector<std::string> categories;
  bool mine = false;
  for (const CStickerSheet* sheet : manager.LibrarySheets()) {
    gCString name;
    name = sheet->GetCategory();
    categories.push_back(name.ToUtf8().CStr());
    if (sheet->GetId()[0] == 0x41) mine = true;
  }
  EXPECT_TRUE(mine);
  EXPECT_NE(std::find(categories.begin(), categories.end(), "Samples"), categories.end());
  // Compared by difference, so the test does not depend on how many sample sheets are packed.
  const int32_t before = manager.LibrarySheets().Count();
  // A rescan keeps the collection and finds a file added since.
  WriteUserSheet("Mine", "more", 0x42, 1);
  ASSERT_EQ(manager.HandleMessage(stickermsg::kRescan, 0, 0, 1), 0);
  EXPECT_EQ(host.GetLibraryCollection(), library);
  EXPECT_EQ(manager.LibrarySheets().Count(), before + 1);
}

// Follows one choice all the way: manager to host to popup, the chosen item to the prompt command,
// the typed answer to the host's relay, and from there as a changed record to the engine.
TEST_F(StickerUiHostTest, TheStickerMenuPopsWithItsKeysAndAnOpacityAnswerReachesTheSticker) {
  CStickerManager manager;
  // Layer 2 is no sticker layer here: the menu has no ordering entries.
  ASSERT_EQ(manager.ShowStickerMenu(2, 1), 0u);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const plat::PopupMenu& shown = backend.ShownMenus().back().menu;
  ASSERT_EQ(shown.items.size(), 7u);
  EXPECT_EQ(shown.items[1].kind, plat::PopupMenuItem::Kind::Separator);
  EXPECT_EQ(shown.items[5].kind, plat::PopupMenuItem::Kind::Separator);
  EXPECT_EQ(shown.items[6].label, "Delete sticker");
  int32_t value = -1;
  // The host keeps the layer and sticker as keys under the menu's id, so the choice can find its
  // sticker later. The same key asked of the library menu, which is not shown, must fail.
  ASSERT_TRUE(host.GetMenuEntry(stickermenu::kStickerMenu, stickermenu::kLayerKey, &value));
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(host.GetMenuEntry(stickermenu::kStickerMenu, stickermenu::kStickerKey, &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(host.GetMenuEntry(stickermenu::kLibraryMenu, stickermenu::kLayerKey, &value));

  // "Opacity..." chosen: the prompt command runs with the opacity in percent and its keys.
  Choose({4});
  ASSERT_EQ(ui->prompts, 1);
  // The engine's 0.8 is shown as a percentage: 0.8 times 100 gives "80".
  EXPECT_EQ(ui->promptText, gCString(u"80"));
  EXPECT_EQ(ui->numericMode, 0);
  const std::vector<CKV4DialogCustomData>& keys = ui->promptKeys;
  // The keys travel with the prompt: the command that opened it, then layer 2 and sticker 1. The
  // relay is the prompt's sender, so the answer comes back to it and not to the manager directly.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, kDialogKeyCommand);
  EXPECT_EQ(keys[0].value, 3000000556);
  EXPECT_EQ(keys[1].value, 2);
  EXPECT_EQ(keys[2].value, 1);
  EXPECT_EQ(ui->promptSender, host.DialogRelay());
  EXPECT_EQ(manager.MenuLayer(), 2);
  EXPECT_EQ(manager.MenuSticker(), 1);

  // The prompt answers the relay as it answers any owner: itself and the typed text.
  CKV3Pane prompt;
  // A bare pane given the caught keys takes the place of the real prompt; the relay reads them
  // from the pane it is handed.
  for (const CKV4DialogCustomData& key : keys) ASSERT_EQ(prompt.CustomData().Add(key), 0u);
  struct Typed {
    const char16_t* text;
    float opacity;
  };
  // The typed percentage is divided by 100 and held to 0 to 1: 45 gives 0.45, 500 would be 5 and
  // becomes 1, -3 becomes 0.
  for (const Typed& typed : {Typed{u"45", 0.45f}, Typed{u"500", 1.0f}, Typed{u"-3", 0.0f}}) {
    gCString text(typed.text);
    (void)host.DialogRelay()->HandleMessage(stickermenu::kPromptAnswer,
                                            reinterpret_cast<uint64_t>(&prompt),
                                            reinterpret_cast<uint64_t>(&text), 1);
    ASSERT_FALSE(engine.applied.empty());
    EXPECT_FLOAT_EQ(engine.applied.back().opacity, typed.opacity);
  }
  // Another prompt's answer is not the opacity's.
  CKV3Pane other;
  // Same relay, same kind of message, but a different command key: the relay must drop the answer,
  // so the count of applied records stays put.
  ASSERT_EQ(AddCustomData(&other.CustomData(), kDialogKeyCommand, 3000000278), 0u);
  const size_t applied = engine.applied.size();
  gCString text(u"10");
  (void)host.DialogRelay()->HandleMessage(stickermenu::kPromptAnswer,
                                          reinterpret_cast<uint64_t>(&other),
                                          reinterpret_cast<uint64_t>(&text), 1);
  EXPECT_EQ(engine.applied.size(), applied);
}

TEST_F(StickerUiHostTest, TheLibraryMenuHoldsItsCommandsAndCategoriesAndOpensAChosenSheet) {
  WriteUserSheet("Mine", "dots", 0x51, 2);
  CStickerManager manager;
  ASSERT_EQ(manager.ShowLibraryMenu(), 0u);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const plat::PopupMenu& shown = backend.ShownMenus().back().menu;
  ASSERT_GE(shown.items.size(), 4u);  // two commands, the divider, the categories
  EXPECT_EQ(shown.items[0].label, "Create Sticker Sheet");
  EXPECT_EQ(shown.items[1].label, "Add Sticker Category");
  int mineAt = -1;
  for (size_t i = 2; i < shown.items.size(); ++i)
    if (shown.items[i].kind == plat::PopupMenuItem::Kind::SubMenu && shown.items[i].label == "Mine")
      mineAt = static_cast<int>(i);
  ASSERT_GE(mineAt, 0);
  CKV3ResourceCollection* library = host.GetLibraryCollection();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->GetRecentFiles().CountNow(), 0);
  // The sheet chosen from its category: read, and noted as recently used.
  Choose({mineAt, 0});
  EXPECT_EQ(library->GetRecentFiles().CountNow(), 1);

  // A category-like menu id of another menu is not the library's to run.
  ASSERT_EQ(manager.ShowStickerMenu(2, 1), 0u);
  // The sticker menu is now the current one, so an id in the style of a library category must
  // answer 0 and leave the recent list at one entry.
  const uint32_t category = library->GetCategoryAt(0)->GetId();
  EXPECT_EQ(host.ActivateLibraryMenuItem(category + 100, 100), 0);
  EXPECT_EQ(library->GetRecentFiles().CountNow(), 1);
}

// The stickers pod held down shows the library's menu, and its importer entry opens the sticker
// importer on the main window's backdrop through the UI manager's open message.
TEST_F(StickerUiHostTest, TheStickersPodShowsTheLibraryMenuWhoseImporterEntryOpensTheImporter) {
  auto* backdrop = dynamic_cast<CBackdrop*>(window->GetRootWidget());
  ASSERT_NE(backdrop, nullptr);
  ui->SetBackdrop(backdrop);
  CStickerManager manager;
  EXPECT_FALSE(TheAppPodHost().ShowStickerMenu(nullptr, nullptr)) << "no manager: no menu";
  EXPECT_TRUE(backend.ShownMenus().empty());
  engine.stickers = &manager;
  ASSERT_TRUE(TheAppPodHost().ShowStickerMenu(nullptr, nullptr));
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const plat::PopupMenu& shown = backend.ShownMenus().back().menu;
  ASSERT_GE(shown.items.size(), 3u);
  EXPECT_EQ(shown.items[2].label, "Import Sticker Sheet from Images...");
  // The importer is made on demand: none exists until its entry, item 2, is chosen.
  EXPECT_EQ(ui->GetStickerImporter(), nullptr);
  Choose({2});
  CStickerImportDlg* importer = ui->GetStickerImporter();
  ASSERT_NE(importer, nullptr);
  EXPECT_TRUE(importer->IsShown());
  CWidget* panel = backdrop->FindChildByName(gCString(u"Sticker Importer"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel, importer->GetRootWidget());
  EXPECT_EQ(panel->GetParent(), backdrop);
  CWidget* preview = panel->FindChildByName(gCString(u"Preview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetId(), sticker_import_ids::kPreview);
  importer->Close();
  // The manager is a local of this test and the engine is not, so the pointer must not outlast it.
  engine.stickers = nullptr;
}

TEST_F(StickerUiHostTest, AnImporterThatCannotBeMadeFromTheMenuEntryAnswersNoMemory) {
  ui->SetBackdrop(dynamic_cast<CBackdrop*>(window->GetRootWidget()));
  uint32_t entry = sticker_import_ids::kMenuEntryText;
  {
    // Allocation fails only inside this block. Afterwards no half-made importer may remain, and
    // the same command must succeed when it is run again.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(host.RunCommand(StickerCommand::kLibraryCommand, &entry), kStatusNoMemory);
  }
  EXPECT_EQ(ui->GetStickerImporter(), nullptr);
  EXPECT_EQ(host.RunCommand(StickerCommand::kLibraryCommand, &entry), kStatusOk);
  ASSERT_NE(ui->GetStickerImporter(), nullptr);
  EXPECT_TRUE(ui->GetStickerImporter()->IsShown());
  ui->GetStickerImporter()->Close();
}
