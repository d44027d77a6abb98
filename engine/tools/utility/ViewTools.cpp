#include "engine/tools/utility/ViewTools.h"

#include <cmath>
#include <iterator>

#include "framework/core/gCStream.h"

namespace {

// Truncated towards zero; out-of-range values are held to the u32 range so that no value,
// however wild, makes the conversion undefined.
uint32_t TruncateChoice(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

// Puts the shown flag back however the pane's rebuild ends.
class ShownFlagRestore {
 public:
  explicit ShownFlagRestore(uint32_t* flag) : flag_(flag), saved_(*flag) {}
  ~ShownFlagRestore() { *flag_ = saved_; }
  ShownFlagRestore(const ShownFlagRestore&) = delete;
  ShownFlagRestore& operator=(const ShownFlagRestore&) = delete;

 private:
  uint32_t* flag_;
  uint32_t saved_;
};

}  // namespace

CTransToolBase::CTransToolBase(uint32_t toolId) {
  stateFlag_ = 0;
  toolId_ = toolId;
  allowsPresets_ = 0;
}

gCStatus CTransToolBase::ResetToDefaults() {
  // The move choice is a layer-operation preference, not a tool setting: a reset keeps it.
  optionToggle_ = 0;
  moveChoiceShown_ = 1;
  return CToolBase::ResetToDefaults();
}

int64_t CTransToolBase::HandleToolMessage(uint32_t id, uint64_t, uint64_t data, int32_t) {
  if (id != kMsgShowMoveChoice) return 0;
  ShownFlagRestore restore(&moveChoiceShown_);
  moveChoiceShown_ = static_cast<uint32_t>(data);
  // The pane reads the property list while the overlay's value is in force; what the UI
  // answers changes nothing here.
  (void)ForwardToUI(kMsgRebuildSettingsPane, 0, 0);
  return 0;
}

gCStatus CTransToolBase::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteUInt32(optionToggle_);
  if (status == kStatusOk) status = stream->WriteUInt32(moveChoice_);
  return status;
}

gCStatus CTransToolBase::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  uint32_t storedToggle = 0;  // read past: the toggle does not survive a load
  gCStatus status = stream->ReadUInt32(&storedToggle);
  if (status != kStatusOk) return status;
  if (start >= 0 && stream->Tell() - start < static_cast<int64_t>(length)) {
    uint32_t choice = 0;
    status = stream->ReadUInt32(&choice);
    if (status != kStatusOk) return status;
    if (choice < 3) {
      moveChoice_ = choice;
      AnnounceMoveChoice();
    }
  }
  optionToggle_ = 0;
  SetUpHead();
  return kStatusOk;
}

gCStatus CTransToolBase::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (!list) return kStatusOk;
  const CToolProperty rows[] = {
      {kPropMoveChoice, kPropertyChoice, 3, kMoveChoiceFirstList, kMoveChoiceSecondList},
      {kPropOptionToggle, kPropertyFlag}};
  const int32_t first = moveChoiceShown_ != 0 ? 0 : 1;
  return AppendToolProperties(list, rows + first, static_cast<int32_t>(std::size(rows)) - first);
}

gCStatus CTransToolBase::SetProperty(uint32_t id, float value) {
  if (id == kPropMoveChoice) {
    const uint32_t choice = TruncateChoice(value);
    if (choice != moveChoice_) {
      moveChoice_ = choice;
      AnnounceMoveChoice();
    }
  } else if (id == kPropOptionToggle) {
    optionToggle_ = value != 0.0f ? 1u : 0u;  // NaN compares unequal: counts as on
  }
  return kStatusOk;
}

float CTransToolBase::GetProperty(uint32_t id) {
  if (id == kPropMoveChoice) return static_cast<float>(moveChoice_);
  if (id == kPropOptionToggle) return optionToggle_ != 0 ? 1.0f : 0.0f;
  return 0.0f;
}

void CTransToolBase::AnnounceMoveChoice() {
  uint32_t choice = moveChoice_;
  // A notice: the choice stands whatever the engine answers.
  (void)ForwardToEngine(kMsgMoveChoiceChanged, reinterpret_cast<uintptr_t>(this),
                        reinterpret_cast<uintptr_t>(&choice));
}
