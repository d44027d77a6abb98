#pragma once
// What the program and its filter runner say to each other over their socket pair, and how
// they lay out the memory they share. Every message is one fixed record (kind, payload length
// and 20 values, each a little-endian u32) and then its payload; the runner is the plug-in's
// process, so the program bounds and checks everything it reads. Each run's memory is a block
// of its own, handed over with the run's start record.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace runnerproto {

inline constexpr uint32_t kVersion = 2;
inline constexpr size_t kValues = 20;
inline constexpr size_t kRecordBytes = 8 + 4 * kValues;
// The largest payload either side accepts: the start record's texts and a filter's parameters.
inline constexpr uint32_t kMaxPayload = 4u << 20;
// Texts inside payloads.
inline constexpr uint32_t kMaxPathBytes = 4096;
inline constexpr uint32_t kMaxNameBytes = 1024;
inline constexpr uint32_t kMaxErrorBytes = 255;
// The one descriptor the runner inherits.
inline constexpr int kSocketDescriptor = 3;

enum Kind : uint32_t {
  // Program to runner.
  kStart = 1,  // StartValue...; payload: module path, entry, filter name, parameter bytes; the
               // run's memory block comes with it as a descriptor
  kReply = 2,  // values[0] status, values[1] answer; payload: a layer's name (UTF-16LE)
  // Runner to program.
  kReady = 9,      // values[0] kVersion: the runner has set itself up and waits for a start
  kHello = 10,     // values[0] kVersion
  kTransfer = 11,  // TransferValue...; answered
  kLayerCount = 12,
  kDescribeLayer = 13,  // values[0] layer index; answered
  kProgress = 14,       // values[0] done, values[1] total; not answered
  kParameters = 15,     // values[0] 1 when a handle is kept; payload: its bytes
  kDone = 16,           // DoneValue...; payload: the error text (ANSI)
  kChooseColour = 17,   // values[0] 0x00RRGGBB to start on; answered: values[1] the colour
  kShowPixels = 18,     // ShowValue...; payload: the rows, 0xAARRGGBB each; answered:
                        // values[0] the plug-in's result
  kPortTransfer = 19,   // PortValue...; the plane region holds the rows; answered
  kBlurPlane = 20,      // BlurValue...; payload: 16-bit samples; answered with them blurred
  kOutput = 21,         // OutputValue...: the out rectangle the plug-in asked for; answered
                        // when kOutputAnswer is 1 (a switch to planes, which the program makes
                        // in the mapping): values[0] 0 or the refusal, values[1] 1 in planes
  kRefusal = 22,        // values[0] a Refused buffer: a rectangle the runner refused itself
};

enum StartValue : size_t {
  kStartWidth,
  kStartHeight,
  kStartBitsPerPixel,
  kStartBitsPerChannel,
  kStartSelection,
  kStartCase,
  kStartFlags,       // StartFlag bits
  kStartResolution,  // 16.16 fixed point
  kStartForeground,  // 0xAARRGGBB
  kStartBackground,
  kStartWindow,      // the main window's id, 0 without one
  kStartParameters,  // 1 when the payload ends with kept parameter bytes
  kStartPathBytes,   // the module path's length in the payload
  kStartEntryBytes,  // then the entry point's name
  kStartNameBytes,   // then the filter's name (UTF-8); the rest are the parameter bytes
  kStartLayer,       // the index of the layer being filtered
  kStartToken,       // two values: what the run's done record carries back
  kStartToken2,
};

enum StartFlag : uint32_t {
  kFlagInitialise = 1,  // the working image starts as the layer
  kFlagPacked = 2,      // three bytes a pixel: no transparency is given back
  kFlagFresh = 4,       // not a repeat: the parameters call comes first
  kFlagAutoMask = 8,
};

// The buffers of the mapping a transfer fills.
enum Region : uint32_t { kRegionInput = 0, kRegionMask = 1 };

enum TransferValue : size_t {
  kTransferRegion,
  kTransferFirstPlane,
  kTransferLastPlane,
  kTransferMode,
  kTransferLeft,
  kTransferTop,
  kTransferRight,
  kTransferBottom,
  kTransferSelection,
  kTransferWidth,
  kTransferHeight,
  kTransferPlanes,
  kTransferSampleBytes,
  kTransferRowBytes,
  kTransferOffset,  // where in the region the rect's first pixel goes
};

enum DoneValue : size_t {
  kDoneStatus,      // the run's status when nothing is to be reported
  kDoneReport,      // 1: the program reports kDoneResult with the text
  kDoneResult,      // the plug-in's result
  kDoneAutoMask,    // the record's autoMask after the run
  kDoneAbort,       // the abort flag was set
  kDoneFreeParams,  // the parameters were freed (the program forgets its copy)
  kDoneToken,       // the start record's two token values
  kDoneToken2,
};

enum OutputValue : size_t {
  kOutputLeft,
  kOutputTop,
  kOutputRight,
  kOutputBottom,
  kOutputLoPlane,
  kOutputHiPlane,
  kOutputPlaneBytes,
  kOutputAnswer,
};

enum Refused : uint32_t { kRefusedInput = 0, kRefusedMask = 1, kRefusedOutput = 2 };

// kShowWindow: the plug-in's window, its X11 id (0: none named).
enum ShowValue : size_t { kShowWidth, kShowHeight, kShowColumn, kShowRow, kShowWindow };

// A channel port's plane: a layer's (an index past the list is the merged image) or the
// selection's, read into or written from the start of the plane region.
enum PortValue : size_t {
  kPortLayer,
  kPortPlane,
  kPortSelection,
  kPortWrite,
  kPortLeft,
  kPortTop,
  kPortRight,
  kPortBottom,
  kPortWidth,
  kPortHeight,
  kPortSampleBytes,
  kPortRowBytes,
};

enum BlurValue : size_t { kBlurWidth, kBlurHeight, kBlurRadius };  // radius: 16.16

struct Record {
  uint32_t kind = 0;
  uint32_t payloadBytes = 0;
  uint32_t values[kValues] = {};

  int32_t Signed(size_t i) const { return static_cast<int32_t>(values[i]); }
  void SetSigned(size_t i, int32_t v) { values[i] = static_cast<uint32_t>(v); }
};

static_assert(kStartToken2 < kValues && kDoneToken2 < kValues && kTransferOffset < kValues);

inline void Put32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t Get32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

inline void Encode(const Record& r, uint8_t* out) {
  Put32(out, r.kind);
  Put32(out + 4, r.payloadBytes);
  for (size_t i = 0; i < kValues; ++i) Put32(out + 8 + 4 * i, r.values[i]);
}
inline Record Decode(const uint8_t* in) {
  Record r;
  r.kind = Get32(in);
  r.payloadBytes = Get32(in + 4);
  for (size_t i = 0; i < kValues; ++i) r.values[i] = Get32(in + 8 + 4 * i);
  return r;
}

// The shared mapping: a header page (the abort flag first), the working image (four bytes a
// pixel, rows of width pixels), then the input, mask and one-plane buffers, each large enough
// for the whole layer. Both sides compute it from the layer's size; 0 when it does not fit.
struct Layout {
  uint64_t image = 0;
  uint64_t input = 0;
  uint64_t inputBytes = 0;
  uint64_t mask = 0;
  uint64_t maskBytes = 0;
  uint64_t plane = 0;
  uint64_t planeBytes = 0;
  uint64_t total = 0;
};
inline constexpr uint64_t kHeaderBytes = 4096;
inline constexpr uint64_t kMaxSide = 32767;

inline uint64_t RoundRow(uint64_t bytes) { return (bytes + 3) & ~uint64_t{3}; }
inline uint64_t RoundPage(uint64_t bytes) { return (bytes + 4095) & ~uint64_t{4095}; }

// sampleBytes: 1 or 2.
inline Layout MakeLayout(int32_t width, int32_t height, uint32_t sampleBytes) {
  Layout l;
  if (width < 1 || height < 1 || static_cast<uint64_t>(width) > kMaxSide ||
      static_cast<uint64_t>(height) > kMaxSide || sampleBytes < 1 || sampleBytes > 2)
    return l;
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  l.image = kHeaderBytes;
  l.input = l.image + RoundPage(w * h * 4 * sampleBytes);
  l.inputBytes = RoundRow(w * 4 * sampleBytes) * h;
  l.mask = l.input + RoundPage(l.inputBytes);
  l.maskBytes = RoundRow(w * sampleBytes) * h;
  l.plane = l.mask + RoundPage(l.maskBytes);
  l.planeBytes = RoundRow(w * sampleBytes) * h;
  l.total = l.plane + RoundPage(l.planeBytes);
  return l;
}

}  // namespace runnerproto
