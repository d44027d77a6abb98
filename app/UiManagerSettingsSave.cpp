// Writing the settings file: every owner's records in answer to 0xFF001106, then the UI
// manager's own, all into a temporary file that replaces the old one only once it is complete.
#include <cstdint>
#include <functional>

#include "app/CKV3UIManager.h"
#include "app/SettingsRecordOwners.h"
#include "app/detail/SettingsFileTags.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/cells/PaintMixing.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "script/language/ScriptMemory.h"
#include "ui/data/CKV3PersistencyManager.h"

namespace {

using namespace settings_tag;

// Messages carry their arguments as 64-bit integers, so a pointer goes through uintptr_t first.
// What it points at must outlive the call that uses it.
template <class T>
uint64_t UiManagerSettingsSavePtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// The records whose owner's failure does not end the save are made whole in memory first: a
// record cut short would damage every record after it.
gCStatus WriteWhole(gCStream& out, const std::function<gCStatus(gCStream&)>& write) {
  // The owner writes into this buffer, so a failure halfway never reaches the real stream. The
  // failure is answered with OK and the save goes on; only a failure to copy the finished bytes
  // into the file is passed back. An owner that writes nothing leaves no record at all.
  gCMemFile record;
  if (write(record) != kStatusOk) return kStatusOk;  // left out, as a failure of its owner
  const int64_t size = record.GetSize();
  return size > 0 ? out.WriteBytes(record.GetData(), static_cast<uint64_t>(size)) : kStatusOk;
}

gCStatus WriteInt(gCStream& out, uint32_t tag, uint32_t value) {
  return WriteChunkUInt32(&out, tag, value);
}

gCStatus WriteHls(gCStream& out, uint32_t tag, const float* values) {
  return WriteChunkFloat3(&out, tag, values);
}

// Strips tabs, blanks and line ends, so a path made only of these comes out empty.
gCString TrimmedPath(const gCString& path) { return path.TrimSetCopy(gCString(u"\t \r\n")); }

}  // namespace

// Takes ownership. A null pointer brings back the owners made from the engine.
void CKV3UIManager::SetSettingsOwners(std::unique_ptr<SettingsRecordOwners> owners) {
  owners_ = std::move(owners);
}

// Without owners that were set, each call replaces engineOwners_, so the reference is for
// immediate use and must not be kept across another call.
SettingsRecordOwners& CKV3UIManager::Owners() {
  if (owners_) return *owners_;
  // Made afresh each time: the engine may have been given or taken since.
  engineOwners_ = MakeEngineSettingsOwners(*this, engine_);
  return *engineOwners_;
}

// A nonzero value of full asks for the closing save with every record; zero writes the shorter
// set, with no message to the other owners. An empty path is refused before anything is touched.
gCStatus CKV3UIManager::SavePreferences(const gCString& path, uint32_t full) {
  if (path.IsEmpty()) return kStatusBadParameter;
  auto* persistency =
      dynamic_cast<CKV3PersistencyManager*>(GetManager(UiManagerSlot::kPersistency));
  // Without a persistency manager the save goes ahead; only one that is present and switched off
  // stops it.
  if (persistency != nullptr && persistency->enabled == 0) {
    settingsSaved = 1;  // the user declined the agreement: nothing is kept
    return kStatusOk;
  }
  // The full save succeeds once: repeated closing steps find settingsSaved set and return. Partial
  // saves neither test the flag here nor set it below.
  if (full != 0 && settingsSaved != 0) return kStatusOk;
  const gCStatus saved = SaveFileAtomically(path, [this, full](gCStream& out) -> gCStatus {
    if (full != 0) {
      // Through the engine its members write first, then every UI object, then the scripts.
      const int64_t result =
          GetEngineCommandTarget() != nullptr
              ? ForwardToEngine(kMsgWriteSettings, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&out))
              : HandleMessage(kMsgWriteSettings, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(&out), 1);
      // Any nonzero answer ends the save with its low 32 bits as the status, before the UI
      // manager's own records are written.
      if (result != 0) return static_cast<uint32_t>(result);
    }
    return WriteSettingsRecords(out, full);
  });
  // Only a file in place counts: after a failure the closing saves again.
  if (saved == kStatusOk && full != 0) settingsSaved = 1;
  return saved;
}

// Writes the UI manager's records in a fixed order. Values the engine holds are asked for by
// message, with a pointer to a local that already has its fallback, so a question nobody answers
// still yields a defined value.
gCStatus CKV3UIManager::WriteSettingsRecords(gCStream& out, uint32_t full) {
  const bool all = full != 0;
  const PenProcessValues& pen = PenValues();
  gCStatus status = kStatusOk;
  // Runs each write at once, which is why the lambdas may capture locals by reference. After the
  // first failure the later writes are skipped and that first status is kept, though the questions
  // between the steps are still asked.
  auto step = [&status](const std::function<gCStatus()>& write) {
    if (status == kStatusOk) status = write();
  };
  if (all) {
    step([&] { return WriteInt(out, kInterfaceSounds, settings_.interfaceSounds); });
    step([&] { return WriteInt(out, kTransitions, settings_.transitions); });
    step([&] { return WriteChunkFloat32(&out, kPressureBias, pen.curveBias); });
    step([&] { return WriteInt(out, kPointerSampling, pen.cursorPosition); });
    step([&] { return WriteInt(out, kStylusInput, settings_.stylusInput); });
    step([&] { return WriteInt(out, kWintabInput, settings_.wintabInput); });
    step([&] { return WriteInt(out, kNewPaintingUnit, settings_.newPaintingUnit); });
  }
  step([&] { return WriteInt(out, kAccentColour, settings_.accentColour); });
  step([&] { return WriteInt(out, kPickerMode, settings_.pickerMode); });
  if (all) {
    // Starts from the stored value, so without an answer the old one is written again. The result
    // is also kept in settings_.
    uint32_t exchanged = settings_.exchangedValue;
    (void)ForwardToEngineNoFlag(kMsgExchangedValue, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&exchanged));  // a read
    settings_.exchangedValue = exchanged;
    step([&] { return WriteInt(out, kExchangedValue, exchanged); });
  }
  step([&] { return WriteInt(out, kStylePage, settings_.stylePage); });
  if (all) step([&] { return WriteInt(out, kPenInput, pen.touch); });
  // Without a backdrop there is no colour to ask for, and the record is left out.
  if (CBackdrop* backdrop = GetBackdrop())
    step([&] { return WriteInt(out, kWorkspaceColour, backdrop->GetBackgroundColour()); });
  if (all) {
    uint32_t wheel = 0;
    (void)ForwardToEngineNoFlag(kMsgWheelScrolling, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&wheel));  // a read
    step([&] { return WriteInt(out, kWheelScrolling, wheel); });
  }
  step([&] { return WriteInt(out, kPrecisePickerMode, settings_.precisePickerMode); });
  if (all) {
    step([&] { return WriteInt(out, kSwatchDisplayMode, settings_.swatchDisplayMode); });
    MainWindowPlacement window;
    // If the callback is missing or fails, whatever it may have filled in is dropped for the
    // default placement.
    if (!window_.placement || !window_.placement(&window)) window = MainWindowPlacement{};
    // A maximised window's size is not the one to come back to.
    IPoint size = window.size;
    // A usable size is remembered for later saves. A plain 1200 by 800 window writes 1200 by 800
    // and stores it in windowSize_; maximised afterwards, it still writes 1200 by 800. A width or
    // height of zero or less falls back the same way.
    if (window.maximised != 0 || size.x <= 0 || size.y <= 0)
      size = windowSize_;
    else
      windowSize_ = size;
    step([&] { return WriteInt(out, kWindowState, window.state); });
    step([&] { return WriteInt(out, kWindowMaximised, window.maximised); });
    step([&] { return WriteChunkIPoint(&out, kWindowOrigin, &window.origin); });
    step([&] { return WriteChunkIPoint(&out, kWindowSize, &size); });
  }
  // Falls back to currentTool_, which is not itself changed by the answer.
  uint32_t tool = currentTool_;
  (void)ForwardToEngineNoFlag(engine_msg::kCurrentToolId, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(&tool));  // a read
  step([&] { return WriteInt(out, kCurrentTool, tool); });
  // Written straight to the file, not through WriteWhole, so a failure here ends the save.
  step([&] { return Owners().WriteToolSettings(out); });
  uint32_t packed = 0;
  (void)ForwardToEngineNoFlag(engine_msg::kFirstPacked, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(&packed));  // a read
  // The top byte is forced to 0xFF whatever the engine gave: 0x00123456 is written as 0xFF123456,
  // and an unanswered 0 as 0xFF000000.
  step([&] { return WriteInt(out, kCurrentColour, packed | 0xFF000000u); });
  float metallic = 0.0f;
  (void)ForwardToEngineNoFlag(engine_msg::kMetallic, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(&metallic));  // a read
  step([&] { return WriteChunkFloat32(&out, kMetallic, metallic); });
  float first[3] = {0.0f, 0.0f, 0.0f};
  float second[3] = {0.0f, 0.0f, 0.0f};
  (void)ForwardToEngineNoFlag(engine_msg::kFirstHls, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(first));  // reads
  (void)ForwardToEngineNoFlag(engine_msg::kSecondHls, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(second));
  step([&] { return WriteHls(out, kFirstColourHls, first); });
  step([&] { return WriteHls(out, kSecondColourHls, second); });
  if (all) {
    // A value no engine could give marks the question unanswered: the record is left out.
    constexpr int32_t kUnanswered = INT32_MIN;
    int32_t most = kUnanswered;
    (void)ForwardToEngineNoFlag(engine_msg::kRecentMaximum, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&most));  // a read
    // A maximum of 0 is a real answer and is written; only the untouched marker is skipped.
    if (most != kUnanswered) step([&] { return WriteChunkInt32(&out, kRecentMaximum, most); });
    int32_t count = 0;
    (void)ForwardToEngineNoFlag(engine_msg::kRecentCount, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&count));  // a read
    // Goes from the last entry to the first: a count of 3 asks for 2, 1 and 0. A count of zero or
    // less asks for none, and a failed write stops the questions too.
    for (int32_t i = count - 1; i >= 0 && status == kStatusOk; --i) {
      RecentFileRequest entry;
      entry.index = i;
      (void)ForwardToEngineNoFlag(engine_msg::kRecentEntry, UiManagerSettingsSavePtr(this),
                                  UiManagerSettingsSavePtr(&entry));  // a read
      const gCString path = TrimmedPath(entry.path);
      // An entry left empty after trimming makes no record and does not end the loop.
      if (!path.IsEmpty()) step([&] { return WriteChunkString(&out, kRecentFile, path); });
    }
    step([&] { return WriteInt(out, kToolTipDelay, settings_.toolTipDelay); });
  }
  step([&] { return WriteWhole(out, [](gCStream& s) { return WriteRealBlendingRecord(&s); }); });
  // Counts as on when the engine gives no answer.
  uint32_t snap = 1;
  (void)ForwardToEngineNoFlag(engine_msg::kSnapMovesToCells, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(&snap));  // a read
  step([&] {
    return WriteWhole(out, [snap](gCStream& s) { return WriteInt(s, kSnapMoves, snap); });
  });
  if (all) {
    step([&] { return WriteChunkFloat32(&out, kExportQuality, exportQuality_); });
    step([&] { return WriteInt(out, kWorkerThreads, WorkerJob::Threading()); });
    gCFPath scratch;
    (void)ForwardToEngineNoFlag(engine_msg::kScratchFolder, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&scratch));  // a read
    gCString folder;
    scratch.GetPath(&folder);
    // No folder means no record, rather than an empty one.
    if (!folder.IsEmpty()) step([&] { return WriteChunkString(&out, kScratchFolder, folder); });
    uint32_t generations = 0;
    (void)ForwardToEngineNoFlag(engine_msg::kBackupGenerations, UiManagerSettingsSavePtr(this),
                                UiManagerSettingsSavePtr(&generations));
    step([&] { return WriteInt(out, kBackupGenerations, generations); });
    // The shift divides by 1048576 and drops the remainder: 268435456 is written as 256, and
    // 1572864 as 1.
    step([&] {
      return WriteInt(out, kScriptMemoryBudget,
                      static_cast<uint32_t>(ScriptMemory::Budget() >> 20));
    });
  }
  step([&] {
    return WriteWhole(out,
                      [this](gCStream& s) { return WriteInt(s, kKeptValue, settings_.keptValue); });
  });
  step([&] {
    return WriteWhole(out, [this](gCStream& s) {
      return WriteInt(s, kLicenceAccepted, settings_.licenceAccepted);
    });
  });
  step([&] {
    return WriteWhole(out, [this](gCStream& s) { return Owners().WriteStylusStates(s); });
  });
  // Like the snap setting, this starts at 1, so silence from the engine is saved as on.
  uint32_t stylusSwitch = 1;
  (void)ForwardToEngineNoFlag(kMsgStylusStatesSwitch, UiManagerSettingsSavePtr(this),
                              UiManagerSettingsSavePtr(&stylusSwitch));  // a read
  step([&] {
    return WriteWhole(
        out, [stylusSwitch](gCStream& s) { return WriteInt(s, kStylusSwitch, stylusSwitch); });
  });
  // The grid goes directly to the file as well, so its failure, unlike that of the stylus states,
  // fails the whole save.
  step([&] { return Owners().WriteGrid(out); });
  return status;
}
