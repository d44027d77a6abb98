/*
 * Keeps one category of a library as a list of file references gathered from up to two folders, a
 * main one and a user one. The list is filled on first need: a count, an index or a name lookup
 * runs Scan, which lists both folders, drops what Accepts refuses and sorts the rest by name.
 * Accepts passes each opened file to the owning collection's tests, so the collection decides what
 * counts as an item. The category owns its references, so a pointer handed out ends with the next
 * scan, or when its entry is removed or pruned.
 */
#include <algorithm>

#include "framework/core/FileSystem.h"
#include "framework/core/TextParts.h"
#include "framework/core/gCArray.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CandidateFileStream.h"

namespace {

// Shared by every collection of the process.
uint32_t gNextCategoryId = 1000;

gCString NameOf(const gCFPath& path) {
  gCString name;
  path.GetName(&name);
  return name;
}

// Case-insensitive order of names; an empty name sorts first.
bool NameBefore(const gCString& a, const gCString& b) {
  const std::u16string_view x = TextView(a), y = TextView(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t p = LowerAscii(x[i]), q = LowerAscii(y[i]);
    if (p != q) return p < q;
  }
  // When one name is the start of the other, the shorter comes first: "Ink" before "ink 2".
  return x.size() < y.size();
}

void TakeFiles(gCArray<gCFRef*>& files, std::vector<std::unique_ptr<gCFRef>>* into) {
  for (gCFRef* file : files) into->emplace_back(file);
  (void)files.RemoveAll();  // the pointers are owned by `into` now
}

}  // namespace

CKV3ResourceCategory::CKV3ResourceCategory(CKV3ResourceCollection* owner,
                                           std::unique_ptr<gCFolderRef> mainFolder,
                                           std::unique_ptr<gCFolderRef> userFolder,
                                           uint32_t folderBacked)
    : id_(gNextCategoryId++),
      owner_(owner),
      mainFolder_(std::move(mainFolder)),
      userFolder_(std::move(userFolder)),
      folderBacked_(folderBacked) {}

CKV3ResourceCategory::~CKV3ResourceCategory() = default;

// `listed` tells that the path came from a folder listing. AddItem passes false, so a missing file
// or a folder is turned away before the open.
bool CKV3ResourceCategory::Accepts(const gCFRef& path, bool listed) {
  if (!path.IsSet() || (!listed && (!FileExists(path) || FolderExists(path)))) return false;
  // Opening it proves that it exists; a listed entry needs no other look.
  CandidateFileStream file;
  if (file.Open(path) != kStatusOk) return false;
  // A category is tested for its own folders; the recent list is tested without one.
  if (owner_ == nullptr) return true;
  if (owner_->TestFile(&file, folderBacked_ ? this : nullptr) == 0) return false;
  // The owner may keep a file of the right kind out of the list (a category's own picture).
  return owner_->TestItem(path) != 0;
}

gCStatus CKV3ResourceCategory::Scan(uint32_t notify) {
  // scanned_ stays unset for a category without folders, so each lookup passes through here again
  // and leaves the added entries alone.
  if (!folderBacked_) return kStatusOk;
  items_.clear();
  std::vector<std::unique_ptr<gCFRef>> found;
  for (gCFolderRef* folder : {mainFolder_.get(), userFolder_.get()}) {
    if (folder == nullptr || !folder->IsSet()) continue;
    gCArray<gCFRef*> files;
    FindFiles(*folder, &files, nullptr);
    TakeFiles(files, &found);
  }
  // From the last to the first, as the lists came.
  for (size_t i = found.size(); i-- > 0;) {
    // Going backwards keeps the indexes still to be visited valid after an erase.
    if (!Accepts(*found[i], true)) found.erase(found.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Each name is read once here, so the sort need not ask the path for it at every comparison.
  std::vector<std::pair<gCString, std::unique_ptr<gCFRef>>> named;
  named.reserve(found.size());
  for (auto& item : found) named.emplace_back(NameOf(*item), std::move(item));
  // The sort must be stable: files whose names differ only in ASCII case keep their listing order,
  // main folder before user folder, and a name lookup then finds the main folder's file first.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
  items_.reserve(named.size());
  for (auto& entry : named) items_.push_back(std::move(entry.second));
  // Set before the message goes out, so a receiver that asks for the items does not start a second
  // scan.
  scanned_ = 1;
  if (notify) {
    gCCmdTarget relay;  // the route to the engine target depends on no object
    (void)relay.ForwardToEngine(kMsgCategoryScanned, reinterpret_cast<uint64_t>(this), id_);
  }
  return kStatusOk;
}

int32_t CKV3ResourceCategory::GetItemCount() {
  if (!scanned_) (void)Scan(0);
  return CountNow();
}

gCFRef* CKV3ResourceCategory::GetItem(int32_t index) {
  if (!scanned_) (void)Scan(0);
  if (index < 0 || index >= CountNow()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// The first match in list order wins, and ASCII case is ignored.
uint32_t CKV3ResourceCategory::IndexOfItemByName(const gCString& name) {
  if (!scanned_) (void)Scan(0);
  for (size_t i = 0; i < items_.size(); ++i)
    if (EqualIgnoringAsciiCase(TextView(NameOf(*items_[i])), TextView(name)))
      return static_cast<uint32_t>(i);
  return kNotInCollection;
}

gCFRef* CKV3ResourceCategory::FindItemByName(const gCString& name) {
  const uint32_t index = IndexOfItemByName(name);
  return index == kNotInCollection ? nullptr : items_[index].get();
}

gCString CKV3ResourceCategory::GetName() const {
  gCString name;
  if (mainFolder_) mainFolder_->GetName(&name);
  if (name.IsEmpty() && userFolder_) userFolder_->GetName(&name);
  return name;
}

// Finds or derives the folder that takes the user's additions. With program root /p and user root
// /u, a main folder /p/Ink gives /u/Ink.
gCFolderRef* CKV3ResourceCategory::GetUserFolder(uint32_t create) {
  // A known user folder that is gone from disk is made again even when `create` is 0.
  if (userFolder_) {
    if (!userFolder_->Exists()) (void)userFolder_->Create();
    return userFolder_.get();
  }
  if (!create || owner_ == nullptr || !mainFolder_ || owner_->GetUserRoot() == nullptr)
    return nullptr;
  gCString rootText, mainText, programText;
  owner_->GetUserRoot()->GetPath(&rootText);
  mainFolder_->GetPath(&mainText);
  if (owner_->GetProgramRoot()) owner_->GetProgramRoot()->GetPath(&programText);
  auto folder = std::make_unique<gCFolderRef>();
  (void)folder->SetPath(rootText);
  // A main folder that is the program root itself maps to the user root, with no sub-folder added.
  if (mainText != programText) {
    gCString own;
    mainFolder_->GetName(&own);
    gCFPath sub;
    if (own.IsEmpty() || folder->Append(own, &sub) != kStatusOk) return nullptr;
    gCString subText;
    sub.GetPath(&subText);
    (void)folder->SetPath(subText);
    gCString joined;
    folder->GetPath(&joined);
    if (joined == mainText) {
      // The category lives only under the user root: its main folder takes the additions.
      if (!mainFolder_->Exists()) (void)mainFolder_->Create();
      // userFolder_ stays empty here, otherwise Scan would list the same folder twice.
      return mainFolder_.get();
    }
  }
  if (!folder->Exists()) (void)folder->Create();
  userFolder_ = std::move(folder);
  return userFolder_.get();
}

// Null also for an item that lies in neither folder, as one added by path may.
gCFolderRef* CKV3ResourceCategory::GetItemFolder(int32_t index) {
  gCFRef* item = GetItem(index);
  if (item == nullptr) return nullptr;
  gCString folder;
  item->GetFolder(&folder);
  for (gCFolderRef* candidate : {mainFolder_.get(), userFolder_.get()}) {
    if (candidate == nullptr) continue;
    gCString text;
    candidate->GetPath(&text);
    if (EqualIgnoringAsciiCase(TextView(text), TextView(folder))) return candidate;
  }
  return nullptr;
}

// Position -1 appends and others are clamped: with 3 items, 7 inserts at 3 and -5 at 0. The name
// order made by Scan is not restored.
gCStatus CKV3ResourceCategory::AddItem(std::unique_ptr<gCFRef> path, int32_t position) {
  if (!path) return kStatusBadParameter;
  if (!Accepts(*path, false)) return kStatusBadParameter;
  if (position == -1) {
    items_.push_back(std::move(path));
  } else {
    const size_t at = static_cast<size_t>(std::clamp(position, 0, CountNow()));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(path));
  }
  return kStatusOk;
}

// An index out of range changes nothing and still gives kStatusOk. The file on disk stays.
gCStatus CKV3ResourceCategory::RemoveItemAt(int32_t index) {
  if (index >= 0 && index < CountNow())
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return kStatusOk;
}

gCStatus CKV3ResourceCategory::PruneMissing() {
  for (size_t i = items_.size(); i-- > 0;)
    if (!items_[i] || !items_[i]->IsSet() || !FileExists(*items_[i]))
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  return kStatusOk;
}
