// The gradient setting over the program's tree: the swatch's skin and size rule, the clicks and
// menu entries with their commands and senders, the library's answers, loading and saving a
// gradient file (the save written whole and put in place at once), and the swatch's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PackedWorld.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/CImWidget.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4GradientControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV4AddToCategorySetup.h"

namespace controltest {
namespace gradient_control_test {
namespace {

using G = CKV4GradientControl;
namespace fs = std::filesystem;

class LibraryPane : public CKV3UIBaseObject {};

class GradientUiHost : public RecordingUiHost {
 public:
  struct Command {
    uint32_t id = 0;
    gCCmdTarget* sender = nullptr;
    uint32_t value = 0;
    std::u16string title;
    std::u16string extension;
    CKV3ResourceCollection* collection = nullptr;
  };
  // The parameters are read as a setup only for the add command, because the pointer says nothing
  // about its own type. Title and extension are copied into the record, so they stay readable
  // after the sender's setup is gone.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    Command c;
    c.id = id;
    c.sender = sender;
    if (id == kShowAddItemToCategory && parameters != nullptr) {
      const auto* setup = static_cast<const CKV4AddToCategorySetup*>(parameters);
      c.value = setup->value;
      c.title = setup->title.Text();
      c.extension = setup->extension.Text();
      c.collection = setup->collection;
    }
    sent.push_back(c);
    return 0;
  }
  // Answers for the library pane alone. The control accepts a library choice only when it comes
  // from the object returned here.
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget*, uint32_t, CWidget*) override {
    return id == G::kLibraryPane ? library : nullptr;
  }
  std::vector<Command> sent;
  CKV3UIBaseObject* library = nullptr;
};

class FakeGradientHost : public GradientControlHost {
 public:
  CKV3ResourceCollection* GetGradientLibrary() override { return collection; }
  GradientColours GetColours() override {
    GradientColours c;
    c.first[0] = 1.0f;
    c.second[2] = 1.0f;
    return c;
  }
  // Only notes the request and opens no file. The answer that would follow, a list of loaded
  // gradients, is sent by hand in LoadedGradientsMakeTheFirstCurrent.
  void LoadGradientFile(gCCmdTarget* sender, uint32_t flag) override {
    loads.push_back({sender, flag});
  }
  CKV3ResourceCollection* collection = nullptr;
  std::vector<std::pair<gCCmdTarget*, uint32_t>> loads;
};

// The engine's gradient manager as the control sees it through 0xFF00117F.
class GradientEngine : public gCCmdTarget {
 public:
  // b holds the address of a gradient pointer. Flag 0 reads and any other flag sets.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id != G::kCurrentGradient || b == 0) return 0;
    auto** slot = reinterpret_cast<CGradientDef**>(b);
    if (flag == 0) {
      // Hands out the engine's own gradient, not a copy, so a change made through the pointer
      // shows in current without a set. With no current gradient the slot is left untouched, so
      // the asker has to start it at null.
      if (hasCurrent) *slot = &current;
      return 0;
    }
    // Counted before the slot is checked, so a test expecting no set also catches one sent with a
    // null gradient.
    ++sets;
    // Copies into current, so the engine does not hold on to the sender's gradient, which may be a
    // local of the test.
    return *slot != nullptr ? current.CopyFrom(**slot) : kStatusBadParameter;
  }
  CGradientDef current;
  bool hasCurrent = true;
  int sets = 0;
};

// Adds a point that carries its own colour, so the result does not hang on the host's two colours.
// A failed ASSERT leaves only this helper, not the calling test.
void AddColour(CGradientDef& g, float position, float r, float gr, float b) {
  KVGradientPoint point;
  point.position = position;
  point.midpoint = 0.5f;
  point.colourSource = kGradientOwnColour;
  point.red = r;
  point.green = gr;
  point.blue = b;
  ASSERT_EQ(g.ColourPoints().AddKey(point), kStatusOk);
}

class GradientWorld : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    SetControlMenuShower(&menus_);
    SetUiHost(&ui_);
    SetGradientControlHost(&gradients_);
    SetEngineCommandTarget(&engine_);
    SetMessageBoxHost(&boxes_);
    ui_.library = &pane_;
    root_->SetBackgroundColour(0xFFD8DCE2u);
    AddColour(engine_.current, 0.0f, 1.0f, 0.5f, 0.0f);
    AddColour(engine_.current, 1.0f, 0.1f, 0.2f, 0.9f);
    // Comes last so that whatever the control asks for while attaching finds the hosts and a
    // two-point gradient in place.
    ASSERT_TRUE(Make(24));
  }
  void TearDown() override {
    // The control goes first, while the hosts it may still call are installed.
    control_.reset();
    SetMessageBoxHost(nullptr);
    SetEngineCommandTarget(nullptr);
    SetGradientControlHost(nullptr);
    SetControlMenuShower(nullptr);
    PackedControlResources::TearDown();
  }
  ::testing::AssertionResult Make(int32_t swatchHeight) {
    // Also used to rebuild within a test: the old control is destroyed before the widget it was
    // attached to is deleted.
    control_.reset();
    if (widget_ != nullptr) (void)root_->DeleteChild(widget_, 0);
    widget_ = CWidget::Create(150240, nullptr, nullptr);
    if (widget_ == nullptr) return ::testing::AssertionFailure() << "no tree";
    (void)root_->AddChild(widget_, 0);
    (void)widget_->SetPosition(10, 10, 0);
    (void)widget_->FindChildById(G::kSwatchId)->SetHeight(swatchHeight, 0);
    // Made only after the swatch has its height, because Attach accepts or refuses the tree by
    // that height.
    control_ = std::make_unique<CKV4GradientControl>();
    control_->SetWidget(widget_);
    control_->SetOwner(&owner_);
    control_->SetControlId(150240);
    const gCStatus status = control_->Attach(0);
    if (status != 0) return ::testing::AssertionFailure() << status;
    return ::testing::AssertionSuccess();
  }
  // The child is turned into a gCCmdTarget pointer before it becomes an integer, since the address
  // of the base part can differ from that of the whole object and the receiver can only read it
  // back as the base type.
  void Click(CKV2Control* child) {
    (void)control_->HandleMessage(
        control_msg::kClick, reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(child)), 0, 1);
  }
  // The library at `root`: a program folder and a user folder, each with a "Basic" category.
  void MakeLibrary(const std::string& root) {
    fs::create_directories(root + "/program/Basic");
    fs::create_directories(root + "/user/Basic");
    gCString p, u;
    ASSERT_EQ(p.AssignUtf8((root + "/program/").c_str()), 0u);
    ASSERT_EQ(u.AssignUtf8((root + "/user/").c_str()), 0u);
    const gCFolderRef program(p), user(u);
    collection_ = std::make_unique<CKV3ResourceCollection>();
    // Decides by a file's content, not its extension, whether it belongs in the library.
    collection_->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
      return IsGradientFileStream(file) ? 1u : 0u;
    });
    ASSERT_EQ(collection_->Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
    // Set only once Init has succeeded. The fake host merely borrows the pointer, and collection_
    // keeps ownership.
    gradients_.collection = collection_.get();
  }
  // Reads in binary so that no line ending is translated. A missing file gives an empty string,
  // the same as an empty file.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Plays the answer to the add command: the setup names the menu entry it belongs to and the
  // reference names the file to write. Both are locals, so they are good only during the call.
  void AddedToCategory(uint32_t value, const std::string& path) {
    CKV4AddToCategorySetup setup;
    setup.value = value;
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
    gCFRef ref(text);
    (void)control_->HandleMessage(G::kAddedToCategory, reinterpret_cast<uintptr_t>(&setup),
                                  reinterpret_cast<uintptr_t>(&ref), 1);
  }
  // Plays a pick in the library. The pane is passed as the sender, which the control compares with
  // the pane its UI host knows.
  void Chosen(gCCmdTarget* pane, const std::string& path) {
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
    gCFRef ref(text);
    (void)control_->HandleMessage(G::kItemChosen, reinterpret_cast<uintptr_t>(pane),
                                  reinterpret_cast<uintptr_t>(&ref), 1);
  }
  CImage* SwatchImage() {
    auto* swatch = dynamic_cast<CImWidget*>(widget_->FindChildById(G::kSwatchId));
    if (swatch == nullptr) return nullptr;
    // The pixels can be read only once the image is unpacked.
    if (swatch->IsImageCompressed()) (void)swatch->DecompressImage();
    return swatch->GetImage();
  }

  rowfake::RecordingMenus menus_;
  GradientUiHost ui_;
  FakeGradientHost gradients_;
  GradientEngine engine_;
  gCHeadlessMessageBoxes boxes_;
  LibraryPane pane_;
  // Declared before collection_ and so destroyed after it: the collection is gone before the
  // folder it was built over.
  ScopedTempFolder temp_;
  std::unique_ptr<CKV3ResourceCollection> collection_;
  // Belongs to the tree under root_ and is replaced by each call of Make.
  CWidget* widget_ = nullptr;
  std::unique_ptr<CKV4GradientControl> control_;
};

// 28 lies between the two good heights and is still refused, so the rule is an exact match and not
// a range.
TEST_F(GradientWorld, TheSwatchMustBe24Or30High) {
  for (const auto& [height, status] :
       {std::pair{24, 0u}, std::pair{30, 0u}, std::pair{28, 22u}, std::pair{0, 22u}}) {
    SCOPED_TRACE(height);
    const ::testing::AssertionResult made = Make(height);
    EXPECT_EQ(static_cast<bool>(made), status == 0u) << made.message();
    if (status == 0u) {
      EXPECT_EQ(control_->GetKind(), ControlKind::kGradientControl);
      ASSERT_NE(control_->GetSwatchButton(), nullptr);
      ASSERT_NE(control_->GetMenuButton(), nullptr);
      CImage* image = SwatchImage();
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetHeight(), height);
    }
  }
}

TEST_F(GradientWorld, ClicksAndMenuEntriesRunTheirCommands) {
  Click(control_->GetSwatchButton());
  ASSERT_EQ(ui_.sent.size(), 1u);
  EXPECT_EQ(ui_.sent[0].id, G::kShowEditor);
  // The editor is opened without a sender, while the library and add commands below name the
  // control, which is where their answers arrive.
  EXPECT_EQ(ui_.sent[0].sender, nullptr);
  Click(control_->GetMenuButton());
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(menus_.requests[0].menuId, G::kMenuId);
  EXPECT_EQ(menus_.requests[0].placement, 6u);
  EXPECT_EQ(menus_.requests[0].at, (IPoint{-1, -1}));
  EXPECT_EQ(menus_.requests[0].checkedValue, 0xFFFFFFFFu);
  EXPECT_EQ(menus_.requests[0].owner, static_cast<gCCmdTarget*>(control_.get()));
  ASSERT_NE(menus_.requests[0].list, nullptr);
  EXPECT_EQ(menus_.requests[0].list->Count(), 4);
  // Needed before the cases run, since the add entry sends nothing while the host has no library.
  MakeLibrary(temp_.Path());
  gCCmdTarget* self = control_.get();
  struct Case {
    uint32_t menu;
    uint32_t value;
    uint32_t command;  // 0: none
    gCCmdTarget* sender;
  };
  // Menu and entry must both match. The last two cases each spoil one of them: an unknown entry in
  // the control's own menu, then a known entry in a foreign one. Both are still answered with 2,
  // as taken, but run no command.
  const Case cases[] = {
      {G::kMenuId, G::kEditEntry, G::kShowEditor, nullptr},
      {G::kMenuId, G::kLibraryEntry, G::kShowLibrary, self},
      {G::kMenuId, G::kAddEntry, kShowAddItemToCategory, self},
      {G::kMenuId, 3000000671u, 0, nullptr},
      {150825, G::kEditEntry, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ui_.sent.clear();
    EXPECT_EQ(control_->HandleControlMessage(control_msg::kPopupCommand, c.menu, c.value, 1), 2);
    if (c.command == 0) {
      EXPECT_TRUE(ui_.sent.empty());
      continue;
    }
    ASSERT_EQ(ui_.sent.size(), 1u);
    EXPECT_EQ(ui_.sent[0].id, c.command);
    EXPECT_EQ(ui_.sent[0].sender, c.sender);
  }
  (void)control_->HandleControlMessage(control_msg::kPopupCommand, G::kMenuId, G::kAddEntry, 1);
  // The last case in the table sent nothing and the list was cleared before it, so the single
  // command here is the add just made.
  ASSERT_EQ(ui_.sent.size(), 1u);
  EXPECT_EQ(ui_.sent[0].value, G::kAddEntry);
  EXPECT_EQ(ui_.sent[0].title, u"Add to the Library...");
  EXPECT_EQ(ui_.sent[0].extension, u".kgr");
  EXPECT_EQ(ui_.sent[0].collection, collection_.get());
  // Without the gradient manager's library no place is asked for.
  gradients_.collection = nullptr;
  ui_.sent.clear();
  (void)control_->HandleControlMessage(control_msg::kPopupCommand, G::kMenuId, G::kAddEntry, 1);
  EXPECT_TRUE(ui_.sent.empty());
  // Loading goes to the UI manager with the control as sender.
  (void)control_->HandleControlMessage(control_msg::kPopupCommand, G::kMenuId, G::kLoadEntry, 1);
  // Exactly one load, so none of the entries tried earlier reached the gradient host.
  ASSERT_EQ(gradients_.loads.size(), 1u);
  EXPECT_EQ(gradients_.loads[0].first, self);
  EXPECT_EQ(gradients_.loads[0].second, 1u);
}

TEST_F(GradientWorld, SavingIntoTheLibraryRenamesAndRescans) {
  MakeLibrary(temp_.Path());
  const std::string path = temp_.Path() + "/user/Basic/Sunset.kgr";
  // Another value, or no current gradient: nothing written, nothing said.
  AddedToCategory(3000000678u, path);
  EXPECT_FALSE(fs::exists(path));
  // The engine now leaves the slot alone, so the control has nothing to write and gives up without
  // a message box.
  engine_.hasCurrent = false;
  AddedToCategory(G::kAddEntry, path);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(boxes_.Shown().empty());
  engine_.hasCurrent = true;
  // The pointer is used again after the save, so the rescan has to keep this category object and
  // refresh its items.
  CKV3ResourceCategory* basic = collection_->GetCategoryByName(gCString(u"Basic"));
  ASSERT_NE(basic, nullptr);
  const int32_t before = basic->GetItemCount();
  AddedToCategory(G::kAddEntry, path);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_TRUE(boxes_.Shown().empty());
  // The name comes from the file name without folder and extension, so Sunset.kgr gives Sunset. It
  // lands in the engine's own gradient through the pointer the engine handed out.
  EXPECT_EQ(std::u16string(engine_.current.GetName().Text()), u"Sunset");
  EXPECT_EQ(basic->GetItemCount(), before + 1);
  CGradientDef read;
  gCFile file;
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
  const gCFRef ref(text);
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  ASSERT_EQ(ReadGradientFile(&read, &file), 0u);
  (void)file.Close();
  // Finding the name in the file as well shows that the rename comes before the write.
  EXPECT_EQ(std::u16string(read.GetName().Text()), u"Sunset");
  EXPECT_EQ(read.ColourPoints().Count(), 2);
}

TEST_F(GradientWorld, ASaveLeavesNoTailAndAFailedOneLeavesTheOldFile) {
  MakeLibrary(temp_.Path());
  const std::string path = temp_.Path() + "/user/Basic/Long.kgr";
  // Forty more points, at 0 to 0.975 in steps of 0.025, make the first file clearly longer than
  // the one written over it.
  for (int i = 0; i < 40; ++i) {
    AddColour(engine_.current, static_cast<float>(i) / 40.0f, 0.2f, 0.4f, 0.6f);
  }
  AddedToCategory(G::kAddEntry, path);
  const std::string longBytes = Bytes(path);
  // An empty result would mean that nothing was written, and the size comparison below would then
  // prove nothing.
  ASSERT_FALSE(longBytes.empty());
  // A shorter gradient over it: exactly its own bytes, as a fresh file of it holds them.
  engine_.current.Clear();
  AddColour(engine_.current, 0.0f, 0.0f, 0.0f, 0.0f);
  AddedToCategory(G::kAddEntry, path);
  const std::string shortBytes = Bytes(path);
  EXPECT_LT(shortBytes.size(), longBytes.size());
  // With the old file gone there is nothing to leave a tail. The path is the same, and so is the
  // name stored in the gradient, so the two short files must agree byte for byte.
  fs::remove(path);
  AddedToCategory(G::kAddEntry, path);
  EXPECT_EQ(Bytes(path), shortBytes);
  {
    CGradientDef read;
    gCFile file;
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
    const gCFRef ref(text);
    ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    EXPECT_EQ(ReadGradientFile(&read, &file), 0u);
    EXPECT_EQ(read.ColourPoints().Count(), 1);
    (void)file.Close();
  }
  // A write that fails leaves the old file byte for byte, and says so.
  for (int i = 0; i < 40; ++i) AddColour(engine_.current, static_cast<float>(i) / 41.0f, 1, 1, 1);
  // The gradient is long again by now, so a write that wrongly succeeded would change the file's
  // bytes. Clearing the boxes leaves only the failure's own message to count.
  boxes_.Clear();
  {
    // Everything the test hands over is made before allocations start failing.
    CKV4AddToCategorySetup setup;
    setup.value = G::kAddEntry;
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
    const gCFRef ref(text);
    // Declared last in the block, so it is also the first to go, and the checks after the block
    // can allocate again.
    ScopedAllocFailure failing(1, true);
    (void)control_->HandleMessage(G::kAddedToCategory, reinterpret_cast<uintptr_t>(&setup),
                                  reinterpret_cast<uintptr_t>(&ref), 1);
  }
  EXPECT_EQ(Bytes(path), shortBytes);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

TEST_F(GradientWorld, ALibraryChoiceLoadsOnlyFromTheLibraryPane) {
  MakeLibrary(temp_.Path());
  const std::string path = temp_.Path() + "/user/Basic/Blue.kgr";
  engine_.current.Clear();
  AddColour(engine_.current, 0.5f, 0.0f, 0.0f, 1.0f);
  AddedToCategory(G::kAddEntry, path);
  // Emptied after the save, so the name and the point found later can only have come from the
  // file.
  engine_.current.Clear();
  // Of the same class as pane_, so the refusal rests on which object sent the choice and not on
  // its type.
  LibraryPane other;
  Chosen(&other, path);
  // Still 0 although a save has run: saving renames through the engine's pointer and sends no set.
  EXPECT_EQ(engine_.sets, 0);
  Chosen(&pane_, path);
  EXPECT_EQ(engine_.sets, 1);
  EXPECT_EQ(std::u16string(engine_.current.GetName().Text()), u"Blue");
  EXPECT_EQ(engine_.current.ColourPoints().Count(), 1);
  // What is no gradient file is reported with the load text; the gradient stays.
  const std::string stray = temp_.Path() + "/user/Basic/stray.kgr";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the control reads it.
  std::ofstream(stray) << "not a gradient";
  boxes_.Clear();
  Chosen(&pane_, stray);
  EXPECT_EQ(engine_.sets, 1);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(boxes_.Shown()[0].text.find(u"could not be opened"), std::u16string::npos);
  Chosen(&pane_, temp_.Path() + "/missing.kgr");
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  // Neither the stray file nor the missing one reached the engine, so the gradient loaded from
  // Blue.kgr is still current.
  EXPECT_EQ(engine_.sets, 1);
}

TEST_F(GradientWorld, LoadedGradientsMakeTheFirstCurrent) {
  CGradientDef loaded;
  AddColour(loaded, 0.25f, 0.0f, 1.0f, 0.0f);
  (void)loaded.SetName(gCString(u"Green"));
  gCArray<CGradientDef*> none;
  (void)control_->HandleMessage(G::kGradientsLoaded, 0, reinterpret_cast<uintptr_t>(&none), 1);
  gCArray<CGradientDef*> nullFirst;
  ASSERT_EQ(nullFirst.Add(nullptr), 0u);
  (void)control_->HandleMessage(G::kGradientsLoaded, 0, reinterpret_cast<uintptr_t>(&nullFirst), 1);
  // An empty list and a list whose first entry is null both end before any set is sent.
  EXPECT_EQ(engine_.sets, 0);
  gCArray<CGradientDef*> some;
  ASSERT_EQ(some.Add(&loaded), 0u);
  (void)control_->HandleMessage(G::kGradientsLoaded, 0, reinterpret_cast<uintptr_t>(&some), 1);
  EXPECT_EQ(engine_.sets, 1);
  EXPECT_EQ(std::u16string(engine_.current.GetName().Text()), u"Green");
}

TEST_F(GradientWorld, GoldenGradientSwatch) {
  // A null gradient is refused with status 6, and the call below then draws normally.
  EXPECT_EQ(control_->ShowGradient(nullptr, 0), 6u);
  EXPECT_EQ(control_->ShowGradient(&engine_.current, 0), 0u);
  root_->SetReady();
  EXPECT_TRUE(shot::WindowMatches(root_, "gradient-swatch.png", 0, 0, 220, 50));
  // Reversed, the ends swap.
  CImage* image = SwatchImage();
  ASSERT_NE(image, nullptr);
  // Row 12 is the middle of the 24-pixel swatch, and column 4 stays clear of its very edge. The
  // colour is kept by value because the next ShowGradient redraws the swatch.
  const uint32_t left = reinterpret_cast<uint32_t*>(image->GetPixels())[12 * image->GetWidth() + 4];
  EXPECT_EQ(control_->ShowGradient(&engine_.current, 1), 0u);
  // Fetched again because redrawing may have replaced the image, which would leave the old pointer
  // stale.
  image = SwatchImage();
  const int32_t w = image->GetWidth();
  // Column w - 5 mirrors column 4: in a row 100 wide, 4 and 95 are equally far from their ends.
  // Reversed, the colour first seen at the left must appear there.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(image->GetPixels())[12 * w + w - 5], left);
}

}  // namespace
}  // namespace gradient_control_test
}  // namespace controltest
