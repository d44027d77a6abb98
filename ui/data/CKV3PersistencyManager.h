#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"

class gCMemFile;
class gCStream;

// The program's default settings, copied for a user who has none.
inline constexpr char16_t kDefaultSettingsFile[] = u"Resources:default.prs";

// Finds the settings file (making it from the default settings on a first run) and reads the
// value stored under one tag straight from it; nothing of the file stays in memory.
class CKV3PersistencyManager : public CKV3UIBaseObject, public SettingsRecords {
 public:
  CKV3PersistencyManager();
  ~CKV3PersistencyManager() override;

  // Finds the settings file, copying the default when there is none. 0 also without one (the
  // program then runs on its defaults); 24 when the path cannot be kept.
  gCStatus Init();

  // The settings file: "Kolvane" + part 0 of string 100 + ".prs" in the settings folder. With
  // `pathOnly` the path whether or not the file exists; otherwise only an existing file, or with
  // `copyDefault` one just copied from the default. 6 without `path`; the folder's status; 2
  // when there is no file.
  static gCStatus GetSettingsFile(gCFRef* path, uint32_t pathOnly, uint32_t copyDefault);

  // The value of the first record with the tag, into `out` of the tag's kind (SettingsTagKinds:
  // int32_t, int64_t, float, IPoint, gCString, or for a block a gCStream converted to void*).
  // 0 when read; 2 without the record, for an unknown tag, while disabled, without a file or
  // after a read error; 6 without `out` or for a payload past the end of the file; 5 when no
  // buffer could be had; 24 when the value could not be read or stored.
  gCStatus ReadBlob(uint32_t tag, void* out);

  // ---- SettingsRecords: the same reads, refused (2) for a tag of another kind ----
  bool HasSettingsPath() const override { return settingsFile_ != nullptr; }
  gCStatus ReadBlob(uint32_t tag, gCMemFile* out) override;
  gCStatus ReadValue(uint32_t tag, uint32_t* out) override;

  // The preferences pane's reset: the settings file is deleted and forgotten, and nothing more
  // is read or written this run. The next start makes it again from the default.
  gCStatus ResetPreferences();

  // Null when no settings file was found or made.
  const gCFRef* GetSettingsPath() const { return settingsFile_.get(); }
  // While 0 nothing is read, and the UI manager writes no settings file.
  uint32_t enabled = 1;

 private:
  gCStatus ReadFound(uint32_t tag, gCStream* file, int64_t size, void* out);

  std::unique_ptr<gCFRef> settingsFile_;
};
