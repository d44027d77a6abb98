#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SwatchInfo.h"

class gCStream;

// The swatch file's record tag, also the painting's local swatch record.
inline constexpr uint32_t kSwatchRecord = 0xFF00308Fu;
// Settings record holding a whole swatch file: read, never written.
inline constexpr uint32_t kGlobalSwatchSettingsRecord = 0xFF003F89u;
inline constexpr uint32_t kSwatchCollectionRecord = 0xFF003707u;

// Texts: header line, version prefix, global swatch file name, file extension, dialog title.
inline constexpr uint32_t kSwatchHeaderText = 281;
inline constexpr uint32_t kSwatchVersionText = 266;
inline constexpr uint32_t kGlobalSwatchFileText = 150171;
inline constexpr uint32_t kSwatchExtensionText = 211;
inline constexpr uint32_t kSwatchCategoryTitle = 3000000679u;
// Failures shown to the user.
inline constexpr uint32_t kSwatchFileNotFound = 3000000239u;
inline constexpr uint32_t kSwatchFileUnreadable = 3000000241u;
inline constexpr uint32_t kSwatchBadList = 3000000247u;
inline constexpr uint32_t kLibraryImportFailed = 3000000234u;
inline constexpr uint32_t kLibraryImportTaken = 3000000235u;

// Messages.
inline constexpr uint32_t kMsgSwatchAdded = 0xFF00114Fu;           // a: manager, b: id
inline constexpr uint32_t kMsgSwatchRemoved = 0xFF00114Cu;         // a: manager, b: SwatchRemoval*
inline constexpr uint32_t kMsgSwatchListChanged = 0xFF00114Du;     // a: manager, b: list (3: both)
inline constexpr uint32_t kMsgSwatchLookup = 0xFF00114Bu;          // b: SwatchLookup*
inline constexpr uint32_t kMsgAddedToCategory = 0xFF001066u;       // a: setup, b: gCFPath*
inline constexpr uint32_t kMsgCollectionItemChosen = 0xFF001146u;  // a: pane, b: gCFPath*
inline constexpr uint32_t kMsgPaintingChanged = 0xFF00000Du;
inline constexpr uint32_t kMsgCurrentColour = 0xFF001178u;

// Commands of the swatch lists.
inline constexpr uint32_t kCmdAddGlobalSwatch = 0xB2DFA0D0u;
inline constexpr uint32_t kCmdImportSwatchFromCollection = 0xB2DFA0DCu;
inline constexpr uint32_t kCmdAddLocalSwatchFromCollection = 0xB2DFA0DFu;
inline constexpr uint32_t kCmdSortLocalBySaturation = 0xB2DFA0F2u;
inline constexpr uint32_t kCmdAddLocalSwatch = 0xB2DFA1D0u;
inline constexpr uint32_t kCmdShowSampleCollectionPane = 0xB2DFA1C8u;
inline constexpr int32_t kSampleCollectionPane = 151350;

// The parameter block of CID_AddLocalSwatch.
struct SwatchAddRequest {
  uint32_t list = 1;
  uint32_t colour = 0xFFFFFFu;
  gCString name;
  uint32_t notify = 1;
  uint32_t id = 0;  // out
};

// The global (0) and local (1) swatch lists, their files, sorting and the swatch library.
class CKV3SwatchManager : public CKV3UIBaseObject {
 public:
  CKV3SwatchManager();
  ~CKV3SwatchManager() override;

  // Binds the library and reads the global swatches: 0, or the collection's failure.
  gCStatus Init();
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // The commands of the swatch lists (0xB2DFA0D0 to 0xB2DFA0F2 and CID_AddLocalSwatch);
  // false for any other command.
  bool RunCommand(uint32_t command, void* parameters);

  // ---- Lists ----
  // 6 for a list other than 0 and 1, 24 when no swatch can be made.
  gCStatus AddSwatchInfo(uint32_t list, uint32_t colour, const gCString& name, uint32_t notify,
                         uint32_t* id);
  // List -1: the swatch of the id; list 0 or 1: the whole list. Always 0.
  gCStatus RemoveSwatchInfo(uint32_t id, uint32_t list, uint32_t notify);
  gCStatus RenameSwatchInfo(uint32_t id, const gCString& name);
  // 2 when nothing moves.
  gCStatus MoveSwatchInfo(uint32_t id, int32_t index, uint32_t list);
  CKV3SwatchInfo* GetSwatchInfo(uint32_t id);
  SwatchList* FindSwatchInfo(uint32_t id, int32_t* index);
  // 0 or 1, or all ones when no list holds it.
  uint32_t GetSwatchList(uint32_t id);
  gCStatus SortSwatches(uint32_t criterion, uint32_t list);
  // Negative, 0 or positive by the keys of the running sort.
  int32_t CompareSwatches(const CKV3SwatchInfo& a, const CKV3SwatchInfo& b) const;
  // The manager's list 0 or 1; null for any other number.
  SwatchList* GetList(uint32_t list);
  const std::vector<SwatchSortKey>& SortKeys(uint32_t list) const {
    return list == 0 ? globalSortKeys_ : localSortKeys_;
  }

  // ---- Files ----
  // Imports a swatch file (no path: the open dialog); failures are shown. Always 0.
  gCStatus LoadSwatchFile(uint32_t list, const gCFPath* path, uint32_t replace);
  // Exports a list (no path: the save dialog), written whole or not at all.
  gCStatus SaveSwatchFile(uint32_t list, const gCFPath* path);
  // A swatch file from a stream: into `target`, or the manager's list with notices.
  gCStatus ParseSwatches(uint32_t list, gCStream* stream, uint32_t replace, SwatchList* target);
  // A swatch block at the stream's position, appended to `target` or the manager's list.
  gCStatus ReadSwatchBlock(uint32_t list, gCStream* stream, SwatchList* target);
  // The painting's local swatch record, into list 1; the panes hear of it once.
  gCStatus ReadPaintingSwatches(gCStream* stream);
  gCStatus WriteSwatches(uint32_t list, gCStream* stream, const SwatchList* source);
  gCStatus WriteSwatchBlock(uint32_t list, gCStream* stream, const SwatchList* source);
  static uint32_t IsSwatchStream(gCStream* stream);

  // ---- Library ----
  gCStatus AddToCategory(uint32_t list);
  gCStatus ImportSwatches(uint32_t categoryId);
  gCStatus OnCollectionFileChosen(uint32_t command, const gCFPath* path);
  CKV3ResourceCollection* GetCollection() { return collection_.get(); }
  uint32_t GetPendingCommand() const { return pendingCommand_; }

 private:
  gCStatus SaveGlobalSwatches();
  void Changed();
  void ListChanged(uint32_t list);

  std::unique_ptr<CKV3ResourceCollection> collection_;
  uint32_t pendingCommand_ = 0xFFFFFFFFu;
  SwatchList localSwatches_;
  SwatchList globalSwatches_;
  std::vector<SwatchSortKey> localSortKeys_;
  std::vector<SwatchSortKey> globalSortKeys_;
  uint32_t sortingList_ = 2;
  uint32_t globalLastCriterion_ = 0, globalLastAscending_ = 0;
  uint32_t localLastCriterion_ = 0, localLastAscending_ = 0;
};
