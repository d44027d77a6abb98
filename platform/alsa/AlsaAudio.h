#pragma once
#include <memory>

#include "platform/Audio.h"

namespace plat {

// Outputs on ALSA's default device; one that cannot open the device plays into a silent sink.
std::unique_ptr<AudioDevice> CreateAlsaAudioDevice();

}  // namespace plat
