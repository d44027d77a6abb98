// The language of a start: the folders of the program and of the user's packages, the saved
// choice and the system's language, where the language's files are read from, switching for
// the next start, the language menu's list and the provider's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "app/AppLanguageChoice.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceWriter.h"
#include "support/ScopedEnvironment.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/CKV3PackageWriter.h"

namespace applanguagetest {

// Builds language folders and string files in a temporary tree, runs the application's language
// search over them and checks the code chosen, the folder found, the files read and the choice
// written back. The fixture holds the shared state: the redirected program and data folders, a
// message box recorder and an application whose system language a test can set. The order matters:
// folders are written first, then FindLanguages gathers them and picks the code, and what is asked
// of the application afterwards rests on that result. The first test needs no files, as it calls
// the choosing functions directly.
std::u16string U16(const gCString& s) { return std::u16string(s.Text()); }

TEST(AppLanguageChoice, SavedCodeSystemLanguageAndFallbacks) {
  // These are indexes into the language codes: the rows below show 2 giving "DE" and 14 giving
  // "ESLA". kNone is an index without a code, so the system's language cannot decide and the
  // fallbacks do.
  constexpr uint32_t kEnglish = 0, kGerman = 2, kMexican = 14, kNone = 0xFFFFFFFFu;
  struct Case {
    const char16_t* saved;
    uint32_t system;
    std::vector<const char16_t*> folders;
    const char16_t* chosen;
  };
  // A saved code wins only when its folder is there. When it is not, the choice goes to "EN" and
  // not to the system's language: "IT" saved on a German system gives "EN" although "DE" is in the
  // list.
  const Case cases[] = {
      {u"", kGerman, {u"DE", u"EN"}, u"DE"},       // a first start on a German system
      {u"", kNone, {u"DE", u"EN"}, u"EN"},         // a language without a code (Swedish)
      {u"??", kGerman, {u"DE", u"EN"}, u"DE"},     // "??" is a first start
      {u"", kMexican, {u"EN", u"ES"}, u"ES"},      // "ESLA" falls back to "ES"
      {u"", kMexican, {u"ESLA", u"ES"}, u"ESLA"},  // ... unless it is there
      {u"", kMexican, {u"DE", u"EN"}, u"EN"},      // no "ES": "EN"
      {u"", kEnglish, {u"de", u"fr"}, u"DE"},      // no "EN": the first folder, upper case
      {u"de", kEnglish, {u"DE", u"EN"}, u"de"},    // a lower-case choice is kept
      {u"IT", kGerman, {u"DE", u"EN"}, u"EN"},     // a choice without its folder
      {u"", kNone, {u"fr"}, u"FR"},
  };
  for (const Case& c : cases) {
    std::vector<gCString> folders;
    for (const char16_t* f : c.folders) folders.emplace_back(f);
    // The loop takes each case by reference, so the pointer difference is the index of the failing
    // row; a copy of the case would break it.
    EXPECT_EQ(U16(ChooseLanguageCode(gCString(c.saved), c.system, folders)), c.chosen)
        << (&c - cases);
  }
  // Index 15 is the last with a code. Index 16 must give an empty code, which a caller can tell
  // from a real one.
  EXPECT_EQ(U16(LanguageCodeOfIndex(7)), u"SCN");
  EXPECT_EQ(U16(LanguageCodeOfIndex(15)), u"KO");
  EXPECT_TRUE(LanguageCodeOfIndex(16).IsEmpty());
  // Case is ignored but the whole code must match. If a prefix were enough, "ES" would pass for
  // "ESLA" and the fallback between the two could not be told apart.
  EXPECT_TRUE(SameLanguageCode(gCString(u"esla"), gCString(u"ESLA")));
  EXPECT_FALSE(SameLanguageCode(gCString(u"ES"), gCString(u"ESLA")));
}

// An application whose system language the test names.
class LanguageApp final : public CDWXApp {
 public:
  // Overridden so that the result does not hang on the machine's locale; the value is read at the
  // call, so a test can change it between two searches.
  uint32_t GetUserLanguage() override { return systemLanguage; }
  uint32_t systemLanguage = 0;
};

// A UI host with the interface's two texts the language menu uses.
class MenuTexts final : public UiHost {
 public:
  gCString GetUiString(uint32_t id, uint32_t) override {
    // With the switch off this id falls through to the empty string, which is how a test takes the
    // automatic entry out of the menu.
    if (id == 0xB2DFA121u && automatic) return gCString(u"Automatic");
    // 3001000417 is 0xB2DFA1E1 in hexadecimal, the same number the menu test expects as the
    // separator's value.
    if (id == 3001000417u) return gCString(u"--");
    return gCString();
  }
  bool automatic = true;
};

// Program and user folders of the test's own, and string files written by our writer.
class AppLanguages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The core folders are shared by the whole process, so the old program folder is kept here and
    // put back in TearDown; otherwise later tests would look into a deleted temporary folder.
    savedProgram_ = CoreFolders().programFolder;
    CoreFolders().programFolder = gCString((Text(root_.Path() + "/prog/")).c_str());
    SetMessageBoxHost(&boxes);
    // Strings 201 and 203 name the saved choice's file and the language's string file. Tests put
    // an error text in place of 203 to see the search and the menu refuse to work without it.
    SetString(201, u"language.dat");
    SetString(203, u"system.bsf");
    SetString(3000000001u, u"From the next start, the system's language.");
  }
  // The box recorder is a member of the fixture, so the global host must let go of it before the
  // fixture is destroyed.
  void TearDown() override {
    SetMessageBoxHost(nullptr);
    SetUiHost(nullptr);
    CoreFolders().programFolder = savedProgram_;
  }
  // Widens byte by byte, which is right for ASCII only; paths and codes given to it must stay
  // within that.
  static std::u16string Text(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // Goes through a real string record and the table's own loader. Loading an id again replaces its
  // text, which tests use to change a string midway. A failing ASSERT here leaves only this
  // helper, and the calling test goes on.
  void SetString(uint32_t id, const std::u16string& text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text.c_str())), 0u);
    ASSERT_EQ(app.GetStringTable().Load(&record, 1), kStatusOk);
  }
  std::string Program(const std::string& code) {
    return root_.Path() + "/prog/Resources/Languages/" + code;
  }
  // The user's tree has no "Resources" level, unlike the program's. It lies under the
  // XDG_DATA_HOME folder the fixture sets.
  std::string User(const std::string& code) {
    return root_.Path() + "/data/Kolvane/Languages/" + code;
  }
  // A string file of named entries (id, name, text) at the path.
  static void WriteStrings(const std::string& path,
                           const std::vector<std::pair<const char16_t*, const char16_t*>>& named) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    gCMemFile file;
    // The ids only count up and mean nothing; readers must go by the name. OEM_WebLink, for
    // example, gets 9000 in one provider file of these tests and 9001 in another.
    uint32_t id = 9000;
    for (const auto& [name, text] : named)
      ASSERT_EQ(WriteStringRecord(&file, id++, gCString(name), gCString(text)), 0u);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
  }
  static void WriteLanguage(const std::string& folder, const char16_t* name,
                            const char16_t* notice) {
    std::vector<std::pair<const char16_t*, const char16_t*>> named{
        {u"VI3_StringFileLanguage", name}};
    // A null notice leaves the entry out altogether, which differs from a notice whose text starts
    // with "%%".
    if (notice != nullptr) named.push_back({u"VI3_LanguageChangeNotification", notice});
    WriteStrings(folder + "/system.bsf", named);
  }
  // The file is bare UTF-16, low byte first, with no mark or terminator: "de" is written as the
  // bytes 64 00 65 00.
  void SaveChoice(const std::u16string& code) {
    // An output stream makes no folders, so without this the choice would silently not be written.
    std::filesystem::create_directories(root_.Path() + "/data/Kolvane");
    std::ofstream out(root_.Path() + "/data/Kolvane/language.dat", std::ios::binary);
    for (char16_t unit : code) {
      out.put(static_cast<char>(unit & 0xFF));
      out.put(static_cast<char>(unit >> 8));
    }
  }
  // Reads the file back with the same byte order. A missing file gives an empty string, and an odd
  // number of bytes gives "odd", so a half-written unit cannot pass for a code.
  std::u16string SavedChoice() {
    std::ifstream in(root_.Path() + "/data/Kolvane/language.dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string code;
    // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into the other
    // half of the unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      code.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return bytes.size() % 2 == 0 ? code : u"odd";
  }
  // Gives "none" when there is no folder, and drops a trailing slash so that the result can be
  // compared with what Program and User build.
  std::string FolderOf(const CDWXApp& a) {
    gCFolderRef folder;
    if (a.GetLanguageFolder(&folder) != kStatusOk) return "none";
    gCString path;
    folder.GetPath(&path);
    std::string out = path.ToUtf8().CStr();
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
  }

  // The order of the members matters: the environment variable is built from this folder's path,
  // and the application comes last, so it is made after the variable is set and destroyed while
  // the folder and the box recorder still exist.
  ScopedTempFolder root_;
  ScopedEnvVar data_{"XDG_DATA_HOME", root_.Path() + "/data"};
  gCString savedProgram_;
  gCHeadlessMessageBoxes boxes;
  LanguageApp app;
};

TEST_F(AppLanguages, TheSystemsLanguageChoosesAmongTheProgramsAndTheUsersFolders) {
  WriteLanguage(Program("EN"), u"English", nullptr);
  // A package's language lives only in the user's folder; a package's copy of English replaces
  // the program's string file.
  WriteLanguage(User("DE"), u"Deutsch", u"Ab dem nächsten Start auf Deutsch.");
  WriteLanguage(User("EN"), u"English (updated)", nullptr);

  app.systemLanguage = 2;  // German
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  // Three folders were written, but "EN" stands in both trees and counts once.
  ASSERT_EQ(app.GetLanguageFolders().size(), 2u) << "one entry per language";
  EXPECT_EQ(U16(app.GetLanguage()), u"DE");
  EXPECT_EQ(FolderOf(app), User("DE"));
  EXPECT_EQ(U16(app.SystemStringFileName()), u"Languages:DE:system.bsf");
  EXPECT_EQ(std::string(app.SystemStringFilePath().ToUtf8().CStr()), User("DE") + "/system.bsf");

  app.systemLanguage = 0xFFFFFFFFu;  // Swedish has no folder code
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  EXPECT_EQ(U16(app.GetLanguage()), u"EN");
  EXPECT_EQ(FolderOf(app), Program("EN")) << "the program's folder holds the full set";
  EXPECT_EQ(std::string(app.SystemStringFilePath().ToUtf8().CStr()), User("EN") + "/system.bsf")
      << "a file in both folders is read from the user's";
  gCFRef licence;
  std::ofstream(Program("EN") + "/eula.txt") << "terms";
  // The file was written after FindLanguages, so it is looked for on disk at the call and not in
  // an earlier listing. The user's "EN" folder has no such file, so the program's is found.
  ASSERT_TRUE(app.FindLanguageFile(gCString(u"eula.txt"), &licence));
  gCString licencePath;
  licence.GetPath(&licencePath);
  EXPECT_EQ(std::string(licencePath.ToUtf8().CStr()), Program("EN") + "/eula.txt");
}

TEST_F(AppLanguages, TheSavedChoiceKeepsItsCaseAndQuestionMarksAreAFirstStart) {
  WriteLanguage(Program("DE"), u"Deutsch", nullptr);
  WriteLanguage(Program("EN"), u"English", nullptr);
  SaveChoice(u"de");
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  EXPECT_EQ(U16(app.GetLanguage()), u"de");
  // The folder on disk is "DE" while the code stays "de", so the path must come from the folder
  // that matched and not from the code.
  EXPECT_EQ(FolderOf(app), Program("DE")) << "found whatever the case";
  SaveChoice(u"??");
  app.systemLanguage = 2;
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  EXPECT_EQ(U16(app.GetLanguage()), u"DE");
}

TEST_F(AppLanguages, WithoutFoldersOrTheStringFileNameNoLanguageIsChosen) {
  gCHeadlessMessageBoxes reports;
  SetMessageBoxHost(&reports);
  // Only "Resources" is made, so the search has to create "Languages" itself and then finds it
  // empty.
  std::filesystem::create_directories(root_.Path() + "/prog/Resources");
  EXPECT_EQ(app.FindLanguages(), kStatusCreateFailed);
  EXPECT_TRUE(std::filesystem::is_directory(root_.Path() + "/prog/Resources/Languages"))
      << "the Languages folder is made when missing";
  ASSERT_EQ(reports.Shown().size(), 1u);
  EXPECT_NE(reports.Shown()[0].text.find(u"couldn't find any languages"), std::u16string::npos);
  gCFolderRef folder;
  EXPECT_EQ(app.GetLanguageFolder(&folder), kStatusBadParameter) << "no code";
  EXPECT_EQ(app.GetLanguageFolder(nullptr), kStatusBadParameter);
  // A text starting with "%%" stands for a string that is not there. The search then stops with
  // another status than for missing folders, and without a box.
  SetString(203, u"%%String Table Error");
  reports.Clear();
  EXPECT_EQ(app.FindLanguages(), kStatusBadParameter);
  EXPECT_TRUE(reports.Shown().empty());
}

TEST_F(AppLanguages, SwitchingWritesTheChoiceForTheNextStartAndShowsTheNotice) {
  // The three folders sort as DE, EN, FR, which gives them the indexes 0, 1 and 2 used below.
  WriteLanguage(Program("DE"), u"Deutsch", u"Ab dem nächsten Start auf Deutsch.");
  WriteLanguage(Program("EN"), u"English", nullptr);
  WriteLanguage(Program("FR"), u"Français", u"%%missing");
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  ASSERT_EQ(U16(app.GetLanguage()), u"EN");

  EXPECT_EQ(app.SetLanguage(CDWXApp::kAutomaticLanguage), 0u);
  EXPECT_EQ(SavedChoice(), u"??");
  EXPECT_EQ(U16(app.GetLanguage()), u"??");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, u"Message");
  EXPECT_EQ(boxes.Shown()[0].text, u"From the next start, the system's language.");

  boxes.Clear();
  EXPECT_EQ(app.SetLanguage(0), 0u);  // "DE", the first folder by name
  EXPECT_EQ(SavedChoice(), u"DE");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, u"Ab dem nächsten Start auf Deutsch.");
  boxes.Clear();
  EXPECT_EQ(app.SetLanguage(2), 0u);  // "FR": its notice is missing
  EXPECT_EQ(SavedChoice(), u"FR");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, u"Please restart Kolvane for changes to take effect.");

  boxes.Clear();
  // With three folders, 3 is the first index out of range. The failure value is also the id of a
  // string, which lets the command dispatcher show its text.
  EXPECT_EQ(app.SetLanguage(3), 3000000209u);
  EXPECT_EQ(app.SetLanguage(0xFFFFFFFFu), 3000000209u) << "-1 is no index";
  EXPECT_EQ(SavedChoice(), u"FR") << "an index out of range writes nothing";
  // A choice file that cannot be replaced: the old choice stays.
  std::filesystem::remove(root_.Path() + "/data/Kolvane/language.dat");
  // The folder takes the file's place and holds another folder, so it cannot simply be removed as
  // an empty one could.
  std::filesystem::create_directories(root_.Path() + "/data/Kolvane/language.dat/in");
  // Index 1 is a valid language, so this failure comes from the write and not from the range
  // check, and no restart notice may follow it.
  EXPECT_EQ(app.SetLanguage(1), 3000000210u);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(std::filesystem::is_directory(root_.Path() + "/data/Kolvane/language.dat/in"));
}

TEST_F(AppLanguages, TheMenusListHasTheAutomaticEntryASeparatorAndTheNames) {
  WriteLanguage(Program("DE"), u"Deutsch", nullptr);
  WriteLanguage(Program("EN"), u"English", nullptr);
  WriteLanguage(Program("FR"), u"Français", nullptr);
  std::filesystem::create_directories(Program("XX"));  // no string file: not listed
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  MenuTexts texts;
  SetUiHost(&texts);
  struct Case {
    bool automatic;
    std::vector<std::pair<std::u16string, uint32_t>> entries;
  };
  // The first two entries carry command numbers, and the languages carry the index that
  // SetLanguage takes. Without the "Automatic" text the separator goes too, although its own text
  // is still there.
  const Case cases[] = {
      {true,
       {{u"Automatic", 0xB2DFA121u},
        {u"--", 0xB2DFA1E1u},
        {u"Deutsch", 0},
        {u"English", 1},
        {u"Français", 2}}},
      {false, {{u"Deutsch", 0}, {u"English", 1}, {u"Français", 2}}},
  };
  for (const Case& c : cases) {
    texts.automatic = c.automatic;
    CTextList list;
    (void)list.AddEntry(gCString(u"stale"), 99);
    // The list already holds a "stale" entry, so the count below is right only if filling clears
    // the list first.
    ASSERT_EQ(app.FillLanguageList(&list), kStatusOk);
    // This has to be an ASSERT, as the loop uses the list's index on the expected entries.
    ASSERT_EQ(list.Count(), static_cast<int32_t>(c.entries.size()));
    for (int32_t i = 0; i < list.Count(); ++i) {
      gCString text;
      list.GetEntryText(&text, i);
      EXPECT_EQ(U16(text), c.entries[static_cast<size_t>(i)].first);
      EXPECT_EQ(list.GetValue(i), c.entries[static_cast<size_t>(i)].second);
    }
  }
  EXPECT_EQ(app.FillLanguageList(nullptr), kStatusBadParameter);
  SetString(203, u"%%String Table Error");
  CTextList list;
  EXPECT_EQ(app.FillLanguageList(&list), kStatusBadParameter);
}

TEST_F(AppLanguages, TheProvidersTextsReplaceTheirStrings) {
  WriteLanguage(Program("EN"), u"English", nullptr);
  // The bar separates the parts of this string. The provider's build name replaces only the first,
  // so "Standard|2.0.0" becomes "Studio|2.0.0".
  SetString(100, u"Standard|2.0.0");
  SetString(3000000003u, u"https://kolvane.org/");
  SetString(3000000010u, u"Download the update");
  // No 3000000004 entry: the provider's value has nothing to replace.
  WriteStrings(Program("EN") + "/provider.bsf", {{u"OEM_WebLink", u"https://provider.example/"},
                                                 {u"OEM_GeneralSupportSite", u"https://help/"},
                                                 {u"VI3_DownloadUpdate", u"%%not given"},
                                                 {u"OEM_BuildName", u"Studio"}});
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  app.LoadProviderStrings();
  // Reads the whole string with its bars, so that a change to one part shows beside the parts that
  // must stay.
  auto whole = [&](uint32_t id) {
    gCString text;
    app.GetStringTable().GetWholeString(&text, id);
    return U16(text);
  };
  EXPECT_EQ(whole(3000000003u), u"https://provider.example/");
  EXPECT_EQ(whole(3000000010u), u"Download the update") << "a \"%%\" value changes nothing";
  EXPECT_EQ(whole(3000000004u), u"%%String Table Error") << "no entry: nothing made";
  EXPECT_EQ(whole(100), u"Studio|2.0.0");

  // The override itself: a placeholder is replaced wherever it stands.
  SetString(77, u"Visit <site> or <site>.");
  app.OverrideString(77, gCString(u"<site>"), gCString(u"here"));
  EXPECT_EQ(whole(77), u"Visit here or here.");
  // The text is refused for its "%%" start, so the string from the step before is still there.
  app.OverrideString(77, gCString(), gCString(u"%%no"));
  EXPECT_EQ(whole(77), u"Visit here or here.");
  app.OverrideString(78, gCString(), gCString(u"new"));
  EXPECT_EQ(whole(78), u"%%String Table Error");

  // Without a provider file in the language folder, the Languages folder's is read.
  std::filesystem::remove(Program("EN") + "/provider.bsf");
  WriteStrings(root_.Path() + "/prog/Resources/Languages/provider.bsf",
               {{u"OEM_BuildName", u"X"}, {u"OEM_WebLink", u"https://second/"}});
  // Loading a second time works on strings already replaced: the link changes again, while the
  // build name "X" leaves "Studio" from the first load.
  app.LoadProviderStrings();
  EXPECT_EQ(whole(3000000003u), u"https://second/");
  EXPECT_EQ(whole(100), u"Studio|2.0.0") << "a one-letter build name is refused";
}

TEST_F(AppLanguages, TheBaseFontIsLookedForInTheLanguageFolderThenInResources) {
  WriteLanguage(Program("EN"), u"English", nullptr);
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  EXPECT_EQ(app.LoadBaseFont(), kStatusOk) << "no file name: nothing to do";
  SetString(202, u"basefont.brf");
  EXPECT_EQ(app.LoadBaseFont(), kStatusOk) << "the file in neither folder: nothing to do";
  // A file that is no resource file is found, and its failure returned, in either place.
  const std::string resources = root_.Path() + "/prog/Resources/basefont.brf";
  std::ofstream(resources) << "not a resource file";
  // The status is kept instead of named, because the later checks only need the same failure from
  // the other folder.
  const gCStatus fromResources = app.LoadBaseFont();
  EXPECT_NE(fromResources, kStatusOk);
  std::filesystem::remove(resources);
  std::ofstream(Program("EN") + "/basefont.brf") << "not a resource file";
  EXPECT_EQ(app.LoadBaseFont(), fromResources) << "the language folder's file is read";
  // The language folder's file comes first: with a damaged one there, Resources' is not read.
  std::filesystem::create_directories(resources);  // a folder cannot be opened as a file
  EXPECT_EQ(app.LoadBaseFont(), fromResources);
}

TEST_F(AppLanguages, TheLanguageCommandsAndCloseReachTheApplication) {
  WriteLanguage(Program("DE"), u"Deutsch", u"Deutsch ab dem nächsten Start.");
  WriteLanguage(Program("EN"), u"English", nullptr);
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  SetString(3000000209u, u"That language is not installed.");
  // The commands below reach the application through the cases registered here; nothing in this
  // test hands it to the UI manager.
  RegisterApplicationCommands();
  CKV3UIManager ui;
  // "Auto-Detect Lanugage": the system's language from the next start.
  EXPECT_EQ(ui.HandleCommand(0xB2DFA121u, nullptr, nullptr), 0u);
  EXPECT_EQ(SavedChoice(), u"??");
  // CID_SetLanguage with a folder's index, as a script or the menu passes it.
  // The value itself rides in the parameter word.
  auto value = [](uintptr_t v) { return reinterpret_cast<void*>(v); };
  // Index 0 in the parameter word is the same as a null pointer, so the command must read null as
  // the first folder, "DE", and not as a missing parameter.
  EXPECT_EQ(ui.HandleCommand(0xB2DFA191u, value(0), nullptr), 0u);
  EXPECT_EQ(SavedChoice(), u"DE");
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(boxes.Shown().back().text, u"Deutsch ab dem nächsten Start.");
  // An index past the folders: the dispatcher shows the failure's text; the choice stays.
  boxes.Clear();
  // The command answers 0 even though the language was refused, since the failure has already been
  // shown; only the box and the unchanged file reveal it.
  EXPECT_EQ(ui.HandleCommand(0xB2DFA191u, value(7), nullptr), 0u);
  EXPECT_EQ(SavedChoice(), u"DE");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(u"That language is not installed."), std::u16string::npos);
  // "Close Application" quits through the application (nothing unsaved here).
  EXPECT_EQ(app.IsQuitting(), 0u);
  EXPECT_EQ(ui.HandleCommand(0xB2DFA112u, nullptr, nullptr), 0u);
  EXPECT_NE(app.IsQuitting(), 0u);
  // The commands registered above are process-wide, so the usual ones are put back for the tests
  // that follow.
  InstallHooks();  // the program's own cases again
}

TEST_F(AppLanguages, ALanguageFromAPackageIsListedBesideTheProgramsOwn) {
  WriteLanguage(Program("EN"), u"English", nullptr);
  gCMemFile strings;
  ASSERT_EQ(
      WriteStringRecord(&strings, 9000, gCString(u"VI3_StringFileLanguage"), gCString(u"Deutsch")),
      0u);
  CKV3PackageWriter writer;
  // The group's name becomes the language's folder name, so the string file ends up in the user's
  // "DE" folder.
  const int32_t group = writer.AddGroup(0, gCString(u"DE"));
  ASSERT_EQ(writer.AddBytes(group, gCString(u"system.bsf"), strings.GetData(),
                            static_cast<uint64_t>(strings.GetSize())),
            kStatusOk);
  const std::string path = root_.Path() + "/german.kpk";
  ASSERT_EQ(writer.Write(gCString(Text(path).c_str())), kStatusOk);
  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(gCString(Text(path).c_str()))), kStatusOk);
  CKV3PackageInstallation installation(&package, nullptr);
  ASSERT_EQ(installation.Start(), kStatusOk);
  EXPECT_EQ(installation.GetCounter(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Program("DE"))) << "the program's folder is left alone";
  app.systemLanguage = 2;  // German
  ASSERT_EQ(app.FindLanguages(), kStatusOk);
  std::vector<std::u16string> codes;
  for (const AppLanguageFolder& folder : app.GetLanguageFolders())
    codes.push_back(U16(folder.code));
  // Sorted so that the check does not depend on the order in which the program's and the user's
  // folders are listed.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::u16string>{u"DE", u"EN"}));
  EXPECT_EQ(U16(app.GetLanguage()), u"DE");
  EXPECT_EQ(FolderOf(app), User("DE"));
}

}  // namespace applanguagetest
