#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class gCStream;

// The sound device's recorder: it writes what it captures into a WAV file whose two size fields
// stay open until it stops. Capturing is driven by its owner, which counts the bytes written.
class CWaveRecorder : public gCBaseObject {
 public:
  // The stream positions of the RIFF size and of the data size fields of the header already
  // written to `target`, which the recorder does not own.
  CWaveRecorder(gCStream* target, uint64_t riffSizePosition, uint64_t dataSizePosition);
  virtual ~CWaveRecorder() = default;
  CWaveRecorder(const CWaveRecorder&) = delete;
  CWaveRecorder& operator=(const CWaveRecorder&) = delete;

  void AddRecorded(uint32_t bytes) { recorded_ += bytes; }
  uint32_t GetRecorded() const { return recorded_; }
  uint32_t IsStopped() const { return stopped_; }

  // Ends capturing and writes the sizes into the header: the recorded count + 40 as the RIFF
  // size and the count as the data size; the stream's position is kept. The first failing
  // write's code.
  gCStatus Stop();

 private:
  uint32_t stopped_ = 0;
  gCStream* target_;
  uint32_t recorded_ = 0;
  uint64_t riffSizePosition_;
  uint64_t dataSizePosition_;
};
