#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/data/CKV3ResourceCollection.h"

class CKV4CreatePresetData;
class CKV3ToolPreset;
class CTextList;
class gCFPath;
class gCStream;

// The settings record of every tool's current category and preset.
inline constexpr uint32_t kPresetStateRecord = 0xFF003F98u;
// Asked or set by the panes (b: a PresetCategoryQuery; flag 0 asks).
inline constexpr uint32_t kMsgPresetCategory = 0xFF001115u;
// The engine's tool changed (b: the new tool's id).
inline constexpr uint32_t kMsgPresetToolChanged = 0xFF000034u;
// To the interface once a preset was made (a: the category, b: the tool command).
inline constexpr uint32_t kMsgPresetCreated = 0xFF001113u;
// The engine's modifier toggle (b: four 32-bit values: tool id, list, property, amount).
inline constexpr uint32_t kMsgPresetModifierToggle = 0xFF001190u;
// The tool menu: its text list, the id it is shown under, the modifier menus' list ids.
inline constexpr uint32_t kToolMenuList = 100019u;
inline constexpr uint32_t kToolMenuId = 100025u;
inline constexpr uint32_t kFirstModifierMenu = 3000000162u;
inline constexpr uint32_t kLastModifierMenu = 3000000165u;
// The tool menu's fixed commands.
inline constexpr uint32_t kCmdResetCurrentTool = 0xB2DFA06Eu;
inline constexpr uint32_t kCmdStylusPropertyPanel = 0xB2DFA167u;
inline constexpr uint32_t kCmdStylusControlCenter = 0xB2DFA168u;
inline constexpr uint32_t kCmdTogglePresetsPanel = 0xB2DFA0B4u;
inline constexpr uint32_t kCmdCreateNewPreset = 0xB2DFA10Cu;
inline constexpr uint32_t kCmdAddPresetToToolbox = 0xB2DFA160u;
inline constexpr uint32_t kCmdManagePresets = 0xB2DFA131u;
// Texts: the presets folder (program part | user part) and the preset file extension.
inline constexpr uint32_t kToolPresetFolderText = 234u;
inline constexpr uint32_t kToolPresetExtensionText = 206u;
// Failures shown to the user.
inline constexpr uint32_t kPresetNoExtension = 3000000218u;
inline constexpr uint32_t kPresetWriteFailed = 3000000219u;
inline constexpr uint32_t kPresetImportUnreadable = 3000000220u;
inline constexpr uint32_t kPresetListFailed = 3000000221u;
inline constexpr uint32_t kPresetDialogFailed = 3000000222u;
inline constexpr uint32_t kPresetBadName = 3000000223u;
inline constexpr uint32_t kPresetOtherTool = 3000000224u;
inline constexpr uint32_t kPresetNoCategory = 3000000233u;
inline constexpr uint32_t kPresetCopyFailed = 3000000234u;
inline constexpr uint32_t kPresetNameTaken = 3000000235u;
inline constexpr uint32_t kPresetApplyFailed = 3000000236u;
inline constexpr uint32_t kPresetToolboxFailed = 3000000695u;

// 0xFF001115's record.
struct PresetCategoryQuery {
  uint32_t tool = 0xFFFFFFFFu;
  gCString name;
  uint32_t categoryId = 0;
};

// The libraries of tool presets: one collection per tool, made on first use, with the tool's
// presets in sub-folders named after its select command under the program and user roots. It
// follows the current tool, shows the tool menu, makes and imports presets and keeps each tool's
// current category and preset in the settings file.
class CKV3PresetManager final : public CKV3UIBaseObject {
 public:
  CKV3PresetManager();
  ~CKV3PresetManager() override;

  // 0xFFFFFFFF: the current tool. Null without `create` for a tool without one, and for a tool
  // without a command name, without the folder text or without a user folder.
  CKV3ResourceCollection* GetToolCollection(uint32_t toolCommand, uint32_t create);
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  gCStatus ShowToolMenu();
  // Always 2: the choice is handled here.
  gCStatus OnMenuChoice(uint32_t listId, uint32_t value);
  // Failures are shown; 24 without a collection, else 0.
  gCStatus ImportPresetFile(uint32_t categoryId);
  // A new preset of the current tool in the named category, replacing one of the same name
  // whole or not at all. The name gains the preset extension. 6 without data, else 0 (failures
  // are shown). `outPath` gets the written file's path and stays as it was when none was written.
  gCStatus CreatePreset(CKV4CreatePresetData* data, gCFPath* outPath);
  // Appends a path-only preset per preset file of the category. Always 0.
  gCStatus LoadCategoryPresets(uint32_t toolCommand, uint32_t categoryId,
                               std::vector<std::unique_ptr<CKV3ToolPreset>>* out);
  gCStatus GetCurrentCategoryOfTool(PresetCategoryQuery* query);
  gCStatus OpenUserPresetFolder();
  gCStatus AddCurrentPresetToToolbox();
  gCStatus SavePresetState(gCStream* settings);
  // Reads the settings record back: 0, or 2 after a shown error.
  gCStatus LoadPresetState();
  // The same walk over a record's payload.
  gCStatus ReadPresetState(gCStream* payload);
  gCStatus OnPresetChosen(CKV3ResourceCollection* collection, uint32_t categoryId, int32_t index);

  // The tool command the manager works for (0xFFFFFFFF until the engine reports one).
  uint32_t GetCurrentToolField() const { return currentTool_; }
  const CTextList* GetToolMenu() const { return toolMenu_.get(); }
  size_t CountCollections() const { return collections_.size(); }
  const CKV3ResourceCollection* CollectionAt(size_t index) const {
    return index < collections_.size() ? collections_[index].get() : nullptr;
  }

 private:
  uint32_t CurrentTool();

  uint32_t currentTool_ = 0xFFFFFFFFu;
  std::vector<std::unique_ptr<CKV3ResourceCollection>> collections_;
  std::unique_ptr<CTextList> toolMenu_;
  gCArray<uint32_t> greyed_;
  gCArray<uint32_t> checked_;
};
