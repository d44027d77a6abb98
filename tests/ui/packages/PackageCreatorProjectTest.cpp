// The package creator's project: groups and files as rows, which file enters which group, the
// names the installer would refuse, loading and saving the project, and the package it writes.
#include <cstring>
#include <memory>

#include "PackageTestSupport.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCStringTable.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/PackageCreatorProject.h"
#include "ui/packages/PackageSpraySheet.h"

namespace pkgtest {
namespace {

// Tests the creator's project without a pane, by its rows, returned statuses and pending reports.
// Lines turns the rows into comparable text, and Texts hands over the pending reports and clears
// them, so each check sees what came since the last one. Project files are built chunk by chunk in
// memory to reach odd cases, while saved projects and packages go through real files. The spray
// tests depend on a global settings reader and on a lookup function set on the project before
// files are added; TearDown removes the reader and any strings a test installed.
constexpr uint32_t kCreatorOil = 0xB2DFA06Fu;
// A tool id, not a command. Project files store this number, as in "Soft|2|4916", while rows hold
// the command that ToolIdToCommand makes from it.
constexpr uint32_t kCreatorWatercolourId = 4916;

class PackageCreatorProjectTest : public PackageStand {
 protected:
  void TearDown() override {
    // The reader is global, so one left behind would make spray presets in later tests bring
    // sheets.
    SetSpraySheetReader(nullptr);
    if (programStrings_) {
      AppResourceSet none = GetAppResources();
      // The resource set holds a bare pointer to the table, so it is cleared before the table is
      // destroyed. Tests that never called UseProgramStrings skip this.
      none.strings = nullptr;
      SetAppResources(&none);
      programStrings_.reset();
    }
    PackageStand::TearDown();
  }
  // The program's own strings until the test ends: the sheet writer writes its header text
  // from them.
  void UseProgramStrings() {
    // The text source is turned into a table in memory and loaded from there, so the test needs no
    // built string file.
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadStringSource(std::string(testpaths::kResourceSources) + "/system.strings",
                                 &entries, &error));
    gCMemFile table;
    ASSERT_EQ(WriteStringEntries(entries, &table), 0u);
    // Writing leaves the position at the end, and Load reads from the current position.
    ASSERT_EQ(table.Rewind(), 0u);
    programStrings_ = std::make_unique<gCStringTable>();
    ASSERT_EQ(programStrings_->Load(&table, 1), kStatusOk);
    // Starts from the current set and replaces the strings alone, so the other resources stay as
    // they were.
    AppResourceSet resources = GetAppResources();
    resources.strings = programStrings_.get();
    SetAppResources(&resources);
  }
  // An empty sheet as our sheet writer writes one.
  std::string WriteEmptySheet(const std::string& name) {
    CStickerSheet sheet;
    gCMemFile bytes;
    EXPECT_EQ(sheet.Write(&bytes, true), kStatusOk);
    // The result is the path of the written file, which is what AddFile and the library lookup
    // need.
    return WriteBytes(std::string(reinterpret_cast<const char*>(bytes.GetData()),
                                  static_cast<size_t>(bytes.GetSize())),
                      name);
  }
  // Owns the table that the global resources point to. It is null unless UseProgramStrings ran,
  // and TearDown relies on that.
  std::unique_ptr<gCStringTable> programStrings_;
  std::string Png(const std::string& name, int32_t width = 4) {
    // A real encoded picture, with the width as a parameter so that two files can differ in
    // content.
    CImage picture(width, 3);
    gCMemFile png;
    EXPECT_EQ(SaveImageAs(&png, &picture, Text("PNG"), DefaultImageSaveParams), kStatusOk);
    return WriteBytes(std::string(reinterpret_cast<const char*>(png.GetData()),
                                  static_cast<size_t>(png.GetSize())),
                      name);
  }
  // A preset file's header records, naming its tool as the preset writer does, and a settings
  // block when one is given.
  std::string Preset(const std::string& name, uint32_t command,
                     const std::string& settings = std::string()) {
    gCMemFile file;
    EXPECT_EQ(WriteChunkString(&file, kPresetTagHeader, gCString(kToolPresetHeader)), kStatusOk);
    EXPECT_EQ(WriteChunkUInt32(&file, kPresetTagVersion, kToolPresetVersion), kStatusOk);
    // The tool is stored by its command name and not by its number.
    EXPECT_EQ(WriteChunkString(&file, kPresetTagToolName, GetCommandName(command)), kStatusOk);
    // Only a block of length zero is left out. A block of sixteen zero bytes has size 16 and is
    // written like any other.
    if (!settings.empty()) {
      EXPECT_EQ(WriteChunk(&file, kPresetTagSettings, settings.data(),
                           static_cast<int32_t>(settings.size())),
                kStatusOk);
    }
    return WriteBytes(std::string(reinterpret_cast<const char*>(file.GetData()),
                                  static_cast<size_t>(file.GetSize())),
                      name);
  }
  // The rows as lines: "G id kind name" for headers, "  F id path" for files ("-" hidden).
  static std::vector<std::string> Lines(const PackageCreatorProject& project) {
    // File rows keep only what follows the last slash, so expected lines do not depend on the
    // inbox path. With no slash, rfind gives npos, adding 1 wraps to 0, and the whole name is
    // kept.
    std::vector<std::string> lines;
    for (const PackageCreatorRow& row : project.Rows()) {
      if (row.header)
        lines.push_back("G" + std::to_string(row.groupId) + " " + std::to_string(row.kind) + " " +
                        Utf8(row.name) + (row.collapsed ? " collapsed" : ""));
      else
        lines.push_back(std::string(row.visible ? "  F" : "  -") + std::to_string(row.groupId) +
                        " " + Utf8(row.name).substr(Utf8(row.name).rfind('/') + 1));
    }
    return lines;
  }
  static std::vector<uint32_t> Texts(PackageCreatorProject& project) {
    std::vector<uint32_t> texts;
    for (const PackageCreatorReport& report : project.Reports()) texts.push_back(report.text);
    // Emptying the list makes each call return just the reports raised since the one before.
    project.Reports().clear();
    return texts;
  }
  gCStatus Load(PackageCreatorProject& project, const std::string& bytes) {
    gCMemFile stream;
    EXPECT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
    EXPECT_EQ(stream.Rewind(), kStatusOk);
    // The path is only handed over as the project's own path. The content comes from the memory
    // stream, and no such file is written here.
    return project.LoadProject(stream, Text(inbox + "/loaded.kpp"));
  }
  static ChunkBytes& ProjectChunk(ChunkBytes& bytes, uint32_t type, const std::string& text) {
    // Texts are stored as UTF-16 with a two-byte zero at the end. The length 2 is given because
    // the bare literal would end at its first zero and add nothing.
    return bytes.Chunk(type, ChunkBytes::Utf16(text) + std::string("\0\0", 2));
  }
};

TEST_F(PackageCreatorProjectTest, FilesJoinTheGroupsThatAcceptThem) {
  const std::string leaf = Png("leaf.png"), bark = Png("bark.png");
  const std::string oil = Preset("thick.kpr", kCreatorOil);
  const std::string wet = Preset("wash.kpr", ToolIdToCommand(kCreatorWatercolourId));
  const std::string notes = WriteBytes("plain words", "notes.txt");
  PackageCreatorProject project;
  // AddGroup answers the header's row index. With no files yet, the three groups sit at rows 0, 1
  // and 2, and their ids are the same numbers.
  ASSERT_EQ(project.AddGroup(3, Text("Leaves"), kNoPackageTool), 0);
  ASSERT_EQ(project.AddGroup(7, Text("Rough"), kNoPackageTool), 1);
  ASSERT_EQ(project.AddGroup(2, Text("Soft"), kCreatorOil), 2);
  // A name already used in this kind adds nothing and answers the row of the existing group.
  EXPECT_EQ(project.AddGroup(3, Text("LEAVES"), kNoPackageTool), 0) << "case is folded";
  EXPECT_EQ(project.AddGroup(3, Text(""), kNoPackageTool), -1) << "the pane asks for a name";
  EXPECT_TRUE(project.Modified());
  // Rows move as files are added, so cases name groups by id (-1: none).
  struct Case {
    // Signed and wider than an id, so that -1 can mean no group beside any unsigned id.
    int64_t group;
    std::string path;
    // With true, a refused file raises a text and the call answers kStatusOk. With false it stays
    // silent and answers kStatusHandled, so the caller can report for itself. A missing group is
    // reported even with false.
    bool report;
    gCStatus result;
    std::vector<uint32_t> texts;
  };
  // All cases act on one project in this order. The watercolour preset is aimed at the oil group,
  // id 2, but its tool differs, so a new group of the same kind and name is made for it with id 3.
  const Case cases[] = {
      {0, leaf, true, kStatusOk, {}},
      {0, leaf, true, kStatusOk, {package_creator_texts::kFileTwice}},
      {0, leaf, false, kStatusHandled, {}},
      {1, leaf, true, kStatusOk, {}},  // the same file in a second group
      {0, notes, true, kStatusOk, {package_creator_texts::kFileRefused}},
      {0, notes, false, kStatusHandled, {}},
      {0, inbox + "/gone.png", false, kStatusHandled, {}},
      {-1, leaf, false, kStatusOk, {package_creator_texts::kNoGroup}},
      {2, oil, true, kStatusOk, {}},
      {2, wet, true, kStatusOk, {}},  // lands in a watercolour group named Soft
      {0, bark, false, kStatusOk, {}},
  };
  for (const Case& c : cases) {
    // Looked up for each case: once leaf has joined group 0, the header of group 1 is at row 2 and
    // no longer at row 1.
    const int32_t group = c.group < 0 ? -1 : project.FindGroupById(static_cast<uint32_t>(c.group));
    EXPECT_EQ(project.AddFile(group, Text(c.path), c.report), c.result) << c.path;
    EXPECT_EQ(Texts(project), c.texts) << c.path;
  }
  EXPECT_EQ(Lines(project),
            (std::vector<std::string>{"G0 3 Leaves", "  F0 leaf.png", "  F0 bark.png", "G1 7 Rough",
                                      "  F1 leaf.png", "G2 2 Soft", "  F2 thick.kpr", "G3 2 Soft",
                                      "  F3 wash.kpr"}));
  ASSERT_EQ(project.Rows().size(), 9u);
  // Row 7 is the header of the group made on the way. It took its tool from the preset, not from
  // the group the file was aimed at.
  EXPECT_EQ(project.Rows()[7].tool, ToolIdToCommand(kCreatorWatercolourId));
  // -1 searches the whole project, while a row index limits the search to that group.
  EXPECT_TRUE(project.ContainsFile(-1, Text(wet)));
  EXPECT_FALSE(project.ContainsFile(0, Text(wet)));
}

TEST_F(PackageCreatorProjectTest, GroupsAreRenamedRemovedAndCollapsed) {
  const std::string leaf = Png("leaf.png"), bark = Png("bark.png");
  PackageCreatorProject project;
  ASSERT_EQ(project.AddGroup(3, Text("Leaves"), kNoPackageTool), 0);
  ASSERT_EQ(project.AddGroup(3, Text("Trees"), kNoPackageTool), 1);
  ASSERT_EQ(project.AddFile(0, Text(leaf), true), kStatusOk);
  struct Rename {
    std::string name;
    gCStatus result;
    std::vector<uint32_t> texts;
  };
  // Names become category folders when installed: what the installer refuses is refused here.
  const Rename renames[] = {
      {"trees", kStatusCreateFailed, {package_creator_texts::kNameTaken}},
      {"LEAVES", kStatusCreateFailed, {package_creator_texts::kNameTaken}},
      {"..", kStatusBadParameter, {package_creator_texts::kNameRefused}},
      {"Autumn::Red", kStatusBadParameter, {package_creator_texts::kNameRefused}},
      {"a/b", kStatusBadParameter, {package_creator_texts::kNameRefused}},
      {std::string("tab\tname"), kStatusBadParameter, {package_creator_texts::kNameRefused}},
      {"Autumn:Red", kStatusOk, {}},
  };
  // Every rename is aimed at the first group, so the refused ones must leave it fit for the next.
  // "LEAVES" counts as taken although only the group's own name matches it when case is ignored.
  // One colon is accepted, but two in a row are refused.
  for (const Rename& r : renames) {
    EXPECT_EQ(project.RenameGroup(0, Text(r.name)), r.result) << r.name;
    EXPECT_EQ(Texts(project), r.texts) << r.name;
  }
  EXPECT_EQ(Utf8(project.Rows()[0].name), "Autumn:Red");
  // AddGroup applies the same name rules as a rename, also to a part between colons, and answers
  // -1 with one report.
  EXPECT_EQ(project.AddGroup(3, Text("x:..:y"), kNoPackageTool), -1);
  EXPECT_EQ(Texts(project), std::vector<uint32_t>{package_creator_texts::kNameRefused});
  // An empty name takes the default name.
  EXPECT_EQ(project.RenameGroup(1, Text("")), kStatusBadParameter) << "a file row";
  // The group with id 1 is at row 2 by now: header, leaf, header.
  ASSERT_EQ(project.RenameGroup(project.FindGroupById(1), Text("")), kStatusOk);
  EXPECT_EQ(Utf8(project.Rows()[2].name), String(package_creator_texts::kDefaultGroupName, 0));

  // Folding keeps the file's row in the list and only marks it not visible, so row indexes do not
  // shift.
  project.ExpandGroup(0, false);
  EXPECT_EQ(Lines(project), (std::vector<std::string>{"G0 3 Autumn:Red collapsed", "  -0 leaf.png",
                                                      "G1 3 " + Utf8(project.Rows()[2].name)}));
  // A file added to a collapsed group opens it.
  ASSERT_EQ(project.AddFile(0, Text(bark), false), kStatusOk);
  EXPECT_EQ(Lines(project)[0], "G0 3 Autumn:Red");
  EXPECT_EQ(Lines(project)[1], "  F0 leaf.png");
  // -1 folds all groups at once. The rows are now header, leaf, bark, header, which puts the
  // second header at 3.
  project.ExpandGroup(-1, false);
  EXPECT_TRUE(project.Rows()[0].collapsed && project.Rows()[3].collapsed);

  // Takes leaf out and leaves three rows, so index 9 below is past the end.
  ASSERT_EQ(project.RemoveRow(1), kStatusOk);
  EXPECT_EQ(project.RemoveRow(9), kStatusBadParameter);
  // Removing a group takes its files along: the header and bark go, and one of three rows is left.
  ASSERT_EQ(project.RemoveGroup(0), kStatusOk);
  ASSERT_EQ(project.Rows().size(), 1u);
  EXPECT_EQ(project.Rows()[0].groupId, 1u);

  // Ids only grow, across clearing too.
  project.ClearProject();
  EXPECT_TRUE(project.Rows().empty());
  ASSERT_EQ(project.AddGroup(3, Text("Leaves"), kNoPackageTool), 0);
  // Ids 0 and 1 were given before the clear, so the next is 2. An id kept from earlier can
  // therefore never match a newer group.
  EXPECT_EQ(project.Rows()[0].groupId, 2u);
}

TEST_F(PackageCreatorProjectTest, DroppedFilesJoinTheGroupAndOneReportSaysSomeWereNot) {
  const std::string leaf = Png("leaf.png"), bark = Png("bark.png");
  const std::string notes = WriteBytes("plain words", "notes.txt");
  PackageCreatorProject project;
  ASSERT_EQ(project.AddGroup(6, Text("Wheels"), kNoPackageTool), 0);
  gCArray<gCString> dropped;
  for (const std::string& path : {leaf, bark}) ASSERT_EQ(dropped.Add(Text(path)), kStatusOk);
  ASSERT_EQ(project.AddDroppedFiles(0, dropped), kStatusOk);
  EXPECT_TRUE(Texts(project).empty());
  // This second drop holds leaf and bark again, both already in the group, as well as the text
  // file. However many are refused, one report is raised, the call still answers kStatusOk, and
  // the rows stay at three.
  ASSERT_EQ(dropped.Add(Text(notes)), kStatusOk);
  ASSERT_EQ(project.AddDroppedFiles(0, dropped), kStatusOk);
  EXPECT_EQ(Texts(project), std::vector<uint32_t>{package_creator_texts::kDropRefused});
  EXPECT_EQ(project.Rows().size(), 3u);
}

TEST_F(PackageCreatorProjectTest, LoadingReadsGroupsFilesAndListsWhatIsGone) {
  const std::string leaf = Png("leaf.png"), bark = Png("bark.png");
  const std::string wet = Preset("wash.kpr", ToolIdToCommand(kCreatorWatercolourId));
  ChunkBytes bytes;
  // Chunk 6 holds the project's version. 2 is accepted here, and 3 is refused further down as
  // newer.
  bytes.U32(6, 2);
  // Chunk 1 is the package name. Spaces and tabs around it are dropped on loading, which leaves
  // "Garden".
  ProjectChunk(bytes, 1, "  Garden\t");
  ProjectChunk(bytes, 5, leaf);  // before any group: ignored
  // Chunk 4 opens a group as name|kind|tool id, and the chunks of type 5 after it are that group's
  // file paths.
  ProjectChunk(bytes, 4, "Leaves|3|0");
  ProjectChunk(bytes, 5, leaf);
  ProjectChunk(bytes, 5, inbox + "/gone.png");
  ProjectChunk(bytes, 4, "Only|3");  // two fields: the files stay in the group before
  ProjectChunk(bytes, 5, bark);
  ProjectChunk(bytes, 4, "LEAVES|3|0");  // the same group
  ProjectChunk(bytes, 4, "Soft|2|4916");
  ProjectChunk(bytes, 5, wet);
  ProjectChunk(bytes, 4, "..|3|0");  // refused, and its files go nowhere
  ProjectChunk(bytes, 5, bark);
  PackageCreatorProject project;
  // A group from before the load: its row must vanish, and since it used id 0 the loaded groups
  // begin at 1.
  ASSERT_EQ(project.AddGroup(3, Text("Old"), kNoPackageTool), 0);
  project.Reports().clear();
  ASSERT_EQ(Load(project, bytes.data), kStatusOk);
  // The single report comes from the group named "..". Neither the missing file nor the two-field
  // group raises one.
  EXPECT_EQ(Texts(project), std::vector<uint32_t>{package_creator_texts::kNameRefused});
  EXPECT_EQ(Utf8(project.PackageName()), "Garden");
  EXPECT_EQ(Lines(project),
            (std::vector<std::string>{"G1 3 Leaves", "  F1 leaf.png", "  F1 bark.png", "G2 2 Soft",
                                      "  F2 wash.kpr"}));
  // Row 3 follows the header and two files of Leaves. The stored id 4916 has become the tool's
  // command.
  EXPECT_EQ(project.Rows()[3].tool, ToolIdToCommand(kCreatorWatercolourId));
  // A missing file gets no row and is kept in this list, so that it can be saved for the user.
  ASSERT_EQ(project.MissingFiles().Count(), 1);
  EXPECT_EQ(Utf8(project.MissingFiles()[0]), inbox + "/gone.png");
  // Loading adds groups and files as editing does, yet the project must count as unchanged
  // afterwards.
  EXPECT_FALSE(project.Modified());
  EXPECT_EQ(Utf8(project.ProjectPath()), inbox + "/loaded.kpp");
  const std::string list = inbox + "/missing.txt";
  ASSERT_EQ(project.SaveMissingFiles(Text(list)), kStatusOk);
  EXPECT_EQ(ReadFile(list), ChunkBytes::Utf16(String(package_creator_texts::kMissingListHeader, 0) +
                                              "\r\n" + inbox + "/gone.png\r\n"));
  // Without this check, a header string missing from the table would be empty on both sides of the
  // comparison above and go unnoticed.
  EXPECT_FALSE(String(package_creator_texts::kMissingListHeader, 0).empty());

  // A newer project changes nothing.
  ChunkBytes newer;
  newer.U32(6, 3);
  ProjectChunk(newer, 4, "Other|3|0");
  EXPECT_EQ(Load(project, newer.data), kStatusBadParameter);
  EXPECT_EQ(Texts(project), std::vector<uint32_t>{package_creator_texts::kNewerProject});
  // The five rows of the earlier load are still there: the version is checked before the old
  // project is cleared.
  EXPECT_EQ(project.Rows().size(), 5u);
  // A version chunk sixth is not looked at.
  ChunkBytes late;
  // These five chunks push the version to sixth place, where it is not read, so the same version 3
  // that was refused above now loads.
  for (int i = 0; i < 5; ++i) ProjectChunk(late, 2, "by");
  late.U32(6, 3);
  ProjectChunk(late, 4, "Other|3|0");
  ASSERT_EQ(Load(project, late.data), kStatusOk);
  // The first load gave out ids 1 and 2, so id 3 here also shows that the refused load used none.
  EXPECT_EQ(Lines(project), std::vector<std::string>{"G3 3 Other"});
}

TEST_F(PackageCreatorProjectTest, ASavedProjectLoadsIntoTheSameRowsAndItsPackageInstalls) {
  const std::string leaf = Png("leaf.png", 9), bark = Png("bark.png", 5);
  PackageCreatorProject project;
  project.SetPackageName(Text("Garden"));
  project.SetByline(Text("Ann"));
  project.SetDescription(Text("Leaves and bark"));
  CImage preview(6, 4);
  ASSERT_EQ(project.SetPreviewImage(&preview), kStatusOk);
  ASSERT_EQ(project.AddGroup(3, Text("Leaves"), kNoPackageTool), 0);
  ASSERT_EQ(project.AddFile(0, Text(leaf), true), kStatusOk);
  ASSERT_EQ(project.AddFile(0, Text(bark), true), kStatusOk);
  const std::string saved = inbox + "/garden.kpp";
  ASSERT_EQ(project.SaveProject(Text(saved)), kStatusOk);
  EXPECT_FALSE(project.Modified());
  EXPECT_EQ(Utf8(project.ProjectPath()), saved);

  PackageCreatorProject loaded;
  gCFile file;
  const gCFRef ref(Text(saved));
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), kStatusOk);
  ASSERT_EQ(loaded.LoadProject(file, Text(saved)), kStatusOk);
  EXPECT_EQ(Lines(loaded), Lines(project));
  EXPECT_EQ(Utf8(loaded.Byline()), "Ann");
  EXPECT_EQ(Utf8(loaded.Description()), "Leaves and bark");
  ASSERT_NE(loaded.Preview(), nullptr);
  EXPECT_EQ(loaded.Preview()->GetWidth(), 6);

  const std::string packagePath = inbox + "/garden.kpk";
  // Written from the loaded project and not from the one that was saved, so it also proves that
  // the file paths survived the round trip.
  ASSERT_EQ(loaded.WritePackage(Text(packagePath)), kStatusOk);
  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(Text(packagePath))), kStatusOk);
  EXPECT_EQ(Utf8(package.GetName()), "Garden");
  CKV3PackageInstallation installation(&package, nullptr);
  ASSERT_EQ(installation.Start(), kStatusOk);
  // Two matches the two files in the group, leaf and bark.
  EXPECT_EQ(installation.GetCounter(), 2u);
}

// The spray's settings as the stand has them: the sheet's 16-byte id first; a first byte 0 names
// none. The library holds one sheet, whose id begins with 'L'.
std::string gSprayLibrarySheet;
// A plain function, as is the lookup below, because both are passed as function pointers and can
// capture nothing. That is why the sheet's path sits in a global.
bool StandSpraySheet(gCStream& settings, uint8_t id[16]) {
  // The order matters: the first byte is looked at only after all sixteen were read.
  return settings.ReadBytes(id, 16) == kStatusOk && id[0] != 0;
}
// An empty path says that the library does not hold this sheet.
gCString StandLibrarySheet(const uint8_t id[16]) {
  return id[0] == 'L' ? Text(gSprayLibrarySheet) : gCString();
}

TEST_F(PackageCreatorProjectTest, ASprayPresetBringsItsLibrarySheetOnce) {
  // The sheet test reads its header text through the program's strings.
  ASSERT_NO_FATAL_FAILURE(UseProgramStrings());
  // The strings must be in place before this call, since the sheet's header text is taken from
  // them.
  gSprayLibrarySheet = WriteEmptySheet("Drops.sheet");
  SetSpraySheetReader(&StandSpraySheet);
  // One id for each outcome: 'L' is in the library, 'P' is a sheet the library does not hold, and
  // the last names no sheet.
  const std::string library(16, 'L'), own(16, 'P'), none(16, '\0');
  const std::string mist = Preset("mist.kpr", kSprayToolCommand, library);
  const std::string fog = Preset("fog.kpr", kSprayToolCommand, library);
  const std::string privately = Preset("own.kpr", kSprayToolCommand, own);
  const std::string bare = Preset("bare.kpr", kSprayToolCommand, none);
  struct Case {
    std::string preset;
    std::vector<std::string> lines;
  };
  // The lines add up from case to case, since one project takes all four presets in turn.
  const Case cases[] = {
      // The sheet joins a sticker-sheet group of the preset group's name.
      {mist, {"G0 2 Mist", "  F0 mist.kpr", "G1 1 Mist", "  F1 Drops.sheet"}},
      // Already in the project: not again.
      {fog, {"G0 2 Mist", "  F0 mist.kpr", "  F0 fog.kpr", "G1 1 Mist", "  F1 Drops.sheet"}},
      // A sheet of the tool's own, or none: the preset alone.
      {privately,
       {"G0 2 Mist", "  F0 mist.kpr", "  F0 fog.kpr", "  F0 own.kpr", "G1 1 Mist",
        "  F1 Drops.sheet"}},
      {bare,
       {"G0 2 Mist", "  F0 mist.kpr", "  F0 fog.kpr", "  F0 own.kpr", "  F0 bare.kpr", "G1 1 Mist",
        "  F1 Drops.sheet"}},
  };
  PackageCreatorProject project;
  project.locateSpraySheet = &StandLibrarySheet;
  ASSERT_EQ(project.AddGroup(2, Text("Mist"), kSprayToolCommand), 0);
  for (const Case& c : cases) {
    // Row 0 stays valid throughout, because the group for the sheet is added after the preset's
    // group and not before it.
    ASSERT_EQ(project.AddFile(0, Text(c.preset), true), kStatusOk) << c.preset;
    EXPECT_EQ(Lines(project), c.lines) << c.preset;
  }
  EXPECT_TRUE(Texts(project).empty());

  // A spray preset dropped on an oil-brush group lands in the spray's group of that name and
  // brings its sheet too; without a reader installed it brings none.
  PackageCreatorProject other;
  other.locateSpraySheet = &StandLibrarySheet;
  ASSERT_EQ(other.AddGroup(2, Text("Wet"), kCreatorOil), 0);
  ASSERT_EQ(other.AddFile(0, Text(mist), true), kStatusOk);
  // The oil group stays empty. The sheet's group has id 1 and the preset's new group id 2, so the
  // sheet is brought in before the group for the preset is made.
  EXPECT_EQ(Lines(other), (std::vector<std::string>{"G0 2 Wet", "G1 1 Wet", "  F1 Drops.sheet",
                                                    "G2 2 Wet", "  F2 mist.kpr"}));
  // The lookup function is still set on the next project, which shows that it brings nothing
  // without a reader to supply the id.
  SetSpraySheetReader(nullptr);
  PackageCreatorProject unread;
  unread.locateSpraySheet = &StandLibrarySheet;
  ASSERT_EQ(unread.AddGroup(2, Text("Mist"), kSprayToolCommand), 0);
  ASSERT_EQ(unread.AddFile(0, Text(mist), true), kStatusOk);
  EXPECT_EQ(Lines(unread), (std::vector<std::string>{"G0 2 Mist", "  F0 mist.kpr"}));
}

}  // namespace
}  // namespace pkgtest

namespace pkgtest {
namespace {

// The settings record the spray itself writes: the sheet its settings name is the one found, a
// record without a sheet or cut short anywhere names none, and a preset holding it brings the
// sheet through the reader the running program installs.
std::string gRealSpraySheet;
// Filled from the spray under test before the lookup is used. Tying the id to a path here lets the
// test use any valid sheet file as the library's sheet.
uint8_t gRealSprayId[16] = {};
gCString RealSprayLibrarySheet(const uint8_t id[16]) {
  return std::memcmp(id, gRealSprayId, 16) == 0 ? Text(gRealSpraySheet) : gCString();
}

std::string SpraySettings(CStickerGun& gun) {
  gCMemFile record;
  EXPECT_EQ(gun.WriteSettings(&record), kStatusOk);
  return std::string(reinterpret_cast<const char*>(record.GetData()),
                     static_cast<size_t>(record.GetSize()));
}

// Runs the real settings reader on a byte string. The rewind is needed because writing leaves the
// stream at its end.
bool ReadId(const std::string& bytes, uint8_t id[16]) {
  gCMemFile stream;
  EXPECT_EQ(stream.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size())), kStatusOk);
  EXPECT_EQ(stream.Rewind(), kStatusOk);
  return ReadSpraySettingsSheetId(stream, id);
}

TEST_F(PackageCreatorProjectTest, TheSpraysOwnSettingsNameTheSheetAPresetBrings) {
  CStickerGun bare;
  uint8_t id[16] = {};
  EXPECT_FALSE(ReadId(SpraySettings(bare), id)) << "a spray without a sheet names none";

  CStickerGun gun;
  ASSERT_EQ(gun.SetSheetFromImage(new CImage(6, 5), Text("Drops")), kStatusOk);
  const std::string settings = SpraySettings(gun);
  ASSERT_TRUE(ReadId(settings, id));
  // The id is compared with the spray's own, so the reader must find the right bytes and not just
  // report success.
  EXPECT_EQ(std::memcmp(id, gun.GetSheetId(), 16), 0);
  // Tries every shorter prefix, from the empty record to one byte short. A record that still holds
  // the whole id but has lost its end must fail as well.
  for (size_t cut = 0; cut < settings.size(); ++cut)
    EXPECT_FALSE(ReadId(settings.substr(0, cut), id)) << "cut at " << cut;

  std::memcpy(gRealSprayId, gun.GetSheetId(), 16);
  ASSERT_NO_FATAL_FAILURE(UseProgramStrings());
  gRealSpraySheet = WriteEmptySheet("Drops.sheet");
  // Installs the real reader in place of the stand's, so the preset's settings block is read in
  // the form the spray wrote it.
  SetSpraySheetReader(&ReadSpraySettingsSheetId);
  const std::string mist = Preset("mist.kpr", kSprayToolCommand, settings);
  const std::string plain = Preset("plain.kpr", kSprayToolCommand, SpraySettings(bare));
  // Asks the lookup directly first: a preset whose spray has no sheet gives an empty path.
  EXPECT_EQ(Utf8(SpraySheetOfPreset(Text(plain), &RealSprayLibrarySheet)), "");
  PackageCreatorProject project;
  project.locateSpraySheet = &RealSprayLibrarySheet;
  ASSERT_EQ(project.AddGroup(2, Text("Mist"), kSprayToolCommand), 0);
  // The plain preset goes in first and adds only its own row, so the single sheet in the result
  // came with mist.
  ASSERT_EQ(project.AddFile(0, Text(plain), true), kStatusOk);
  ASSERT_EQ(project.AddFile(0, Text(mist), true), kStatusOk);
  EXPECT_EQ(Lines(project),
            (std::vector<std::string>{"G0 2 Mist", "  F0 plain.kpr", "  F0 mist.kpr", "G1 1 Mist",
                                      "  F1 Drops.sheet"}));
}

}  // namespace
}  // namespace pkgtest
