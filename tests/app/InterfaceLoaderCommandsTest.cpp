// The commands that load from a file the user picks, and the texts the commands take from the
// interface string table: the stencil, ruler and guide loaders hand the chosen image on with
// their kind; the painting-size dialog and the category prompts show the command's own text.
#include <filesystem>
#include <fstream>

#include "InterfaceCommandsWorld.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace ifcmdloader {

using ifcmd::Event;
using ifcmd::InterfaceCommandsWorld;

// Fixture for commands that need a real folder tree, string table and file dialog. SetUp goes from
// the folders to the string file and then to the managers, because each step reads what the one
// before it left; TearDown takes back the global pointers before the fixture's members are
// destroyed.
class LoaderCommands : public InterfaceCommandsWorld {
 protected:
  void SetUp() override {
    InterfaceCommandsWorld::SetUp();
    // The global dialog pointer refers to a member of this fixture, so TearDown must withdraw it
    // before that member dies.
    plat::SetActiveDialogs(&dialogs);
    InstallImageCodecs();
    // The codec tables are emptied before they are enumerated, so each test fills them afresh; 0
    // is the success answer. The first test needs them to write its PNG.
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    for (const char* sub : {"/Documents", "/Pictures", "/lang"})
      std::filesystem::create_directories(temp.Path() + sub);
    // String 207 names the file written under /lang further down, so the two spellings have to
    // stay the same.
    for (auto [id, text] : {std::pair<uint32_t, const char16_t*>{284, u"Content"},
                            {231, u"Resources:Stencils:|Stencils"},
                            {207, u"ui.bsf"}})
      SetAppString(id, text);
    // The interface strings: the commands' own texts.
    gCMemFile ui;
    for (auto [id, text] : {std::pair<uint32_t, const char16_t*>{0xB2DFA0A6u, u"Painting Size"},
                            {0xB2DFA0E0u, u"Add Swatch Category"},
                            {0xB2DFA165u, u"Add Gradient Category"}})
      ASSERT_EQ(WriteStringRecord(&ui, id, gCString(), gCString(text)), 0u);
    {
      // The inner block closes the stream, which flushes the string records to disk before
      // LoadResourceFiles reads them.
      std::ofstream out(temp.Path() + "/lang/ui.bsf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(ui.GetData()),
                static_cast<std::streamsize>(ui.GetSize()));
    }
    const std::string lang = temp.Path() + "/lang/";
    // The folder text is captured by value because the callback is kept by the manager and must
    // not refer to a local of SetUp.
    manager->SetLanguageFolderSource(
        [lang](gCFolderRef* out) { return gCFPath::SetPathString(out, Text(lang)); });
    (void)manager->LoadResourceFiles();  // the strings load; there is no resource file here
    // Whatever the load reported is dropped here, so that a test finding no boxes or errors is
    // judging its own commands.
    boxes.Clear();
    manager->errors.clear();
    // The UI manager's own file location manager, the only manager made here.
    for (uint32_t slot = 0; slot < kUiManagerSlots; ++slot)
      SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
    // This maker has to be in place before CreateManagers runs, and after the loop that empties
    // the slots, or the loop would remove it again.
    SetUiManagerMaker(UiManagerSlot::kFileLocation, [](CKV3UIManager&) -> CKV3UIBaseObject* {
      auto* locations = new CKV3FileLocationManager();
      (void)locations->Init();
      // The same object is both returned to the UI manager and published in the global data
      // managers.
      GetUiDataManagers().SetFileLocations(locations);
      return locations;
    });
    ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  }
  void TearDown() override {
    SetUiManagerMaker(UiManagerSlot::kFileLocation, nullptr);
    plat::SetActiveDialogs(nullptr);
    InterfaceCommandsWorld::TearDown();
  }
  static gCString Text(const std::string& utf8) {
    gCString text;
    (void)text.AssignUtf8(utf8.c_str());
    return text;
  }
  // Queues one answer for one file dialog; a test calls it once before each command that is to
  // find a file chosen.
  void Choose(const std::string& path) {
    plat::FileDialogAnswer answer;
    answer.chosen = true;
    answer.path = path;
    answer.filterIndex = 1;
    dialogs.QueueAnswer(answer);
  }

  // Declared ahead of the three variables because their initialisers call temp.Path(). Members are
  // destroyed in reverse order, so the variables go before the folder does.
  ScopedTempFolder temp;
  ScopedEnvVar home{"HOME", temp.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", temp.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", temp.Path() + "/data"};
  plat::HeadlessDialogs dialogs;
};

TEST_F(LoaderCommands, StencilRulerAndGuideLoadersHandOnTheChosenImageWithTheirKind) {
  const std::string png = temp.Path() + "/Documents/shape.png";
  {
    // A real 6 by 5 image is saved, so the chosen path leads to a file that can be decoded.
    CImage image;
    ASSERT_EQ(image.Create(6, 5), kStatusOk);
    ASSERT_EQ(SaveImageToFile(gCFRef(Text(png)), &image, gCString(u"PNG"), DefaultImageSaveParams),
              kStatusOk);
  }
  for (uint32_t kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Choose(png);
    // The three command ids follow one another in the order of the kinds: kind 2 runs 0xB2DFA102.
    EXPECT_EQ(Run(0xB2DFA100u + kind), 0u);
    const std::vector<Event> sent = log.Of('F', 0xB2DFA1DDu);
    // One event in each round, not a growing count, because the log holds only what the latest Run
    // caused.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].words, (std::vector<uint32_t>{kind, 1u}));
  }
  // A cancelled choice loads nothing and shows nothing.
  dialogs.QueueAnswer(plat::FileDialogAnswer{});
  EXPECT_EQ(Run(0xB2DFA101u), 0u);
  EXPECT_TRUE(log.Of('F', 0xB2DFA1DDu).empty());
  EXPECT_TRUE(boxes.Shown().empty());
  // Three choices and one cancellation make four requests, which proves that the cancelled command
  // did ask.
  EXPECT_EQ(dialogs.Requests().size(), 4u);
}

TEST_F(LoaderCommands, DialogsAndPromptsShowTheCommandsOwnText) {
  CProjectInfo info;
  // The painting-size command opens its dialog only when the engine hands out a project info, so a
  // default one is enough here.
  engine.AnswerPointer(0xFF000005u, &info);
  EXPECT_EQ(Run(0xB2DFA0A6u), 0u);
  ASSERT_EQ(manager->prompts.size(), 1u);
  EXPECT_EQ(manager->prompts[0].promptText, u"Painting Size");
  manager->prompts.clear();
  for (auto [id, text] : {std::pair<uint32_t, const char16_t*>{0xB2DFA0E0u, u"Add Swatch Category"},
                          {0xB2DFA165u, u"Add Gradient Category"}}) {
    EXPECT_EQ(Run(id), 0u);
    ASSERT_EQ(manager->prompts.size(), 1u);
    EXPECT_EQ(manager->prompts[0].promptText, text);
    EXPECT_EQ(manager->prompts[0].textId, 0xFFFFFFFFu) << "the text is given, not an id";
    // Emptied after each command, so that the size check and index 0 always concern the prompt
    // just opened.
    manager->prompts.clear();
  }
}

}  // namespace ifcmdloader
