#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage;
class CToolBase;
class gCStream;

// The tool preset file's header text and the one version this program reads and writes.
inline constexpr char16_t kToolPresetHeader[] = u"Kolvane3ToolPreset";
inline constexpr uint32_t kToolPresetVersion = 2;
// The records of the file.
inline constexpr uint32_t kPresetTagHeader = 1;
inline constexpr uint32_t kPresetTagVersion = 2;
inline constexpr uint32_t kPresetTagIcon = 3;
inline constexpr uint32_t kPresetTagToolName = 4;
inline constexpr uint32_t kPresetTagSettings = 5;
inline constexpr uint32_t kPresetTagSizeFlag = 6;
inline constexpr uint32_t kPresetTagColourFlag = 7;
inline constexpr uint32_t kPresetTagColourA = 8;
inline constexpr uint32_t kPresetTagColourB = 9;
inline constexpr uint32_t kPresetTagMetallic = 10;
// Sent once a preset was applied: to the engine, then to the interface.
inline constexpr uint32_t kMsgPresetSettingsRestored = 0xFF001102u;
inline constexpr uint32_t kMsgPresetApplied = 0xFF001112u;
// The value of a tool command that names no tool.
inline constexpr uint32_t kNoPresetTool = 0xFFFFFFFFu;

// The complete settings of one painting tool under a name, with a small icon: the tool's own
// settings block, the tool it belongs to (by the name of its select command, so presets survive
// renumbered commands) and the paint values at the time it was made.
class CKV3ToolPreset : public gCCmdTarget {
 public:
  CKV3ToolPreset() = default;
  ~CKV3ToolPreset() override;
  CKV3ToolPreset(const CKV3ToolPreset&) = delete;
  CKV3ToolPreset& operator=(const CKV3ToolPreset&) = delete;

  // A preset that knows only its file; null without a path or for a file that does not exist.
  static std::unique_ptr<CKV3ToolPreset> CreateFromFile(const gCFPath* path);
  // Whether the stream begins with the header record; rewound in every case.
  static bool IsPresetFile(gCStream* stream);

  // Reads the file; `headerOnly` skips the settings block (names and icons), leaving the preset
  // not loaded. 6 for a missing path, a wrong header, version or first records; 16 for a read
  // failure or a record that runs past the end; 24 when a block cannot be made; else the open's
  // status or 0.
  gCStatus Read(const gCFPath* path, uint32_t headerOnly);
  // The same over an open stream, from its start.
  gCStatus ReadFromStream(gCStream* stream, uint32_t headerOnly);
  // Writes the file for a tool (null: the engine's current tool). 6 without a stream, 24
  // without a tool, else the first failing write's status.
  gCStatus Write(gCStream* stream, CToolBase* tool);
  // Loads the preset into the current tool. A preset of another tool loads nothing: the current
  // tool's select command runs again and the answer is 0. 24 when the file cannot be read or
  // there is no tool, 6 without settings, else the settings read's status or the recording's.
  gCStatus Apply();

  // A copy of the image (null removes the icon); 24 when no copy can be made.
  gCStatus SetIcon(const CImage* image);
  gCStatus SetFilePath(const gCFPath* path);
  // The file's name without folder and extension; empty without a path.
  gCString GetPresetName() const;
  gCString GetFullPath() const;

  uint32_t IsLoaded() const { return loaded_; }
  const CImage* GetIcon() const { return icon_.get(); }
  gCMemFile* GetSettings() const { return settings_.get(); }
  const gCFRef* GetFilePath() const { return path_.get(); }
  uint32_t GetTool() const { return tool_; }

  uint32_t colourFlag = 0;
  uint32_t sizeFlag = 0;
  float colourA[3] = {-1.0f, -1.0f, -1.0f};
  float colourB[3] = {-1.0f, -1.0f, -1.0f};
  float metallic = -1.0f;

 private:
  gCStatus ReadRecords(gCStream* stream, uint32_t headerOnly);

  uint32_t loaded_ = 0;
  std::unique_ptr<gCMemFile> settings_;
  std::unique_ptr<CImage> icon_;
  std::unique_ptr<gCFRef> path_;
  uint32_t tool_ = 0;
};

// What the add-preset dialog asks for, and what the toolbox pins.
class CKV4CreatePresetData : public gCBaseObject {
 public:
  CKV4CreatePresetData(gCString presetName, gCString categoryName)
      : name(std::move(presetName)), category(std::move(categoryName)) {}
  virtual ~CKV4CreatePresetData() = default;

  gCString name;
  gCString category;
  const CImage* icon = nullptr;  // not owned
  uint32_t sizeFlag = 1;
  uint32_t colourFlag = 0;
};

// The select command of a tool name read from a preset file: the command table's name, else
// one of the older names the program once wrote; kNoPresetTool when neither matches.
uint32_t FindPresetToolCommand(const gCString& name);
