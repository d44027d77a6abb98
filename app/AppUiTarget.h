#pragma once
#include <cstdint>

#include "framework/core/gCCmdTarget.h"

class CDWXSound;

// The interface command target until the interface's manager exists: it answers only what the
// application already owns (the interface sounds); every other message goes unanswered, as it
// would to an interface with no panes open.
class AppUiTarget final : public gCCmdTarget {
 public:
  // Null: no sounds to play.
  void SetSounds(CDWXSound* sounds) { sounds_ = sounds; }
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

 private:
  CDWXSound* sounds_ = nullptr;
};
