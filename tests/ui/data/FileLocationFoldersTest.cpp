// The folders of every kind: program, user and start folder and the proposed save name, with
// the user's folders redirected into a scratch tree; the sixteen file-type records.
#include <filesystem>

#include "UiDataTestSupport.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"

namespace uidatatest {
namespace {

// Checks the folder rules of the location manager inside a scratch tree. Most tests call its
// static functions directly and need no manager object; the folder and name texts registered in
// SetUp are what those functions build their paths and names from.
class FileLocationFolders : public DataStand {
 protected:
  void SetUp() override {
    DataStand::SetUp();
    SetStrings(kLocationFolderStrings);
    SetStrings(kLocationNameStrings);
  }
  // These helpers give the expected paths with a closing slash, so a folder or file name can be
  // appended directly.
  std::string Content() const { return data + "/Kolvane/Content/"; }
  std::string Settings() const { return config + "/Kolvane/"; }
  std::string Documents() const { return home + "/Documents/"; }
  std::string Pictures() const { return home + "/Pictures/"; }
};

// The folder columns hold short patterns whose first letter names a root folder; the test below
// expands them. An empty program or user pattern means that the call must fail with
// kStatusBadParameter.
struct LocationCase {
  FileLocationId id;
  const char* program;  // "" when the kind has none (6)
  const char* user;     // "" when the kind has none (6)
  const char* start;
  // Empty when the kind proposes no name for saving.
  const char* name;
};

TEST_F(FileLocationFolders, EveryKindHasItsFoldersAndProposedName) {
  // P: the program folder, C: the content folder, S: the settings folder, D: Documents,
  // X: Pictures, A: the user data folder.
  const LocationCase cases[] = {
      {kLocationPaintings, "D/Paintings/", "D/Paintings/", "D/Paintings/", "Untitled.ptg"},
      {kLocationOpenedImages, "X/", "X/", "X/", ""},
      {kLocationCanvasPresets, "P/Resources/Canvas Presets/", "C/Canvas Presets/", "D/",
       "Canvas.cpr"},
      {kLocationPaperImages, "P/Resources/Papers/", "C/Papers/", "D/", "Paper.png"},
      {kLocationStickerSheets, "P/Resources/Stickers/", "C/Stickers/", "D/", "Sheet.sks"},
      {kLocationSwatches, "P/Resources/Samples/", "C/Samples/", "C/Samples/", "Samples.sam"},
      {kLocationCustomPickers, "P/Resources/Pickers/", "C/Pickers/", "D/", "Picker.png"},
      {kLocationStencils, "P/Resources/Stencils/", "C/Stencils/", "D/", "Stencil.png"},
      {kLocationLooseStencils, "", "", "C/Stencils/", "Stencil.png"},
      {kLocationSizePresets, "P/Resources/Sizes/", "C/Sizes/", "D/", "Sizes.szp"},
      {kLocationSizePresetFiles, "P/Resources/Sizes/", "C/Sizes/", "C/Sizes/", "Sizes.szp"},
      {kLocationExportedImages, "X/", "X/", "X/", "Untitled"},
      {kLocationShortcuts, "P/Resources/Shortcuts/", "S/Shortcuts/", "S/Shortcuts/", "Keys.kys"},
      {kLocationPresetIcons, "D/", "D/", "D/", ""},
      {kLocationToolPresets, "", "C/Presets/", "D/", ""},
      {kLocationFilterPlugins, "P/Resources/Filters/", "C/Filters/", "C/Filters/", ""},
      {kLocationContentRoot, "", "C/", "D/", ""},
      {kLocationStickerImages, "", "", "X/", ""},
      {kLocationBrushFiles, "", "", "D/", ""},
      {kLocationInstalledPackages, "", "C/Packages/", "D/", ""},
      {kLocationPackageFiles, "", "", "D/", "Untitled"},
      {kLocationPackageTexts, "", "", "D/", ""},
      {kLocationPreviewImages, "", "", "D/", ""},
      {kLocationPackageProjects, "", "", "D/", ""},
      {kLocationScripts, "P/Scripts/", "A/Scripts/", "A/Scripts/", "Untitled"},
      {kLocationGradients, "P/Resources/Gradients/", "C/Gradients/", "D/", "Untitled"},
      {kLocationToolboxFiles, "C/Toolboxes/", "C/Toolboxes/", "D/", "Untitled"},
      {kLocationPatterns, "P/Resources/Patterns/", "C/Patterns/", "X/", "Untitled"},
      {kLocationStylusFiles, "S/Styluses/", "S/Styluses/", "D/", "Untitled"},
  };
  // A new kind without a row in the table makes this fail.
  ASSERT_EQ(std::size(cases), kLocationCount);
  // The letter picks the root and the text after the slash is appended: "C/Papers/" becomes the
  // content folder plus "Papers/", while "X/" leaves nothing to append and means Pictures itself.
  const auto expand = [this](const std::string& pattern) {
    // An empty pattern has to return early, since substr(2) throws on a string shorter than two
    // characters.
    if (pattern.empty()) return pattern;
    const std::string rest = pattern.substr(2);
    switch (pattern[0]) {
      case 'P':
        return program + rest;
      case 'C':
        return Content() + rest;
      case 'S':
        return Settings() + rest;
      case 'D':
        return Documents() + rest;
      case 'X':
        return Pictures() + rest;
      // Takes the letter A, and would also take a mistyped letter, which then shows up as a wrong
      // path.
      default:
        return data + "/Kolvane/" + rest;
    }
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    gCFolderRef folder;
    const gCStatus programStatus = CKV3FileLocationManager::GetFolder(c.id, &folder);
    if (*c.program == 0) {
      EXPECT_EQ(programStatus, kStatusBadParameter);
    } else {
      ASSERT_EQ(programStatus, kStatusOk);
      EXPECT_EQ(PathOf(folder), expand(c.program));
      // A folder of the program's own stays as it is; a user folder standing in is made.
      EXPECT_EQ(std::filesystem::is_directory(expand(c.program)), c.program[0] != 'P');
    }
    gCFolderRef user;
    // The last argument 0 asks for the path without making the folder.
    const gCStatus userStatus = CKV3FileLocationManager::GetDefaultFolder(c.id, &user, 0);
    if (*c.user == 0) {
      EXPECT_EQ(userStatus, kStatusBadParameter);
    } else {
      ASSERT_EQ(userStatus, kStatusOk);
      EXPECT_EQ(PathOf(user), expand(c.user));
    }
    gCFolderRef start;
    // Every kind has a start folder, even one with neither a program nor a user folder, so there
    // is no empty case here.
    ASSERT_EQ(CKV3FileLocationManager::GetStartFolder(c.id, &start), kStatusOk);
    EXPECT_EQ(PathOf(start), expand(c.start));
    EXPECT_EQ(Utf8(CKV3FileLocationManager::GetDefaultFileName(c.id)), c.name);
  }
  gCFolderRef none;
  // An id that belongs to no kind gets the same status as a kind that lacks the folder asked for.
  EXPECT_EQ(CKV3FileLocationManager::GetFolder(0xFF004100u, &none), kStatusBadParameter);
  EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(0xFF00411Eu, &none, 1), kStatusBadParameter);
}

TEST_F(FileLocationFolders, UserFoldersAreMadeOnlyWhenAsked) {
  gCFolderRef folder;
  // Not asked: nothing at all is made, not even the user data and settings folders above.
  for (FileLocationId id : {kLocationCanvasPresets, kLocationScripts, kLocationShortcuts,
                            kLocationToolPresets, kLocationInstalledPackages}) {
    ASSERT_EQ(CKV3FileLocationManager::GetDefaultFolder(id, &folder, 0), kStatusOk) << id;
    // The path is filled in although nothing exists on disk yet.
    EXPECT_TRUE(folder.IsSet()) << id;
  }
  EXPECT_FALSE(std::filesystem::exists(data + "/Kolvane"));
  EXPECT_FALSE(std::filesystem::exists(config + "/Kolvane"));
  ASSERT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationCanvasPresets, &folder, 0),
            kStatusOk);
  // Asking with 0 again still creates nothing, so the directory found below can only come from the
  // call with 1.
  EXPECT_FALSE(std::filesystem::exists(Content() + "Canvas Presets"));
  ASSERT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationCanvasPresets, &folder, 1),
            kStatusOk);
  // The parents did not exist either, as checked above, so the call with 1 makes the whole chain
  // down to the folder.
  EXPECT_TRUE(std::filesystem::is_directory(Content() + "Canvas Presets"));
  // A folder that cannot be made: a file stands where it would go.
  std::ofstream(Content() + "Papers") << "in the way";
  // The blocking file could be written only because the step before had made the content folder;
  // this check depends on that order.
  EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationPaperImages, &folder, 1),
            kStatusCreateFailed);
}

// Opens two default folders that cannot be had, one blocked by a file and one that the kind does
// not have. Both calls return kStatusOk, and the failures are seen only in the message boxes.
TEST_F(FileLocationFolders, AFolderThatCannotBeOpenedIsReported) {
  gCHeadlessMessageBoxes boxes;
  // The host is a local object, so it is unregistered again before the test ends. The boxes it
  // collected can still be read after that.
  SetMessageBoxHost(&boxes);
  SetStrings({{3000000233u, "The folder could not be opened."}});
  std::filesystem::create_directories(Content());
  std::ofstream(Content() + "Stencils") << "in the way";
  CKV3FileLocationManager manager;
  EXPECT_EQ(manager.OpenDefaultFolder(kLocationStencils), kStatusOk) << "reported, not returned";
  EXPECT_EQ(manager.OpenDefaultFolder(kLocationStickerImages), kStatusOk) << "no user folder";
  SetMessageBoxHost(nullptr);
  // One box for each call, so the kind without a user folder is reported as well and not silently
  // passed over.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[0].text.find(u"The folder could not be opened."), std::u16string::npos);
}

// Runs the same two calls under changing environment values within one process, so a path kept
// from an earlier call would fail the next row.
TEST_F(FileLocationFolders, DataAndSettingsFoldersFollowTheEnvironmentOnEveryCall) {
  struct Case {
    const char* name;
    // No value means that the variable is removed for this row, not set to empty text.
    std::optional<std::string> config;
    std::optional<std::string> data;
    std::string settingsFolder;
    std::string dataFolder;
  };
  // A relative value is treated as if the variable were unset: "config" still leads to
  // .config/Kolvane below the home folder.
  const Case cases[] = {
      {"redirected", config, data, config + "/Kolvane/", data + "/Kolvane/"},
      {"unset", std::nullopt, std::nullopt, home + "/.config/Kolvane/",
       home + "/.local/share/Kolvane/"},
      {"relative", std::string("config"), std::string("data"), home + "/.config/Kolvane/",
       home + "/.local/share/Kolvane/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings last for one pass of the loop only, so each row starts again from the
    // fixture's values.
    ScopedEnvVar configSet("XDG_CONFIG_HOME", c.config);
    ScopedEnvVar dataSet("XDG_DATA_HOME", c.data);
    gCFolderRef settings, user;
    ASSERT_EQ(CKV3FileLocationManager::GetSettingsFolder(&settings), kStatusOk);
    ASSERT_EQ(CKV3FileLocationManager::GetUserDataFolder(&user), kStatusOk);
    EXPECT_EQ(PathOf(settings), c.settingsFolder);
    EXPECT_EQ(PathOf(user), c.dataFolder);
    // Unlike GetDefaultFolder with 0, these two calls make the folder they return.
    EXPECT_TRUE(std::filesystem::is_directory(c.settingsFolder));
    EXPECT_TRUE(std::filesystem::is_directory(c.dataFolder));
  }
  // With both HOME and XDG_CONFIG_HOME gone there is no base left to build the settings path from,
  // and the call fails.
  ScopedEnvVar noHome("HOME", std::nullopt);
  ScopedEnvVar noConfig("XDG_CONFIG_HOME", std::nullopt);
  gCFolderRef nowhere;
  EXPECT_EQ(CKV3FileLocationManager::GetSettingsFolder(&nowhere), kStatusCreateFailed);
}

TEST_F(FileLocationFolders, MissingTextsGiveNoNameAndNoFolder) {
  // The texts from SetUp have to go first; otherwise the kinds below would still find them. Just
  // the two added next are left.
  app->GetStringTable().Clear();
  SetStrings({{3000000530u, "Untitled"}, {225, "Paintings"}});
  // The name without its extension text is no name at all; without the name text either.
  EXPECT_EQ(Utf8(CKV3FileLocationManager::GetDefaultFileName(kLocationPaintings)), "");
  // This kind proposes its name without an extension, so the one text is enough, while the
  // painting name above lacks its extension text.
  EXPECT_EQ(Utf8(CKV3FileLocationManager::GetDefaultFileName(kLocationExportedImages)), "Untitled");
  EXPECT_EQ(Utf8(CKV3FileLocationManager::GetDefaultFileName(kLocationCanvasPresets)), "");
  // A kind whose folder text is missing never lands in its parent folder.
  gCFolderRef folder;
  // Without the check the path would end at the content folder itself, and the caller would work
  // in the parent of the folder it wanted.
  EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationCanvasPresets, &folder, 0),
            kStatusTextResource);
  EXPECT_EQ(CKV3FileLocationManager::GetFolder(kLocationCanvasPresets, &folder),
            kStatusTextResource);
  ASSERT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationPaintings, &folder, 0), kStatusOk);
  // The folder text of this kind is one of the two still present, so a missing text affects only
  // the kinds that need it.
  EXPECT_EQ(PathOf(folder), Documents() + "Paintings/");
}

TEST_F(FileLocationFolders, TheSixteenRecords) {
  // The texts are registered before Init so that they are there when the records are filled. Other
  // records keep the fixture's texts or stay empty.
  SetStrings({{3000000522u, "Kolvane Painting"},
              {3000000675u, "Gradient Set"},
              {150155, ".grs"},
              {150168, ".sty"}});
  CKV3FileLocationManager manager;
  ASSERT_EQ(manager.Init(), kStatusOk);
  struct Row {
    uint32_t id;
    const char* code;
  };
  // The rows follow the position in the manager, which is not the order of the ids: 30 and 33 come
  // before 29. Codes may repeat too, as with "DWSC" for 33 and 32, so a code alone does not
  // identify a record.
  const Row rows[] = {{27, "DWPJ"}, {28, "DWSW"}, {30, "DWCP"}, {33, "DWSC"},
                      {29, "DWSK"}, {31, "DWSP"}, {32, "DWSC"}, {34, "8BBR"},
                      {35, "VI3P"}, {36, "TEXT"}, {37, "KVPT"}, {38, "VI3S"},
                      {39, "KVGR"}, {40, "KVGR"}, {41, "KVTB"}, {42, "KVST"}};
  for (int32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const FileTypeRecord& record = manager.GetTypeRecord(i);
    EXPECT_EQ(record.id, rows[i].id);
    // The cast to uint8_t comes first because char may be signed, and a negative value would spill
    // ones into the higher bytes. Shifting gives the same code on machines of either byte order.
    const uint32_t code = (uint32_t(uint8_t(rows[i].code[0])) << 24) |
                          (uint32_t(uint8_t(rows[i].code[1])) << 16) |
                          (uint32_t(uint8_t(rows[i].code[2])) << 8) | uint8_t(rows[i].code[3]);
    EXPECT_EQ(record.typeCode, code);
    EXPECT_TRUE(record.mimeType.IsEmpty());
  }
  EXPECT_EQ(manager.GetTypeRecord(0).typeCode, 0x4457504Au);  // "DWPJ", first character high
  EXPECT_EQ(Utf8(manager.GetTypeRecord(0).description), "Kolvane Painting");
  EXPECT_EQ(Utf8(manager.GetTypeRecord(0).extensions), ".ptg");
  // Position 13 is the record with id 40, the second of the two that share the code "KVGR".
  EXPECT_EQ(Utf8(manager.GetTypeRecord(13).description), "Gradient Set");
  EXPECT_EQ(Utf8(manager.GetTypeRecord(13).extensions), ".grs");
  // A missing text leaves the record's text empty.
  EXPECT_TRUE(manager.GetTypeRecord(1).description.IsEmpty());
  // Position 15 is the last of the sixteen records, with id 42.
  EXPECT_EQ(Utf8(manager.GetTypeRecord(15).extensions), ".sty");
}

}  // namespace
}  // namespace uidatatest
