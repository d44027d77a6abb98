#pragma once
#include <cstdint>
#include <functional>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

class CSound;
class ResourceIndex;
class gCStream;

// Asks for interface sound n (b holds the number itself) from any pane, dialog or command.
inline constexpr uint32_t kMsgPlayInterfaceSound = 0xFF00001Fu;
// The sounds are resources 90000 + n.
inline constexpr uint32_t kFirstInterfaceSound = 90000u;
inline constexpr int32_t kInterfaceSoundCount = 7;

// The interface sounds: loaded once from the resource file and played on request while the
// user has them switched on. The UI manager owns it and hands it every 0xFF00001F.
class CDWXSound : public gCCmdTarget {
 public:
  // `soundsOn` answers the UI manager's interface-sounds switch at the moment a sound is asked
  // for.
  explicit CDWXSound(std::function<bool()> soundsOn);
  ~CDWXSound() override;
  CDWXSound(const CDWXSound&) = delete;
  CDWXSound& operator=(const CDWXSound&) = delete;

  // Loads 90000 to 90006 in order (a null file means the application's resource file). A sound
  // that cannot be loaded keeps a null entry; one the list cannot grow for is not kept, and the
  // later ones take its number.
  gCStatus LoadSounds(gCStream* file = nullptr, ResourceIndex* index = nullptr);

  // Plays sound b for 0xFF00001F when it exists and sounds are on. Always 0, so the message goes
  // on to the other UI objects.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  int32_t Count() const { return sounds_.Count(); }
  CSound* At(int32_t index) const { return sounds_.GetAtChecked(index); }

 private:
  std::function<bool()> soundsOn_;
  gCArray<CSound*> sounds_;
};
