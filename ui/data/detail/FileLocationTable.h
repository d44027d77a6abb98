#pragma once
#include <cstdint>

#include "ui/data/FileLocationIds.h"

// What the file location manager does for each kind: where its program and user folders lie,
// where its dialogs start, which types they list and which name a save proposes.

// The program folder: none, the kind's user folder, or part 0 of a string under the program
// folder.
enum class ProgramFolderRule : uint8_t { kNone, kUserFolder, kString };
// The user folder. Content kinds lie in the content root (C) + part 1 of their string;
// settings-like kinds in the settings folder + part 1 of their string.
enum class UserFolderRule : uint8_t {
  kNone,
  kPaintings,    // Documents + part 0 of string 225
  kScripts,      // the user data folder + part 0 of string 293
  kPictures,     // the Pictures folder
  kDocuments,    // the Documents folder
  kContentRoot,  // C itself
  kContent,      // C + part 1 of the string
  kSettings,     // the settings folder + part 1 of the string
};
// Where a dialog starts when no remembered folder serves.
enum class StartFolderRule : uint8_t {
  kUserFolder,        // made when missing; its status counts
  kStencilFolder,     // the user folder of the stencils
  kUserFolderAnyway,  // a failure is ignored
  kPictures,          // its status counts
  kPicturesAnyway,    // a failure is ignored
  kDocuments,
};
// What a dialog lists: nothing, the program's own records, or the codec image types.
enum class DialogTypes : uint8_t { kNone, kRecords, kImages };

struct FileLocationRow {
  FileLocationId id;
  ProgramFolderRule program;
  UserFolderRule user;
  uint32_t folderString;  // the string whose parts name the folders; 0 for none
  StartFolderRule start;
  DialogTypes types;
  int8_t firstRecord;   // the record of the kind, -1 for none
  int8_t secondRecord;  // a second record (the gradients), -1 for none
  bool neverAllFiles;
  uint32_t nameString;       // the proposed save name's text, 0 for none
  uint32_t extensionString;  // its extension text, 0 for none
};

// Null for an id that is no kind.
const FileLocationRow* FindLocationRow(FileLocationId id);

// The program's own file types, in record order.
struct FileTypeRow {
  uint32_t fileTypeId;
  uint32_t descriptionString;
  uint32_t extensionString;
  char code[5];
};
inline constexpr int32_t kProgramFileTypeCount = 16;
const FileTypeRow& ProgramFileTypeRow(int32_t index);

// Strings that name the shared folder parts.
inline constexpr uint32_t kPaintingFolderString = 225u;
inline constexpr uint32_t kContentRootString = 284u;
inline constexpr uint32_t kScriptFolderString = 293u;
