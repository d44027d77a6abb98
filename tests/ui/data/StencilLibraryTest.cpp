// The stencil library in the running program's form: the stencil manager's library made by the
// interface's stencil host over file location 0xFF004108, its items chosen from the library
// menu, its item test, the import of a file into a category, its state in the settings file and
// a stencil's mask added to it through the add-to-category dialog's answer.
#include <memory>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/StencilUiData.h"

namespace librarytest {
namespace {

constexpr uint32_t kStencilLoadCommand = 0xB2DFA1DDu;
constexpr uint32_t kLoadStencilCommand = 0xB2DFA100u;  // the library menu's first entry
constexpr uint32_t kAddToLibraryItem = 3000000355u;

// What the stream-load command was given while it ran.
struct StreamLoadSeen {
  uint32_t mode = 99;
  std::string name;
  bool image = false;
  int32_t x = 0, y = 0;
};

class StencilLibrary : public LibraryStand {
 protected:
  void SetUp() override {
    LibraryStand::SetUp();
    SetStrings(uidatatest::kLocationFolderStrings);
    SetStrings(uidatatest::kLocationNameStrings);
    SetStrings({{232, "Guides"},
                {3000000346u, "folder"},
                {3000000234u, "import failed"},
                {3000000235u, "name taken"},
                {3000000238u, "not an image"},
                {kAddToLibraryItem, "Add to library"}});
    for (const char* folder : {"/Documents", "/Pictures"})
      std::filesystem::create_directories(home + folder);
    ASSERT_EQ(locations.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations);
    SetStencilUiHost(&TheUiStencilHost());
    commandHost.onCommand = [this](uint32_t id, void* parameters, gCCmdTarget*) {
      if (id != kStencilLoadCommand || parameters == nullptr) return;
      auto* request = static_cast<StencilRequest*>(parameters);
      StreamLoadSeen seen;
      seen.mode = request->kind;
      seen.name = Utf8(request->name);
      seen.image = request->stream != nullptr && IsKnownImageFormat(request->stream);
      seen.x = request->x;
      seen.y = request->y;
      loads.push_back(seen);
    };
  }
  void TearDown() override {
    SetStencilUiHost(nullptr);
    LibraryStand::TearDown();
  }
  static void WritePng(const std::string& path) {
    CImage image;
    ASSERT_EQ(image.Create(5, 4), kStatusOk);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(SaveImageToFile(gCFRef(Text(path)), &image, Text("PNG"), DefaultImageSaveParams),
              kStatusOk);
  }
  std::string Library() const { return program + "Resources/Stencils/"; }
  uint32_t CategoryId(CKV3FrisketManager& manager, const char* name) {
    CKV3ResourceCategory* category = manager.GetLibrary()->GetCategoryByName(Text(name));
    EXPECT_NE(category, nullptr) << name;
    return category ? category->GetId() : 0xFFFFFFFFu;
  }
  // A library menu choice as the menu manager hands it to its owner.
  static int64_t Choose(CKV3FrisketManager& manager, uint32_t menuId, uint32_t itemId) {
    return manager.HandleMessage(kMsgFrisketLibraryChoice, menuId, itemId, 1);
  }
  std::vector<uint32_t> CommandIds() const {
    std::vector<uint32_t> ids;
    for (const NotedCommand& c : commandHost.commands) ids.push_back(c.id);
    return ids;
  }

  CKV3FileLocationManager locations;
  std::vector<StreamLoadSeen> loads;
};

TEST_F(StencilLibrary, AChosenItemLoadsInItsCategorysModeAndJoinsTheRecentList) {
  WritePng(Library() + "Guides/Arc.png");
  WritePng(Library() + "Shapes/Star.png");
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  ASSERT_NE(manager.GetLibrary(), nullptr);
  const uint32_t guides = CategoryId(manager, "Guides");
  const uint32_t shapes = CategoryId(manager, "Shapes");
  // The category of text 232 gives mask and edge, any other mask only; the file is open and
  // read as an image, placed at random.
  EXPECT_EQ(Choose(manager, 100 + guides, 100), kStatusHandled);
  EXPECT_EQ(Choose(manager, 100 + shapes, 100), kStatusHandled);
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].mode, 1u);
  EXPECT_EQ(loads[0].name, "Arc");
  EXPECT_TRUE(loads[0].image);
  EXPECT_EQ(loads[0].x, -1);
  EXPECT_EQ(loads[0].y, -1);
  EXPECT_EQ(loads[1].mode, 0u);
  EXPECT_EQ(loads[1].name, "Star");
  CKV3ResourceCategory& recent = manager.GetLibrary()->GetRecentFiles();
  ASSERT_EQ(recent.CountNow(), 2);
  gCString first;
  recent.GetItem(0)->GetName(&first);
  EXPECT_EQ(Utf8(first), "Star");
  // An item or category that is not there loads nothing.
  EXPECT_EQ(Choose(manager, 100 + shapes, 105), kStatusHandled);
  EXPECT_EQ(manager.OnLibraryItemChosen(manager.GetLibrary(), shapes, 5), kStatusBadParameter);
  EXPECT_EQ(manager.OnLibraryItemChosen(manager.GetLibrary(), 4444, 0), kStatusBadParameter);
  // A file gone since the scan: its open's status, nothing loaded.
  std::filesystem::remove(Library() + "Guides/Arc.png");
  EXPECT_NE(manager.OnLibraryItemChosen(manager.GetLibrary(), guides, 0), kStatusOk);
  EXPECT_EQ(loads.size(), 2u);
  // The menu's own entries are commands, run without parameter or sender.
  commandHost.commands.clear();
  EXPECT_EQ(Choose(manager, kStencilLibraryMenu, kLoadStencilCommand), kStatusHandled);
  ASSERT_EQ(commandHost.commands.size(), 1u);
  EXPECT_EQ(commandHost.commands[0].id, kLoadStencilCommand);
  EXPECT_EQ(commandHost.commands[0].parameters, nullptr);
  EXPECT_EQ(commandHost.commands[0].sender, nullptr);
}

TEST_F(StencilLibrary, TheRecentListKeepsTheTenLastChosen) {
  for (int i = 0; i < 12; ++i) WritePng(Library() + "Shapes/S" + std::to_string(10 + i) + ".png");
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  const uint32_t shapes = CategoryId(manager, "Shapes");
  for (uint32_t i = 0; i < 12; ++i) (void)Choose(manager, 100 + shapes, 100 + i);
  ASSERT_EQ(loads.size(), 12u);
  CKV3ResourceCategory& recent = manager.GetLibrary()->GetRecentFiles();
  ASSERT_EQ(recent.CountNow(), 10);
  gCString first, last;
  recent.GetItem(0)->GetName(&first);
  recent.GetItem(9)->GetName(&last);
  EXPECT_EQ(Utf8(first), "S21");
  EXPECT_EQ(Utf8(last), "S12");
}

TEST_F(StencilLibrary, TheItemTestRefusesTheFolderPictureInAnyCase) {
  WritePng(Library() + "Shapes/Folder.png");
  WritePng(Library() + "Shapes/star.png");
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  // The category's own picture is no stencil: the library leaves it out.
  CKV3ResourceCategory* shapes =
      manager.GetLibrary()->GetCategoryById(CategoryId(manager, "Shapes"));
  ASSERT_NE(shapes, nullptr);
  ASSERT_EQ(shapes->GetItemCount(), 1);
  gCString only;
  shapes->GetItem(0)->GetName(&only);
  EXPECT_EQ(Utf8(only), "star");
  const struct {
    const char* name;
    uint32_t answer;
  } cases[] = {{"folder", 0}, {"FOLDER", 0}, {"Folder", 0}, {"folder2", 1}, {"star", 1}, {"", 1}};
  const auto& test = manager.GetLibrary()->GetItemTest();
  ASSERT_TRUE(static_cast<bool>(test));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(manager.TestLibraryItem(Text(c.name)), c.answer);
    // The collection's callback reaches the same test by the file's name.
    EXPECT_EQ(test(gCFRef(Text(root + "/" + c.name + ".png"))), c.answer);
  }
  // The string table's text decides, not a name built in.
  SetStrings({{3000000346u, "Cover"}});
  EXPECT_EQ(manager.TestLibraryItem(Text("cover")), 0u);
  EXPECT_EQ(manager.TestLibraryItem(Text("folder")), 1u);
}

TEST_F(StencilLibrary, ImportCopiesImagesAndReportsTakenNamesAndOtherFiles) {
  WritePng(Library() + "Shapes/Seed.png");
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  const uint32_t shapes = CategoryId(manager, "Shapes");
  CKV3ResourceCategory* category = manager.GetLibrary()->GetCategoryById(shapes);
  const std::string user = PathOf(*category->GetUserFolder(1));
  Touch(user + "Taken.png", "old bytes");
  WritePng(root + "/Taken.png");
  WritePng(root + "/Fresh.png");
  Touch(root + "/text.png", "plain text, not a picture");
  const struct {
    std::string chosen;
    const char* reported;
  } cases[] = {{"", nullptr},  // cancelled
               {root + "/Taken.png", "name taken"},
               {root + "/text.png", "not an image"},
               {root + "/missing.png", "import failed"},
               {root + "/Fresh.png", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    HeadlessMessageBoxes().Clear();
    ui.messages.clear();
    plat::FileDialogAnswer answer;
    answer.chosen = !c.chosen.empty();
    answer.path = c.chosen;
    answer.filterIndex = 1;
    dialogs.QueueAnswer(answer);
    EXPECT_EQ(manager.ImportStencilFile(shapes), kStatusOk);
    if (c.reported) {
      ASSERT_EQ(Reported().size(), 1u);
      EXPECT_NE(Reported()[0].find(c.reported), std::string::npos) << Reported()[0];
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_TRUE(Reported().empty());
    }
  }
  EXPECT_EQ(Slurp(user + "Taken.png"), "old bytes");
  EXPECT_TRUE(Exists(user + "Fresh.png"));
  EXPECT_FALSE(Exists(user + "text.png"));
  // Rescanned: the new file is an item, and the panes hear of it with the category's id.
  EXPECT_NE(category->FindItemByName(Text("Fresh")), nullptr);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].id, kMsgFrisketLibraryFileAdded);
  EXPECT_EQ(ui.messages[0].b, shapes);
  // No such category: nothing is asked.
  EXPECT_EQ(manager.ImportStencilFile(98765), kStatusCreateFailed);
}

TEST_F(StencilLibrary, TheStateGoesIntoTheSettingsFile) {
  WritePng(Library() + "Shapes/Star.png");
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  (void)Choose(manager, 100 + CategoryId(manager, "Shapes"), 100);
  gCMemFile settings;
  EXPECT_EQ(
      manager.HandleMessage(kMsgFrisketWriteSettings, 0, reinterpret_cast<uint64_t>(&settings), 1),
      0);
  uint32_t tag = 0;
  (void)settings.Rewind();
  ASSERT_EQ(settings.ReadUInt32(&tag), kStatusOk);
  EXPECT_EQ(tag, kStencilLibraryRecord);
}

TEST_F(StencilLibrary, WithoutAnInterfaceThereIsNoLibraryAndChoicesDoNothing) {
  SetStencilUiHost(nullptr);
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  EXPECT_EQ(manager.GetLibrary(), nullptr);
  EXPECT_EQ(Choose(manager, kStencilLibraryMenu, kLoadStencilCommand), kStatusHandled);
  EXPECT_EQ(Choose(manager, 100, 100), kStatusHandled);
  EXPECT_TRUE(commandHost.commands.empty());
  EXPECT_EQ(manager.ImportStencilFile(0), kStatusCreateFailed);
  // The library's menu needs its text list: none in this program's resources.
  EXPECT_EQ(manager.ShowLibraryMenu(), kStatusCreateFailed);
  EXPECT_EQ(manager.GetLibraryMenu(), nullptr);
}

TEST_F(StencilLibrary, AStencilsMaskIsAddedToTheCategoryTheDialogAnswers) {
  WritePng(Library() + "Shapes/Star.png");
  CKV3FrisketManager manager;
  ASSERT_EQ(manager.Init(nullptr), kStatusOk);
  auto* mask = new CImage8();  // the stencil takes it over as its level 0
  ASSERT_EQ(mask->Create(12, 9), kStatusOk);
  {
    CImNav8 nav(mask);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 12; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 20 + y);
  }
  CFrisketWidget stencil;
  ASSERT_EQ(stencil.SetStencilImage(*mask), kStatusOk);
  stencil.SetManager(&manager);
  // The menu item opens the add-to-category dialog on the library, as a PNG with its id.
  CKV4AddToCategorySetup asked;
  commandHost.onCommand = [&asked](uint32_t id, void* parameters, gCCmdTarget*) {
    if (id != kShowAddItemToCategory || parameters == nullptr) return;
    const auto* setup = static_cast<CKV4AddToCategorySetup*>(parameters);
    asked.collection = setup->collection;
    asked.value = setup->value;
    asked.title = setup->title;
    asked.extension = setup->extension;
  };
  EXPECT_EQ(stencil.HandleMenuCommand(0xC800, kAddToLibraryItem), kStatusOk);
  EXPECT_EQ(CommandIds(), std::vector<uint32_t>{kShowAddItemToCategory});
  EXPECT_EQ(asked.collection, manager.GetLibrary());
  EXPECT_EQ(asked.value, kAddToLibraryItem);
  EXPECT_EQ(Utf8(asked.title), "Add to library");
  EXPECT_EQ(Utf8(asked.extension), ".png");
  // The answer: the file in the category's user folder, which is rescanned with notice.
  CKV3ResourceCategory* shapes = manager.GetLibrary()->GetCategoryByName(Text("Shapes"));
  const std::string user = PathOf(*shapes->GetUserFolder(1));
  const gCFPath other(Text(user + "Other.png"), PathKind::kFile);
  CKV4AddToCategorySetup foreign;
  foreign.value = 12345;  // another dialog's answer
  (void)stencil.HandleMessage(0xFF001066u, reinterpret_cast<uint64_t>(&foreign),
                              reinterpret_cast<uint64_t>(&other), 1);
  EXPECT_FALSE(Exists(user + "Other.png"));
  ui.messages.clear();
  const gCFPath leaf(Text(user + "Leaf.png"), PathKind::kFile);
  (void)stencil.HandleMessage(0xFF001066u, reinterpret_cast<uint64_t>(&asked),
                              reinterpret_cast<uint64_t>(&leaf), 1);
  CImage8 back;
  ASSERT_EQ(LoadImageFromFile(gCFRef(Text(user + "Leaf.png")), &back), kStatusOk);
  EXPECT_EQ(back.GetWidth(), 12);
  EXPECT_EQ(back.GetHeight(), 9);
  EXPECT_NE(shapes->FindItemByName(Text("Leaf")), nullptr);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].id, kMsgCategoryScanned);
  // Through uintptr_t, as the stencil sends it: gcc's 32-bit build sign-extends a pointer cast
  // straight to 64 bits, and natively run its stack lies above 2 GiB.
  EXPECT_EQ(
      ui.messages[0].a,
      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(&stencil))));
  EXPECT_EQ(ui.messages[0].b, shapes->GetId());
  // A ruler has no mask to add: nothing is asked.
  commandHost.commands.clear();
  CFrisketWidget ruler;
  ruler.SetKind(FrisketKind::kRuler);
  ruler.SetManager(&manager);
  EXPECT_EQ(ruler.HandleMenuCommand(0xC801, kAddToLibraryItem), kStatusOk);
  EXPECT_TRUE(commandHost.commands.empty());
  stencil.SetManager(nullptr);
  ruler.SetManager(nullptr);
}

}  // namespace
}  // namespace librarytest
