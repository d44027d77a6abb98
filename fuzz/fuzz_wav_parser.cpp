// Reads arbitrary bytes as a WAV file the three ways a sound takes one: the header alone, a
// whole load into a static buffer, and a streamed voice that fills both of its buffers. No input
// may crash, hang, or allocate beyond what the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CSound.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CSoundVoice.h"
#include "framework/shell/WavHeader.h"
#include "support/WavFixture.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

// Takes every block and never reports one done, so a voice fills exactly its two buffers.
class IdleOutput final : public plat::AudioOutput {
 public:
  bool Write(plat::AudioBlock*) override { return true; }
  void Reset() override {}
};

class IdleDevice final : public plat::AudioDevice {
 public:
  std::unique_ptr<plat::AudioOutput> OpenOutput(const plat::PcmFormat&, plat::AudioBlockDone,
                                                void*) override {
    return std::make_unique<IdleOutput>();
  }
};

void WriteSeeds() {
  using shelltest::MakeWav;
  using shelltest::WavSpec;
  WavSpec spec;
  spec.data = shelltest::Ramp(70000);
  WriteFuzzSeed("wav-16-mono", MakeWav(spec));
  spec.bits = 8, spec.channels = 2, spec.fmtSize = 18, spec.extraTag = "fact";
  spec.data = shelltest::Ramp(300);
  WriteFuzzSeed("wav-8-stereo-fact", MakeWav(spec));
  spec.bits = 0, spec.channels = 1, spec.blockAlign = 1, spec.extraTag.clear();
  spec.data = shelltest::Ramp(5);
  WriteFuzzSeed("wav-bits-0", MakeWav(spec));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CSoundDevice device(std::make_unique<IdleDevice>());
  SetAppSoundDevice(&device);

  CMemBlock block;
  if (size > 0 && block.SetSize(size, 0) == 0) return 0;
  for (size_t i = 0; i < size; ++i) block.GetData()[i] = data[i];

  gCMemFile stream(&block);
  WavFormat format;
  (void)ParseWavHeader(&stream, &format);

  CSound loaded;
  (void)loaded.LoadFromMemory(&block);

  CSound streamed;
  (void)stream.Rewind();
  if (streamed.AttachStream(&stream) == 0) {
    for (int32_t loops : {1, -1}) {
      CSoundVoice voice(&streamed, 0, loops, device.GetAudioDevice());
    }
  }
  return 0;
}
