#pragma once
// One filter run inside the runner: the one filter record, its big-document data, the module,
// the buffers in the shared mapping and the entry-point calls in the published order. The
// runner serves one session after another.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/abi/FilterRecord.h"
#include "plugins/abi/RunnerProtocol.h"

namespace runner {

struct RunSetUp {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;
  int32_t bitsPerChannel = 8;
  int32_t selection = 0;
  int32_t filterCase = 1;
  uint32_t flags = 0;  // runnerproto start flags
  int32_t resolution = 72 << 16;
  uint32_t foreground = 0;
  uint32_t background = 0;
  uint32_t window = 0;
  int32_t layerIndex = 0;
  std::string module;
  std::string entry;
  std::string name;
  bool hasParameters = false;
  std::vector<uint8_t> parameters;
};

// The outcome the runner reports.
struct RunOutcome {
  int32_t status = 0;
  bool report = false;
  int32_t result = 0;
  std::string errorText;
  bool freeParameters = false;
  // The parameters handle as the plug-in left it, for its next run.
  bool keepParameters = false;
  std::vector<uint8_t> parameters;
};

class FilterSession {
 public:
  FilterSession(const RunSetUp& setUp, uint8_t* mapping, const runnerproto::Layout& layout);
  RunOutcome Run();

  KvFilterRecord& FilterRecord() { return record_; }
  bool Planar() const { return planar_; }
  bool Aborted() const;

  // The record's callbacks reach the running session through this.
  static FilterSession* Current();
  uint8_t TestAbort();
  void UpdateProgress(int32_t done, int32_t total);
  int16_t AdvanceState();
  int32_t PrepareBuffers();
  // A channel port's write to the layer being filtered: into the working image, which is the
  // run's copy of that layer. 0, or -1 for a plane or rect outside it.
  int32_t WriteWorkingPlane(int32_t plane, int32_t left, int32_t top, int32_t width, int32_t height,
                            const uint8_t* data, uint32_t rowBytes);

 private:
  void SetUpRecord();
  void EndRun();
  void Call(int16_t selector, int16_t* result);
  bool Requested(const KvRect32& r) const { return r.left < r.right && r.top < r.bottom; }
  KvRect32 InRect() const;
  KvRect32 OutRect() const;
  KvRect32 MaskRect() const;
  // `r` times a 16.16 rate (0 counts as 1.0) into `scaled`; false unless the buffer fits the
  // layer's size and the scaled rect lies inside the layer.
  bool ScaledInside(const KvRect32& r, int32_t rate, KvRect32* scaled) const;
  // A plane range lo..hi inside the layer's channels, at least one plane.
  bool PlanesFit(int32_t lo, int32_t hi) const;
  int32_t PrepareInput();
  int32_t PrepareOutput();
  int32_t PrepareMask();
  int32_t Transfer(uint32_t region, int32_t first, int32_t last, int32_t mode, const KvRect32& rect,
                   int32_t selection, int32_t width, int32_t height, int32_t planes,
                   uint32_t rowBytes);
  std::string ErrorText() const;

  RunSetUp setUp_;
  uint8_t* mapping_;
  runnerproto::Layout layout_;
  std::atomic<uint32_t>* sharedAbort_;
  KvFilterRecord record_{};
  KvBigDocumentData big_{};
  uint32_t platformData_[8] = {};
  KvFilterEntry entry_ = nullptr;
  intptr_t data_ = 0;
  int32_t channels_ = 4;
  int32_t sampleBytes_ = 1;
  int32_t pixelBytes_ = 4;
  bool transparent_ = false;
  bool planar_ = false;
  int32_t abort_ = 0;
};

}  // namespace runner
