// The collection's menus and its state record in the settings file.
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

constexpr int32_t kMenuListPool = 0;
// Added to category ids and item indexes to form menu values, so the first item of a category has
// the value 100. Code that handles a chosen entry has to subtract it again.
constexpr uint32_t kMenuValueBase = 100;
// These three are chunk tags inside the saved state record, unrelated to the menu values despite
// the equal number. Save and ReadState must agree on them.
constexpr uint32_t kRecentTag = 100;
constexpr uint32_t kItemTag = 101;
constexpr uint32_t kCategoryTag = 102;

}  // namespace

// Takes the sub-lists of the previous menu out of the application's pool. Each list is looked up
// by pointer, so one that has already left the pool is skipped, and the record of them is emptied
// even when there is no pool.
gCStatus CKV3ResourceCollection::ReleasePooledResources() {
  CResourcePool* pool = GetAppPool(kMenuListPool);
  for (CTextList* list : pooled_) {
    if (pool == nullptr) break;
    const uint32_t index = pool->IndexOf(list);
    if (index != CResourcePool::kNotFound) pool->RemoveAt(static_cast<int32_t>(index));
  }
  pooled_.clear();
  return kStatusOk;
}

// Adds one entry with a sub-list per category that has items. The previous menu's lists are
// released before the arguments are checked, so even a call that fails ends the life of those
// lists in the pool.
gCStatus CKV3ResourceCollection::BuildMenu(CTextList* menu) {
  (void)ReleasePooledResources();
  if (menu == nullptr || GetUICommandTarget() == nullptr) return kStatusBadParameter;
  EnsureScanned();
  // The divider separates these entries from ones already in the menu; an empty menu gets none at
  // its top.
  if (menu->Count() > 0)
    (void)menu->AddEntry(GetUiHost()->GetUiString(kMenuDividerString, 0), kMenuDividerString);
  CResourcePool* pool = GetAppPool(kMenuListPool);
  for (auto& category : categories_) {
    const int32_t count = category->GetItemCount();
    if (count < 1) continue;
    // The sub-list is named by ids alone: a folder's name may hold what the menu code reads.
    gCString key(u"VI3RCMG_");
    // Collection 3 and category 7 give the key VI3RCMG_3_7, so categories with different ids never
    // share a sub-list within one collection.
    key = key.Concat(gCString::FromUInt(collectionId_))
              .Concat(gCString(u"_"))
              .Concat(gCString::FromUInt(category->GetId()));
    auto* list = new CTextList();
    if (list == nullptr) continue;
    list->Name() = key;
    list->SetId(category->GetId() + kMenuValueBase);
    for (int32_t i = 0; i < count; ++i) {
      gCString name;
      category->GetItem(i)->GetName(&name);
      (void)list->AddEntry(name, static_cast<uint32_t>(i) + kMenuValueBase);
    }
    if (list->Count() == 0) {
      delete list;
      continue;
    }
    // The part after ">" must equal the list's own name, as it ties the entry to its sub-list.
    // Only the visible category name goes through MenuSafeName.
    const gCString entry = MenuSafeName(category->GetName()).Concat(gCString(u">")).Concat(key);
    if (menu->AddEntry(entry, category->GetId() + kMenuValueBase) != kStatusOk || pool == nullptr ||
        pool->Add(list) != kStatusOk) {
      delete list;
      continue;
    }
    // Only lists the pool accepted are remembered, which is what lets ReleasePooledResources find
    // them again.
    pooled_.push_back(list);
  }
  return kStatusOk;
}

// Writes one chunk under recordId_, holding the recent paths, then the current category and item
// if they are set. An empty recent list means no record at all. The payload is built in memory, so
// a failure while building it leaves the settings stream untouched.
gCStatus CKV3ResourceCollection::Save(gCStream* settings) {
  if (recordId_ == kNoCollectionRecord) return kStatusOk;
  if (recent_.CountNow() == 0) return kStatusOk;
  if (settings == nullptr) return kStatusBadParameter;
  gCMemFile payload;
  for (int32_t i = 0; i < recent_.CountNow(); ++i) {
    gCString path;
    recent_.GetItem(i)->GetPath(&path);
    if (const gCStatus status = WriteChunkString(&payload, kRecentTag, path)) return status;
  }
  if (!currentCategory_.IsEmpty())
    if (const gCStatus status = WriteChunkString(&payload, kCategoryTag, currentCategory_))
      return status;
  if (!currentItem_.IsEmpty())
    if (const gCStatus status = WriteChunkString(&payload, kItemTag, currentItem_)) return status;
  return WriteSettingsChunk(settings, recordId_, payload);
}

// A collection without a record id, or one with nothing stored, is not an error and keeps its
// present state. The rewind matters because WalkStateRecords starts at the stream's current
// position.
gCStatus CKV3ResourceCollection::LoadState() {
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  if (recordId_ == kNoCollectionRecord || persistency == nullptr) return kStatusOk;
  gCMemFile payload;
  if (persistency->ReadBlob(recordId_, &payload) != kStatusOk || payload.GetSize() == 0)
    return kStatusOk;
  (void)payload.Rewind();
  return ReadState(&payload);
}

// Hands each record's tag and size to the visitor with the stream standing at its payload. Damage
// and visitor failures are shown to the user here and come back as kStatusHandled, so a caller
// need not report them again. Records visited before the damage keep their effect.
gCStatus WalkStateRecords(gCStream* payload, const StateRecordVisit& visit) {
  if (payload == nullptr) return kStatusBadParameter;
  const int64_t length = payload->GetLength();
  const auto broken = [](gCStatus code) {
    GetUiHost()->ShowErrorMessage(code, LibraryTextOrEmpty(kCollectionStateBroken));
    return kStatusHandled;
  };
  for (;;) {
    const int64_t at = payload->Tell();
    // Fewer bytes than a header needs count as the end of the records, not as damage.
    if (at < 0 || length - at < static_cast<int64_t>(kChunkHeaderSize)) break;
    uint32_t tag = 0;
    if (const gCStatus status = payload->ReadUInt32(&tag))
      return status == kStatusHandled ? kStatusOk : broken(status);
    int64_t size = 0;
    if (payload->ReadInt64(&size) != kStatusOk) break;
    const int64_t start = at + static_cast<int64_t>(kChunkHeaderSize);
    // A size that runs past the record's end is damage, not a string to read.
    if (size < 0 || size > length - start) return broken(kStatusInvalidFile);
    if (const gCStatus status = visit(tag, size)) return broken(status);
    // The step goes by the stored size, not by what the visitor read, so a visitor may ignore a
    // record without consuming it.
    if (payload->Seek(static_cast<uint64_t>(start + size)) != kStatusOk) break;
  }
  return kStatusOk;
}

// Applies the records one by one as they are walked. Unknown tags are accepted and skipped, while
// a string that cannot be read stops the walk.
gCStatus CKV3ResourceCollection::ReadState(gCStream* payload) {
  return WalkStateRecords(payload, [this, payload](uint32_t tag, int64_t size) -> gCStatus {
    if (tag != kRecentTag && tag != kItemTag && tag != kCategoryTag) return kStatusOk;
    gCString text;
    if (const gCStatus status = ReadChunkString(payload, size, &text)) return status;
    text.TrimSet(gCString(u"\t \n\r"));
    if (tag == kRecentTag) {
      (void)recent_.AddItem(std::make_unique<gCFRef>(text), -1);  // a refused path goes
    } else if (tag == kItemTag) {
      // A stored item is taken only while its file still exists, and a category only if the
      // collection has one of that name; otherwise the current value stays.
      if (!text.IsEmpty() && FileExists(gCFRef(text))) currentItem_ = text;
    } else if (GetCategoryByName(text) != nullptr) {
      currentCategory_ = text;
    }
    return kStatusOk;
  });
}
