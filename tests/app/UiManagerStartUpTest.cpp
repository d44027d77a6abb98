// The UI manager's start-up: the managers made in their fixed order over the creation table,
// and the interface string table and resource file found by application strings 207 and 208.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"

namespace uistartuptest {

// Managers made by CreateManagers, in the exact order the tests compare against `made`. The
// settings' owner (kPersistency) and kToolbox are left out because Init makes those two before
// this list. Position matters: the first test relies on kDrop standing at index 4.
constexpr UiManagerSlot kCreationOrder[] = {
    UiManagerSlot::kShortcut,   UiManagerSlot::kMenu,         UiManagerSlot::kCursor,
    UiManagerSlot::kPanelState, UiManagerSlot::kDrop,         UiManagerSlot::kStencil,
    UiManagerSlot::kPod,        UiManagerSlot::kFileLocation, UiManagerSlot::kReference,
    UiManagerSlot::kPreset,     UiManagerSlot::kCustomPicker, UiManagerSlot::kCanvasPreset,
    UiManagerSlot::kSwatch,     UiManagerSlot::kPattern,
};

gCString Text(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

// Copies by pointer and length, so a comparison with a u"" literal also checks the length the
// string reports.
std::u16string Units(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}

class UiManagerStartUpTest : public ::testing::Test {
 protected:
  // The app has to exist before the SetAppString calls, which write into its string table. The
  // program folder is pointed at a fresh temporary folder and the old value kept, because
  // CoreFolders() is shared beyond this fixture.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    SetMessageBoxHost(&boxes);
    oldProgramFolder = CoreFolders().programFolder;
    CoreFolders().programFolder = Text(folder.Path() + "/");
    std::filesystem::create_directories(folder.Path() + "/Resources");
    std::filesystem::create_directories(folder.Path() + "/Languages/English");
    // These two texts are what the failure boxes are recognised by: 3000000211 when the string
    // file fails, 3000000227 when the resource file fails.
    SetAppString(3000000211u, gCString(u"No interface strings"));
    SetAppString(3000000227u, gCString(u"No interface resources"));
  }
  void TearDown() override {
    // The makers capture the fixture by `this` and are registered outside it, so each one is
    // cleared before the fixture goes away.
    for (UiManagerSlot slot : kCreationOrder) SetUiManagerMaker(slot, nullptr);
    SetUiManagerMaker(UiManagerSlot::kPersistency, nullptr);
    SetUiManagerMaker(UiManagerSlot::kToolbox, nullptr);
    // Reset by hand, ahead of the members' own destruction, so that the next line can check the UI
    // host after the manager's destructor has run.
    manager.reset();
    EXPECT_EQ(GetUiHost(), DefaultUiHost()) << "the manager takes itself back";
    CoreFolders().programFolder = oldProgramFolder;
    SetMessageBoxHost(nullptr);
    app.reset();
    // The active backend is a member of this fixture. It is withdrawn last, after the app that was
    // created under it is gone.
    plat::SetActiveBackend(nullptr);
  }

  // Every row of the creation table makes a plain UI object and notes its slot; `failing` fails.
  void FillCreationTable(UiManagerSlot failing) {
    for (UiManagerSlot slot : kCreationOrder) {
      SetUiManagerMaker(slot, [this, slot, failing](CKV3UIManager&) -> CKV3UIBaseObject* {
        // The slot is noted before the result is chosen, so a failing slot also appears in `made`.
        // With kDrop failing, `made` holds five slots while only four managers exist.
        made.push_back(slot);
        return slot == failing ? nullptr : new CKV3UIBaseObject();
      });
    }
  }

  // Writes one string file into the temporary English folder, one record per row. An ASSERT in
  // here leaves only this helper, and the calling test carries on with the failure recorded.
  void WriteStrings(const std::string& name,
                    const std::vector<std::pair<uint32_t, gCString>>& rows) {
    gCFile file;
    const gCFRef ref(Text(folder.Path() + "/Languages/English/" + name));
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), kStatusOk);
    for (const auto& [id, text] : rows)
      ASSERT_EQ(WriteStringRecord(&file, id, gCString(), text), 0u);
    ASSERT_EQ(file.Close(), kStatusOk);
  }
  // A resource file with one block, and with `damaged` a second block header that runs past
  // the end of the file.
  void WriteResources(const std::string& name, bool damaged) {
    gCFile file;
    const gCFRef ref(Text(folder.Path() + "/Resources/" + name));
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), kStatusOk);
    const uint8_t payload[4] = {1, 2, 3, 4};
    // Id 130000 is the block the files test looks up once the index has loaded.
    ASSERT_EQ(WriteResourceBlock(&file, 0x74657874u, 130000, gCString(), payload, 4), 0u);
    if (damaged) {
      ASSERT_EQ(WriteResourceBlock(&file, 0x74657874u, 130001, gCString(), payload, 4), 0u);
    }
    ASSERT_EQ(file.Close(), kStatusOk);
    // The cut comes after Close, when the file has its final size. Taking two bytes off the end
    // leaves the first block whole and the second shorter than its header says.
    if (damaged) {
      const std::string path = folder.Path() + "/Resources/" + name;
      std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
    }
  }
  // Adds or replaces an entry of the application's string table.
  void SetAppString(uint32_t id, const gCString& text) {
    // The entry travels as a string record through a memory file, so it reaches the table by the
    // same Load that reads a real string file.
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), text), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
  }
  void UseLanguageFolder() {
    const std::string path = folder.Path() + "/Languages/English/";
    // The lambda holds its own copy of the path, since it is called after this function has
    // returned. The source belongs to one manager, so a test that replaces the manager has to set
    // it again.
    manager->SetLanguageFolderSource([path](gCFolderRef* out) { return out->SetPath(Text(path)); });
  }
  std::u16string LastBox() const {
    return boxes.Shown().empty() ? std::u16string() : boxes.Shown().back().text;
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
  gCHeadlessMessageBoxes boxes;
  ScopedTempFolder folder;
  gCString oldProgramFolder;
  // Slots in the order their makers were called, failed ones included. Tests clear it between
  // calls to see only what the next call made.
  std::vector<UiManagerSlot> made;
};

TEST_F(UiManagerStartUpTest, ManagersAreMadeInOrderAndAFailureKeepsThoseBeforeIt) {
  // Step 5 (the drop manager) fails: steps 1 to 4 stay, nothing after it is tried.
  FillCreationTable(UiManagerSlot::kDrop);
  EXPECT_EQ(manager->CreateManagers(), kStatusCreateFailed);
  // Five, not four: the failing maker was called too and noted its slot before returning null.
  const std::vector<UiManagerSlot> firstFive(std::begin(kCreationOrder),
                                             std::begin(kCreationOrder) + 5);
  EXPECT_EQ(made, firstFive);
  for (size_t i = 0; i < std::size(kCreationOrder); ++i)
    EXPECT_EQ(manager->GetManager(kCreationOrder[i]) != nullptr, i < 4) << i;
  EXPECT_EQ(manager->LiveObjects().Count(), 4) << "the managers are UI objects, registered";

  // A second call makes only the missing ones, in the same order.
  made.clear();
  // kCount matches no slot in the creation order, so no maker fails this time. Of the 14 rows only
  // the 10 still missing may be called, from kDrop onwards.
  FillCreationTable(UiManagerSlot::kCount);
  EXPECT_EQ(manager->CreateManagers(), kStatusOk);
  const std::vector<UiManagerSlot> rest(std::begin(kCreationOrder) + 4, std::end(kCreationOrder));
  EXPECT_EQ(made, rest);
  for (UiManagerSlot slot : kCreationOrder) EXPECT_NE(manager->GetManager(slot), nullptr);
  EXPECT_EQ(manager->GetManager(UiManagerSlot::kPersistency), nullptr) << "Init's, not this";
  EXPECT_EQ(manager->LiveObjects().Count(), 14);

  made.clear();
  EXPECT_EQ(manager->CreateManagers(), kStatusOk);
  EXPECT_TRUE(made.empty()) << "nothing is missing";
  // The destructor deletes them all (AddressSanitizer and LeakSanitizer watch that).
}

// One row of the files test: what the application strings say, whether a language folder is known,
// and what must be left afterwards. The string file is loaded before the resource file, so a
// failure on 207 leaves neither, while a failure on 208 keeps the string table.
struct FilesCase {
  const char* what;
  const char16_t* string207;  // null: no entry at all
  // Unlike string207 this may not be null, because the loop makes a string from it without asking.
  const char16_t* string208;
  bool languageFolder;
  gCStatus expected;
  const char16_t* box;  // null: no box
  bool stringTable;
  // Kept apart from `index` because a damaged file still counts as open: that row expects status
  // 0, no box, a resource file and no index.
  bool resourceFile;
  bool index;
};

TEST_F(UiManagerStartUpTest, InterfaceFilesByApplicationStrings207And208) {
  WriteStrings("ui.bsf", {{0xB2DFA042u, gCString(u"New Painting")},
                          {0xB2DFA043u, gCString(u"%%")},
                          {3000000100u, gCString(u"Size|Grösse")}});
  WriteResources("ui.brf", false);
  WriteResources("damaged.brf", true);
  // The row where both files load must stay last. The checks after the loop use the manager that
  // the final pass leaves behind.
  const FilesCase cases[] = {
      {"207 only the missing mark", u"%%", u"ui.brf", true, 6, u"No interface strings", false,
       false, false},
      {"207 not in the table", nullptr, u"ui.brf", true, 6, u"No interface strings", false, false,
       false},
      {"no language folder", u"ui.bsf", u"ui.brf", false, 24, u"No interface strings", false, false,
       false},
      {"no such string file", u"gone.bsf", u"ui.brf", true, 16, u"No interface strings", false,
       false, false},
      {"208 only the missing mark", u"ui.bsf", u"%%", true, 6, u"No interface resources", true,
       false, false},
      {"no such resource file", u"ui.bsf", u"gone.brf", true, 16, u"No interface resources", true,
       false, false},
      {"a damaged index", u"ui.bsf", u"damaged.brf", true, 0, nullptr, true, true, false},
      {"both files", u"ui.bsf", u"ui.brf", true, 0, nullptr, true, true, true},
  };
  for (const FilesCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The assignment builds the new manager first and then destroys the old one. The host is
    // therefore set afterwards, once the old manager's destructor can no longer change it.
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    boxes.Clear();
    if (c.string207 != nullptr)
      SetAppString(207, gCString(c.string207));
    else
      app->GetStringTable().Clear();
    SetAppString(208, gCString(c.string208));
    // Written again in each pass because the row without string 207 clears the whole table, and
    // the box texts with it.
    SetAppString(3000000211u, gCString(u"No interface strings"));
    SetAppString(3000000227u, gCString(u"No interface resources"));
    if (c.languageFolder) UseLanguageFolder();

    EXPECT_EQ(manager->LoadResourceFiles(), c.expected);
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes.Shown().empty());
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_NE(LastBox().find(c.box), std::u16string::npos);
      // The returned status differs by row (6, 16 or 24), yet the box carries the creation
      // failure's wording in each of them.
      EXPECT_NE(LastBox().find(u"create"), std::u16string::npos) << "reported with code 24";
    }
    EXPECT_EQ(manager->GetUiStringTable() != nullptr, c.stringTable);
    EXPECT_EQ(manager->HasUiResourceFile(), c.resourceFile);
    EXPECT_EQ(manager->GetUiResourceIndex() != nullptr, c.index);
  }
  // The texts of commands and of other interface strings; a missing one is empty.
  EXPECT_EQ(Units(manager->GetCommandText(0xB2DFA042u)), u"New Painting");
  EXPECT_TRUE(manager->GetCommandText(0xB2DFA043u).IsEmpty()) << "an entry that is only \"%%\"";
  EXPECT_TRUE(manager->GetCommandText(0xB2DFA044u).IsEmpty()) << "no entry";
  // Parts of an entry are separated by a bar and counted from 0, so part 1 of "Size|Grösse" is
  // "Grösse".
  EXPECT_EQ(Units(manager->GetUiString(3000000100u, 1)), u"Grösse");
  EXPECT_EQ(manager->GetUiResourceIndex()->FindById(130000) != ResourceIndex::kNotFound, true);
}

TEST_F(UiManagerStartUpTest, InitMakesTheSettingsOwnerAndToolboxFirstThenTheRest) {
  WriteStrings("ui.bsf", {{0xB2DFA042u, gCString(u"New Painting")}});
  WriteResources("ui.brf", false);
  SetAppString(207, gCString(u"ui.bsf"));
  SetAppString(208, gCString(u"ui.brf"));
  UseLanguageFolder();

  // The settings' owner cannot be made: 24, and nothing after it is made.
  SetUiManagerMaker(UiManagerSlot::kPersistency, [this](CKV3UIManager&) -> CKV3UIBaseObject* {
    made.push_back(UiManagerSlot::kPersistency);
    return nullptr;
  });
  // All other makers are ready to succeed, so their absence from `made` shows that Init stopped at
  // the settings' owner.
  FillCreationTable(UiManagerSlot::kCount);
  EXPECT_EQ(manager->Init(), kStatusCreateFailed);
  EXPECT_EQ(made, std::vector<UiManagerSlot>{UiManagerSlot::kPersistency});
  EXPECT_EQ(manager->GetInterfaceSounds(), nullptr);

  made.clear();
  for (UiManagerSlot slot : {UiManagerSlot::kPersistency, UiManagerSlot::kToolbox}) {
    SetUiManagerMaker(slot, [this, slot](CKV3UIManager&) -> CKV3UIBaseObject* {
      made.push_back(slot);
      return new CKV3UIBaseObject();
    });
  }
  EXPECT_EQ(manager->Init(), kStatusOk);
  std::vector<UiManagerSlot> expected{UiManagerSlot::kPersistency, UiManagerSlot::kToolbox};
  expected.insert(expected.end(), std::begin(kCreationOrder), std::end(kCreationOrder));
  EXPECT_EQ(made, expected);
  ASSERT_NE(manager->GetInterfaceSounds(), nullptr);
  EXPECT_EQ(manager->GetInterfaceSounds()->Count(), kInterfaceSoundCount);
  EXPECT_NE(manager->GetUiStringTable(), nullptr);
  // The 2 managers Init makes itself plus the 14 of the creation table. The interface sounds and
  // the loaded files add nothing to this count.
  EXPECT_EQ(manager->LiveObjects().Count(), 16);

  // A failing manager fails Init with 24 whatever it answered.
  SetUiManagerMaker(UiManagerSlot::kSwatch,
                    [](CKV3UIManager&) -> CKV3UIBaseObject* { return nullptr; });
  // Deleting a manager from outside empties its slot, as the next check shows. The following Init
  // then finds kSwatch missing and calls the maker that now fails.
  delete manager->GetManager(UiManagerSlot::kSwatch);
  EXPECT_EQ(manager->GetManager(UiManagerSlot::kSwatch), nullptr);
  EXPECT_EQ(manager->Init(), kStatusCreateFailed);
}

}  // namespace uistartuptest

namespace uistartuptest {

// The Resources folder the build packed: the application's strings name the interface's files,
// which open, and every command of the table has a text to show.
TEST_F(UiManagerStartUpTest, TheBuiltResourcesGiveEveryCommandItsText) {
  const std::string resources = testpaths::kBuiltResources;
  // The program folder is the parent of Resources, hence the step up. TearDown puts the old folder
  // back.
  CoreFolders().programFolder = Text(resources + "/../");
  gCFile strings;
  const gCFRef stringsPath(Text(resources + "/system.bsf"));
  ASSERT_EQ(strings.OpenExisting(&stringsPath, FileAccessMode::kRead), kStatusOk);
  ASSERT_EQ(app->GetStringTable().Load(&strings, 1), kStatusOk);
  // The program's own lookup of the language folder is used here, not the temporary folder of the
  // other tests.
  manager->SetLanguageFolderSource(GetLanguageFolder);

  ASSERT_EQ(manager->LoadResourceFiles(), kStatusOk);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(manager->HasUiResourceFile());
  ASSERT_NE(manager->GetUiResourceIndex(), nullptr);
  int texts = 0;
  for (const CommandRecord& row : CommandRows()) {
    // Rows named "-" are neither checked for a text nor counted in the total below.
    if (std::u16string(row.name) == u"-") continue;
    EXPECT_FALSE(manager->GetCommandText(row.id).IsEmpty()) << std::hex << row.id;
    ++texts;
  }
  // The exact total guards against a loop that passes because it saw too few rows. It has to
  // change whenever a named command is added or removed.
  EXPECT_EQ(texts, 401);
  EXPECT_EQ(Units(manager->GetCommandText(0xB2DFA042u)), u"File New");
  EXPECT_EQ(Units(manager->GetCommandText(0xB2DFA041u)), u"File Commands");
  EXPECT_TRUE(manager->GetCommandText(kCommandTableEnd).IsEmpty());
}

}  // namespace uistartuptest

namespace uistartuptest {

// The settings' owner as its maker hands it over: records by tag from memory.
class FakeSettings : public CKV3UIBaseObject, public SettingsRecords {
 public:
  bool HasSettingsPath() const override { return true; }
  gCStatus ReadBlob(uint32_t tag, gCMemFile* out) override {
    // Requests are logged before they are answered, so the list shows the tags asked for even when
    // there is no record.
    asked.push_back(tag);
    // An empty `states` stands for a record that is not stored, answered with kStatusHandled and
    // nothing written to `out`.
    if (tag != kStylusStatesRecord || states.empty()) return kStatusHandled;
    return out->WriteBytes(states.data(), states.size());
  }
  gCStatus ReadValue(uint32_t tag, uint32_t* out) override {
    asked.push_back(tag);
    if (tag != 0xFF004503u || !hasSwitch) return kStatusHandled;
    *out = switchValue;
    return kStatusOk;
  }
  std::vector<uint8_t> states;
  bool hasSwitch = false;
  uint32_t switchValue = 0;
  std::vector<uint32_t> asked;
};

// The stylus states an engine writes, as the payload of their settings record.
std::vector<uint8_t> StylusStatesPayload() {
  // This engine lives only inside the function. States that turn up later in the test's own engine
  // can therefore come only from the returned bytes.
  CDWXBackbone engine;
  EXPECT_EQ(engine.Initialise(), kStatusOk);
  EXPECT_EQ(engine.SwitchStylusState((uint64_t{5} << 32) | 0x802u), kStatusOk);
  EXPECT_EQ(engine.GetStylusStates().States().Count(), 1);
  gCMemFile record;
  EXPECT_EQ(engine.WriteStylusStates(record), kStatusOk);
  const auto size = static_cast<size_t>(record.GetLength());
  std::vector<uint8_t> bytes(size);
  // Writing left the position at the end of the record, so it goes back to the start before the
  // bytes are read.
  EXPECT_EQ(record.Rewind(), kStatusOk);
  EXPECT_EQ(record.ReadBytes(bytes.data(), size), kStatusOk);
  // 4 bytes of tag and 8 of size. They are cut off because ReadBlob hands over the payload alone,
  // which begins at byte 12.
  constexpr size_t kHeader = 12;  // tag and 64-bit size
  EXPECT_GT(size, kHeader);
  return std::vector<uint8_t>(bytes.begin() + kHeader, bytes.end());
}

TEST_F(UiManagerStartUpTest, InitRestoresTheEnginesStylusStatesAndTheirSwitch) {
  const std::vector<uint8_t> payload = StylusStatesPayload();
  ASSERT_FALSE(HasFatalFailure());
  CDWXBackbone engine;
  ASSERT_EQ(engine.Initialise(), kStatusOk);
  SetEngineCommandTarget(&engine);
  manager->SetEngine(&engine);
  // The starting point is no states and the switch on. The restore must turn these into 1 and 0,
  // so neither result can be a leftover default.
  ASSERT_EQ(engine.GetStylusStates().States().Count(), 0);
  ASSERT_EQ(engine.GetStylusStates().IsOn(), 1u);

  // No settings' owner yet: nothing is read (and the files fail as they do without strings).
  EXPECT_EQ(manager->Init(), kStatusBadParameter);
  EXPECT_EQ(engine.GetStylusStates().States().Count(), 0);

  SetUiManagerMaker(UiManagerSlot::kPersistency, [&payload](CKV3UIManager& m) -> CKV3UIBaseObject* {
    auto* settings = new FakeSettings();
    settings->states = payload;
    settings->hasSwitch = true;
    // The same object is passed twice, once as the UI object and once through its records
    // interface. The maker registers it before returning, so Init can read from it straight away.
    m.SetSettingsRecords(settings, settings);
    return settings;
  });
  // Init still ends with the files' failure, but the stylus states have been restored by then, as
  // the checks below show.
  EXPECT_EQ(manager->Init(), kStatusBadParameter);
  auto* settings = static_cast<FakeSettings*>(manager->GetManager(UiManagerSlot::kPersistency));
  ASSERT_NE(settings, nullptr);
  // Exactly these two reads, states first and then the switch. A further settings read in Init
  // would have to be added here.
  EXPECT_EQ(settings->asked, (std::vector<uint32_t>{kStylusStatesRecord, 0xFF004503u}));
  EXPECT_EQ(engine.GetStylusStates().States().Count(), 1);
  EXPECT_EQ(engine.GetStylusStates().IsOn(), 0u) << "the stored switch";

  // Once the owner has left, nothing reaches it.
  delete settings;
  // With no maker the slot stays empty, so this Init has no settings' owner to ask and must not
  // touch the deleted one.
  SetUiManagerMaker(UiManagerSlot::kPersistency, nullptr);
  EXPECT_EQ(manager->Init(), kStatusBadParameter);
  // The engine is local to this test, so the global command target must let go of it before it is
  // destroyed.
  SetEngineCommandTarget(nullptr);
}

}  // namespace uistartuptest
