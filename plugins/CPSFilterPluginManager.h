#pragma once
// The registry of filter plug-ins: finds modules in the plug-in folders without running them,
// groups their filters into categories for the filter menu, marks those the skip list names,
// keeps the user's extra folders in the settings file and answers the interface's messages.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/cells/ChannelTransfer.h"
#include "framework/core/gCDictionary.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "plugins/CPSFilter.h"

class FilterRunner;
class gCStream;

// Messages the registry answers (b: the parameter).
inline constexpr uint32_t kMsgFilterFolderCount = 0xFF0010D0;   // u32 out
inline constexpr uint32_t kMsgFilterFolderPath = 0xFF0010D1;    // FilterFolderPathRecord
inline constexpr uint32_t kMsgFilterFolderAdd = 0xFF0010D2;     // gCFolderRef
inline constexpr uint32_t kMsgFilterFolderRemove = 0xFF0010D3;  // index (-1: all)
inline constexpr uint32_t kMsgFilterRescan = 0xFF0010D4;
inline constexpr uint32_t kMsgFilterCategoryCount = 0xFF0010D5;    // u32 out
inline constexpr uint32_t kMsgFilterCategory = 0xFF0010D6;         // FilterCategoryRecord
inline constexpr uint32_t kMsgFilterEntry = 0xFF0010D7;            // FilterEntryRecord
inline constexpr uint32_t kMsgFilterRun = 0xFF0010D8;              // FilterRunRequest
inline constexpr uint32_t kMsgFilterSettingsWriting = 0xFF001106;  // the settings stream
inline constexpr uint32_t kMsgBeforeCommand = 0xFF001138;

struct FilterFolderPathRecord {
  int32_t index = 0;
  gCFPath path;
};
struct FilterCategoryRecord {
  int32_t index = 0;
  gCString name;
  int32_t count = 0;
};
struct FilterEntryRecord {
  int32_t category = 0;
  int32_t filter = 0;
  gCString name;
  int32_t serial = 0;
  int32_t incompatible = 0;
};
struct FilterRunRequest {
  int64_t layerIndex = 0;
  int32_t serial = -1;  // -1: the last filter
  int32_t selectionFlag = 0;
};

class CPSFilterPluginManager final : public EngineFilterPlugins {
 public:
  class CPSFilterPluginDLL : public gCBaseObject {
   public:
    explicit CPSFilterPluginDLL(const gCFRef& file) : path(file) {}
    // Turns one property list into a filter of the module at `moduleIndex`; `accepted` says
    // whether it was. kStatusOk, or kStatusNoMemory when its texts cannot be held.
    static gCStatus ReadPiPL(CPSFilterPluginManager* manager, int32_t moduleIndex,
                             std::span<const uint8_t> list, bool* accepted);
    gCFRef path;
    // Set only while the module is loaded for a run.
    void* handle = nullptr;
  };
  class CPSFilterCategory : public gCBaseObject {
   public:
    gCString name;
    std::vector<std::unique_ptr<CPSFilter>> filters;
  };

  CPSFilterPluginManager();
  ~CPSFilterPluginManager() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Init() override;
  // The plug-in folder and default plug-in folder, from the host.
  void LoadPluginFolders();
  // The user's folders from the settings record: 0, or the record's damage (kStatusDamaged)
  // with every folder it holds read.
  gCStatus LoadFolderList();
  gCStatus SaveFolderList(gCStream* settings);
  gCStatus ScanPlugins();
  // 0 when the file became a module or had no accepted filter, 2 when it is no filter module,
  // 5 without memory.
  gCStatus ProbeModule(const gCFRef& file);
  // Runs the filter of the request's serial on its layer: 6 when no filter has it, otherwise 0
  // (the run reports its own failures, once).
  gCStatus RunFilter(const FilterRunRequest& request, bool repeat);
  // The filter of a serial; null when none has it.
  CPSFilter* FindFilter(int32_t serial) const;

  // The parameters the last filter's plug-in kept, handed back when it runs again.
  bool HasFilterParameters() const { return hasParameters_; }
  const std::vector<uint8_t>& FilterParameters() const { return parameters_; }
  void KeepFilterParameters(std::vector<uint8_t> bytes);
  void FreeFilterParameters();
  // The buffers lent to the running filter: its input pixels and its selection mask.
  CPSFilterImageBuffer& ImageBuffer() { return imageBuffer_; }
  CPSFilterImageBuffer& MaskBuffer() { return maskBuffer_; }

  const std::vector<std::unique_ptr<CPSFilterPluginDLL>>& Modules() const { return modules_; }
  const std::vector<std::unique_ptr<CPSFilterCategory>>& Categories() const { return categories_; }
  const std::vector<gCFolderRef>& Folders() const { return folders_; }
  const gCDictionary<gCString>& SkipList() const { return skipList_; }
  int32_t Scanned() const { return scanned_; }
  int32_t LastFilter() const { return lastFilter_; }
  void SetLastFilter(int32_t serial) { lastFilter_ = serial; }
  // The runner the runs go to, kept from one run to the next while it serves them well, and
  // ended with the manager.
  FilterRunner& Runner() { return *runner_; }

 private:
  gCStatus ScanFolder(const gCFolderRef& folder, uint32_t index, gCProgress* progress);
  gCStatus ScanFirst();
  void MarkIncompatible();
  int64_t RunMessage(FilterRunRequest* request, int32_t flag);

  std::vector<std::unique_ptr<CPSFilterPluginDLL>> modules_;
  // The modules' paths with ASCII letters folded, so that a rescan skips each in one look-up.
  std::unordered_set<std::u16string> modulePaths_;
  std::vector<std::unique_ptr<CPSFilterCategory>> categories_;
  std::vector<gCFolderRef> folders_;
  gCFolderRef pluginFolder_;
  gCFolderRef defaultPluginFolder_;
  int32_t scanned_ = 0;
  int32_t lastFilter_ = -1;
  gCDictionary<gCString> skipList_;
  bool hasParameters_ = false;
  std::vector<uint8_t> parameters_;
  CPSFilterImageBuffer imageBuffer_;
  CPSFilterImageBuffer maskBuffer_;
  std::unique_ptr<FilterRunner> runner_;
};
