#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCStatus.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/FileLocationIds.h"

class gCFPath;

inline constexpr uint32_t kCustomPickerRecord = 0xFF003705u;
inline constexpr uint32_t kPatternRecord = 0xFF003706u;
inline constexpr uint32_t kCmdActivatePickerFromImage = 0xB2DFA1AEu;
// Failures shown to the user.
inline constexpr uint32_t kImageImportFailed = 3000000234u;
inline constexpr uint32_t kImageImportTaken = 3000000235u;
inline constexpr uint32_t kPickerNotActivated = 3000000236u;
inline constexpr uint32_t kImageImportNotImage = 3000000238u;

// A library of image files in categories: the custom colour pickers and the patterns share
// this body and differ by their file location and settings record.
class ImageLibraryManager : public CKV3UIBaseObject {
 public:
  ~ImageLibraryManager() override;

  // Binds the collection to the location's folders: 0, or the failure (24 when it cannot be
  // made).
  gCStatus Init();
  // On the settings write, the collection's state record; 0 for every message.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // Asks for an image file and copies it into the category's user folder; failures are shown.
  // 24 without a collection or such a category, else 0.
  gCStatus ImportIntoCategory(uint32_t categoryId);
  // Null when Init failed.
  CKV3ResourceCollection* GetCollection() { return collection_.get(); }

 protected:
  ImageLibraryManager(FileLocationId location, uint32_t record);

  std::unique_ptr<CKV3ResourceCollection> collection_;

 private:
  FileLocationId location_;
  uint32_t record_;
};

class CKV3CustomPickerManager final : public ImageLibraryManager {
 public:
  CKV3CustomPickerManager();
  // Makes the image file the current custom colour picker; a file that went away rescans the
  // library. Failures are shown; always 0.
  gCStatus ActivateFromFile(const gCFPath* path);
};

class CKV4PatternManager final : public ImageLibraryManager {
 public:
  CKV4PatternManager();
};
