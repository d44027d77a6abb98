/*
 * Finds filter modules on disk, keeps their filters by category and answers the messages that list
 * or run them. A scan goes folder by folder: ScanFolder collects files, ProbeModule reads a
 * module's property lists, and ReadPiPL turns each usable list into a filter; the skip list is
 * applied last, once the names are known. Found modules and categories stay across scans, so a
 * rescan adds new modules while known filters keep their serials. Requests for categories or
 * filters scan first if no scan has succeeded yet.
 */
#include "plugins/CPSFilterPluginManager.h"

#include <climits>

#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/gCProgress.h"
#include "plugins/ElfPiPL.h"
#include "plugins/FilterFolderRecord.h"
#include "plugins/FilterPluginHost.h"
#include "plugins/FilterSkipList.h"
#include "plugins/host/FilterRunner.h"

namespace {

// Sub-folders searched below each plug-in folder; a link loop ends here too.
constexpr int kFolderDepth = 9;

char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

std::u16string Folded(const gCString& text) {
  std::u16string out(text.Text(), static_cast<size_t>(text.GetLength()));
  for (char16_t& c : out) c = FoldAscii(c);
  return out;
}

bool HasModuleExtension(const gCString& path) {
  const int64_t n = path.GetLength();
  // Keeps the tail pointer inside the text. "X.8BF" passes as well as "x.8bf".
  if (n < 4) return false;
  const char16_t* tail = path.Text() + n - 4;
  return tail[0] == u'.' && FoldAscii(tail[1]) == u'8' && FoldAscii(tail[2]) == u'b' &&
         FoldAscii(tail[3]) == u'f';
}

gCString PathText(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return text;
}

// Files of `folder` and of its sub-folders down to `depth` levels, in listing order.
void CollectFiles(const gCFolderRef& folder, int depth, gCArray<gCFRef*>* files) {
  gCArray<gCFolderRef*> folders;
  // At the last level no folder list is asked for, which ends the recursion.
  FindFiles(folder, files, depth > 0 ? &folders : nullptr);
  for (int32_t i = 0; i < folders.Count(); ++i) {
    if (depth > 0) CollectFiles(*folders[i], depth - 1, files);
    // The folder objects belong to this call; the files go on to the caller, who must delete them.
    delete folders[i];
  }
}

void DeleteAll(gCArray<gCFRef*>* files) {
  for (int32_t i = 0; i < files->Count(); ++i) delete (*files)[i];
  (void)files->RemoveAll();
}

// Takes the 64-bit message argument as a pointer; 0 gives null, which callers must check for.
template <typename T>
T* Param(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

}  // namespace

CPSFilterPluginManager::CPSFilterPluginManager() : runner_(std::make_unique<FilterRunner>()) {
  ResetFilterSkipList(&skipList_);
}

CPSFilterPluginManager::~CPSFilterPluginManager() = default;

gCStatus CPSFilterPluginManager::Init() {
  // Without a command target nothing is loaded or scanned here; scanned_ stays as it was, so a
  // first category request still scans.
  if (GetUICommandTarget() == nullptr) return kStatusOk;
  FilterPluginHost* host = GetFilterPluginHost();
  LoadPluginFolders();
  // A damaged record gives the folders it holds; the start goes on quietly.
  (void)LoadFolderList();
  // A failed scan does not stop the start: scanned_ is not set, and the next category or entry
  // request scans again.
  host->SetSplashStatus(kTextSearchingPlugins);
  (void)ScanPlugins();
  host->SetSplashStatus(kSplashTextNone);
  return kStatusOk;
}

void CPSFilterPluginManager::LoadPluginFolders() {
  GetFilterPluginHost()->GetPluginFolders(&pluginFolder_, &defaultPluginFolder_);
}

gCStatus CPSFilterPluginManager::LoadFolderList() {
  gCMemFile record;
  // No record (or no settings file) is the usual first start, not a fault.
  if (GetFilterPluginHost()->ReadFolderRecord(&record) != kStatusOk) return kStatusOk;
  std::vector<gCString> paths;
  const gCStatus read =
      ReadFolderRecord({record.GetData(), static_cast<size_t>(record.GetSize())}, &paths);
  // Appends to the list, so a second call would double the folders. The paths go in before the
  // read status is returned.
  for (const gCString& path : paths) folders_.emplace_back(path);
  return read;
}

gCStatus CPSFilterPluginManager::SaveFolderList(gCStream* settings) {
  if (settings == nullptr || folders_.empty()) return kStatusOk;
  std::vector<uint8_t> payload;
  if (gCStatus st = WriteFolderRecord(folders_, &payload)) return st;
  // The chunk length is an int32_t, so a larger payload is refused rather than cut.
  if (payload.size() > static_cast<size_t>(INT32_MAX)) return kStatusOutOfRange;
  return WriteChunk(settings, kFilterFolderRecord, payload.data(),
                    static_cast<int32_t>(payload.size()));
}

gCStatus CPSFilterPluginManager::ScanPlugins() {
  // Forgets the last filter, so a repeat request has nothing to run until this is set again.
  lastFilter_ = -1;
  // The pointers reach into folders_, which must not change while the loop below runs. Listed
  // folders come before the two fixed ones.
  std::vector<const gCFolderRef*> visit;
  for (const gCFolderRef& folder : folders_) visit.push_back(&folder);
  visit.push_back(&pluginFolder_);
  visit.push_back(&defaultPluginFolder_);
  // A hundred steps a folder: two listed folders and the two fixed ones make 400.
  gCProgress progress(static_cast<uint32_t>(100 * visit.size()),
                      GetFilterPluginHost()->GetText(kTextSearchingPlugins), 0);
  for (size_t f = 0; f < visit.size(); ++f)
    if (gCStatus st = ScanFolder(*visit[f], static_cast<uint32_t>(f), &progress)) return st;

  gCFile file;
  if (GetFilterPluginHost()->OpenSkipList(&file) == kStatusOk) {
    if (gCStatus st = ReadFilterSkipList(&file, &skipList_)) return st;
  } else {
    ResetFilterSkipList(&skipList_);
  }
  MarkIncompatible();
  scanned_ = 1;
  return kStatusOk;
}

gCStatus CPSFilterPluginManager::ScanFolder(const gCFolderRef& folder, uint32_t index,
                                            gCProgress* progress) {
  if (!folder.IsSet()) return kStatusOk;
  gCArray<gCFRef*> files;
  CollectFiles(folder, kFolderDepth, &files);
  const uint32_t n = static_cast<uint32_t>(files.Count());
  for (uint32_t k = 0; k < n; ++k) {
    const gCStatus st = ProbeModule(*files[static_cast<int32_t>(k)]);
    // kStatusHandled means the file was passed over. Any other failure ends the scan, and the
    // collected files still have to be freed.
    if (st != kStatusOk && st != kStatusHandled) {
      DeleteAll(&files);
      return st;
    }
    // With index 1, k = 5 and n = 20 this gives 100 + 25 = 125. Steps that do not advance are
    // skipped, so a folder with thousands of files updates the progress at most once a percent.
    const uint32_t step = index * 100 + k * 100 / n;
    if (step > progress->GetCurrentStep()) (void)progress->SetStepOf(step, gCProgress::kKeepTotal);
  }
  DeleteAll(&files);
  return kStatusOk;
}

// Only sets the mark, never clears it. The names looked up are the stored ones, with the angle
// brackets of categories already replaced by ReadPiPL.
void CPSFilterPluginManager::MarkIncompatible() {
  if (skipList_.Count() == 0) return;
  for (const auto& category : categories_)
    for (const auto& filter : category->filters)
      if (skipList_.Find(FilterSkipKey(category->name, filter->name)) >= 0)
        filter->incompatible = 1;
}

gCStatus CPSFilterPluginManager::ProbeModule(const gCFRef& file) {
  const gCString path = PathText(file);
  if (!HasModuleExtension(path)) return kStatusHandled;
  // Folded so that a module reached again through an overlapping folder or another letter case is
  // taken once.
  std::u16string key = Folded(path);
  if (modulePaths_.count(key)) return kStatusHandled;
  CMemBlock section;
  if (gCStatus st = ReadPiPLSection(file, &section)) return st;
  const auto lists = SplitPiPLSection({section.GetData(), static_cast<size_t>(section.GetSize())});
  if (lists.empty()) return kStatusHandled;
  // Filters refer to their module by this index, so it is taken before the module is added.
  const auto index = static_cast<int32_t>(modules_.size());
  modules_.push_back(std::make_unique<CPSFilterPluginDLL>(file));
  bool accepted = false;
  gCStatus status = kStatusOk;
  // One module may declare several filters. A failing list ends the loop, but filters accepted
  // before it stay and keep the module.
  for (std::span<const uint8_t> list : lists) {
    bool one = false;
    status = CPSFilterPluginDLL::ReadPiPL(this, index, list, &one);
    accepted = accepted || one;
    if (status != kStatusOk) break;
  }
  // Only accepted modules are remembered, so a refused file is read again at the next scan. The
  // refused module can be dropped because no stored filter holds its index.
  if (accepted)
    modulePaths_.insert(std::move(key));
  else
    modules_.pop_back();
  return status;
}

gCStatus CPSFilterPluginManager::CPSFilterPluginDLL::ReadPiPL(CPSFilterPluginManager* manager,
                                                              int32_t moduleIndex,
                                                              std::span<const uint8_t> list,
                                                              bool* accepted) {
  *accepted = false;
  // Each object uses up a serial, even when its list is refused, so serials can have gaps.
  auto filter = std::make_unique<CPSFilter>(moduleIndex);
  if (!filter->CheckPiPL(list)) return kStatusOk;
  gCStatus texts[3];
  gCString category = CPSFilter::ReadPiPLString(list, kPiPLCategory, &texts[0]);
  filter->name = CPSFilter::ReadPiPLString(list, kPiPLName, &texts[1]);
  filter->entryPoint = CPSFilter::ReadPiPLString(list, kPiPLEntry64, &texts[2]);
  // Lack of memory is an error that ends the scan; a missing text below only refuses this list,
  // with kStatusOk.
  for (gCStatus st : texts)
    if (st != kStatusOk) return st;
  if (category.IsEmpty() || filter->name.IsEmpty() || filter->entryPoint.IsEmpty())
    return kStatusOk;
  // Angle brackets are replaced before the search, so that lists naming the same category meet:
  // "Blur <3D>" is stored as "Blur [3D]".
  for (int64_t i = 0; i < category.GetLength(); ++i) {
    char16_t& c = category.Buffer()[i];
    if (c == u'>') c = u']';
    if (c == u'<') c = u'[';
  }
  CPSFilterCategory* home = nullptr;
  // At most one category matches, because a new one is made only when none does.
  for (const auto& existing : manager->categories_)
    if (existing->name == category) home = existing.get();
  if (home == nullptr) {
    manager->categories_.push_back(std::make_unique<CPSFilterCategory>());
    home = manager->categories_.back().get();
    home->name = category;
  }
  home->filters.push_back(std::move(filter));
  *accepted = true;
  return kStatusOk;
}

gCStatus CPSFilterPluginManager::ScanFirst() { return scanned_ ? kStatusOk : ScanPlugins(); }

int64_t CPSFilterPluginManager::RunMessage(FilterRunRequest* request, int32_t flag) {
  // Flag 0 only asks for the serial in lastFilter_; nothing runs.
  if (flag == 0) {
    request->serial = lastFilter_;
    return 0;
  }
  (void)ForwardToEngine(kMsgBeforeCommand, 1, 0);
  CursorScopeRecord cursor;
  ShowCursorForModal(cursor);
  // Taken before the serial is overwritten. With lastFilter_ at 7, a request of -1 becomes serial
  // 7 with repeat true; if lastFilter_ is -1 too, nothing runs and the result is kStatusOk.
  const bool repeat = request->serial == -1;
  if (repeat) request->serial = lastFilter_;
  gCStatus result = kStatusOk;
  if (request->serial != -1) result = RunFilter(*request, repeat);
  // Reached whether the filter ran, failed or was not started, so the cursor change is undone.
  RestoreCursorAfterModal(cursor);
  return result;
}

// Depending on the id, b is a pointer to a record that is read and filled in, or a plain value.
// The folder messages work on folders_ without scanning, and an unknown id returns 0.
int64_t CPSFilterPluginManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)a;
  switch (id) {
    case kMsgFilterFolderCount:
      if (auto* out = Param<uint32_t>(b)) *out = static_cast<uint32_t>(folders_.size());
      return 0;
    case kMsgFilterFolderPath: {
      auto* record = Param<FilterFolderPathRecord>(b);
      if (flag != 0 || record == nullptr) return 0;
      if (record->index < 0 || static_cast<size_t>(record->index) >= folders_.size())
        return kStatusBadParameter;
      return record->path.SetPath(PathText(folders_[static_cast<size_t>(record->index)]));
    }
    case kMsgFilterFolderAdd: {
      auto* folder = Param<gCFolderRef>(b);
      if (folder == nullptr) return kStatusBadParameter;
      // Stored as a copy; its modules appear only after the next scan.
      folders_.push_back(*folder);
      return 0;
    }
    case kMsgFilterFolderRemove: {
      // Here b is the index itself: all bits set reads as -1 and empties the list. After a single
      // removal the later folders move down by one.
      const auto index = static_cast<int32_t>(static_cast<int64_t>(b));
      if (index == -1) {
        folders_.clear();
        return 0;
      }
      if (index < 0 || static_cast<size_t>(index) >= folders_.size()) return kStatusBadParameter;
      folders_.erase(folders_.begin() + index);
      return 0;
    }
    case kMsgFilterRescan:
      return ScanPlugins();
    case kMsgFilterCategoryCount: {
      if (gCStatus st = ScanFirst()) return st;
      if (auto* out = Param<uint32_t>(b)) *out = static_cast<uint32_t>(categories_.size());
      return 0;
    }
    case kMsgFilterCategory: {
      if (gCStatus st = ScanFirst()) return st;
      auto* record = Param<FilterCategoryRecord>(b);
      if (record == nullptr) return 0;
      // Set first, so that an index out of range reads as a category without filters.
      record->count = 0;
      if (record->index < 0 || static_cast<size_t>(record->index) >= categories_.size()) return 0;
      const CPSFilterCategory& category = *categories_[static_cast<size_t>(record->index)];
      record->name = category.name;
      record->count = static_cast<int32_t>(category.filters.size());
      return 0;
    }
    case kMsgFilterEntry: {
      if (gCStatus st = ScanFirst()) return st;
      auto* record = Param<FilterEntryRecord>(b);
      // An index out of range leaves the record as it came and still returns 0.
      if (record == nullptr || record->category < 0 ||
          static_cast<size_t>(record->category) >= categories_.size())
        return 0;
      const auto& filters = categories_[static_cast<size_t>(record->category)]->filters;
      if (record->filter < 0 || static_cast<size_t>(record->filter) >= filters.size()) return 0;
      const CPSFilter& filter = *filters[static_cast<size_t>(record->filter)];
      record->name = filter.name;
      record->serial = filter.serial;
      record->incompatible = filter.incompatible;
      return 0;
    }
    case kMsgFilterRun: {
      auto* request = Param<FilterRunRequest>(b);
      if (request == nullptr) return kStatusBadParameter;
      return RunMessage(request, flag);
    }
    case kMsgFilterSettingsWriting:
      return SaveFolderList(Param<gCStream>(b));
    default:
      return 0;
  }
}
