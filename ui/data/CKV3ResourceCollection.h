#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV3ResourceCollection;
class CTextList;
class gCFile;
class gCStream;

// A file was added to the recent list (a: the collection, b: the recent count minus 1).
inline constexpr uint32_t kMsgRecentFileAdded = 0xFF001143u;
// A category was scanned with notification (a: the category, b: its id).
inline constexpr uint32_t kMsgCategoryScanned = 0xFF001144u;
// A library manager added a file to a category (a: the manager, b: the category id).
inline constexpr uint32_t kMsgCategoryItemAdded = 0xFF001145u;
// The divider put between what a menu list already holds and a collection's categories.
inline constexpr uint32_t kMenuDividerString = 0xB2DFA1E1u;
// The state record of a collection that keeps none.
inline constexpr uint32_t kNoCollectionRecord = 0xFFFFFFFFu;
// The value of an id or index that was not found.
inline constexpr uint32_t kNotInCollection = 0xFFFFFFFFu;

// The rename question: title, question with "@" as line breaks, the answer's label.
inline constexpr uint32_t kRenameTakenTitle = 3000000646u;
inline constexpr uint32_t kRenameTakenText = 3000000647u;
inline constexpr uint32_t kRenameTakenAnswer = 3000000015u;
// The state record could not be read.
inline constexpr uint32_t kCollectionStateBroken = 3000000226u;

// One category of a collection: a program sub-folder and its user twin, the files in them that
// the collection's file test accepts, sorted by name.
class CKV3ResourceCategory : public gCBaseObject {
 public:
  // Folder-backed categories are made by Rescan; the recent list is not folder-backed.
  CKV3ResourceCategory(CKV3ResourceCollection* owner, std::unique_ptr<gCFolderRef> mainFolder,
                       std::unique_ptr<gCFolderRef> userFolder, uint32_t folderBacked);
  virtual ~CKV3ResourceCategory();
  CKV3ResourceCategory(const CKV3ResourceCategory&) = delete;
  CKV3ResourceCategory& operator=(const CKV3ResourceCategory&) = delete;

  // Reads the item list from the folders; with `notify` the panes hear of it. Always 0.
  gCStatus Scan(uint32_t notify);
  // These scan first when the category was never scanned.
  int32_t GetItemCount();
  gCFRef* GetItem(int32_t index);
  gCFRef* FindItemByName(const gCString& name);
  uint32_t IndexOfItemByName(const gCString& name);
  // The main folder's name, else the user folder's, else empty.
  gCString GetName() const;
  // Where the user's additions go; null when none can be given.
  gCFolderRef* GetUserFolder(uint32_t create);
  // Whichever of the two folders holds the item; null otherwise.
  gCFolderRef* GetItemFolder(int32_t index);
  // Takes the path: 0 when the file test accepts it, else 6 and the path is gone.
  gCStatus AddItem(std::unique_ptr<gCFRef> path, int32_t position);
  gCStatus RemoveItemAt(int32_t index);
  void ClearItems() { items_.clear(); }
  // Drops empty entries and files that no longer exist.
  gCStatus PruneMissing();

  uint32_t GetId() const { return id_; }
  CKV3ResourceCollection* GetOwner() const { return owner_; }
  gCFolderRef* GetMainFolder() const { return mainFolder_.get(); }
  gCFolderRef* GetUserFolderDirect() const { return userFolder_.get(); }
  uint32_t IsScanned() const { return scanned_; }
  // The items as they stand, without a scan.
  int32_t CountNow() const { return static_cast<int32_t>(items_.size()); }

 private:
  // `listed`: the path came from a listing of files, so it is no folder.
  bool Accepts(const gCFRef& path, bool listed);

  uint32_t id_;
  CKV3ResourceCollection* owner_;
  std::unique_ptr<gCFolderRef> mainFolder_;
  std::unique_ptr<gCFolderRef> userFolder_;
  std::vector<std::unique_ptr<gCFRef>> items_;
  uint32_t folderBacked_;
  uint32_t scanned_ = 0;
};

// The one library engine: categories of files under a program root and a user root, the
// current category and item, the recent files, menus of the items, and delete and rename of
// the user's own files.
class CKV3ResourceCollection : public gCCmdTarget {
 public:
  // The open candidate, read-only at its start, and the category it is tested for (null for
  // the recent list).
  using FileTest = std::function<uint32_t(gCStream* file, CKV3ResourceCategory* category)>;
  // May reorder the candidate folders or clear entries (a cleared one makes no category).
  using CategoryListCallback = std::function<void(std::vector<std::unique_ptr<gCFolderRef>>&)>;
  using ItemChosenCallback =
      std::function<gCStatus(CKV3ResourceCollection* collection, uint32_t category, int32_t index)>;
  using ItemTest = std::function<uint32_t(const gCFRef& item)>;

  CKV3ResourceCollection();
  ~CKV3ResourceCollection() override;
  CKV3ResourceCollection(const CKV3ResourceCollection&) = delete;
  CKV3ResourceCollection& operator=(const CKV3ResourceCollection&) = delete;

  virtual void SetFileFilterCallback(FileTest test) { fileTest_ = std::move(test); }
  virtual void SetCategoryListCallback(CategoryListCallback callback) {
    categoryList_ = std::move(callback);
  }
  virtual void SetItemChosenCallback(ItemChosenCallback callback) {
    itemChosen_ = std::move(callback);
  }
  virtual void SetItemTestCallback(ItemTest test) { itemTest_ = std::move(test); }

  // 0; 6 when a root is missing (unset); 24 when a folder cannot be kept. Makes the user root
  // when it is not there, never the program root.
  gCStatus Init(uint32_t ownerId, gCCmdTarget* owner, const gCFolderRef* programRoot,
                const gCFolderRef* userRoot, uint32_t rescanNow, uint32_t recordId);
  // Rebuilds the categories from disk: 0, or 24. A program root that is not there gives the
  // user root's categories alone.
  gCStatus Rescan();
  void ClearCategories() { categories_.clear(); }

  CKV3ResourceCategory* GetCategoryAt(int32_t index);
  int32_t GetCategoryCount();
  CKV3ResourceCategory* GetCategoryById(uint32_t id) const;
  uint32_t IndexOfCategoryById(uint32_t id) const;
  CKV3ResourceCategory* GetCategoryByName(const gCString& name);
  uint32_t IndexOfCategoryByName(const gCString& name) const;
  uint32_t FindCategory(const gCString& name) const;
  gCFRef* GetItem(uint32_t categoryId, int32_t index);
  // Appends every item of that name, of every category (not owned).
  gCStatus FindItemsByName(const gCString& name, std::vector<gCFRef*>* out);

  void SetCurrentItem(uint32_t categoryId, int32_t index);
  void SetCurrentCategory(const gCString& name);
  void ClearCurrent(uint32_t keepCategory);
  gCString GetCurrentCategoryName() const { return currentCategory_; }
  gCString GetCurrentItemPath() const { return currentItem_; }
  void SetCurrentItemPath(const gCString& text) { currentItem_ = text; }
  // The item-chosen callback's status; 2 without one.
  gCStatus ActivateItem(uint32_t categoryId, int32_t index);

  // Always 0.
  gCStatus AddRecentFile(const gCFPath& path);
  CKV3ResourceCategory& GetRecentFiles() { return recent_; }

  // Adds the categories and their items to a menu list: 0; 6 without a list or a UI manager.
  gCStatus BuildMenu(CTextList* menu);
  gCStatus ReleasePooledResources();

  bool IsCategoryFolder(const gCFolderRef& folder);
  // Whether the file lies in the program root or below it: factory content.
  bool ContainsPath(const gCBasePath& file) const;

  gCStatus DeleteItem(uint32_t categoryId, int32_t index);
  gCStatus DeleteItemByKey(uint32_t categoryId, const gCString& name);
  // 6 also for a name that is not one safe file-name component.
  gCStatus RenameItem(uint32_t categoryId, int32_t index, const gCString& newName);
  gCStatus RenameItemByKey(uint32_t categoryId, const gCString& name, const gCString& newName);

  // The state record; nothing without recent files.
  gCStatus Save(gCStream* settings);
  // Reads the state record back: 0, or 2 after a shown error.
  gCStatus LoadState();
  // The same walk over a record's payload.
  gCStatus ReadState(gCStream* payload);

  // For the file test of categories and the recent list; 0 without a test.
  uint32_t TestFile(gCStream* file, CKV3ResourceCategory* category) const;
  bool HasFileTest() const { return static_cast<bool>(fileTest_); }
  // For every item a category or the recent list would take: 0 leaves it out; 1 without a test.
  uint32_t TestItem(const gCFRef& item) const { return itemTest_ ? itemTest_(item) : 1; }
  const ItemTest& GetItemTest() const { return itemTest_; }

  uint32_t GetOwnerId() const { return ownerId_; }
  uint32_t GetCollectionId() const { return collectionId_; }
  gCCmdTarget* GetOwner() const { return owner_; }
  uint32_t GetRecordId() const { return recordId_; }
  const gCFolderRef* GetProgramRoot() const { return programRoot_.get(); }
  const gCFolderRef* GetUserRoot() const { return userRoot_.get(); }
  uint32_t IsScanned() const { return scanned_; }
  // Set to 0 before Init when the program root's own files are no category.
  uint32_t rootIsCategory = 1;

 private:
  void EnsureScanned();

  uint32_t ownerId_ = 0xFFFFFFFFu;
  uint32_t collectionId_;
  gCCmdTarget* owner_ = nullptr;
  std::unique_ptr<gCFolderRef> programRoot_;
  std::unique_ptr<gCFolderRef> userRoot_;
  uint32_t scanned_ = 0;
  std::vector<std::unique_ptr<CKV3ResourceCategory>> categories_;
  CKV3ResourceCategory recent_;
  uint32_t recordId_ = kNoCollectionRecord;
  FileTest fileTest_;
  CategoryListCallback categoryList_;
  ItemChosenCallback itemChosen_;
  ItemTest itemTest_;
  std::vector<CTextList*> pooled_;
  gCString currentCategory_;
  gCString currentItem_;
};

// Walks the records of a state payload, the stream at each one's payload for `visit`. A record
// that runs past the payload, or a visit that fails, is shown once (string 3000000226) and ends
// the walk with 2; else 0 (6 without a payload).
using StateRecordVisit = std::function<gCStatus(uint32_t tag, int64_t size)>;
gCStatus WalkStateRecords(gCStream* payload, const StateRecordVisit& visit);

// Changes the path's name until no file of it exists: 2 with a free name, 24 when it gives up.
gCStatus MakeUniqueFileName(gCFPath* path);

// A new name the user typed for an item: one file-name component, at most 255 bytes.
bool IsSafeItemName(const gCString& name);
// A category name as a menu entry shows it: no ">" (the sub-menu separator) and no leading
// mark the menu code reads.
gCString MenuSafeName(const gCString& name);
