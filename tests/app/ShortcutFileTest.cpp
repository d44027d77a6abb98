// The shortcut file: its lines read back into bindings, written in the interface's words, and
// the start-up load from the user's file or the defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CKV3ShortcutManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "platform/Input.h"
#include "support/TestPaths.h"
#include "tests/app/ShortcutTestWorld.h"

namespace {

namespace fs = std::filesystem;
using kbworld::Units;

// Gives each unit low byte first and adds no byte order mark: 'Z' (0x5A) becomes 5A 00. Inputs and
// expected file contents both go through it, so the tests compare files byte for byte.
std::vector<uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// A file that cannot be opened reads as an empty vector, so a save that wrote nothing shows up as
// a mismatch in the comparison.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

gCFPath PathOf(const fs::path& path) {
  gCFPath out;
  gCString text;
  (void)text.AssignUtf8(path.string().c_str());
  (void)out.SetPathByValue(text);
  return out;
}

// One binding as a test expects it. The command is given by name and looked up when compared; the
// key is the upper-case character or a named key's code, such as 127 for DELETE or -246 for F3.
struct Expected {
  const char16_t* command;
  int32_t key;
  uint32_t ctrl, shift, alt;
};

// Gives the manager a scratch folder in place of the real settings and resource folders. "user"
// and "Resources" exist from the start; "language" does not, so a default file is looked up
// without one until a test creates that folder.
class ShortcutFile : public kbworld::ShortcutWorld {
 protected:
  void SetUp() override {
    kbworld::ShortcutWorld::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kv-shortcuts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    fs::create_directories(folder / "user");
    fs::create_directories(folder / "Resources");
    ShortcutFolders folders;
    // These callbacks look at the disk each time they are called, so a test can create a folder
    // after SetUp and the manager will find it.
    folders.user = [this](gCFolderRef* out) { return Folder(folder / "user", out); };
    folders.language = [this](gCFolderRef* out) { return Folder(folder / "language", out); };
    folders.program = [this](const gCString& name, gCFolderRef* out) {
      return Folder(folder / Units(name), out);
    };
    manager.SetFolders(std::move(folders));
  }
  void TearDown() override {
    fs::remove_all(folder);
    kbworld::ShortcutWorld::TearDown();
  }
  // A missing folder is answered with kStatusFileNotFound and leaves `out` untouched, which is how
  // the tests play an installation without a language folder.
  static gCStatus Folder(const fs::path& path, gCFolderRef* out) {
    if (!fs::is_directory(path)) return kStatusFileNotFound;
    gCString text;
    (void)text.AssignUtf8(path.string().c_str());
    return out->SetPath(text);
  }
  // The lines parsed into the manager's own table.
  gCStatus Parse(const std::vector<uint8_t>& bytes) {
    gCMemFile file;
    if (!bytes.empty()) {
      EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
    }
    (void)file.Rewind();
    // Writing leaves the position at the end, hence the rewind before parsing. The null array
    // tells the manager to replace its own table instead of appending to a caller's.
    return manager.ParseShortcutFile(&file, nullptr);
  }
  gCStatus ParseText(const std::u16string& text) { return Parse(Utf16Le(text)); }
  // Compares the whole table in file order. The caseless flag is not listed by the tests but
  // worked out from the expected key: 0 for 'Z', 1 for ','.
  void ExpectBindings(const std::vector<Expected>& expected) {
    // Must stop here on a mismatch, since the loop below indexes the table by the expected count.
    ASSERT_EQ(manager.Bindings().Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const CShortcutKeyData* b = manager.Bindings()[static_cast<int32_t>(i)];
      SCOPED_TRACE(i);
      EXPECT_EQ(b->command, FindCommandByName(gCString(expected[i].command)));
      EXPECT_EQ(b->key, expected[i].key);
      EXPECT_EQ(b->ctrl, expected[i].ctrl);
      EXPECT_EQ(b->shift, expected[i].shift);
      EXPECT_EQ(b->alt, expected[i].alt);
      EXPECT_EQ(b->caseless, IsCaselessChar(expected[i].key));
    }
  }

  fs::path folder;
  CKV3ShortcutManager manager;
};

TEST_F(ShortcutFile, LinesReadAsBindings) {
  // In "Key=,, Ctrl=Yes" the first comma is the key and the second the separator. Words may come
  // in any order and letter case, unknown ones like Colour are passed over, and a repeated word's
  // last value counts: Key=X then Key=F3 gives -246. "Maybe" leaves Shift at 0, while "NoYes" sets
  // Alt, so the true word need not stand alone. A line without a known command, a colon or a
  // usable key binds nothing.
  const struct {
    const char16_t* line;
    bool binds;
    Expected expected;
  } cases[] = {
      {u"Redo:\tKey=Z, Ctrl=Yes, Shift=Yes, Alt=No, ", true, {u"Redo", 'Z', 1, 1, 0}},
      {u"redo: key=z, ctrl=yes", true, {u"Redo", 'Z', 1, 0, 0}},
      {u"Oil Brush:  Key=a", true, {u"Oil Brush", 'A', 0, 0, 0}},
      {u"Copy: Key=,, Ctrl=Yes", true, {u"Copy", ',', 1, 0, 0}},
      {u"Canvas Zoom In: Key=+", true, {u"Canvas Zoom In", '+', 0, 0, 0}},
      {u"Paste: Alt=Yes, Ctrl=Yes, Key=V", true, {u"Paste", 'V', 1, 0, 1}},
      {u"Cut: Key=X, Key=F3, Shift=Yes, Shift=No", true, {u"Cut", -246, 0, 0, 0}},
      {u"Cut: Key=tab, Shift=Maybe", true, {u"Cut", 9, 0, 0, 0}},
      {u"  Clear Layer  :Key=DELETE,Alt=NoYes, Colour=Red", true, {u"Clear Layer", 127, 0, 0, 1}},
      {u"// Redo: Key=Z", false, {}},
      {u"   // Redo: Key=Z", false, {}},
      {u"   \t ", false, {}},
      {u"Redo Key=Z", false, {}},
      {u"Redo:", false, {}},
      {u"Redo: Ctrl=Yes", false, {}},
      {u"Redo: Key=ZZ", false, {}},
      {u"Redo: Key=", false, {}},
      {u"Nothing Of Ours: Key=Z", false, {}},
      {u"Redo: Key=\b", false, {}},
      {u"Redo: Key=NOKEY", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Units(gCString(c.line)).size());
    // A line that binds nothing is still no error: the status stays kStatusOk. Each parse replaces
    // the table, so no case sees the binding of the one before.
    ASSERT_EQ(ParseText(c.line), kStatusOk);
    if (c.binds) {
      ExpectBindings({c.expected});
    } else {
      EXPECT_EQ(manager.Bindings().Count(), 0);
    }
  }
}

TEST_F(ShortcutFile, LineEndsMarksAndLongLines) {
  // Names no command and so binds nothing; what matters is that the Fill line after it is still
  // read as a line of its own.
  const std::u16string longLine(5000, u'x');
  // Ends lines in turn with CR, LF, CR LF, LF CR and a zero unit. The pairs must not produce a
  // binding of their own, and the last line has no end at all. The zero is added as a separate
  // string because a literal would be cut off at it.
  ASSERT_EQ(ParseText(u"Undo: Key=Z\rRedo: Key=Y\nCut: Key=X\r\nCopy: Key=C\n\rPaste: Key=V" +
                      std::u16string(1, u'\0') + u"Clear Layer: Key=DELETE\r\n" + longLine +
                      u": Key=Q\r\nFill: Key=G"),
            kStatusOk);
  ExpectBindings({{u"Undo", 'Z', 0, 0, 0},
                  {u"Redo", 'Y', 0, 0, 0},
                  {u"Cut", 'X', 0, 0, 0},
                  {u"Copy", 'C', 0, 0, 0},
                  {u"Paste", 'V', 0, 0, 0},
                  {u"Clear Layer", 127, 0, 0, 0},
                  {u"Fill", 'G', 0, 0, 0}});
  // A mark anywhere is dropped; a swapped one turns the rest big-endian.
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  // The bytes FF FE in front read low byte first as 0xFEFF, the ordinary mark. The FE FF put in
  // after this line reads as 0xFFFE, the swapped one, so the Redo line behind it has to be stored
  // high byte first.
  for (uint8_t b : Utf16Le(u"Undo: Key=Z\r\n")) bytes.push_back(b);
  bytes.insert(bytes.end(), {0xFE, 0xFF});
  for (char16_t unit : std::u16string(u"Redo: Key=Y\r\n")) {
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
  }
  bytes.push_back(0x41);  // an odd last byte is no unit
  ASSERT_EQ(Parse(bytes), kStatusOk);
  ExpectBindings({{u"Undo", 'Z', 0, 0, 0}, {u"Redo", 'Y', 0, 0, 0}});
}

// The second argument decides who owns the result: with an array, new bindings are added to it and
// belong to the caller; with null, the manager's own table is replaced.
TEST_F(ShortcutFile, CallersArrayIsAppendedToAndOwnTableReplaced) {
  ASSERT_EQ(ParseText(u"Undo: Key=Z"), kStatusOk);
  gCArray<CShortcutKeyData*> working;
  gCMemFile file;
  const std::vector<uint8_t> bytes = Utf16Le(u"Redo: Key=Y\r\nCut: Key=X");
  ASSERT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  (void)file.Rewind();
  ASSERT_EQ(manager.ParseShortcutFile(&file, &working), kStatusOk);
  (void)file.Rewind();
  ASSERT_EQ(manager.ParseShortcutFile(&file, &working), kStatusOk);
  // Two lines read twice: the second parse adds to the first two entries and neither clears them
  // nor drops duplicates.
  EXPECT_EQ(working.Count(), 4);
  EXPECT_EQ(manager.Bindings().Count(), 1);  // the own table is left alone
  // The array holds bare pointers, so the caller has to delete the bindings itself.
  for (int32_t i = 0; i < working.Count(); ++i) delete working[i];
  ASSERT_EQ(ParseText(u"Copy: Key=C"), kStatusOk);
  // Only Copy is left; the Undo read at the start went with the old table.
  ExpectBindings({{u"Copy", 'C', 0, 0, 0}});
  EXPECT_EQ(manager.ParseShortcutFile(nullptr, nullptr), kStatusBadParameter);
}

TEST_F(ShortcutFile, WorkedLineIsWrittenUnitByUnit) {
  ASSERT_EQ(ParseText(u"Redo: Key=Z, Ctrl=Yes, Shift=Yes"), kStatusOk);
  const fs::path out = folder / "export.sck";
  const gCFPath path = PathOf(out);
  ASSERT_EQ(manager.SaveShortcutFile(&path, nullptr), kStatusOk);
  // A saved line has a tab after the colon, all three modifiers in the order Ctrl, Shift, Alt, and
  // a comma and space even after the last. Alt was not in the input and is written out as No. No
  // byte order mark is put in front.
  EXPECT_EQ(ReadBytes(out), Utf16Le(u"Redo:\tKey=Z, Ctrl=Yes, Shift=Yes, Alt=No, \r\n"));
}

TEST_F(ShortcutFile, WrittenFileReadsBackTheSameBindings) {
  // Chosen for what could get lost on the way: a comma as the key, a plus sign, a lower-case
  // letter, a function key, an arrow, and modifiers given in another order than the one they are
  // saved in.
  const std::u16string text =
      u"Copy: Key=,, Ctrl=Yes\r\nCanvas Zoom In: Key=+\r\nUndo: Key=z, Ctrl=Yes\r\n"
      u"Show Help File: Key=F1\r\nPaste: Key=LEFT, Alt=Yes, Shift=Yes\r\n";
  ASSERT_EQ(ParseText(text), kStatusOk);
  const std::vector<Expected> expected = {{u"Copy", ',', 1, 0, 0},
                                          {u"Canvas Zoom In", '+', 0, 0, 0},
                                          {u"Undo", 'Z', 1, 0, 0},
                                          {u"Show Help File", -248, 0, 0, 0},
                                          {u"Paste", kKeyCodeLeft, 0, 1, 1}};
  ExpectBindings(expected);
  const gCFPath path = PathOf(folder / "round.sck");
  ASSERT_EQ(manager.SaveShortcutFile(&path, nullptr), kStatusOk);
  // Replaces the table the file was saved from, so the second comparison sees only what came from
  // the disk.
  ASSERT_EQ(Parse(ReadBytes(folder / "round.sck")), kStatusOk);
  ExpectBindings(expected);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(ShortcutFile, MissingWords) {
  const std::u16string line = u"Redo: Key=Z, Ctrl=Yes";
  const gCFPath path = PathOf(folder / "words.sck");
  // These five strings are the words reading depends on, among them the key word (235), the Ctrl
  // word (237) and the true word (239). Without any one of them both reading and saving are
  // refused.
  for (uint32_t id = 235; id <= 239; ++id) {
    SCOPED_TRACE(id);
    ASSERT_EQ(ParseText(line), kStatusOk);
    DropString(id);
    EXPECT_EQ(ParseText(line), kStatusResourceNotFound);
    EXPECT_EQ(manager.Bindings().Count(), 1) << "a refused parse leaves the table";
    EXPECT_EQ(manager.SaveShortcutFile(&path, nullptr), kStatusResourceNotFound);
    // Puts the word back before the next round, so that only one is missing at a time. The list
    // starts at id 235: for 237 it takes entry 2.
    SetString(id, kbworld::ShortcutStrings()[id - 235].second);
  }
  // The false word is only written.
  DropString(240);
  ASSERT_EQ(ParseText(line), kStatusOk);
  EXPECT_EQ(manager.Bindings().Count(), 1);
  // Shift and Alt are off in this binding, so saving it needs the false word although reading it
  // did not.
  EXPECT_EQ(manager.SaveShortcutFile(&path, nullptr), kStatusResourceNotFound);
  // Covers all six refused saves above, since they share this path: a missing word must be noticed
  // before a file is created.
  EXPECT_FALSE(fs::exists(folder / "words.sck"));
}

TEST_F(ShortcutFile, ForeignWordsLeaveModifiersUp) {
  ASSERT_EQ(ParseText(u"Redo: Key=Z, Ctrl=Yes, Shift=Yes"), kStatusOk);
  const gCFPath path = PathOf(folder / "english.sck");
  ASSERT_EQ(manager.SaveShortcutFile(&path, nullptr), kStatusOk);
  // Read under a language whose Ctrl and true words differ.
  SetString(237, u"Strg=");
  SetString(239, u"Ja");
  ASSERT_EQ(Parse(ReadBytes(folder / "english.sck")), kStatusOk);
  // "Ctrl=" is no longer a known word, and "Shift=" is known but its "Yes" is not the true word
  // "Ja". Both modifiers stay 0 while the key and the command are still read, so the binding
  // survives as a bare Z.
  ExpectBindings({{u"Redo", 'Z', 0, 0, 0}});
  SetString(235, u"Taste=");
  ASSERT_EQ(Parse(ReadBytes(folder / "english.sck")), kStatusOk);
  // With the key word changed too, no key is found and the line binds nothing, yet the parse
  // itself succeeds.
  EXPECT_EQ(manager.Bindings().Count(), 0);
}

TEST_F(ShortcutFile, FailedSaveKeepsTheOldFileAndSaysSo) {
  const fs::path target = folder / "kept.sck";
  WriteBytes(target, Utf16Le(u"Undo: Key=Z\r\n"));
  ASSERT_EQ(ParseText(u"Redo: Key=Y"), kStatusOk);
  // A folder that cannot take the temporary file beside the target.
  const fs::path blocked = folder / "blocked";
  fs::create_directories(blocked);
  // The parent of this path is written as a plain file just below, so nothing can be created
  // inside it and the save has to fail.
  const gCFPath inside = PathOf(folder / "not-a-folder" / "x.sck");
  WriteBytes(folder / "not-a-folder", {1});
  const gCStatus failed = manager.SaveShortcutFile(&inside, nullptr);
  EXPECT_NE(failed, kStatusOk);
  ASSERT_EQ(host.errors.size(), 1u);
  // The message carries the same status the caller gets back, and exactly one is shown.
  EXPECT_EQ(host.errors[0].code, static_cast<uint32_t>(failed));
  EXPECT_EQ(host.errors[0].text, u"not saved");
  EXPECT_EQ(ReadBytes(target), Utf16Le(u"Undo: Key=Z\r\n"));
  // The new file replaces the old whole, with no temporary file left beside it.
  const gCFPath kept = PathOf(target);
  ASSERT_EQ(manager.SaveShortcutFile(&kept, nullptr), kStatusOk);
  EXPECT_EQ(ReadBytes(target), Utf16Le(u"Redo:\tKey=Y, Ctrl=No, Shift=No, Alt=No, \r\n"));
  size_t files = 0;
  // Counts only the top level and skips folders. A temporary file left beside the target would
  // make it three.
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);  // the target and the plain file above
}

TEST_F(ShortcutFile, FirstStartCopiesTheDefaults) {
  // The last line has no line end and must still bind.
  const std::u16string defaults = u"// defaults\r\nUndo:\tKey=Z, Ctrl=Yes\r\nRedo: Key=Y, Ctrl=Yes";
  WriteBytes(folder / "Resources" / "defaultshortcuts.sck", Utf16Le(defaults));
  ASSERT_EQ(manager.LoadShortcuts(), kStatusOk);
  // Loading also sets up the key handler, not just the table.
  EXPECT_NE(manager.GetHandler(), nullptr);
  EXPECT_TRUE(host.errors.empty());
  ExpectBindings({{u"Undo", 'Z', 1, 0, 0}, {u"Redo", 'Y', 1, 0, 0}});
  // The user's file is written from the bindings, not copied byte for byte: the comment line is
  // gone and every modifier is spelled out.
  EXPECT_EQ(ReadBytes(folder / "user" / "currentshortcuts.sck"),
            Utf16Le(u"Undo:\tKey=Z, Ctrl=Yes, Shift=No, Alt=No, \r\n"
                    u"Redo:\tKey=Y, Ctrl=Yes, Shift=No, Alt=No, \r\n"));
  // From then on the user's file is read, and the language folder's default would come first.
  WriteBytes(folder / "user" / "currentshortcuts.sck", Utf16Le(u"Cut: Key=X"));
  // This manager is given no language or program folder, so its one binding can only come from the
  // user's file.
  CKV3ShortcutManager second;
  ShortcutFolders folders;
  folders.user = [this](gCFolderRef* out) { return Folder(folder / "user", out); };
  second.SetFolders(std::move(folders));
  ASSERT_EQ(second.LoadShortcuts(), kStatusOk);
  ASSERT_EQ(second.Bindings().Count(), 1);
  EXPECT_EQ(second.Bindings()[0]->key, 'X');
  fs::create_directories(folder / "language");
  // An empty file will do, since only the path is asked for and the file is not parsed here.
  WriteBytes(folder / "language" / "defaultshortcuts.sck", {});
  gCFPath found;
  ASSERT_EQ(manager.GetDefaultShortcutPath(&found), kStatusOk);
  gCString text;
  found.GetFullPath(&text);
  EXPECT_NE(Units(text).find(u"language"), std::u16string::npos);
  EXPECT_EQ(manager.GetDefaultShortcutPath(nullptr), kStatusBadParameter);
}

TEST_F(ShortcutFile, LoadFailuresAreShown) {
  // Neither file.
  ASSERT_EQ(manager.LoadShortcuts(), kStatusOk);
  // A failed load still returns kStatusOk, so the caller learns of it only through the message
  // sent to the host.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].code, 16u);
  EXPECT_EQ(host.errors[0].text, u"no file");
  EXPECT_EQ(manager.Bindings().Count(), 0);
  gCFPath untouched = PathOf(folder / "x");
  EXPECT_EQ(manager.GetDefaultShortcutPath(&untouched), 16u);
  // A missing word of the file.
  WriteBytes(folder / "user" / "currentshortcuts.sck", Utf16Le(u"Undo: Key=Z"));
  // One of the words parsing needs, so the user's file is found but refused, which gives another
  // code and text than a missing file.
  DropString(238);
  host.errors.clear();
  ASSERT_EQ(manager.LoadShortcuts(), kStatusOk);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].code, 22u);
  EXPECT_EQ(host.errors[0].text, u"not read");
  EXPECT_EQ(manager.Bindings().Count(), 0);
  // No settings folder.
  ShortcutFolders none;
  // Only the user callback is set, and it fails. Loading then reports 16, as for a missing file,
  // while saving hands back the callback's own status.
  none.user = [](gCFolderRef*) -> gCStatus { return kStatusCreateFailed; };
  manager.SetFolders(std::move(none));
  host.errors.clear();
  ASSERT_EQ(manager.LoadShortcuts(), kStatusOk);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].code, 16u);
  EXPECT_EQ(manager.SaveUserShortcuts(), kStatusCreateFailed);
}

}  // namespace

namespace {

// The default file the build packs, read with the packed string table's words.
class ShortcutDefaults : public testing::Test {
 protected:
  // The order matters: the string table must be installed before the shortcut file is parsed,
  // because the parser takes its words from there and refuses the file without them.
  void SetUp() override {
    gCFile stringFile;
    gCString stringsPath;
    ASSERT_EQ(stringsPath.AssignUtf8((resources + "/system.bsf").c_str()), kStatusOk);
    const gCFRef stringsRef(stringsPath);
    ASSERT_EQ(stringFile.OpenExisting(&stringsRef, FileAccessMode::kRead), kStatusOk);
    ASSERT_EQ(strings_.Load(&stringFile, 1), kStatusOk);
    AppResourceSet set;
    set.strings = &strings_;
    SetAppResources(&set);
    gCFile file;
    const gCFRef path(PathOf(fs::path(resources) / "defaultshortcuts.sck"));
    ASSERT_EQ(file.OpenExisting(&path, FileAccessMode::kRead), kStatusOk);
    ASSERT_EQ(manager.ParseShortcutFile(&file, nullptr), kStatusOk);
  }
  void TearDown() override {
    manager.ClearBindings();
    // The resource set was filled with a pointer to `strings_`, which goes away with this fixture,
    // so it is taken out again before the next test.
    SetAppResources(nullptr);
  }
  const std::string resources = testpaths::kBuiltResources;
  gCStringTable strings_;
  CKV3ShortcutManager manager;
};

// Every binding line of its source names a command and a key, and no two lines bind one key
// combination.
TEST_F(ShortcutDefaults, EveryPackedLineIsABinding) {
  {
    const std::vector<uint8_t> bytes = ReadBytes(fs::path(resources) / "defaultshortcuts.sck");
    int32_t lines = 0;
    // Steps by whole units, so a 0x0A byte that is half of another character is not taken for a
    // line end.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      if (bytes[i] == '\n' && bytes[i + 1] == 0) ++lines;
    EXPECT_EQ(manager.Bindings().Count(), lines - 1) << "one comment line, then bindings";
    for (int32_t i = 0; i < manager.Bindings().Count(); ++i) {
      // Looks at each pair once: with three bindings, (1,0), (2,0) and (2,1). The command is left
      // out of the comparison, so binding the same command twice to one combination fails as well.
      for (int32_t j = 0; j < i; ++j) {
        const CShortcutKeyData& a = *manager.Bindings()[i];
        const CShortcutKeyData& b = *manager.Bindings()[j];
        EXPECT_FALSE(a.key == b.key && a.ctrl == b.ctrl && a.shift == b.shift && a.alt == b.alt)
            << "lines " << j << " and " << i << " bind one key";
      }
    }
  }
}

// A key is its layout's character without Shift: a US keyboard gives '+' and '*' only on the
// keypad, so a binding of either, or of a character typed with Shift, cannot be typed on the main
// block (nor on a keyboard without a keypad) unless the command is also bound to the key that
// types the character with Shift held.
TEST_F(ShortcutDefaults, EveryBindingCanBeTypedOnAUsKeyboard) {
  // The characters typed without Shift outside the keypad. The keypad's range is skipped so that
  // its '+' and '*' do not get in, and keys that give no character return 0 and are left out.
  std::set<int32_t> mainBlock;
  for (uint32_t vk = 1; vk < 0xFF; ++vk) {
    if (vk >= plat::vk::Numpad0 && vk <= plat::vk::Divide) continue;
    if (const char16_t c = plat::UsCharacterForKey(vk)) mainBlock.insert(c);
  }
  // What the keypad adds to the main block, and the main key that types it with Shift.
  const std::map<int32_t, int32_t> keypadOnly = {{'+', '='}, {'*', '8'}};
  // Keys known by name instead of by a character: the negative codes, plus backspace, tab, enter,
  // escape and delete. They need no check against the layout.
  const auto named = [](int32_t key) {
    return key <= 0 || key == 8 || key == 9 || key == 13 || key == 27 || key == 127;
  };
  // Without bindings the loop would check nothing and the test would pass.
  ASSERT_GT(manager.Bindings().Count(), 0);
  for (int32_t i = 0; i < manager.Bindings().Count(); ++i) {
    const CShortcutKeyData& b = *manager.Bindings()[i];
    const std::string what = "binding " + std::to_string(i) + ", key " + std::to_string(b.key);
    if (named(b.key) || mainBlock.count(b.key) != 0) continue;
    const auto twin = keypadOnly.find(b.key);
    // Has to end the test, as `twin` is dereferenced below.
    ASSERT_NE(twin, keypadOnly.end()) << what << ": no key of a US keyboard gives it";
    bool shifted = false;
    for (int32_t j = 0; j < manager.Bindings().Count(); ++j) {
      const CShortcutKeyData& o = *manager.Bindings()[j];
      // A '+' with Ctrl passes only if the same command also has '=' with Ctrl and Shift; Ctrl and
      // Alt must agree in both bindings.
      shifted = shifted || (o.command == b.command && o.key == twin->second && o.shift == 1 &&
                            o.ctrl == b.ctrl && o.alt == b.alt);
    }
    EXPECT_TRUE(shifted) << what << ": the keypad alone types it";
  }
}

}  // namespace
