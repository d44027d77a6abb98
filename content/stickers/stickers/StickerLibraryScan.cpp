// The manager's library side: scanning the sticker folders, one file at a time, and the
// look-ups and changes the library panes make by file path.
#include <cstring>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kScanStatusText = 3000000206;
constexpr uint32_t kLibraryFolderString = 233;
constexpr uint32_t kNoLibraryText = 3000000230;
constexpr uint32_t kSummaryFailedText = 3000000241;
constexpr uint32_t kOpenFailedText = 3000000242;
constexpr uint32_t kLibrarySettingsTag = 0xFF003702;
constexpr gCStatus kStatusNoLibraryFolder = kStatusCreateFailed;  // 24
constexpr uint32_t kScanSteps = 100;

// Compares full paths in lower case, so two spellings that differ in letter case alone name the
// same file. The look-ups, the rename and the removal below all match through this.
bool SamePathText(const gCFPath& a, const gCFPath& b) {
  gCString x, y;
  a.GetFullPath(&x);
  b.GetFullPath(&y);
  x.MakeLower();
  y.MakeLower();
  return x == y;
}

// Frees the items the host listed, whatever path the scan leaves by.
struct ItemList {
  gCArray<StickerLibraryItem*> items;
  ~ItemList() {
    for (StickerLibraryItem* item : items) delete item;
  }
};

}  // namespace

// Rebuilds library_ from nothing. The status returned is that of listing the folder: a file that
// can't be added is passed over and doesn't fail the scan.
gCStatus CStickerManager::ScanLibrary() {
  StickerUiHost* host = GetStickerUiHost();
  host->SetSplashStatus(kScanStatusText);
  // A sheet in used_ outlives the emptying of the library, because placed stickers still point at
  // it. AddLibrarySheet may swap it for its rescanned twin later.
  for (CStickerSheet* sheet : library_)
    if (!Holds(used_, sheet)) delete sheet;
  (void)library_.RemoveAll();

  gCString folder;
  GetAppString(&folder, kLibraryFolderString, 0);
  ItemList list;
  gCStatus status = kStatusOk;
  // With no usable folder the error is reported but status stays kStatusOk; the list is empty, so
  // the scan ends normally with an empty library.
  if (folder.IsEmpty() || folder.Text()[0] == u'%') {
    host->ReportError(kStatusNoLibraryFolder, kNoLibraryText);
  } else {
    status = host->ScanLibrary(folder, kLibrarySettingsTag, &list.items);
  }
  // Shared by the calls for all the files, so the duplicate notice goes out at most once per scan.
  bool duplicateSent = false;
  // The splash's activity indicator: 100 steps spread over the files.
  gCProgress progress(kScanSteps, gCString(), 0);
  const int32_t count = list.items.Count();
  // Three files give steps 33, 66 and 100. The product is taken in 64 bits, and the division by
  // count is reached only when there is at least one item.
  for (int32_t i = 0; i < count; ++i) {
    if (list.items[i])
      (void)AddLibrarySheet(*list.items[i], &duplicateSent);  // skipped if unreadable
    (void)progress.SetStepOf(uint32_t(int64_t(i + 1) * kScanSteps / count), gCProgress::kKeepTotal);
  }
  if (used_.Count() > 0) (void)ForwardToEngine(stickermsg::kRestampStickers, 0, 0);
  scanned_ = 1;
  return status;
}

// Reads just the file's summary, which is enough to list a sheet. The whole sheet is loaded only
// when one with the same id is in use.
gCStatus CStickerManager::AddLibrarySheet(const StickerLibraryItem& item, bool* duplicateSent) {
  gCFile file;
  gCStatus status = file.Open(&item.path, 1);
  if (status != kStatusOk) return status;
  StickerSheetSummary summary;
  // A read that fails part way may already have made the image, so it is freed here too.
  if (CStickerSheet::ReadSummary(&file, &summary) != kStatusOk) {
    delete summary.sheetImage;
    return kStatusReadWrite;
  }
  (void)file.Close();
  // A repeated 16-byte id doesn't keep the file out: the sheet is still added, and the flag leads
  // only to the notice.
  bool duplicate = false;
  for (const CStickerSheet* s : library_)
    if (std::memcmp(s->GetId(), summary.id, 16) == 0) duplicate = true;
  if (duplicate && !*duplicateSent) {
    *duplicateSent = true;
    (void)ForwardToUI(stickermsg::kDuplicateIds, 0, 0);
  }
  auto* sheet = new CStickerSheet();
  if (!sheet) {
    delete summary.sheetImage;
    return kStatusNoMemory;
  }
  gCString title;
  item.path.GetName(&title);
  sheet->SetCategory(&item.category);
  sheet->SetFileTitle(&title);
  sheet->SetId(summary.id);
  sheet->SetSheetSize(summary.sheetSize);
  // The image is the sheet's from here on, so the failure path below deletes the sheet and not the
  // image.
  sheet->SetSheetImage(summary.sheetImage);
  sheet->SetPath(item.path);
  if ((status = library_.Add(sheet)) != kStatusOk) {
    delete sheet;
    return status;
  }
  // Looks for a used sheet with the new one's id. The new sheet must load in full before the
  // engine is told to change over to it; if loading fails, the old one stays in use and the new
  // one stays listed.
  for (int32_t i = 0; i < used_.Count(); ++i) {
    CStickerSheet* old = used_[i];
    if (old == sheet || std::memcmp(old->GetId(), summary.id, 16) != 0) continue;
    if ((status = sheet->LoadFromFile()) != kStatusOk) return status;
    (void)ForwardToEngine(stickermsg::kSheetReplaced, reinterpret_cast<uint64_t>(old),
                          reinterpret_cast<uint64_t>(sheet));
    // Undo elements may still name the old sheet: it stays until the painting goes.
    if (!Holds(library_, old) && retired_.Add(old) != kStatusOk) {
      // Keeping it in use keeps it alive; the new sheet still serves the library.
      continue;
    }
    // When two files share an id, the second file's sheet takes over from the first's, which
    // library_ still holds and which therefore isn't retired.
    used_[i] = sheet;
    break;
  }
  return kStatusOk;
}

// Matches the full path, not the bare file name, and gives the first match or null.
CStickerSheet* CStickerManager::FindSheetByFileName(const gCFPath& path) const {
  for (CStickerSheet* sheet : library_)
    if (SamePathText(sheet->GetPath(), path)) return sheet;
  return nullptr;
}

CKV3ResourceCollection* CStickerManager::GetSheetCollection() const {
  return GetStickerUiHost()->GetLibraryCollection();
}

int32_t CStickerManager::IndexOfLibrarySheet(const CStickerSheet* sheet) const {
  for (int32_t i = 0; i < library_.Count(); ++i)
    if (library_[i] == sheet) return i;
  return -1;
}

// Goes on past a match, so every library sheet at the old path takes the new one.
void CStickerManager::RenameLibrarySheetFile(const gCFPath& oldPath, const gCString& newName) {
  for (CStickerSheet* sheet : library_) {
    if (!SamePathText(sheet->GetPath(), oldPath)) continue;
    gCFRef path(sheet->GetPath());
    (void)path.SetName(newName);
    sheet->SetPath(path);
  }
}

// Removes the first match only. The sheet is deleted only if neither used_ nor retired_ holds it,
// since placed stickers or undo elements may still need it.
void CStickerManager::RemoveLibrarySheet(const gCFPath& path) {
  for (int32_t i = 0; i < library_.Count(); ++i) {
    CStickerSheet* sheet = library_[i];
    if (!SamePathText(sheet->GetPath(), path)) continue;
    library_.RemoveAt(i);
    if (!Holds(used_, sheet) && !Holds(retired_, sheet)) delete sheet;
    return;
  }
}

// Opens the chosen file just to learn its sheet id, by which the host then opens the sheet. A bad
// category or item returns without a report; a file that can't be read is reported to the user.
gCStatus CStickerManager::OnLibraryItemChosen(int32_t category, int32_t item) {
  StickerUiHost* host = GetStickerUiHost();
  gCFRef path;
  if (!host->GetLibraryItem(category, item, &path)) return kStatusBadParameter;
  gCFile file;
  if (file.Open(&path, 1) != kStatusOk) {
    host->ReportError(kStatusReadWrite, kOpenFailedText);
    return kStatusReadWrite;
  }
  StickerSheetSummary summary;
  const gCStatus status = CStickerSheet::ReadSummary(&file, &summary);
  // Only the id is wanted, so the image is dropped whether the read succeeded or not.
  delete summary.sheetImage;
  if (status != kStatusOk) {
    host->ReportError(kStatusReadWrite, kSummaryFailedText);
    return kStatusReadWrite;
  }
  host->OpenStickerSheet(summary.id);
  // Reached only after the summary was read, so an unreadable file never becomes a recent item.
  host->NoteRecentItem(path);
  return kStatusOk;
}

gCStatus CStickerManager::ShowLibraryMenu() {
  (void)ScanIfNeeded();  // a scan that fails still leaves the menu's own commands
  return GetStickerUiHost()->ShowLibraryMenu(this);
}
