#pragma once
#include <cstdint>

#include "ui/panes/CKV3ControlPane.h"

namespace recorder_ids {
inline constexpr uint32_t kPane = 129750;
inline constexpr uint32_t kDescription = 129751;
inline constexpr uint32_t kWholeState = 129752;
inline constexpr uint32_t kStartCaption = 3000000605u;
// The header's feature flags: everything the painting holds at the start, or the short start.
inline constexpr uint32_t kFullStart = 0xFFFFu;
inline constexpr uint32_t kShortStart = 0x34u;
inline constexpr int32_t kDescriptionMaxHeight = 500;
}  // namespace recorder_ids

class CScriptManager;

// The dialog that starts a recording: it explains recording and asks whether the recording
// starts with the painting's whole state. OK writes the script's header and opens the record
// strip, which then shows whatever state the header left.
class CKV3ScriptRecorder : public CKV3ControlPane {
 public:
  CKV3ScriptRecorder();
  ~CKV3ScriptRecorder() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus Dismiss(uint32_t result) override;

  // The flags OK writes with the toggle as it stands.
  uint32_t FeatureFlags();
};
