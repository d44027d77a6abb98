// The package creator in the real main window with the program's packed trees: a group's
// header pressed at the X server folds it, and the first button writes the package, which our
// reader reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageCreator.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageFileGroup.h"
#include "ui/panes/CKV3YesNoDialog.h"
#include "ui/panes/CStringPrompt.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace creatorgui {
namespace {

namespace pc = package_creator_ids;

gCString CreatorGuiText(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

// Shows the text prompts and questions the creator asks as the real panes, over its window.
class CreatorGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    asked.push_back(id);
    if (root == nullptr || parameters == nullptr) return 0;
    if (id == 0xB2DFA199u) {
      prompt = std::make_unique<CStringPrompt>();
      if (prompt->Create(sender, root, 0) == 0)
        (void)prompt->Open(0, 1, reinterpret_cast<uint64_t>(parameters), sender);
    } else if (id == 0xB2DFA19Du) {
      question = std::make_unique<CKV3YesNoDialog>();
      if (question->Create(sender, root, 0) == 0)
        (void)question->Open(0, 1, reinterpret_cast<uint64_t>(parameters), sender);
    }
    return 0;
  }
  CWidget* root = nullptr;
  std::vector<uint32_t> asked;
  std::unique_ptr<CStringPrompt> prompt;
  std::unique_ptr<CKV3YesNoDialog> question;
};

class CreatorOwner : public gCCmdTarget {};

class PackageCreatorGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    root_path_ = temp_.Path();
    data_ = std::make_unique<ScopedEnvVar>("XDG_DATA_HOME", root_path_ + "/data");
    gCFile strings;
    const gCFRef bsf(CreatorGuiText(std::string(testpaths::kBuiltResources) + "/system.bsf"));
    ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetMenus(&menus_);
    plat::SetActiveDialogs(&dialogs_);
  }
  // In the open menu, `downs` presses of Down (the first reaches the first open entry) and Enter;
  // then the choice goes to the menu manager.
  bool ChooseInMenu(int downs) {
    for (int i = 0; i < downs; ++i) {
      x_.Key("Down", true);
      x_.Key("Down", false);
      plat::SleepMs(20);
    }
    x_.Key("Return", true);
    x_.Key("Return", false);
    return TakeMenuChoice();
  }
  // A small picture written by our image writer.
  static void WritePicture(const std::string& path, int32_t width) {
    CImage picture(width, 3);
    gCMemFile png;
    ASSERT_EQ(SaveImageAs(&png, &picture, CreatorGuiText("PNG"), DefaultImageSaveParams),
              kStatusOk);
    std::ofstream(path, std::ios::binary) << std::string(
        reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize()));
  }
  // Waits for the window's menu choice and hands it to the menu manager, as the UI manager does.
  bool TakeMenuChoice() {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (plat::MicroClock() - start < 5'000'000) {
      if (!backend_->PeekMessage(m)) {
        plat::SleepMs(2);
        continue;
      }
      if (m.id == plat::msg::MenuCommand) {
        (void)menus_.HandleMenuMessage(m);
        return true;
      }
      CWinWindow::DispatchWindowMessage(m);
    }
    return false;
  }
  // The window as the display server shows it, kept beside the test.
  void Shoot(const char* file) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    (void)PumpUntil([] { return false; }, 100'000);
    if (!Gtk().CaptureClient(window_->GetHandle(), pixels, w, h)) return;
    CImage image(w, h);
    CImNav out(&image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out.Row(y)[x] = 0xFF000000u | pixels[static_cast<size_t>(y * w + x)];
    out.Release();
    widgetgui::SaveShot(image, file);
  }
  void RemoveTargets() override {
    host_.prompt.reset();
    host_.question.reset();
    GetUiDataManagers().SetMenus(nullptr);
    plat::SetActiveDialogs(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    data_.reset();
    SetUiHost(nullptr);
  }
  CreatorGuiHost host_;
  CreatorOwner owner_;
  ScopedTempFolder temp_;
  std::string root_path_;
  std::unique_ptr<ScopedEnvVar> data_;
  CKV3FileLocationManager locations_;
  CKV3MenuManager menus_;
  plat::HeadlessDialogs dialogs_;
};

TEST_F(PackageCreatorGui, AHeaderPressFoldsItsGroupAndTheFirstButtonWritesThePackage) {
  const std::string leaf = root_path_ + "/leaf.png";
  WritePicture(leaf, 5);
  CKV3PackageCreator pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  PackageCreatorProject& project = pane.Project();
  project.SetPackageName(CreatorGuiText("Garden"));
  ASSERT_EQ(project.AddGroup(3, CreatorGuiText("Leaves"), 0xFFFFFFFFu), 0);
  ASSERT_EQ(project.AddFile(0, CreatorGuiText(leaf), true), kStatusOk);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  ASSERT_EQ(pane.RowWidgets().Count(), 2);

  CWidget* header = pane.RowWidgets()[0];
  Click(ScreenPoint(pane, header));
  ASSERT_TRUE(PumpUntil([&] { return project.Rows()[0].collapsed; })) << "the press folded nothing";
  EXPECT_EQ(pane.RowWidgets()[1]->IsVisible(), 0u);

  const std::string target = root_path_ + "/garden.kpk";
  plat::FileDialogAnswer answer;
  answer.chosen = true;
  answer.path = target;
  answer.filterIndex = 1;
  dialogs_.QueueAnswer(answer);
  CKV2Control* write = pane.FindControl(pc::kWriteButton);
  ASSERT_NE(write, nullptr);
  Click(ScreenPoint(pane, write->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(target); }))
      << "the first button wrote nothing";
  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(CreatorGuiText(target))), kStatusOk);
  EXPECT_EQ(std::string(package.GetName().ToUtf8().CStr()), "Garden");
  ASSERT_EQ(package.Groups().Count(), 1);
  EXPECT_EQ(package.Groups()[0]->Entries().Count(), 1);
  (void)pane.Close(0, 1, 0);
}

// The header's fields answer a person's clicks, an instant one (press and release together, as
// a touchpad's tap) and one held 100 ms: the name asks with its prompt and takes the typed name,
// the byline and the description ask with theirs, and the picture asks for a file. Before, their
// widgets took no button and the clicks went nowhere.
TEST_F(PackageCreatorGui, TheHeadersFieldsAnswerInstantAndHeldClicks) {
  host_.root = root_;
  CKV3PackageCreator pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  Shoot("package-creator-header-before.png");
  const auto heldClick = [this](IPoint at) {
    x_.MoveTo(at.x, at.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    // Held at the server: the press's own loop takes both as they come.
    x_.Button(1, true);
    plat::SleepMs(100);
    x_.Button(1, false);
  };
  const auto asked = [this](uint32_t command) {
    return std::find(host_.asked.begin(), host_.asked.end(), command) != host_.asked.end();
  };
  const auto at = [&pane](uint32_t id) {
    CKV2Control* control = pane.FindControl(id);
    return control != nullptr ? control->GetWidget() : nullptr;
  };
  struct Field {
    uint32_t id;
    bool held;
    uint32_t command;  // what it asks with; 0: the file dialog
    const char* what;
  };
  const Field fields[] = {
      {pc::kNameLabel, false, 0xB2DFA199u, "the name"},
      {pc::kBylineLabel, true, 0xB2DFA199u, "the byline"},
      {pc::kDescriptionBox, false, 0xB2DFA19Au, "the description"},
      {pc::kPreview, true, 0, "the picture"},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.what);
    CWidget* widget = at(field.id);
    ASSERT_NE(widget, nullptr);
    host_.asked.clear();
    host_.prompt.reset();
    const size_t dialogs = dialogs_.Requests().size();
    if (field.held)
      heldClick(ScreenPoint(pane, widget));
    else
      Click(ScreenPoint(pane, widget));
    if (field.command != 0) {
      EXPECT_TRUE(PumpUntil([&] { return asked(field.command); })) << "the click asked nothing";
    } else {
      EXPECT_TRUE(PumpUntil([&] { return dialogs_.Requests().size() > dialogs; }))
          << "the click asked for no file";
    }
    if (field.id != pc::kNameLabel) {
      // A prompt that asked is let go with Escape.
      if (host_.prompt != nullptr && host_.prompt->open != 0) {
        Press("Escape");
        EXPECT_TRUE(PumpUntil([&] { return host_.prompt->open == 0; }));
      }
      continue;
    }
    // The name prompt, answered with the keys.
    ASSERT_TRUE(PumpUntil([&] { return host_.prompt != nullptr && host_.prompt->open != 0; }));
    ASSERT_TRUE(Shown(*host_.prompt));
    Shoot("package-creator-name-prompt.png");
    for (const char* key : {"g", "a", "r", "d", "e", "n"}) {
      Press(key);
      (void)PumpUntil([] { return false; }, 50'000);
    }
    Press("Return");
    EXPECT_TRUE(PumpUntil([&] { return pane.Project().PackageName() == CreatorGuiText("garden"); }))
        << "the typed name was not taken";
  }
  Shoot("package-creator-header-after.png");
  (void)pane.Close(0, 1, 0);
}

// The kinds' menu opened by a real click and its stencils entry chosen with the keys, the
// group's name typed into the real prompt; then Done with that change unsaved asks, and the
// question's second button closes the creator without saving.
TEST_F(PackageCreatorGui, AKindChosenInTheMenuAndANameTypedMakeAGroupAndDoneAsks) {
  host_.root = root_;
  CKV3PackageCreator pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  CKV2Control* add = pane.FindControl(pc::kAddGroupButton);
  ASSERT_NE(add, nullptr);
  Click(ScreenPoint(pane, add->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); })) << "the click opened no menu";
  ASSERT_NE(menus_.CurrentMenu(), nullptr);
  ASSERT_EQ(menus_.CurrentMenu()->items.size(), 12u);
  // The first Down reaches the first entry; three more the stencils.
  ASSERT_TRUE(ChooseInMenu(4)) << "no choice came back";
  ASSERT_TRUE(PumpUntil([&] { return host_.prompt != nullptr && host_.prompt->open != 0; }))
      << "no name was asked for";
  ASSERT_TRUE(Shown(*host_.prompt));
  for (const char* key : {"l", "e", "a", "f"}) {
    Press(key);
    (void)PumpUntil([] { return false; }, 50'000);
  }
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return pane.Project().Rows().size() == 1; }))
      << "the typed name made no group";
  EXPECT_EQ(std::string(pane.Project().Rows()[0].name.ToUtf8().CStr()), "leaf");
  EXPECT_EQ(pane.Project().Rows()[0].kind, 3u);
  ASSERT_EQ(pane.RowWidgets().Count(), 1);
  EXPECT_EQ(pane.FindControl(pc::kWriteButton)->IsEnabled(), 1u);

  CKV2Control* done = pane.FindControl(pc::kDoneButton);
  ASSERT_NE(done, nullptr);
  Click(ScreenPoint(pane, done->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return host_.question != nullptr && host_.question->open != 0; }))
      << "closing with a change asked nothing";
  EXPECT_EQ(pane.open, 1u);
  ASSERT_TRUE(Shown(*host_.question));
  CWidget* discard = host_.question->GetRootWidget()->FindChildById(kYesNoSecondButton);
  ASSERT_NE(discard, nullptr);
  Click(ScreenPoint(*host_.question, discard));
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "the second answer kept it open";
  EXPECT_TRUE(dialogs_.Requests().empty()) << "nothing was saved";
}

// The project menu's one entry open for an empty project, "Load Project...", chosen with the keys:
// the project names a file that is gone, the question lists it, and its second button writes
// the list where the save dialog says.
TEST_F(PackageCreatorGui, ALoadedProjectsMissingFileIsListedAndWrittenOut) {
  host_.root = root_;
  const std::string project = root_path_ + "/gone.kpp";
  const std::string gone = root_path_ + "/gone.png";
  {
    PackageCreatorProject source;
    ASSERT_EQ(source.AddGroup(3, CreatorGuiText("Gone"), 0xFFFFFFFFu), 0);
    WritePicture(gone, 3);
    ASSERT_EQ(source.AddFile(0, CreatorGuiText(gone), false), kStatusOk);
    ASSERT_EQ(source.SaveProject(CreatorGuiText(project)), kStatusOk);
    std::filesystem::remove(gone);
  }
  CKV3PackageCreator pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  CKV2Control* menu = pane.FindControl(pc::kProjectMenuButton);
  ASSERT_NE(menu, nullptr);
  Click(ScreenPoint(pane, menu->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); })) << "the click opened no menu";
  plat::FileDialogAnswer answer;
  answer.chosen = true;
  answer.path = project;
  answer.filterIndex = 1;
  dialogs_.QueueAnswer(answer);
  // Every other entry is greyed: the first Down reaches "Load Project...".
  ASSERT_TRUE(ChooseInMenu(1)) << "no choice came back";
  ASSERT_TRUE(PumpUntil([&] { return host_.question != nullptr && host_.question->open != 0; }))
      << "the missing file was not asked about";
  EXPECT_EQ(pane.Project().MissingFiles().Count(), 1);
  ASSERT_TRUE(Shown(*host_.question));
  const std::string list = root_path_ + "/missing.txt";
  answer.path = list;
  dialogs_.QueueAnswer(answer);
  CWidget* write = host_.question->GetRootWidget()->FindChildById(kYesNoSecondButton);
  ASSERT_NE(write, nullptr);
  Click(ScreenPoint(*host_.question, write));
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(list); })) << "no list was written";
  std::ifstream in(list, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i];
  EXPECT_NE(text.find(gone + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(pane.open, 1u);
  (void)pane.Close(0, 1, 0);
}

// Files dropped with the pointer over a group's row, at the X server: the drop manager finds
// the row under the pointer and the pictures join that group; over the preview a picture
// becomes the package's preview. The drop itself is handed to the drop manager as the program
// does when the window reports one.
TEST_F(PackageCreatorGui, FilesDroppedOnAGroupsRowJoinItAndOnThePreviewSetIt) {
  CKV3DropManager drops;
  GetUiDataManagers().SetDrops(&drops);
  struct Restore {
    ~Restore() { GetUiDataManagers().SetDrops(nullptr); }
  } restore;
  const std::string leaf = root_path_ + "/leaf.png", bark = root_path_ + "/bark.png";
  WritePicture(leaf, 5);
  WritePicture(bark, 7);
  CKV3PackageCreator pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  PackageCreatorProject& project = pane.Project();
  ASSERT_EQ(project.AddGroup(3, CreatorGuiText("Leaves"), 0xFFFFFFFFu), 0);
  ASSERT_EQ(project.AddGroup(3, CreatorGuiText("Bark"), 0xFFFFFFFFu), 1);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  ASSERT_EQ(pane.RowWidgets().Count(), 2);

  const IPoint over = ScreenPoint(pane, pane.RowWidgets()[1]);
  x_.MoveTo(over.x, over.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  gCArray<gCString> names;
  ASSERT_EQ(names.Add(CreatorGuiText(leaf)), kStatusOk);
  ASSERT_EQ(names.Add(CreatorGuiText(bark)), kStatusOk);
  ASSERT_EQ(drops.HandleDroppedFiles(&names), kStatusOk);
  ASSERT_EQ(project.Rows().size(), 4u) << "the drop reached no row";
  EXPECT_EQ(std::string(project.Rows()[1].name.ToUtf8().CStr()), "Bark");
  EXPECT_EQ(project.Rows()[2].groupId, project.Rows()[1].groupId);
  EXPECT_EQ(project.Rows()[3].groupId, project.Rows()[1].groupId);
  EXPECT_EQ(project.Preview(), nullptr);

  CWidget* preview = pane.GetContentWidget()->FindChildById(pc::kPreview);
  ASSERT_NE(preview, nullptr);
  const IPoint onPreview = ScreenPoint(pane, preview);
  x_.MoveTo(onPreview.x, onPreview.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  gCArray<gCString> picture;
  ASSERT_EQ(picture.Add(CreatorGuiText(bark)), kStatusOk);
  ASSERT_EQ(drops.HandleDroppedFiles(&picture), kStatusOk);
  ASSERT_NE(project.Preview(), nullptr) << "the drop on the preview set nothing";
  EXPECT_EQ(project.Rows().size(), 4u);
  (void)pane.Close(0, 1, 0);
}

}  // namespace
}  // namespace creatorgui
