/*
 * Runs libraries of image files on top of a resource collection: Init binds the collection to a
 * location's folders, the settings message saves its state, and an import copies a chosen image
 * into a category, scans that again and tells the UI. A failed Init leaves collection_ null, and
 * the other methods test for that. The picker manager adds loading one image and handing it to the
 * UI host with a command; the pattern manager supplies only its location and record.
 */
#include "ui/data/ImageLibraryManagers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

ImageLibraryManager::ImageLibraryManager(FileLocationId location, uint32_t record)
    : location_(location), record_(record) {}

ImageLibraryManager::~ImageLibraryManager() = default;

gCStatus ImageLibraryManager::Init() {
  collection_ = std::make_unique<CKV3ResourceCollection>();
  gCFolderRef folder, userFolder;
  if (const gCStatus status = CKV3FileLocationManager::GetFolder(location_, &folder)) {
    collection_.reset();
    return status;
  }
  (void)CKV3FileLocationManager::GetDefaultFolder(location_, &userFolder, 1);
  // Installed before Init, so the test is already in place if Init looks at files.
  collection_->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
    return IsKnownImageFormat(file) ? 1 : 0;
  });
  // A failure drops the collection again, so that GetCollection answers null and HandleMessage
  // saves nothing from a half-bound one.
  if (const gCStatus status = collection_->Init(0, this, &folder, &userFolder, 0, record_)) {
    collection_.reset();
    return status;
  }
  return kStatusOk;
}

int64_t ImageLibraryManager::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  // For this message b carries the address of the settings stream.
  if (id == kMsgWriteSettings && collection_)
    (void)collection_->Save(reinterpret_cast<gCStream*>(b));
  return 0;
}

gCStatus ImageLibraryManager::ImportIntoCategory(uint32_t categoryId) {
  CKV3ResourceCategory* category = collection_ ? collection_->GetCategoryById(categoryId) : nullptr;
  if (category == nullptr) return kStatusCreateFailed;
  if (!category->IsScanned()) (void)category->Scan(0);
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  gCFRef chosen;
  const gCStatus asked =
      locations ? locations->ShowFileDialog(location_, 1, &chosen, gCString(), 0) : kStatusHandled;
  // kStatusHandled ends the import without a message; a missing location manager is given the same
  // status above.
  if (asked == kStatusHandled) return kStatusOk;
  if (asked != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kImageImportFailed);
    return kStatusOk;
  }
  {
    // The block ends the file object's life before CopyToFolder works on the same path.
    gCFile file;
    if (OpenExistingPath(&file, chosen, 1) != kStatusOk) {
      ReportLibraryError(kStatusReadWrite, kImageImportFailed);
      return kStatusOk;
    }
    if (!IsKnownImageFormat(&file)) {
      ReportLibraryError(kStatusReadWrite, kImageImportNotImage);
      return kStatusOk;
    }
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  if (folder == nullptr || !folder->Exists()) {
    ReportLibraryError(kStatusReadWrite, kImageImportFailed);
    return kStatusOk;
  }
  const gCStatus copied = CopyToFolder(chosen, *folder, true);
  // Two statuses share the text kImageImportTaken, and other failures get kImageImportFailed. Only
  // a finished copy reaches the scan, which runs before the message so that the UI is told after
  // the category was read again.
  if (copied == kStatusReadWrite || copied == kStatusTargetExists) {
    ReportLibraryError(kStatusReadWrite, kImageImportTaken);
  } else if (copied != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kImageImportFailed);
  } else {
    (void)category->Scan(0);
    (void)ForwardToUI(kMsgCategoryItemAdded, reinterpret_cast<uint64_t>(this), categoryId);
  }
  return kStatusOk;
}

CKV3CustomPickerManager::CKV3CustomPickerManager()
    : ImageLibraryManager(kLocationCustomPickers, kCustomPickerRecord) {}

gCStatus CKV3CustomPickerManager::ActivateFromFile(const gCFPath* path) {
  if (path == nullptr || !path->IsSet()) {
    ReportLibraryError(kStatusBadParameter, kPickerNotActivated);
    return kStatusOk;
  }
  const gCFRef file(*path);
  if (!FileExists(file)) {
    // A panel still shows the file: bring the library up to date, quietly.
    if (collection_) (void)collection_->Rescan();
    return kStatusOk;
  }
  CImage image;
  if (const gCStatus status = LoadImageFromFile(file, &image)) {
    ReportLibraryError(status, kPickerNotActivated);
    return kStatusOk;
  }
  (void)GetUiHost()->HandleCommand(kCmdActivatePickerFromImage, &image, this);
  return kStatusOk;
}

CKV4PatternManager::CKV4PatternManager() : ImageLibraryManager(kLocationPatterns, kPatternRecord) {}
