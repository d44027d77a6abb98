#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/data/FileLocationIds.h"

class gCFPath;
class gCFTypeList;
class gCStream;

// The settings record of the remembered folders and save types.
inline constexpr uint32_t kFileLocationRecord = 0xFF004100u;

// The folder last used by the dialogs of one kind.
class CKV3FileLocation : public gCBaseObject {
 public:
  virtual ~CKV3FileLocation() = default;
  // Sets the folder (made on first use) to the text; kStatusNoMemory when it cannot be made.
  gCStatus SetFolder(const gCString& path);
  // Reads one entry's payload: 0 at its end, 24 for a short value, 2 for a read error.
  gCStatus Read(gCStream* stream);

  uint32_t id = 0xFFFFFFFFu;
  std::unique_ptr<gCFolderRef> folder;
};

// The file type last chosen in a save dialog of one kind.
class CKV3FileExportType : public gCBaseObject {
 public:
  virtual ~CKV3FileExportType() = default;
  gCStatus Read(gCStream* stream);

  uint32_t id = 0xFFFFFFFFu;
  // All ones is no type and is never written.
  uint32_t fileType = 0;
};

// Answers for every kind of content: its program and user folders, where its dialogs start,
// what they list and preselect, and the folders and save types remembered across runs.
class CKV3FileLocationManager : public CKV3UIBaseObject {
 public:
  CKV3FileLocationManager();
  ~CKV3FileLocationManager() override;

  // Fills the sixteen records and reads the remembered folders and types: 0, or 24 when the
  // settings record could not be read.
  gCStatus Init();

  // The open (`open` non-zero) or save dialog of a kind. `path` receives the choice. With
  // `keepRemembered` the remembered folder is ignored and nothing is remembered. 0 when a file
  // was chosen; 6 without `path`; 24 without a start folder; 16 when the start folder is
  // missing; else the dialog's status (2 when cancelled).
  gCStatus ShowFileDialog(FileLocationId id, uint32_t open, gCFPath* path, gCString defaultName,
                          uint32_t keepRemembered);

  // These use no state of the manager. 6 for an id without such a folder; 24 when a folder
  // cannot be made. The program folder of a kind is never made (the program writes nothing
  // into its own folder); a kind whose program folder is a user folder gets that one, made.
  // The user folder is made, with the user data folder above it, only with `create`.
  static gCStatus GetFolder(FileLocationId id, gCFolderRef* folder);
  static gCStatus GetDefaultFolder(FileLocationId id, gCFolderRef* folder, uint32_t create);
  // $XDG_DATA_HOME/Kolvane/ (else ~/.local/share/Kolvane/): what the user makes and keeps;
  // made when missing unless `create` is 0.
  static gCStatus GetUserDataFolder(gCFolderRef* folder, uint32_t create = 1);
  // $XDG_CONFIG_HOME/Kolvane/ (else ~/.config/Kolvane/): the settings file and its kin.
  static gCStatus GetSettingsFolder(gCFolderRef* folder);
  static gCStatus GetStartFolder(FileLocationId id, gCFolderRef* folder);
  // Empty when the kind proposes none or a text is missing.
  static gCString GetDefaultFileName(FileLocationId id);

  // Opens the kind's user folder in the file manager; a failure is reported. Always 0.
  gCStatus OpenDefaultFolder(FileLocationId id);

  // On kMsgWriteSettings writes the settings record; 0 for every message.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- Steps of the dialogs and the settings, open for tests ----
  gCStatus MakeStartPath(FileLocationId id, const gCString& name, gCFPath* path,
                         uint32_t keepRemembered);
  gCStatus BuildTypeList(FileLocationId id, gCFTypeList* list, uint32_t open) const;
  void SelectSaveType(FileLocationId id, gCFTypeList* list) const;
  gCStatus RememberFolder(FileLocationId id, const gCFPath* path);
  gCStatus RememberType(FileLocationId id, uint32_t fileType);
  CKV3FileLocation* FindLocation(FileLocationId id) const;
  CKV3FileExportType* FindExportType(FileLocationId id) const;
  gCStatus ReadSettings();
  gCStatus WriteSettings(gCStream* stream) const;
  const FileTypeRecord& GetTypeRecord(int32_t index) const;
  const gCArray<CKV3FileLocation*>& Locations() const { return locations_; }
  const gCArray<CKV3FileExportType*>& ExportTypes() const { return exportTypes_; }

 private:
  gCStatus FillRecords();
  gCStatus AddRecord(gCFTypeList* list, int32_t index) const;

  gCArray<CKV3FileLocation*> locations_;
  FileTypeRecord types_[16];
  gCArray<CKV3FileExportType*> exportTypes_;
};

// The text part of an application string; empty when the string table has no entry.
gCString LocationText(uint32_t id, uint32_t part);
// Whether the application's string table has the entry.
bool HasLocationText(uint32_t id);
