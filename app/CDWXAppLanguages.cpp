// The string files and the language folders: which language a start uses, where its files
// are, and switching to another for the next start.
#include <algorithm>

#include "app/AppLanguageChoice.h"
#include "app/CDWXApp.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/FontLookup.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/gCStringTable.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace {

// Ids 201 to 203 yield file names rather than display texts. FindLanguages needs them before any
// language is chosen, so InitInstance loads the ImmutableStrings table first. The text of id 100
// is a list split by "|", of which LoadProviderStrings replaces only the first part.
constexpr uint32_t kBuildNameString = 100;
constexpr uint32_t kChoiceFileString = 201;
constexpr uint32_t kBaseFontFileString = 202;
constexpr uint32_t kLanguageFileString = 203;
constexpr uint32_t kAutomaticNotice = 3000000001u;
constexpr uint32_t kNoSuchLanguage = 3000000209u;
constexpr uint32_t kChoiceNotWritten = 3000000210u;
// Serves both as the id of the automatic entry's text and as that entry's value in the list.
// SetLanguage takes a different number for the same choice, kAutomaticLanguage.
constexpr uint32_t kAutomaticCommand = 0xB2DFA121u;
constexpr uint32_t kAppLanguagesSeparatorText = 3001000417u;
// Above 0x7FFFFFFF, so it cannot be mistaken for a language index, and SetLanguage refuses it
// because it turns negative as an int32_t.
constexpr uint32_t kSeparatorValue = 0xB2DFA1E1u;

constexpr char16_t kImmutableStrings[] = u"Resources:Languages:ImmutableStrings.bsf";
constexpr char16_t kLanguagesFolder[] = u"Resources:Languages";
constexpr char16_t kVersionStrings[] = u"Resources:version_demo.bsf";
// Looked for in the language's own folders, unlike the version strings, which have one fixed place
// under Resources.
constexpr char16_t kSecondaryStrings[] = u"system_demo.bsf";
constexpr char16_t kProviderStrings[] = u"provider.bsf";

// A text starting with "%%" counts as a failed lookup. An empty text does not, so callers for whom
// empty matters must test for it separately.
bool Missing(const gCString& text) { return text.Left(2) == u"%%"; }

gCString Text(CAppBase& app, uint32_t id) {
  gCString text;
  app.GetString(text, id, 0);
  return text;
}

// The folder's sub-folders, by name, so that a start does not depend on the order the file
// system happens to list them in.
void ListFolders(const gCFolderRef& folder, std::vector<gCFolderRef>* out) {
  // FindFiles hands over heap-allocated refs that belong to this function: each is copied by value
  // into the result and then deleted.
  gCArray<gCFolderRef*> folders;
  FindFiles(folder, nullptr, &folders);
  for (gCFolderRef* found : folders) {
    out->push_back(*found);
    delete found;
  }
  // The order matters beyond looks: positions in languages_ follow from it, and FillLanguageList
  // gives those positions out as the values SetLanguage takes.
  std::sort(out->begin(), out->end(), [](const gCFolderRef& a, const gCFolderRef& b) {
    gCString x, y;
    a.GetName(&x);
    b.GetName(&y);
    return x.Compare(y) < 0;
  });
}

// Writes to out only when the file exists. On false the caller's ref is untouched, so several
// folders can be tried in turn with the same ref.
bool AppLanguagesFileIn(const gCFolderRef& folder, const gCString& name, gCFRef* out) {
  gCFRef candidate;
  if (folder.Append(name, &candidate) != 0 || !candidate.Exists()) return false;
  *out = candidate;
  return true;
}

// Works for any listed language, where FindLanguageFile serves only the current one. The user's
// copy decides as soon as it exists: if it cannot be opened the answer is false, and the program's
// copy is not tried.
bool OpenIn(const AppLanguageFolder& language, const gCString& name, gCFile* file) {
  gCFRef path;
  if (language.inUser && AppLanguagesFileIn(language.user, name, &path))
    return file->OpenExisting(&path, FileAccessMode::kRead) == 0;
  if (language.inProgram && AppLanguagesFileIn(language.program, name, &path))
    return file->OpenExisting(&path, FileAccessMode::kRead) == 0;
  return false;
}

// Carries the code through the void* context of the atomic save. It only points at the string,
// which must stay alive until the save returns.
struct CodeText {
  const gCString* code;
};

// FindLanguages reads the choice back with ReadString, so the two must keep to the same string
// format.
gCStatus WriteCode(gCStream* out, void* context) {
  return out->WriteString(*static_cast<CodeText*>(context)->code, 0);
}

}  // namespace

// A missing folder is created, empty, and counts as success. FindLanguages then reports that no
// languages were found, not that the folder was inaccessible, unless the user's folder supplies
// some.
gCStatus OpenLanguagesFolder(gCFolderRef* folder) {
  if (folder == nullptr) return kStatusBadParameter;
  if (folder->SetRelative(gCString(kLanguagesFolder), 0) != 0) return kStatusCreateFailed;
  if (folder->Exists()) return kStatusOk;
  return folder->Create() == 0 ? kStatusOk : kStatusCreateFailed;
}

// Unlike the program's folder, this one is not created when missing: kStatusFileNotFound simply
// means that the user has no languages of their own.
gCStatus OpenUserLanguagesFolder(gCFolderRef* folder) {
  if (folder == nullptr) return kStatusBadParameter;
  gCFolderRef data;
  if (CKV3FileLocationManager::GetUserDataFolder(&data) != 0) return kStatusCreateFailed;
  gCFPath languages;
  if (data.Append(gCString(u"Languages"), &languages) != 0) return kStatusCreateFailed;
  gCString path;
  languages.GetPath(&path);
  if (folder->SetPath(path) != 0) return kStatusCreateFailed;
  return folder->Exists() ? kStatusOk : kStatusFileNotFound;
}

// Lists the languages, picks the current one and points the framework at its string file. It must
// run after the ImmutableStrings are loaded, which name the files, and before OpenResources. A
// repeated call rebuilds languages_, so indexes and pointers into it do not survive.
gCStatus CDWXApp::FindLanguages() {
  const gCString fileName = Text(*this, kLanguageFileString);
  if (Missing(fileName)) return kStatusBadParameter;
  const gCString noAccess(
      u"Kolvane couldn't access the 'Languages' folder in your Resources, you may need to "
      u"reinstall the application.");
  gCFolderRef folder;
  const gCStatus opened = OpenLanguagesFolder(&folder);
  if (opened != 0) {
    ReportError(opened, noAccess);
    return opened;
  }
  std::vector<gCFolderRef> program;
  std::vector<gCFolderRef> user;
  ListFolders(folder, &program);
  gCFolderRef userFolder;
  if (OpenUserLanguagesFolder(&userFolder) == 0) ListFolders(userFolder, &user);
  languages_.clear();
  for (const gCFolderRef& found : program) {
    AppLanguageFolder language;
    found.GetName(&language.code);
    language.program = found;
    language.inProgram = true;
    languages_.push_back(std::move(language));
  }
  // A package's language: the same code adds its files to the program's folder, a new code is
  // a language of its own.
  for (const gCFolderRef& found : user) {
    // With DE and EN in the program's folder and EN and FR in the user's, the result is DE, EN
    // with both folders, and FR with only the user's, at indexes 0, 1 and 2.
    gCString code;
    found.GetName(&code);
    auto same = std::find_if(languages_.begin(), languages_.end(), [&](const AppLanguageFolder& l) {
      return SameLanguageCode(l.code, code);
    });
    if (same == languages_.end()) {
      AppLanguageFolder language;
      language.code = code;
      languages_.push_back(std::move(language));
      // push_back may have moved the vector's storage, so the iterator has to be taken again
      // before it is used below.
      same = languages_.end() - 1;
    }
    same->user = found;
    same->inUser = true;
  }
  // Tested after the merge, so a single language in the user's folder is enough to start with.
  if (languages_.empty()) {
    ReportError(kStatusCreateFailed,
                gCString(u"Kolvane couldn't find any languages in your 'Languages' folder, you "
                         u"may need to reinstall the application."));
    return kStatusCreateFailed;
  }

  gCString saved;
  const gCString choiceName = Text(*this, kChoiceFileString);
  gCFolderRef data;
  gCFRef choice;
  // Without a choice file, or when it cannot be opened, saved stays empty, the same as on a first
  // start.
  if (!Missing(choiceName) && CKV3FileLocationManager::GetUserDataFolder(&data) == 0 &&
      AppLanguagesFileIn(data, choiceName, &choice)) {
    gCFile file;
    if (file.OpenExisting(&choice, FileAccessMode::kRead) == 0 && file.ReadString(&saved) != 0)
      saved = gCString();  // a damaged choice is a first start
  }
  std::vector<gCString> codes;
  for (const AppLanguageFolder& language : languages_) codes.push_back(language.code);
  language_ = ChooseLanguageCode(saved, GetUserLanguage(), codes);

  // The framework reads the chosen language's string file, the user's copy first.
  gCFRef strings;
  if (FindLanguageFile(fileName, &strings)) {
    gCString path;
    strings.GetPath(&path);
    SystemStringFilePath() = path;
  } else {
    // Clears the path so that one from an earlier choice does not stay in force when this language
    // has no string file.
    SystemStringFilePath() = gCString();
  }
  // For the language EN and a file name of system.bsf this gives "Languages:EN:system.bsf".
  SystemStringFileName() =
      gCString(u"Languages:").Concat(language_).Concat(gCString(u":")).Concat(fileName);
  return kStatusOk;
}

// Looks in the program's folder first, the reverse of FindLanguageFile: this answers where the
// whole language lives, that one which copy of a single file wins. Existence is checked again here
// because a folder may have gone since FindLanguages listed it.
gCStatus CDWXApp::GetLanguageFolder(gCFolderRef* out) const {
  if (out == nullptr || language_.IsEmpty()) return kStatusBadParameter;
  for (const AppLanguageFolder& language : languages_) {
    if (!SameLanguageCode(language.code, language_)) continue;
    // The program's folder holds the language's full set; a language only a package brought
    // lives in the user's.
    if (language.inProgram && language.program.Exists()) {
      *out = language.program;
      return kStatusOk;
    }
    if (language.inUser && language.user.Exists()) {
      *out = language.user;
      return kStatusOk;
    }
  }
  return kStatusCreateFailed;
}

// The search goes file by file, so a user's folder holding one replaced file overrides just that
// one, and the others still come from the program's folder.
bool CDWXApp::FindLanguageFile(const gCString& name, gCFRef* out) const {
  if (out == nullptr || language_.IsEmpty()) return false;
  for (const AppLanguageFolder& language : languages_) {
    if (!SameLanguageCode(language.code, language_)) continue;
    if (language.inUser && AppLanguagesFileIn(language.user, name, out)) return true;
    if (language.inProgram && AppLanguagesFileIn(language.program, name, out)) return true;
  }
  return false;
}

// Writes whatever language_ holds, so SetLanguage assigns it before calling. Each failure, from a
// missing file name to a failed write, becomes kStatusReadWrite.
gCStatus CDWXApp::SaveLanguageChoice() {
  const gCString name = Text(*this, kChoiceFileString);
  gCFolderRef data;
  gCFRef file;
  if (Missing(name) || CKV3FileLocationManager::GetUserDataFolder(&data) != 0 ||
      data.Append(name, &file) != 0)
    return kStatusReadWrite;
  gCString path;
  file.GetPath(&path);
  CodeText context{&language_};
  return SaveFileAtomically(path, &WriteCode, &context) == 0 ? kStatusOk : kStatusReadWrite;
}

// Stores the choice for the next start and tells the user to restart; strings and fonts are not
// reloaded here. The choice is an index into languages_ or kAutomaticLanguage.
uint32_t CDWXApp::SetLanguage(uint32_t choice) {
  gCString fileName = Text(*this, kLanguageFileString);
  if (Missing(fileName)) fileName = gCString(u"system.bsf");
  // Values above 0x7FFFFFFF become negative and fail the range test below. kAutomaticLanguage,
  // 3000000267, is one of them, which is why it is compared before the index is looked at.
  const auto index = static_cast<int32_t>(choice);
  const AppLanguageFolder* chosen = nullptr;
  if (choice == kAutomaticLanguage) {
    language_ = gCString(u"??");
  } else if (index >= 0 && static_cast<size_t>(index) < languages_.size()) {
    chosen = &languages_[static_cast<size_t>(index)];
    language_ = chosen->code;
  } else {
    // Returns before language_ is touched, so a refused choice leaves the current language as it
    // was.
    return kNoSuchLanguage;
  }
  if (SaveLanguageChoice() != 0) return kChoiceNotWritten;
  gCString notice;
  // The automatic choice has no language file to read from, so its notice comes from the loaded
  // strings. A chosen language's notice is read from its own file, and so appears in the language
  // being switched to.
  if (chosen == nullptr) {
    GetString(notice, kAutomaticNotice, 0);
  } else {
    gCFile file;
    // The choice is already saved at this point, so a file that cannot be opened costs only the
    // notice, and the call still succeeds.
    if (!OpenIn(*chosen, fileName, &file)) return 0;
    gCStringTable::FindInFile(&notice, &file, gCString(u"VI3_LanguageChangeNotification"), 0);
  }
  if (Missing(notice)) notice = gCString(u"Please restart Kolvane for changes to take effect.");
  (void)GetMessageBoxHost().ShowMessage(
      u"Message", std::u16string_view(notice.Text(), static_cast<size_t>(notice.GetLength())),
      gCMessageBoxKind::kOk);  // OK only
  return 0;
}

// Each language is listed under the name its own string file gives. Its value is its index in
// languages_, ready for SetLanguage.
gCStatus CDWXApp::FillLanguageList(CTextList* list) {
  if (list == nullptr) return kStatusBadParameter;
  (void)list->Clear();  // always 0
  const gCString fileName = Text(*this, kLanguageFileString);
  if (Missing(fileName)) return kStatusBadParameter;
  // The interface's own texts: the automatic entry's, and the separator's.
  UiHost* ui = GetUiHost();
  const gCString automatic = ui->GetUiString(kAutomaticCommand, 0);
  if (!automatic.IsEmpty()) (void)list->AddEntry(automatic, kAutomaticCommand);
  bool first = true;
  for (size_t i = 0; i < languages_.size(); ++i) {
    gCFile file;
    // A skipped language leaves a gap in the values: if the second of three has no readable file,
    // the others still carry 0 and 2.
    if (!OpenIn(languages_[i], fileName, &file)) continue;
    gCString name;
    gCStringTable::FindInFile(&name, &file, gCString(u"VI3_StringFileLanguage"), 0);
    if (Missing(name)) continue;
    // The separator is added only once a language is about to follow the automatic entry, so it
    // never ends the list or starts it.
    if (first && list->Count() > 0) {
      gCString separator = ui->GetUiString(kAppLanguagesSeparatorText, 0);
      if (separator.IsEmpty()) separator = gCString(u"-");
      (void)list->AddEntry(separator, kSeparatorValue);
    }
    first = false;
    (void)list->AddEntry(name, static_cast<uint32_t>(i));
  }
  return kStatusOk;
}

// Lets an optional provider file replace a few texts of the main table. It runs at the end of
// InitInstance, because it changes only what the earlier files have put there.
void CDWXApp::LoadProviderStrings() {
  gCFile file;
  gCFRef path;
  gCFolderRef languages;
  bool open = FindLanguageFile(gCString(kProviderStrings), &path) &&
              file.OpenExisting(&path, FileAccessMode::kRead) == 0;
  // Falls back to a copy directly in the Languages folder, shared by all languages, also when the
  // language's own copy exists but does not open.
  if (!open && OpenLanguagesFolder(&languages) == 0 &&
      AppLanguagesFileIn(languages, gCString(kProviderStrings), &path))
    open = file.OpenExisting(&path, FileAccessMode::kRead) == 0;
  if (!open) return;
  gCStringTable provider(1);
  if (provider.Reload(&file) != 0) return;
  struct Override {
    const char16_t* name;
    uint32_t id;
  };
  // The empty placeholder makes OverrideString replace the whole text. A value starting with "%%"
  // is ignored there, so the provider file may leave out some of these.
  for (const Override o :
       {Override{u"OEM_WebLink", 3000000003u}, Override{u"OEM_GeneralSupportSite", 3000000004u},
        Override{u"VI3_DownloadUpdate", 3000000010u}}) {
    gCString value;
    provider.GetWholeStringByName(&value, gCString(o.name));
    OverrideString(o.id, gCString(), value);
  }
  gCString buildName;
  provider.GetWholeStringByName(&buildName, gCString(u"OEM_BuildName"));
  // An empty or one-character name is taken as no name, and the program's own stays.
  if (buildName.GetLength() < 2 || Missing(buildName)) return;
  gCString old;
  GetStringTable().GetWholeString(&old, kBuildNameString);
  // Only the part before the first bar changes: "A|B|C" with the name "New" becomes "New|B|C". A
  // text without a bar becomes "New|", so the bar is there in either case.
  const int64_t bar = old.FindOneOf(gCString(u"|"));
  const gCString rest = bar >= 0 ? old.MidToEnd(bar + 1) : gCString();
  (void)GetStringTable().SetString(kBuildNameString, buildName.Concat(gCString(u"|")).Concat(rest));
}

// Replaces a text only when the table already has one under the id; it never adds an id. With a
// placeholder the current text is kept around the value: "Visit ^0" with placeholder "^0" and
// value "X" becomes "Visit X". A null table means the application's main one.
void CDWXApp::OverrideString(uint32_t id, const gCString& placeholder, const gCString& value,
                             gCStringTable* table) {
  gCStringTable& strings = table != nullptr ? *table : GetStringTable();
  gCString current;
  strings.GetWholeString(&current, id);
  if (Missing(current) || Missing(value)) return;
  gCString text = value;
  if (!placeholder.IsEmpty()) {
    text = current;
    (void)text.Replace(placeholder, value);
  }
  (void)strings.SetString(id, text);  // the id is there: only memory could refuse the copy
}

// The font is optional: a missing name or file counts as success, and only a file that exists but
// fails to open or load stops the start-up.
gCStatus CDWXApp::LoadBaseFont() {
  const gCString name = Text(*this, kBaseFontFileString);
  if (Missing(name)) return kStatusOk;
  gCFRef path;
  gCFolderRef resources;
  if (!FindLanguageFile(name, &path) && (resources.SetRelative(gCString(u"Resources:"), 0) != 0 ||
                                         !AppLanguagesFileIn(resources, name, &path)))
    return kStatusOk;
  gCFile file;
  gCStatus status = file.OpenExisting(&path, FileAccessMode::kRead);
  if (status != 0) return status;
  ResourceIndex index;
  status = LoadResourceIndex(&index, &file);
  if (status == 0) status = LoadFontResource(gCString(u"VI3_BaseFont"), &file, &index);
  // Runs whether or not the load succeeded, since the index may hold entries even after a failure.
  index.DeleteEntries();
  return status;
}

// Each step relies on the ones before it: the fixed strings name the language files, the language
// decides which string file OpenResources reads, and the provider's texts go on top last. A
// failing step ends the start-up, except for the provider's texts, which are optional.
gCStatus CDWXApp::InitInstance() {
  gCStatus status = PrepareResources();
  if (status != 0) return status;
  gCFile immutable;
  // Read only: an installed program's Resources are not the user's to write, and a file
  // opened for writing there cannot be opened at all.
  if (OpenRelativeFile(&immutable, gCString(kImmutableStrings),
                       static_cast<uint32_t>(FileAccessMode::kRead), 0) != 0 ||
      GetStringTable().Load(&immutable, 0) != 0) {
    // The messages here are written out in the code because the string files that would hold them
    // are what failed to load.
    ReportError(kStatusReadWrite,
                gCString(u"Kolvane failed to load in the ImmutableStrings resource file, you may "
                         u"need to reinstall the application."));
    return kStatusCreateFailed;
  }
  if (FindLanguages() != 0) return kStatusCreateFailed;
  status = OpenResources();
  if (status != 0) return status;
  status = LoadBaseFont();
  if (status != 0) return status;
  if (GetStringTable().LoadFile(gCString(kVersionStrings), 1) != 0) {
    ReportError(kStatusReadWrite,
                gCString(u"Kolvane failed to load in the Version resource file, you may need to "
                         u"reinstall the application."));
    return kStatusCreateFailed;
  }
  // The framework opened the secondary resource file and read its index beside the primary.
  if (!HasSecondResourceFile()) return kStatusFileNotFound;
  gCFRef secondary;
  gCFile file;
  if (!FindLanguageFile(gCString(kSecondaryStrings), &secondary) ||
      file.OpenExisting(&secondary, FileAccessMode::kRead) != 0)
    return kStatusCreateFailed;
  // Kept in a table of its own, reached through GetSecondaryStrings, so its ids do not mix with
  // those of the main table.
  secondaryStrings_.reset(gCStringTable::Create(&file, 0));
  if (!secondaryStrings_) return kStatusCreateFailed;
  LoadProviderStrings();
  return kStatusOk;
}

// Unlike the method, this also answers when there is no CDWXApp or the languages are not listed
// yet, with the program's EN folder if that exists.
gCStatus GetLanguageFolder(gCFolderRef* out) {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  if (out == nullptr) return kStatusBadParameter;
  // Before the string files are read no language is chosen: the program's default one.
  if (app == nullptr || app->GetLanguageFolders().empty()) {
    if (out->SetRelative(gCString(u"Resources:Languages:EN:"), 0) != 0) return kStatusCreateFailed;
    return out->Exists() ? kStatusOk : kStatusCreateFailed;
  }
  const gCStatus status = app->GetLanguageFolder(out);
  // out is known to be non-null here, so kStatusBadParameter can only mean that no language is
  // set. Callers get that as the same code as a language without a folder.
  return status == kStatusBadParameter ? kStatusCreateFailed : status;
}
