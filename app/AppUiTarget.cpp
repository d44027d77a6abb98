/*
 * Passes the play-sound message to the sounds object once set; anything else returns 0.
 */
#include "app/AppUiTarget.h"

#include "engine/backbone/core/InterfaceSounds.h"

int64_t AppUiTarget::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgPlayInterfaceSound && sounds_ != nullptr)
    return sounds_->HandleMessage(id, a, b, flag);
  return 0;
}
