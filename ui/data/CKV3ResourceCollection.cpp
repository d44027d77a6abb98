/*
 * Presents a program root and a user root as one library of named categories, with a short list of
 * recent files beside them. Init copies the roots; the scan runs there or at the first lookup that
 * calls EnsureScanned, while searches by id look only at what is already loaded. Rescan joins
 * same-named folders of both roots into one category and builds new objects with new ids, so
 * earlier pointers and ids stop working. Deleting and renaming act on a category id and an index,
 * touching the disk first and the list second. Callbacks decide which files belong and what
 * choosing an item does.
 */
#include "ui/data/CKV3ResourceCollection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/TextParts.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFile.h"
#include "framework/shell/AppResources.h"
#include "ui/data/CandidateFileStream.h"
#include "ui/data/LibraryTexts.h"

namespace {

// Category ids run from a counter of their own, so a collection and a category can carry the same
// number.
uint32_t gNextCollectionId = 1000;

constexpr uint32_t kShowYesNoDialog = 0xB2DFA19Du;
constexpr size_t kRecentLimit = 10;
constexpr int64_t kMaxItemNameBytes = 255;

gCString FolderName(const gCFolderRef& folder) {
  gCString name;
  folder.GetName(&name);
  return name;
}

bool SameName(const gCString& a, const gCString& b) {
  return EqualIgnoringAsciiCase(TextView(a), TextView(b));
}

std::unique_ptr<gCFolderRef> CopyFolder(const gCFolderRef& folder) {
  auto copy = std::make_unique<gCFolderRef>();
  gCString text;
  folder.GetPath(&text);
  (void)copy->SetPath(text);
  return copy;
}

gCString PathText(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return text;
}

// Nothing at all stands at the folder's path (a file there, or an unreadable parent, is not
// nothing).
bool NothingAt(const gCFolderRef& folder) {
  const gCByteString name = PathText(folder).ToFileName();
  struct stat st {};
  // A path that cannot be turned into a file name counts as "something there", so Rescan leaves
  // the library unscanned instead of treating the root as missing.
  return !name.Failed() && ::stat(name.CStr(), &st) != 0 && errno == ENOENT;
}

}  // namespace

bool IsSafeItemName(const gCString& name) {
  if (name.HasNul() || !IsSafePathComponent(TextView(name))) return false;
  // The limit counts UTF-8 bytes, not characters: 127 letters "é" take 254 bytes and pass, 128
  // take 256 and are refused.
  const gCByteString bytes = name.ToUtf8();
  return !bytes.Failed() && bytes.Size() <= static_cast<uint64_t>(kMaxItemNameBytes);
}

// Each character is swapped one for one, so "A*B+C>D" becomes "AoB-C D". The result may no longer
// equal the file's name, so it must not be used to look the item up.
gCString MenuSafeName(const gCString& name) {
  gCString out = name;
  out.ReplaceChar(u'>', u' ');
  out.ReplaceChar(u'*', u'o');
  out.ReplaceChar(u'+', u'-');
  return out;
}

// The recent list is a category without folders: its Scan does nothing and its entries come
// through AddItem. It is not in categories_, so a search by id does not find it.
CKV3ResourceCollection::CKV3ResourceCollection()
    : collectionId_(gNextCollectionId++), recent_(this, nullptr, nullptr, 0) {}

CKV3ResourceCollection::~CKV3ResourceCollection() { (void)ReleasePooledResources(); }

// Without a test every file is refused. The test must be set before a category is first scanned,
// or that category stays empty until it is scanned again.
uint32_t CKV3ResourceCollection::TestFile(gCStream* file, CKV3ResourceCategory* category) const {
  return fileTest_ ? fileTest_(file, category) : 0;
}

gCStatus CKV3ResourceCollection::Init(uint32_t ownerId, gCCmdTarget* owner,
                                      const gCFolderRef* programRoot, const gCFolderRef* userRoot,
                                      uint32_t rescanNow, uint32_t recordId) {
  if (programRoot == nullptr || userRoot == nullptr) return kStatusBadParameter;
  ownerId_ = ownerId;
  owner_ = owner;
  recordId_ = recordId;
  programRoot_ = CopyFolder(*programRoot);
  userRoot_ = CopyFolder(*userRoot);
  if (!programRoot_ || !userRoot_) return kStatusCreateFailed;
  // Only the user's root is made: the program root lies in the program's own folder, which the
  // program never writes into; a library that ships nothing there lists the user's alone.
  if (userRoot_->IsSet() && !userRoot_->Exists()) (void)userRoot_->Create();
  // Rescan gives kStatusOk even where it leaves the collection unscanned, so a program root that
  // cannot be listed does not make Init fail.
  if (rescanNow && Rescan() != kStatusOk) return kStatusCreateFailed;
  (void)LoadState();
  return kStatusOk;
}

// Destroys the old categories first, so pointers to them and to their items end here. Only folders
// are listed now; each category reads its files when first asked.
gCStatus CKV3ResourceCollection::Rescan() {
  categories_.clear();
  (void)recent_.PruneMissing();
  if (!programRoot_ || !programRoot_->IsSet()) return kStatusOk;  // still unscanned
  // A program root that is missing ships nothing: its categories are the user's alone. One that
  // is there but is no folder cannot be listed: still unscanned, the next lookup tries again.
  const bool shipped = programRoot_->Exists();
  if (!shipped && !NothingAt(*programRoot_)) return kStatusOk;
  std::vector<std::unique_ptr<gCFolderRef>> mains;
  // The root goes in ahead of its sub-folders, even when it is missing on disk, so files lying
  // directly in it form a category of their own.
  if (rootIsCategory) mains.push_back(CopyFolder(*programRoot_));
  if (shipped) {
    gCArray<gCFolderRef*> folders;
    FindFiles(*programRoot_, nullptr, &folders);
    for (gCFolderRef* folder : folders) mains.emplace_back(folder);
    (void)folders.RemoveAll();
  }
  if (categoryList_) categoryList_(mains);
  // Sized only after categoryList_ has run, so both vectors have the same length whatever the
  // callback did to the list. From here on mains[i] and users[i] belong together.
  std::vector<std::unique_ptr<gCFolderRef>> users(mains.size());

  if (userRoot_ && userRoot_->IsSet() && userRoot_->Exists()) {
    if (rootIsCategory) {
      // The user root itself is paired with the first main folder of the same name, as /p/Brushes
      // with /u/Brushes, before its sub-folders are looked at.
      const gCString rootName = FolderName(*userRoot_);
      for (size_t i = 0; i < mains.size(); ++i) {
        if (mains[i] && SameName(FolderName(*mains[i]), rootName)) {
          users[i] = CopyFolder(*userRoot_);
          break;
        }
      }
    }
    gCArray<gCFolderRef*> userFolders;
    FindFiles(*userRoot_, nullptr, &userFolders);
    std::vector<std::unique_ptr<gCFolderRef>> listed;
    for (gCFolderRef* folder : userFolders) listed.emplace_back(folder);
    (void)userFolders.RemoveAll();
    // With main folders Ink and Oil and user folders ink and Chalk, ink becomes the user folder of
    // Ink and Chalk is added as a third category.
    for (auto& folder : listed) {
      const gCString name = FolderName(*folder);
      size_t match = mains.size();
      for (size_t i = 0; i < mains.size(); ++i)
        if (mains[i] && SameName(FolderName(*mains[i]), name)) {
          match = i;
          break;
        }
      if (match == mains.size()) {
        // A folder known only to the user becomes the main folder of its category. The empty entry
        // added to users keeps the two vectors in step.
        mains.push_back(std::move(folder));
        users.emplace_back();
      } else if (!users[match]) {
        // The first folder to match keeps the place; a later one of the same name is left out.
        users[match] = std::move(folder);
      }
    }
  }
  for (size_t i = 0; i < mains.size(); ++i) {
    if (!mains[i]) continue;
    categories_.push_back(
        std::make_unique<CKV3ResourceCategory>(this, std::move(mains[i]), std::move(users[i]), 1));
  }
  // Set only after a full pass. The early returns above leave it unset, so EnsureScanned tries
  // again at the next lookup.
  scanned_ = 1;
  return kStatusOk;
}

void CKV3ResourceCollection::EnsureScanned() {
  if (!scanned_) (void)Rescan();
}

int32_t CKV3ResourceCollection::GetCategoryCount() {
  EnsureScanned();
  return static_cast<int32_t>(categories_.size());
}

CKV3ResourceCategory* CKV3ResourceCollection::GetCategoryAt(int32_t index) {
  EnsureScanned();
  if (index < 0 || static_cast<size_t>(index) >= categories_.size()) return nullptr;
  return categories_[static_cast<size_t>(index)].get();
}

// Does not scan: an id exists only once a scan has made its category, and a scan here would
// replace the ids being searched for.
uint32_t CKV3ResourceCollection::IndexOfCategoryById(uint32_t id) const {
  for (size_t i = 0; i < categories_.size(); ++i)
    if (categories_[i]->GetId() == id) return static_cast<uint32_t>(i);
  return kNotInCollection;
}

CKV3ResourceCategory* CKV3ResourceCollection::GetCategoryById(uint32_t id) const {
  const uint32_t index = IndexOfCategoryById(id);
  return index == kNotInCollection ? nullptr : categories_[index].get();
}

uint32_t CKV3ResourceCollection::IndexOfCategoryByName(const gCString& name) const {
  for (size_t i = 0; i < categories_.size(); ++i)
    if (SameName(categories_[i]->GetName(), name)) return static_cast<uint32_t>(i);
  return kNotInCollection;
}

// Gives the category's id, not its index. It does not scan either, so before the first scan no
// name is found.
uint32_t CKV3ResourceCollection::FindCategory(const gCString& name) const {
  const uint32_t index = IndexOfCategoryByName(name);
  return index == kNotInCollection ? kNotInCollection : categories_[index]->GetId();
}

CKV3ResourceCategory* CKV3ResourceCollection::GetCategoryByName(const gCString& name) {
  EnsureScanned();
  const uint32_t index = IndexOfCategoryByName(name);
  return index == kNotInCollection ? nullptr : categories_[index].get();
}

gCFRef* CKV3ResourceCollection::GetItem(uint32_t categoryId, int32_t index) {
  EnsureScanned();
  CKV3ResourceCategory* category = GetCategoryById(categoryId);
  return category ? category->GetItem(index) : nullptr;
}

// Appends to `out` without clearing it. The pointers stay owned by their categories. Counting
// scans each category not yet read, so the first call may open every file of the library.
gCStatus CKV3ResourceCollection::FindItemsByName(const gCString& name, std::vector<gCFRef*>* out) {
  EnsureScanned();
  if (out == nullptr) return kStatusBadParameter;
  for (auto& category : categories_)
    for (int32_t i = 0, n = category->GetItemCount(); i < n; ++i) {
      gCFRef* item = category->GetItem(i);
      gCString itemName;
      item->GetName(&itemName);
      if (SameName(itemName, name)) out->push_back(item);
    }
  return kStatusOk;
}

// The choice is kept as a category name and a full path, not as an id and an index, because Rescan
// gives out new ids. An unknown category leaves both texts empty; a bad index leaves the category
// without an item.
void CKV3ResourceCollection::SetCurrentItem(uint32_t categoryId, int32_t index) {
  currentItem_.SetLength(0);
  currentCategory_.SetLength(0);
  CKV3ResourceCategory* category = GetCategoryById(categoryId);
  if (category == nullptr) return;
  currentCategory_ = category->GetName();
  if (gCFRef* item = category->GetItem(index)) item->GetFullPath(&currentItem_);
}

// An unknown name leaves the former category in place. The current item is not touched.
void CKV3ResourceCollection::SetCurrentCategory(const gCString& name) {
  if (GetCategoryByName(name) != nullptr) currentCategory_ = name;
}

void CKV3ResourceCollection::ClearCurrent(uint32_t keepCategory) {
  currentItem_.SetLength(0);
  if (!keepCategory) currentCategory_.SetLength(0);
}

gCStatus CKV3ResourceCollection::ActivateItem(uint32_t categoryId, int32_t index) {
  // Stored before the callback runs, so the callback already finds the new item as the current
  // one.
  SetCurrentItem(categoryId, index);
  if (!itemChosen_) return kStatusHandled;
  return itemChosen_(this, categoryId, index);
}

// A file that is refused or already listed also gives kStatusOk, so the status does not tell
// whether the list changed.
gCStatus CKV3ResourceCollection::AddRecentFile(const gCFPath& path) {
  gCFRef file(path);
  if (!fileTest_ || !file.IsSet() || !FileExists(file) || FolderExists(file)) return kStatusOk;
  {
    // The inner block ends this stream before AddItem opens the file again. The null category
    // marks a test for the recent list, as in the category's own check.
    CandidateFileStream open;
    if (open.Open(file) != kStatusOk || fileTest_(&open, nullptr) == 0) return kStatusOk;
  }
  // Asked before the oldest makes room, so a refused file takes nothing out.
  if (TestItem(file) == 0) return kStatusOk;
  const gCString text = PathText(file);
  // A file already listed keeps its place and is not moved to the front.
  for (int32_t i = 0; i < recent_.CountNow(); ++i)
    if (PathText(*recent_.GetItem(i)) == text) return kStatusOk;
  // New files go in at position 0, so the last entry is the oldest. With 10 entries one is
  // dropped, leaving 9 and room for the new one.
  while (static_cast<size_t>(recent_.CountNow()) >= kRecentLimit)
    (void)recent_.RemoveItemAt(recent_.CountNow() - 1);
  if (recent_.AddItem(std::make_unique<gCFRef>(file), 0) == kStatusOk)
    (void)ForwardToUI(kMsgRecentFileAdded, reinterpret_cast<uint64_t>(this),
                      static_cast<uint64_t>(recent_.CountNow() - 1));
  return kStatusOk;
}

bool CKV3ResourceCollection::IsCategoryFolder(const gCFolderRef& folder) {
  const gCString text = PathText(folder);
  for (auto& category : categories_) {
    if (category->GetMainFolder() && PathText(*category->GetMainFolder()) == text) return true;
    if (gCFolderRef* user = category->GetUserFolderDirect()) {
      // The question has a side effect: a user folder that is missing on disk is made before its
      // path is compared.
      if (!user->Exists()) (void)user->Create();
      if (PathText(*user) == text) return true;
    }
  }
  return false;
}

// Tells whether a file lies under the program root at any depth. DeleteItem relies on this to keep
// shipped files.
bool CKV3ResourceCollection::ContainsPath(const gCBasePath& file) const {
  if (!programRoot_ || !programRoot_->IsSet()) return false;
  gCString root = PathText(*programRoot_);
  // The closing slash makes whole folder names count: root /p/Ink becomes /p/Ink/, which matches
  // /p/ink/x/a but not /p/Ink2/a.
  if (root.CharAt(root.GetLength() - 1) != u'/' && AppendText(root, u"/") != kStatusOk)
    return false;
  const gCString pathText = PathText(file);
  const std::u16string_view path = TextView(pathText);
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return false;
  // The file's folder with its '/', against the root's whole components.
  const std::u16string_view folder = path.substr(0, slash + 1);
  const std::u16string_view rootView = TextView(root);
  return folder.size() >= rootView.size() &&
         EqualIgnoringAsciiCase(folder.substr(0, rootView.size()), rootView);
}

gCStatus CKV3ResourceCollection::DeleteItem(uint32_t categoryId, int32_t index) {
  CKV3ResourceCategory* category = GetCategoryById(categoryId);
  gCFRef* item = category ? category->GetItem(index) : nullptr;
  if (item == nullptr || ContainsPath(*item)) return kStatusBadParameter;
  // The file goes first, so when the deletion fails the entry stays in the list. After success,
  // the indexes behind it move down by one.
  if (DeleteFileAt(*item) != kStatusOk) return kStatusFailure;
  return category->RemoveItemAt(index);
}

// The name is turned into an index first, so of several files with that name the first in list
// order is meant.
gCStatus CKV3ResourceCollection::DeleteItemByKey(uint32_t categoryId, const gCString& name) {
  CKV3ResourceCategory* category = GetCategoryById(categoryId);
  const uint32_t index = category ? category->IndexOfItemByName(name) : kNotInCollection;
  if (index == kNotInCollection) return kStatusBadParameter;
  return DeleteItem(categoryId, static_cast<int32_t>(index));
}

gCStatus CKV3ResourceCollection::RenameItem(uint32_t categoryId, int32_t index,
                                            const gCString& newName) {
  CKV3ResourceCategory* category = GetCategoryById(categoryId);
  gCFRef* item = category ? category->GetItem(index) : nullptr;
  // A typed name that could leave the item's folder is refused before it reaches a path.
  if (item == nullptr || !IsSafeItemName(newName)) return kStatusBadParameter;
  // Works on a copy, so the listed item keeps its old name until the file has really moved.
  gCFRef target(*item);
  if (const gCStatus status = target.SetName(newName)) return status;
  // A taken name is reported in a dialog with one button and nothing is renamed. The kStatusOk
  // returned then means that the user was told, not that the file has its new name.
  if (FileExists(target)) {
    CKV3YesNoDialogSetup question;
    question.questionId = kRenameTakenTitle;
    gCString text = LibraryTextOrEmpty(kRenameTakenText);
    // In the stored text '@' stands for a line break.
    text.ReplaceChar(u'@', u'\n');
    question.questionText = text;
    question.buttonTextIds[0] = kRenameTakenAnswer;
    question.oneButton = 1;
    (void)GetUiHost()->HandleCommand(kShowYesNoDialog, &question, this);
    return kStatusOk;
  }
  // Disk first, list second: a failed move leaves the entry pointing at the existing file. The
  // entry keeps its position, so the list may be out of name order until the next scan.
  if (const gCStatus status = MoveFileTo(*item, target)) return status;
  return item->SetName(newName);
}

gCStatus CKV3ResourceCollection::RenameItemByKey(uint32_t categoryId, const gCString& name,
                                                 const gCString& newName) {
  CKV3ResourceCategory* category = GetCategoryById(categoryId);
  const uint32_t index = category ? category->IndexOfItemByName(name) : kNotInCollection;
  if (index == kNotInCollection) return kStatusBadParameter;
  return RenameItem(categoryId, static_cast<int32_t>(index), newName);
}

// Looks for a free name by adding a number: if "Ink" is taken it tries "Ink 2", then "Ink 3".
// Success is kStatusHandled, also when the first name was free. Nothing is created, so the name is
// free only at the moment of the check.
gCStatus MakeUniqueFileName(gCFPath* path) {
  if (path == nullptr || !path->IsSet()) return kStatusBadParameter;
  gCString base;
  path->GetName(&base);
  gCFRef candidate(*path);
  for (uint32_t n = 2; FileExists(candidate); ++n) {
    // The last name tried ends in 999. Giving up leaves `path` as it was.
    if (n >= 1000) return kStatusCreateFailed;
    // Starts from the first name each time; building on the last candidate would give "Ink 2 3".
    gCString name = base;
    if (AppendText(name, u" ") != kStatusOk ||
        AppendText(name, TextView(gCString::FromUInt(n))) != kStatusOk ||
        candidate.SetName(name) != kStatusOk)
      return kStatusCreateFailed;
  }
  gCString text;
  candidate.GetPath(&text);
  if (path->SetPathByValue(text) != kStatusOk) return kStatusCreateFailed;
  return kStatusHandled;
}
