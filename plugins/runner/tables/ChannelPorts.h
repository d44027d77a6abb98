#pragma once
// The ChannelPorts suite and the record's channel-port procedures: a plug-in reads any layer's
// channels, the merged image and the selection, writes the channels of the layer being
// filtered, makes ports of its own and has the host run a few operations on channels. Pixels
// of the painting travel through the program; a filter's own ports keep theirs here.
#include <cstdint>

#include "plugins/abi/Documents.h"
#include "plugins/runner/tables/ChannelDescs.h"

namespace runner {

KvChannelPortsSuite* ChannelPortsSuiteTable();
void InitChannelPortSuite(void* owner);
// The operations a plug-in registered point into its module: they go with its run.
void ForgetRegisteredOperations();
// The record's table: version 1, count 3.
void FillChannelPortProcs(KvProcTable* table);

struct CPSChannelPortSuite {
  static int32_t ReadPixels(void* port, const KvRect32* rect, const KvScaling* scaling,
                            const KvPixelMemoryDesc* memory);
  static int32_t WritePixels(void* port, const KvRect32* rect, const KvPixelMemoryDesc* memory);
  static int32_t FindSourceForScaledRead(void* port, const KvRect32* rect, const KvScaling* scaling,
                                         int32_t unused, int32_t* level, KvRect32* source,
                                         KvRect32* bounds);
  static CPSChannelDesc* NewPort(const KvRect32& rect, int32_t depth);
  static void DisposePort(CPSChannelDesc* port);
  static int32_t WriteHostPort(CPSChannelDesc* port, const KvRect32& rect,
                               const KvPixelMemoryDesc& memory);
  static int32_t ReadHostPort(CPSChannelDesc* port, const KvRect32& source, const KvRect32& rect,
                              const KvPixelMemoryDesc& memory);
  static int32_t RegisterOperation(const char* name, KvOperationProc proc, void* data);
  static int32_t UnregisterOperation(const char* name, void** data);
  static int32_t OpGaussianBlur(PortBuffer& buffer, const void* parameters);
};

int32_t PSChannelPortsSupportsOperation(const char* name, uint8_t* supported);
int32_t PSChannelPortsApplyOperation(const char* name, void* input, void* output, void* mask,
                                     void* parameters, const KvRect32* rect);

// A sample of the buffer at (x, y) in 16.16 fixed point from its first sample: bilinear between
// the four neighbours, those outside the valid area counting as 0.
uint32_t SampleBilinear(const PortBuffer& buffer, int32_t x, int32_t y);

// 16-bit samples run 0..32768; both conversions truncate.
inline uint32_t Sample16From8(uint32_t v) { return v * 32768u / 255u; }
inline uint32_t Sample8From16(uint32_t v) { return v * 255u / 32768u; }

// The operations' masked blend of `out` toward `r` by the mask byte `m`.
uint32_t MaskedBlend8(uint32_t out, uint32_t r, uint32_t m);
uint32_t MaskedBlend16(uint32_t out, uint32_t r, uint32_t m);

}  // namespace runner
