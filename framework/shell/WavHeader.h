#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;

// The sound a WAV header describes and where its samples lie in the stream.
struct WavFormat {
  uint32_t bits = 8;  // 8 or 16
  uint32_t stereo = 0;
  uint32_t rate = 0;
  uint64_t dataOffset = 0;  // the stream position just after the "data" header
  uint32_t dataLength = 0;
};

// Reads a WAV header from the stream's position: "RIFF", its size (no more than what follows),
// "WAVE", "fmt " first, an optional "fact" chunk, then "data", whose bytes must lie wholly in
// the stream. The block align must equal bits x channels / 8; 16 bits is 16-bit, 8 (or 0 with
// a block align of 1) is 8-bit, and any other depth is refused. Two channels are stereo, any
// other count is played as mono.
// kStatusOk with the stream just past the "data" header; kStatusNotWritten when the stream does
// not start with "RIFF"; kStatusInvalidFile for any other broken rule, including fewer than 20
// bytes to read.
gCStatus ParseWavHeader(gCStream* stream, WavFormat* out);
