// The tool preset manager: a collection per tool made on first use, new presets written whole
// or not at all, imports, the tool menu and its choices, pinning and the state record.
#include <gtest/gtest.h>

#include <filesystem>

#include "PresetTestSupport.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/ChunkHeader.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/detail/SettingsChunks.h"

namespace presettest {
namespace {

// The commands that own the tools' collections. Their top bit is set, so they are negative as
// signed 32 bit numbers: kOil is -1293967249, the form used in the state record.
constexpr uint32_t kOil = 0xB2DFA06Fu;
constexpr uint32_t kPencil = 0xB2DFA070u;

// Stand with one preset manager, registered after the base stand is set up. Tests change the oil
// and paint stubs and then watch files, messages, menus and reports for the effect.
class PresetManagerStand : public PresetStand {
 protected:
  void SetUp() override {
    PresetStand::SetUp();
    GetUiDataManagers().SetPresets(&presets);
  }
  // A category of the oil brush's presets in the user's folder.
  std::string Category(const std::string& name) {
    // The path ends in a slash so that a file name can be appended. Making a folder that exists
    // does nothing, so tests also call this just to get the path.
    const std::string folder = UserPresets("Oil Brush") + name + "/";
    std::filesystem::create_directories(folder);
    return folder;
  }
  // A new preset of the current tool through the manager; the path it got.
  std::string Create(const std::string& name, const std::string& category) {
    CKV4CreatePresetData request(Text(name), Text(category));
    gCFPath out;
    // The status is kStatusOk even when the manager refuses the request. A refusal shows as an
    // empty path and a report, so callers compare the path with "".
    EXPECT_EQ(presets.CreatePreset(&request, &out), kStatusOk);
    return PathOf(out);
  }
  // Reads the file into a separate probe tool, so the result tells what is on disk and not what
  // the oil stub holds now. An EXPECT does not stop the function, hence the null check that
  // returns -1 before the settings are used.
  float GrainOf(const std::string& path) {
    CKV3ToolPreset preset;
    const gCFRef ref(Text(path));
    EXPECT_EQ(preset.Read(&ref, 0), kStatusOk);
    PresetTool probe(kToolOilPaint);
    EXPECT_NE(preset.GetSettings(), nullptr);
    if (preset.GetSettings() == nullptr) return -1.0f;
    EXPECT_EQ(probe.ReadSettings(preset.GetSettings(), 1), kStatusOk);
    return probe.grain;
  }
  // The menu shown last. At least one menu must have been shown, because back() on an empty list
  // is undefined.
  const plat::PopupMenu& Shown() { return backend.ShownMenus().back().menu; }

  CKV3PresetManager presets;
};

// The user's folder of the tool is made; the program's own folder is only read, never made.
TEST_F(PresetManagerStand, FirstUseMakesTheToolsUserFolderAndCollection) {
  // 0xFFFFFFFF asks for the current tool, here the oil brush, as the owner id below confirms. The
  // second argument decides whether a missing collection is made (1) or just looked for (0).
  EXPECT_EQ(presets.GetToolCollection(0xFFFFFFFFu, 0), nullptr);
  EXPECT_FALSE(Exists(ProgramPresets("Oil Brush")));
  CKV3ResourceCollection* collection = presets.GetToolCollection(0xFFFFFFFFu, 1);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->GetOwnerId(), kOil);
  EXPECT_FALSE(Exists(ProgramPresets("Oil Brush")));
  EXPECT_TRUE(std::filesystem::is_directory(UserPresets("Oil Brush")));
  EXPECT_EQ(PathOf(*collection->GetProgramRoot()), ProgramPresets("Oil Brush"));
  EXPECT_EQ(PathOf(*collection->GetUserRoot()), UserPresets("Oil Brush"));
  // Asked again, by command: the same collection.
  EXPECT_EQ(presets.GetToolCollection(kOil, 1), collection);
  // Asking through the current tool and through its command leads to one shared collection, not to
  // two.
  EXPECT_EQ(presets.CountCollections(), 1u);
  // A command without a name, and a program without the folder text, have none.
  EXPECT_EQ(presets.GetToolCollection(0x12345u, 1), nullptr);
  SetStrings({{234, "%%missing"}});
  // The pencil is asked because it has no collection yet, so one would have to be made and the
  // folder text would be needed.
  EXPECT_EQ(presets.GetToolCollection(kPencil, 1), nullptr);
}

TEST_F(PresetManagerStand, CreatePresetWritesReplacesAndTellsTheInterface) {
  Category("Mine");
  oil.grain = 0.5f;
  const std::string path = Create("Soft", "Mine");
  // The manager appends the extension itself and writes below the user's folder.
  EXPECT_EQ(path, UserPresets("Oil Brush") + "Mine/Soft.kpr");
  EXPECT_FLOAT_EQ(GrainOf(path), 0.5f);
  ASSERT_FALSE(ui.messages.empty());
  // The message carries the category's address in a and the tool's command in b. The category is
  // then looked up without making anything, to compare the two.
  EXPECT_EQ(ui.messages.back().id, kMsgPresetCreated);
  EXPECT_EQ(ui.messages.back().b, kOil);
  CKV3ResourceCategory* category =
      presets.GetToolCollection(kOil, 0)->GetCategoryByName(Text("Mine"));
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(ui.messages.back().a, Address(category));
  EXPECT_EQ(category->CountNow(), 1);
  // The same name again replaces the preset.
  oil.grain = 0.125f;
  // Creating under a taken name overwrites without a report, unlike an import, which refuses the
  // name. The path stays the same and the grain goes from 0.5 to 0.125.
  EXPECT_EQ(Create("Soft", "Mine"), path);
  EXPECT_FLOAT_EQ(GrainOf(path), 0.125f);
  EXPECT_TRUE(Reported().empty());
  // No data, and a category that does not exist.
  EXPECT_EQ(presets.CreatePreset(nullptr, nullptr), kStatusBadParameter);
  EXPECT_EQ(Create("Hard", "Nowhere"), "");
  EXPECT_TRUE(ReportedText("no category"));
}

TEST_F(PresetManagerStand, TypedNamesThatLeaveTheCategoryAreRefused) {
  Category("Mine");
  // Joined to the folder unchecked, "../x" would become x.kpr beside Mine and "a/b" would need a
  // folder Mine/a. Those two places are looked at after the loop.
  for (const char* name : {"../x", "a/b", "../../../outside", "/abs"}) {
    SCOPED_TRACE(name);
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(Create(name, "Mine"), "");
    // The report shows the name with its extension, so .kpr is already appended when the name is
    // judged.
    EXPECT_TRUE(ReportedText(std::string("The name \"") + name + ".kpr\" cannot be a file name."))
        << (Reported().empty() ? "" : Reported().front());
  }
  EXPECT_FALSE(Exists(UserPresets("Oil Brush") + "x.kpr"));
  EXPECT_FALSE(Exists(UserPresets("Oil Brush") + "Mine/a"));
  // Counts the folder's entries by walking to the end iterator. Mine has to be empty, so no
  // refused name left even a partial file in it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UserPresets("Oil Brush") + "Mine"),
                          std::filesystem::directory_iterator()),
            0);
}

TEST_F(PresetManagerStand, AFailedWriteKeepsThePresetItReplaces) {
  Category("Mine");
  oil.grain = 0.5f;
  const std::string path = Create("Soft", "Mine");
  // The whole content is kept, because comparing bytes also catches a file that was cut short or
  // partly rewritten.
  const std::string before = Slurp(path);
  ASSERT_FALSE(before.empty());
  oil.grain = 0.875f;
  oil.failWrite = true;
  // The new grain of 0.875 differs from the stored 0.5, so a write that got through would change
  // the file.
  Create("Soft", "Mine");
  EXPECT_TRUE(ReportedText("preset not written"));
  EXPECT_EQ(Slurp(path), before);
  // A writer killed in the middle leaves the old preset too.
  oil.failWrite = false;
  oil.exitWhileWriting = true;
  // The statement runs in a child process, which the stub ends in the middle of the write. This
  // process goes on and sees just what the child left on disk.
  EXPECT_EXIT(Create("Soft", "Mine"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(path), before);
  EXPECT_FLOAT_EQ(GrainOf(path), 0.5f);
}

TEST_F(PresetManagerStand, ImportCopiesOwnToolsPresetsAndRefusesOthersAndTakenNames) {
  Category("Mine");
  // Mine is made on disk before the collection, so that the category is found and its id can be
  // taken for the imports.
  ASSERT_NE(presets.GetToolCollection(kOil, 1), nullptr);
  const uint32_t mine =
      presets.GetToolCollection(kOil, 0)->GetCategoryByName(Text("Mine"))->GetId();
  // A preset of the oil brush, and one of the pencil, outside the library.
  CKV3ToolPreset made;
  gCMemFile oilFile;
  ASSERT_EQ(made.Write(&oilFile, nullptr), kStatusOk);
  Save(root + "/outside/Wet.kpr", oilFile);
  // Write is given no tool and takes the current one, so switching the stub's tool yields a pencil
  // preset. It is set back before the imports, which are judged against the oil brush.
  paint.toolId = kToolPencil;
  gCMemFile pencilFile;
  ASSERT_EQ(made.Write(&pencilFile, nullptr), kStatusOk);
  Save(root + "/outside/Sharp.kpr", pencilFile);
  paint.toolId = kToolOilPaint;

  Answer(root + "/outside/Sharp.kpr");
  // The status stays kStatusOk for a preset of another tool. The report names the tool the preset
  // belongs to, and nothing is copied.
  EXPECT_EQ(presets.ImportPresetFile(mine), kStatusOk);
  EXPECT_TRUE(ReportedText("That preset is for Pencil."))
      << (Reported().empty() ? "" : Reported().front());
  EXPECT_FALSE(Exists(Category("Mine") + "Sharp.kpr"));

  HeadlessMessageBoxes().Clear();
  Answer(root + "/outside/Wet.kpr");
  EXPECT_EQ(presets.ImportPresetFile(mine), kStatusOk);
  EXPECT_TRUE(Reported().empty());
  // The import is a plain copy: the file in the library has the same bytes as its source.
  EXPECT_EQ(Slurp(Category("Mine") + "Wet.kpr"), Slurp(root + "/outside/Wet.kpr"));

  Answer(root + "/outside/Wet.kpr");
  EXPECT_EQ(presets.ImportPresetFile(mine), kStatusOk);
  EXPECT_TRUE(ReportedText("name taken"));
  // A cancelled dialog and a category that is not there do nothing.
  HeadlessMessageBoxes().Clear();
  Answer("");
  EXPECT_EQ(presets.ImportPresetFile(mine), kStatusOk);
  // No dialog answer is queued for this call, since the id names no category to import into.
  EXPECT_EQ(presets.ImportPresetFile(12345u), kStatusOk);
  EXPECT_TRUE(Reported().empty());
}

TEST_F(PresetManagerStand, ToolMenuGreysPinningWithoutACurrentPresetAndListsCategories) {
  Category("Mine");
  oil.grain = 0.5f;
  Create("Soft", "Mine");
  ASSERT_EQ(presets.ShowToolMenu(), kStatusOk);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const CTextList* list = presets.GetToolMenu();
  ASSERT_NE(list, nullptr);
  // The values that open the list, in order. The entries for the categories come after them, so
  // the list has to be longer than this.
  const std::vector<uint32_t> fixed = {0xB2DFA06Eu, 0xB2DFA1E1u, 0xB2DFA167u, 0xB2DFA168u,
                                       0xB2DFA1E1u, 0xB2DFA0B4u, 0xB2DFA10Cu, 0xB2DFA160u};
  ASSERT_GE(list->Count(), static_cast<int32_t>(fixed.size()) + 2);
  for (size_t i = 0; i < fixed.size(); ++i)
    EXPECT_EQ(list->GetValue(static_cast<int32_t>(i)), fixed[i]) << i;
  // The entries as shown: the pin entry is the last fixed one and greyed.
  const auto& items = Shown().items;
  // Set when the pin entry is found. Without it the loop below could match nothing and pass
  // unnoticed.
  bool sawPin = false;
  for (const plat::PopupMenuItem& item : items)
    if (item.kind == plat::PopupMenuItem::Kind::SubMenu) {
      EXPECT_EQ(item.label, "Mine");
    }
  // The pin entry is found by its place: a separator follows it, and then the first category's
  // submenu. The bound on i + 2 keeps the look ahead inside the list.
  for (size_t i = 0; i < items.size(); ++i)
    if (i + 2 < items.size() && items[i + 1].kind == plat::PopupMenuItem::Kind::Separator &&
        items[i + 2].kind == plat::PopupMenuItem::Kind::SubMenu) {
      EXPECT_FALSE(items[i].enabled);
      sawPin = true;
    }
  EXPECT_TRUE(sawPin);

  // With a current preset the entry is offered.
  presets.GetToolCollection(kOil, 0)->SetCurrentItemPath(
      Text(UserPresets("Oil Brush") + "Mine/Soft.kpr"));
  ASSERT_EQ(presets.ShowToolMenu(), kStatusOk);
  // Taken anew, because Shown gives the latest menu and the items above belong to the first one.
  const auto& again = Shown().items;
  for (size_t i = 0; i + 2 < again.size(); ++i)
    if (again[i + 2].kind == plat::PopupMenuItem::Kind::SubMenu) {
      EXPECT_TRUE(again[i].enabled);
    }
}

TEST_F(PresetManagerStand, ChoicesRunCommandsApplyItemsAndToggleModifiers) {
  Category("Mine");
  oil.grain = 0.5f;
  Create("Soft", "Mine");
  oil.grain = 0.75f;
  Create("Wet", "Mine");
  CKV3ResourceCollection* collection = presets.GetToolCollection(kOil, 0);
  const uint32_t mine = collection->GetCategoryByName(Text("Mine"))->GetId();
  // Entry v of list L: item v - 100 of category L - 100 (sorted: Soft, Wet).
  oil.grain = 0.0f;
  // The grain was set to 0, so a new value must come from a preset file. Value 101 is item 1, Wet
  // with 0.75; value 100 below is item 0, Soft with 0.5.
  EXPECT_EQ(presets.HandleMessage(kMsgMenuChoice, mine + 100, 101, 0), 2);
  EXPECT_FLOAT_EQ(oil.grain, 0.75f);
  EXPECT_EQ(Utf8(collection->GetCurrentItemPath()), UserPresets("Oil Brush") + "Mine/Wet.kpr");
  EXPECT_EQ(presets.OnMenuChoice(mine + 100, 100), kStatusHandled);
  EXPECT_FLOAT_EQ(oil.grain, 0.5f);
  // The fixed part runs its commands, under the list's id or the menu's.
  for (uint32_t list : {kToolMenuList, kToolMenuId}) {
    presetUi.commands.clear();
    EXPECT_EQ(presets.OnMenuChoice(list, kCmdCreateNewPreset), kStatusHandled);
    ASSERT_EQ(presetUi.commands.size(), 1u);
    EXPECT_EQ(presetUi.commands[0].id, kCmdCreateNewPreset);
  }
  // Modifier menus: list index + 1 high, entry index + 1 low.
  const ToolModifier modifiers[] = {{3000000052u, 0.0f}, {3000000100u, 0.5f}};
  // The modifiers go into list 2, so their choices carry 3 in the high half. (3 << 16) | 1 is
  // 196609 and means list 2, entry 0; 196610 means entry 1.
  ASSERT_EQ(oil.SetModifierList(2, modifiers, 2), kStatusOk);
  struct Case {
    uint32_t value;
    uint32_t property;
    float amount;
  };
  // A modifier at 0 is switched to 1, and one with another amount, here 0.5, is switched to 0.
  for (const Case& c :
       {Case{(3u << 16) | 1u, 3000000052u, 1.0f}, Case{(3u << 16) | 2u, 3000000100u, 0.0f}}) {
    SCOPED_TRACE(c.value);
    paint.sets.clear();
    EXPECT_EQ(presets.OnMenuChoice(kFirstModifierMenu + 1, c.value), kStatusHandled);
    ASSERT_EQ(paint.sets, std::vector<uint32_t>{kMsgPresetModifierToggle});
    EXPECT_EQ(paint.toggle[0], static_cast<uint32_t>(kToolOilPaint));
    EXPECT_EQ(paint.toggle[1], 2u);
    EXPECT_EQ(paint.toggle[2], c.property);
    float amount = 0.0f;
    // The amount travels as the bits of a float in an integer slot, so it is copied back byte by
    // byte and not converted.
    std::memcpy(&amount, &paint.toggle[3], 4);
    EXPECT_EQ(amount, c.amount);
  }
  paint.sets.clear();
  // The low half 9 means entry 8, but the list has two. The choice still counts as handled, and
  // nothing is sent to the engine.
  EXPECT_EQ(presets.OnMenuChoice(kLastModifierMenu, (3u << 16) | 9u), kStatusHandled);
  EXPECT_TRUE(paint.sets.empty());
  // Another menu's choice passed along the UI objects is left to its own owner.
  presetUi.commands.clear();
  oil.grain = 0.0f;
  // None of these is a list of this manager. Value 100 would apply Soft and set the grain to 0.5
  // if one were taken for a category, so the grain left at 0 shows that none was.
  for (uint32_t list : {100053u, 121002u, 0u, mine + 1000u}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(presets.HandleMessage(kMsgMenuChoice, list, 100, 1), 0);
  }
  EXPECT_TRUE(presetUi.commands.empty());
  EXPECT_FLOAT_EQ(oil.grain, 0.0f);
}

TEST_F(PresetManagerStand, StateRecordRoundTripsNegativeCommandsAndOneFieldTexts) {
  Category("Mine");
  // A category named like the oil brush's signed command, needed below where one field serves as
  // both tool and category.
  Category("-1293967249");
  CKV3ResourceCollection* collection = presets.GetToolCollection(kOil, 1);
  collection->SetCurrentCategory(Text("Mine"));
  collection->SetCurrentItemPath(Text("/some/where/Soft.kpr"));
  ASSERT_NE(presets.GetToolCollection(kPencil, 1), nullptr);  // nothing current: not written
  gCMemFile settings;
  ASSERT_EQ(presets.SavePresetState(&settings), kStatusOk);
  ASSERT_EQ(settings.Rewind(), kStatusOk);
  ChunkHeader header;
  // The record has an outer header with the state tag. Inside it stands one text with tag 0 for
  // each tool that has something to remember.
  ASSERT_EQ(ReadChunkHeader(&settings, &header), kStatusOk);
  EXPECT_EQ(header.tag, kPresetStateRecord);
  ChunkHeader text;
  ASSERT_EQ(ReadChunkHeader(&settings, &text), kStatusOk);
  EXPECT_EQ(text.tag, 0u);
  gCString line;
  ASSERT_EQ(ReadChunkString(&settings, text.size, &line), kStatusOk);
  // The fields are the tool's command as a signed number, the category and the item's path.
  EXPECT_EQ(Utf8(line), "-1293967249|Mine|/some/where/Soft.kpr");
  // Nothing follows the first text, which proves that the pencil's collection was left out.
  EXPECT_EQ(settings.Tell(), settings.GetLength());

  CKV3PresetManager fresh;
  gCMemFile payload;
  // ReadPresetState expects the content without the outer header, so the copy starts behind it and
  // has the length it states.
  ASSERT_EQ(payload.CopyFrom(&settings, kChunkHeaderSize, static_cast<uint64_t>(header.size)),
            kStatusOk);
  ASSERT_EQ(payload.Rewind(), kStatusOk);
  ASSERT_EQ(fresh.ReadPresetState(&payload), kStatusOk);
  // Asked with 0, so the collection must have been made by reading the state.
  CKV3ResourceCollection* back = fresh.GetToolCollection(kOil, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Utf8(back->GetCurrentCategoryName()), "Mine");
  // No such file exists: the path is restored as text and not checked against the disk.
  EXPECT_EQ(Utf8(back->GetCurrentItemPath()), "/some/where/Soft.kpr");

  // A text without "|": its one field is the tool and the category.
  gCMemFile single;
  // The blank in front and the line end are stripped before the number is read and the name is
  // kept.
  ASSERT_EQ(WriteChunkString(&single, 0, Text(" -1293967249\r\n")), kStatusOk);
  ASSERT_EQ(single.Rewind(), kStatusOk);
  CKV3PresetManager third;
  ASSERT_EQ(third.ReadPresetState(&single), kStatusOk);
  ASSERT_NE(third.GetToolCollection(kOil, 0), nullptr);
  EXPECT_EQ(Utf8(third.GetToolCollection(kOil, 0)->GetCurrentCategoryName()), "-1293967249");

  // A record that runs past the payload is shown once and ends the walk.
  gCMemFile broken;
  // A record header of a tag and a 64 bit size that claims 1000 bytes, with just four bytes behind
  // it.
  ASSERT_EQ(broken.WriteUInt32(0), kStatusOk);
  ASSERT_EQ(broken.WriteInt64(1000), kStatusOk);
  ASSERT_EQ(broken.WriteUInt32(7), kStatusOk);
  ASSERT_EQ(broken.Rewind(), kStatusOk);
  CKV3PresetManager fourth;
  EXPECT_EQ(fourth.ReadPresetState(&broken), kStatusHandled);
  EXPECT_EQ(presetUi.errors.size(), 1u);
}

TEST_F(PresetManagerStand, StateIsWrittenOnTheSettingsMessageAndCategoriesAskedAndSet) {
  Category("Mine");
  Category("Other");
  PresetCategoryQuery query;
  query.tool = kOil;
  query.name = Text("unchanged");
  // The last argument 0 asks for the current category and 1 sets it. Asking makes no collection,
  // so the query comes back as it was.
  EXPECT_EQ(presets.HandleMessage(kMsgPresetCategory, 0, Address(&query), 0), 0);
  EXPECT_EQ(Utf8(query.name), "unchanged");  // no collection yet
  CKV3ResourceCollection* collection = presets.GetToolCollection(kOil, 1);
  query.categoryId = collection->GetCategoryByName(Text("Other"))->GetId();
  EXPECT_EQ(presets.HandleMessage(kMsgPresetCategory, 0, Address(&query), 1), 0);
  EXPECT_EQ(presets.HandleMessage(kMsgPresetCategory, 0, Address(&query), 0), 0);
  EXPECT_EQ(Utf8(query.name), "Other");
  gCMemFile settings;
  EXPECT_EQ(presets.HandleMessage(kMsgWriteSettings, 0, Address(&settings), 0), 0);
  // More than a bare header was written: a current category is enough to be remembered, without a
  // current item.
  EXPECT_GT(settings.GetSize(), static_cast<int64_t>(kChunkHeaderSize));
  // The engine's tool change moves the manager to that tool's collection.
  EXPECT_EQ(presets.HandleMessage(kMsgPresetToolChanged, 0, kToolPencil, 0), 0);
  EXPECT_EQ(presets.GetCurrentToolField(), kPencil);
}

TEST_F(PresetManagerStand, PinningTheCurrentPresetAndListingACategory) {
  Category("Mine");
  Create("Soft", "Mine");
  Create("Wet", "Mine");
  // The extension fits but the content does not, so this file must be missing from the listing
  // below.
  Touch(Category("Mine") + "notes.kpr", "not a preset");
  CKV3ResourceCollection* collection = presets.GetToolCollection(kOil, 0);
  EXPECT_EQ(presets.AddCurrentPresetToToolbox(), kStatusOk);
  // Without a current preset the call succeeds and does nothing.
  EXPECT_TRUE(presetHost.pinned.empty());  // no current preset
  collection->SetCurrentCategory(Text("Mine"));
  collection->SetCurrentItemPath(Text(Category("Mine") + "Wet.kpr"));
  EXPECT_EQ(presets.AddCurrentPresetToToolbox(), kStatusOk);
  ASSERT_EQ(presetHost.pinned.size(), 1u);
  // The name is the file's name without its extension.
  EXPECT_EQ(presetHost.pinned[0].name, "Wet");
  EXPECT_EQ(presetHost.pinned[0].category, "Mine");
  EXPECT_EQ(presetHost.pinned[0].command, kOil);
  // A refusal by the host is reported to the user, while the call itself still returns kStatusOk.
  presetHost.pinAnswer = kStatusCreateFailed;
  EXPECT_EQ(presets.AddCurrentPresetToToolbox(), kStatusOk);
  EXPECT_TRUE(ReportedText("toolbox failed"));

  // The caller owns the listed presets through these pointers.
  std::vector<std::unique_ptr<CKV3ToolPreset>> listed;
  const uint32_t mine = collection->GetCategoryByName(Text("Mine"))->GetId();
  EXPECT_EQ(presets.LoadCategoryPresets(kOil, mine, &listed), kStatusOk);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(Utf8(listed[0]->GetPresetName()), "Soft");
  EXPECT_EQ(Utf8(listed[1]->GetPresetName()), "Wet");
  // Listing gives the names in sorted order and leaves the presets not loaded.
  EXPECT_EQ(listed[0]->IsLoaded(), 0u);
  EXPECT_EQ(presets.GetCurrentToolField(), kOil);
}

}  // namespace
}  // namespace presettest
