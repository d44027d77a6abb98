#include "engine/backbone/core/InterfaceSounds.h"

#include "framework/shell/CSound.h"

CDWXSound::CDWXSound(std::function<bool()> soundsOn) : soundsOn_(std::move(soundsOn)) {}

CDWXSound::~CDWXSound() {
  for (CSound* sound : sounds_) delete sound;
  // Freeing the storage cannot fail.
  (void)sounds_.RemoveAll();
}

gCStatus CDWXSound::LoadSounds(gCStream* file, ResourceIndex* index) {
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
    CSound* sound =
        CSound::CreateFromResource(kFirstInterfaceSound + static_cast<uint32_t>(n), file, index);
    if (sounds_.Add(sound) != 0) delete sound;
  }
  return kStatusOk;
}

int64_t CDWXSound::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  if (id != kMsgPlayInterfaceSound) return 0;
  const auto n = static_cast<int64_t>(b);
  if (n < 0 || n >= sounds_.Count() || !soundsOn_ || !soundsOn_()) return 0;
  if (CSound* sound = sounds_.GetAtChecked(static_cast<int32_t>(n))) {
    // A sound the device cannot play is not worth a message: the click is only a courtesy.
    (void)sound->Play(0);
  }
  return 0;
}
