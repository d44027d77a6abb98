/*
 * Lets a filter read, write and process single channels through ports, by a suite table and by
 * three procedures on the record. Both ways end in ReadPixels and WritePixels, which look the port
 * up, check the caller's memory and then branch: a filter's own port works on its buffer, the
 * others go through a scratch plane and Services().transferPort. Built-in operations sit on top,
 * reading the input into a buffer, working on it, blending it through a mask and writing it out.
 * InitChannelPortSuite must have stored a non-null owner first, or reads and writes return the
 * not-set-up error.
 */
#include "plugins/runner/tables/ChannelPorts.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "plugins/abi/Suites.h"
#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

constexpr int32_t kPortsParm = KV_ERR_BAD_POINTER;
constexpr int32_t kPortsNotSetUp = KV_ERR_SUITE_NOT_SET_UP;
constexpr int32_t kPortsMemory = kKvErrBlockFailed;
constexpr int32_t kPortsNoOperation = 6;
constexpr int32_t kPortsBlurFailed = 5;

// Zeroed until InitChannelPortSuite runs; its owner field doubles as the set-up flag that
// PortsSetUp tests.
KvChannelPortsSuite gPortsSuite{};

// The name is copied, so the caller's string may go away after registering; data stays the
// caller's and is only passed along.
struct RegisteredOperation {
  std::string name;
  KvOperationProc proc;
  void* data;
};
// Built on first use, so the order in which statics are initialised does not matter.
std::vector<RegisteredOperation>& Operations() {
  static std::vector<RegisteredOperation> operations;
  return operations;
}

constexpr const char* kBuiltInOperations[] = {
    "Photoshop Gaussian Blur Filter", "Photoshop Minimum Filter", "Photoshop Maximum Filter",
    "Photoshop Median Filter",        "Photoshop Copy Pixels",    "Photoshop Set Pixels"};

bool PortsSetUp() { return gPortsSuite.owner != nullptr; }

int64_t Width(const KvRect32& r) { return int64_t{r.right} - r.left; }
int64_t Height(const KvRect32& r) { return int64_t{r.bottom} - r.top; }
// Reversed rects count as empty as well. The 64-bit sides keep right minus left from overflowing.
bool Empty(const KvRect32& r) { return Width(r) <= 0 || Height(r) <= 0; }

uint32_t TargetSampleBytes() { return CurrentDocumentShape().bitsPerChannel == 16 ? 2u : 1u; }

// Byte multiples only, at the painting's depth.
bool MemoryFits(const KvPixelMemoryDesc* m) {
  // The address arithmetic divides these bit counts by 8, so a remainder would shift it. The depth
  // has to match because CopyRows moves samples without converting them.
  return m && m->data && m->rowBits % 8 == 0 && m->colBits % 8 == 0 && m->bitOffset % 8 == 0 &&
         (m->depth == 8 || m->depth == 16) && m->depth == CurrentDocumentShape().bitsPerChannel;
}

// With rowBits 800, colBits 32 and bitOffset 16, sample (1, 2) lies at byte 2 * 100 + 2 + 1 * 4 =
// 206.
uint8_t* MemoryAt(const KvPixelMemoryDesc& m, int64_t x, int64_t y) {
  return static_cast<uint8_t*>(m.data) + y * (m.rowBits / 8) + m.bitOffset / 8 +
         x * (m.colBits / 8);
}

// memcpy is used because a 16-bit sample may lie at an odd address. A size other than 1 is read as
// 2 bytes.
uint32_t LoadSample(const uint8_t* p, uint32_t bytes) {
  if (bytes == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void StoreSample(uint8_t* p, uint32_t bytes, uint32_t v) {
  if (bytes == 1) {
    *p = static_cast<uint8_t>(v);
    return;
  }
  const auto w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
// Sizes are 1 or 2 bytes, so unequal sizes leave just two directions, told apart by the target.
uint32_t Convert(uint32_t v, uint32_t fromBytes, uint32_t toBytes) {
  if (fromBytes == toBytes) return v;
  return toBytes == 2 ? Sample16From8(v) : Sample8From16(v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v + 0.5) would give
// -2.
int64_t RoundAway(double v) {
  return static_cast<int64_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// The scaling's factors; a factor of 0 or below counts as 1.
void Factors(const KvScaling* scaling, double* sx, double* sy) {
  *sx = *sy = 1.0;
  // No scaling means one to one.
  if (!scaling) return;
  // Source over destination: 200 wide shown 100 wide gives 2. A destination side of 0 keeps the
  // factor at 1 instead of dividing by zero.
  const int64_t dw = Width(scaling->destinationRect), dh = Height(scaling->destinationRect);
  if (dw != 0) *sx = static_cast<double>(Width(scaling->sourceRect)) / static_cast<double>(dw);
  if (dh != 0) *sy = static_cast<double>(Height(scaling->sourceRect)) / static_cast<double>(dh);
  if (!(*sx > 0)) *sx = 1.0;
  if (!(*sy > 0)) *sy = 1.0;
}

// Multiplies the coordinates themselves: with a factor of 2, left 10 and right 60 become 20 and
// 120. Results beyond 32 bits are held at the limits, because the narrowing cast would wrap them.
KvRect32 ScaledRect(const KvRect32& r, const KvScaling* scaling) {
  double sx, sy;
  Factors(scaling, &sx, &sy);
  auto side = [](int32_t v, double f) {
    const int64_t s = RoundAway(v * f);
    return static_cast<int32_t>(s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : s);
  };
  return KvRect32{side(r.top, sy), side(r.left, sx), side(r.bottom, sy), side(r.right, sx)};
}

// Which plane of which source a port names: false for a channel the layer does not have.
bool PortPlane(const CPSChannelDesc& port, PortTransfer* t) {
  const DocumentShape& s = CurrentDocumentShape();
  // 32 bits per pixel at 8 per channel give 4 planes: colours in 0 to 2 and transparency in 3. Two
  // planes are gray and transparency, so transparency is the last plane either way.
  const int32_t planes = s.bitsPerChannel > 0 ? s.bitsPerPixel / s.bitsPerChannel : 0;
  const bool alpha = planes == 2 || planes == 4;
  const int32_t colours = planes >= 3 ? 3 : 1;
  // The selection is one plane whatever the painting's format, so it skips the channel checks.
  if (port.portId == KV_PORT_SELECTION) {
    t->selection = true;
    t->layer = s.layerIndex;
    t->plane = 0;
    return true;
  }
  const uint32_t channel = port.portId & 0xFFu;
  const bool merged = (port.portId & 0xFFFFFF00u) == KV_PORT_MERGED;
  // The merged image is the layer index past the list.
  t->layer = merged ? -1 : static_cast<int32_t>(port.portId >> 8);
  if (channel == KV_PORT_TRANSPARENCY) {
    if (!alpha) return false;
    t->plane = planes - 1;
    return true;
  }
  // With fewer than three planes there is one colour, so channels 1 and 2 are refused.
  if (channel >= static_cast<uint32_t>(colours)) return false;
  t->plane = static_cast<int32_t>(channel);
  return true;
}

// One channel's samples without row padding, the go-between for the program's transfer and the
// caller's memory.
struct PortsPlane {
  // Not cleared: a transfer or the caller's memory fills every byte before it is read.
  std::unique_ptr<uint8_t[]> storage;
  uint8_t* bytes = nullptr;
  int32_t width = 0, height = 0;
  uint32_t sampleBytes = 1, rowBytes = 0;
  bool Make(int64_t w, int64_t h, uint32_t sample) {
    // With both sides in 1..32767, rowBytes is at most 65534 and the products below fit their
    // types. False can also mean that the allocation failed; the plane must not be used then.
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    sampleBytes = sample;
    rowBytes = static_cast<uint32_t>(width) * sample;
    storage.reset(new (std::nothrow)
                      uint8_t[static_cast<size_t>(rowBytes) * static_cast<size_t>(height)]);
    bytes = storage.get();
    return bytes != nullptr;
  }
  uint8_t* At(int32_t x, int32_t y) {
    return bytes + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * sampleBytes;
  }
};

// Rows between a plane and the caller's memory: whole rows at once where its samples lie
// side by side.
void CopyRows(PortsPlane& plane, const KvPixelMemoryDesc& m, bool intoMemory) {
  // With 8-bit samples, colBits 8 is packed. colBits 32 is one channel among interleaved ones,
  // whose neighbours must stay untouched, so that case goes sample by sample.
  const bool packed = m.colBits / 8 == static_cast<int32_t>(plane.sampleBytes);
  for (int32_t y = 0; y < plane.height; ++y) {
    if (packed) {
      uint8_t* mem = MemoryAt(m, 0, y);
      if (intoMemory)
        std::memcpy(mem, plane.At(0, y), plane.rowBytes);
      else
        std::memcpy(plane.At(0, y), mem, plane.rowBytes);
      continue;
    }
    for (int32_t x = 0; x < plane.width; ++x) {
      uint8_t* mem = MemoryAt(m, x, y);
      if (intoMemory)
        StoreSample(mem, plane.sampleBytes, LoadSample(plane.At(x, y), plane.sampleBytes));
      else
        StoreSample(plane.At(x, y), plane.sampleBytes, LoadSample(mem, plane.sampleBytes));
    }
  }
}

// The painting's pixels of a port's plane over `source`, into a plane of the rect's size.
int32_t TransferPlane(const CPSChannelDesc& port, const KvRect32& source, PortsPlane* plane,
                      bool write) {
  // The source rect and the plane may differ in size on a scaled read; the request carries both.
  // Whatever non-zero answer the service gives is returned as kPortsMemory.
  PortTransfer t;
  if (!PortPlane(port, &t)) return kPortsParm;
  t.write = write;
  t.rect = source;
  t.data = plane->bytes;
  t.width = plane->width;
  t.height = plane->height;
  t.sampleBytes = plane->sampleBytes;
  t.rowBytes = plane->rowBytes;
  return Services().transferPort(t) == 0 ? 0 : kPortsMemory;
}

// Host port helpers: `r` moved into buffer coordinates and clipped to the buffer.
bool ClipToBuffer(const CPSChannelDesc& port, const KvRect32& r, KvRect32* out) {
  const PortBuffer& b = *port.owned;
  int64_t left = int64_t{r.left} - port.bounds.left, top = int64_t{r.top} - port.bounds.top;
  int64_t right = int64_t{r.right} - port.bounds.left;
  int64_t bottom = int64_t{r.bottom} - port.bounds.top;
  // With bounds.left 10 and a buffer 8 wide, left 5 and right 20 have become -5 and 10 and are
  // clipped to 0 and 8. When nothing remains, the result is false and out stays unset.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, b.width);
  bottom = std::min<int64_t>(bottom, b.height);
  if (left >= right || top >= bottom) return false;
  *out = KvRect32{static_cast<int32_t>(top), static_cast<int32_t>(left),
                  static_cast<int32_t>(bottom), static_cast<int32_t>(right)};
  return true;
}

// A smooth step on a 16-bit fraction, 3t^2 - 2t^3 with t = f / 65536: 16384 gives 10240 and 32768
// stays 32768, so movement slows near whole samples. f * f can pass 32 bits, hence the 64-bit
// product.
int32_t Ease(int32_t f) {
  const int64_t ff = int64_t{f} * f / 65536;
  return static_cast<int32_t>((ff * (98304 - f)) / 32768);
}

// The positions of one axis: the step s = source span * 65536 / destination span, the first
// max(s - 32768, 0) - 32768, and every next one s further.
int64_t FirstPosition(int64_t step) { return std::max<int64_t>(step - 32768, 0) - 32768; }

CPSChannelDesc* Lookup(void* port) { return FindPort(port); }

// Suite slots.
int32_t PortsCountLevels(void* port, int32_t* count) {
  // The query slots share one order: the set-up check, then the parameters, and outputs are
  // written only after both pass.
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!Lookup(port) || !count) return kPortsParm;
  *count = 1;
  return 0;
}
int32_t PortsGetDepth(void* port, int32_t level, int32_t* depth) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  const CPSChannelDesc* p = Lookup(port);
  // Levels count from 1 and PortsCountLevels reports a single one, so other levels are errors.
  if (!p || !depth || level != 1) return kPortsParm;
  *depth = p->depth;
  return 0;
}
int32_t PortsGetDataBounds(void* port, int32_t level, KvRect32* rect) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  const CPSChannelDesc* p = Lookup(port);
  if (!p || !rect || level != 1) return kPortsParm;
  *rect = p->bounds;
  return 0;
}
// A read-only port yields an empty rect with status 0, not an error, so a filter can ask before it
// writes.
int32_t PortsGetWriteLimit(void* port, int32_t level, KvRect32* rect) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  const CPSChannelDesc* p = Lookup(port);
  if (!p || !rect || level != 1) return kPortsParm;
  *rect = p->Writable() ? p->bounds : KvRect32{};
  return 0;
}
int32_t PortsGetTilingGrid(void* port, int32_t level, KvPoint32* origin, KvPoint32* size) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!Lookup(port) || !origin || !size || level != 1) return kPortsParm;
  *origin = KvPoint32{0, 0};
  *size = KvPoint32{256, 256};
  return 0;
}
// With a single level there is nothing to choose, so the rect passes through unchanged.
int32_t PortsFindSourceForLevel(void* port, int32_t level, const KvRect32* rect, int32_t* source,
                                KvRect32* sourceRect) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!Lookup(port) || !rect || !source || !sourceRect || level != 1) return kPortsParm;
  *source = 1;
  *sourceRect = *rect;
  return 0;
}
int32_t PortsFindDestinationForLevel(void* port, int32_t sourceLevel, const KvRect32* rect,
                                     int32_t level, KvRect32* out) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!Lookup(port) || !rect || !out || sourceLevel != 1 || level != 1) return kPortsParm;
  *out = *rect;
  return 0;
}
// A port that Lookup finds is reported as readable; only writing depends on the port.
int32_t PortsCanRead(void* port, uint8_t* flag) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!Lookup(port) || !flag) return kPortsParm;
  *flag = 1;
  return 0;
}
int32_t PortsCanWrite(void* port, uint8_t* flag) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  const CPSChannelDesc* p = Lookup(port);
  if (!p || !flag) return kPortsParm;
  *flag = p->Writable() ? 1 : 0;
  return 0;
}
int32_t PortsReadFromLevel(void* port, int32_t, const KvRect32* rect,
                           const KvPixelMemoryDesc* memory) {
  // rect is tested before ReadPixels can do it, because the scaling below copies it. The set-up
  // error still takes precedence, as in the other slots.
  if (!rect) return PortsSetUp() ? kPortsParm : kPortsNotSetUp;
  // Equal source and destination rects make both factors 1.
  const KvScaling same{*rect, *rect};
  return CPSChannelPortSuite::ReadPixels(port, rect, &same, memory);
}
int32_t PortsWriteToBase(void* port, const KvRect32* rect, const KvPixelMemoryDesc* memory) {
  return CPSChannelPortSuite::WritePixels(port, rect, memory);
}
int32_t PortsReadScaled(void* port, const KvRect32* rect, const KvScaling* scaling,
                        const KvPixelMemoryDesc* memory) {
  return CPSChannelPortSuite::ReadPixels(port, rect, scaling, memory);
}
int32_t PortsNew(void** port, const KvRect32* rect, int32_t depth, const void*) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!port || !rect) return kPortsParm;
  *port = CPSChannelPortSuite::NewPort(*rect, depth);
  // A null port becomes kPortsMemory whatever the cause: a depth other than 8 or 16, no free slot
  // id or no memory.
  return *port ? 0 : kPortsMemory;
}
int32_t PortsDispose(void** port) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!port || !*port) return kPortsParm;
  CPSChannelDesc* p = Lookup(*port);
  // DisposeHostPort ignores ports of the document, so passing one only clears the caller's
  // pointer. A port disposed of earlier is not found and ends the same way.
  if (p) CPSChannelPortSuite::DisposePort(p);
  *port = nullptr;
  return 0;
}
int32_t PortsRegister(const char* name, KvOperationProc proc, void* data) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  return CPSChannelPortSuite::RegisterOperation(name, proc, data);
}
int32_t PortsUnregister(const char* name, void** data) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  return CPSChannelPortSuite::UnregisterOperation(name, data);
}
int32_t PortsNotImplemented() { return KV_ERR_NOT_IMPLEMENTED; }

// The record's procedures.
int32_t RecordReadPixels(void* port, const KvScaling* scaling, const KvRect32* rect,
                         const KvPixelMemoryDesc* memory, KvRect32* wrote) {
  // The record's order is scaling, then rect, the reverse of ReadPixels, so the two change places
  // in the call below. Scaling may not be null here, though ReadPixels accepts that.
  if (!port || !scaling || !rect || !memory || !wrote) return kKvResultBadParameter;
  const int32_t status = CPSChannelPortSuite::ReadPixels(port, rect, scaling, memory);
  *wrote = *rect;
  return status;
}
int32_t RecordWriteBasePixels(void* port, const KvRect32* rect, const KvPixelMemoryDesc* memory) {
  return CPSChannelPortSuite::WritePixels(port, rect, memory);
}
// One descriptor serves for reading and writing, so a write port is its own read port.
int32_t RecordReadPortForWritePort(void** readPort, void* writePort) {
  if (!readPort) return kKvResultBadParameter;
  *readPort = writePort;
  return 0;
}

void* PortsProc(auto fn) { return reinterpret_cast<void*>(fn); }

}  // namespace

KvChannelPortsSuite* ChannelPortsSuiteTable() { return &gPortsSuite; }

void InitChannelPortSuite(void* owner) {
  // The position in this array is the slot a plug-in calls, so entries must not be reordered.
  void* const procs[kKvChannelPortSlots] = {
      PortsProc(&PortsCountLevels),
      PortsProc(&PortsGetDepth),
      PortsProc(&PortsGetDataBounds),
      PortsProc(&PortsGetWriteLimit),
      PortsProc(&PortsGetTilingGrid),
      PortsProc(&PortsFindSourceForLevel),
      PortsProc(&PortsFindDestinationForLevel),
      PortsProc(&PortsCanRead),
      PortsProc(&PortsCanWrite),
      PortsProc(&PortsReadFromLevel),
      PortsProc(&PortsWriteToBase),
      PortsProc(&PortsReadScaled),
      PortsProc(&CPSChannelPortSuite::FindSourceForScaledRead),
      PortsProc(&PortsNew),
      PortsProc(&PortsDispose),
      PortsProc(&PSChannelPortsSupportsOperation),
      PortsProc(&PSChannelPortsApplyOperation),
      PortsProc(&PortsRegister),
      PortsProc(&PortsUnregister),
      PortsProc(&PortsNotImplemented),
      PortsProc(&PortsNotImplemented),
      PortsProc(&PortsNotImplemented)};
  std::memcpy(gPortsSuite.procs, procs, sizeof procs);
  // Stored after the procedures are in place; a non-null owner is what turns PortsSetUp true.
  gPortsSuite.owner = owner;
}

void FillChannelPortProcs(KvProcTable* table) {
  *table = KvProcTable{};
  table->version = 1;
  table->count = 3;
  table->procs[0] = PortsProc(&RecordReadPixels);
  table->procs[1] = PortsProc(&RecordWriteBasePixels);
  table->procs[2] = PortsProc(&RecordReadPortForWritePort);
  // count announces 3 procedures, but the remaining slots are filled too, so that none is null.
  for (int i = 3; i < KV_TABLE_SLOTS; ++i) table->procs[i] = PortsProc(&PortsNotImplemented);
}

// rect fixes the size of the result and, scaled, the area it is read from; the first sample lands
// at (0, 0) of the caller's memory, not at rect's corner.
int32_t CPSChannelPortSuite::ReadPixels(void* port, const KvRect32* rect, const KvScaling* scaling,
                                        const KvPixelMemoryDesc* memory) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  CPSChannelDesc* p = Lookup(port);
  if (!p || !rect || !MemoryFits(memory)) return kPortsParm;
  const KvRect32 source = ScaledRect(*rect, scaling);
  if (p->owned) return ReadHostPort(p, source, *rect, *memory);
  if (Empty(*rect)) return 0;
  PortsPlane plane;
  if (!plane.Make(Width(*rect), Height(*rect), TargetSampleBytes())) return kPortsMemory;
  // The transfer goes into the plane first, so a failure leaves the caller's memory untouched.
  const int32_t status = TransferPlane(*p, source, &plane, false);
  if (status != 0) return status;
  CopyRows(plane, *memory, true);
  return 0;
}

int32_t CPSChannelPortSuite::WritePixels(void* port, const KvRect32* rect,
                                         const KvPixelMemoryDesc* memory) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  CPSChannelDesc* p = Lookup(port);
  if (!p || !rect || !MemoryFits(memory)) return kPortsParm;
  // A port without its write port is another layer's, the merged image or the selection: the
  // layer being filtered is the only one a run may change.
  if (!p->Writable()) return kPortsParm;
  // Writes take no scaling: rect is both the target area and the size of the caller's pixels.
  if (p->owned) return WriteHostPort(p, *rect, *memory);
  if (Empty(*rect)) return 0;
  PortsPlane plane;
  if (!plane.Make(Width(*rect), Height(*rect), TargetSampleBytes())) return kPortsMemory;
  CopyRows(plane, *memory, false);
  return TransferPlane(*p, *rect, &plane, true);
}

// Tells a filter which area a scaled read covers, using the same ScaledRect as ReadPixels but
// moving no pixels. The sides are narrowed to 16 bits, and bounds is the whole painting.
int32_t CPSChannelPortSuite::FindSourceForScaledRead(void* port, const KvRect32* rect,
                                                     const KvScaling* scaling, int32_t,
                                                     int32_t* level, KvRect32* source,
                                                     KvRect32* bounds) {
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!Lookup(port) || !rect || !level || !source || !bounds) return kPortsParm;
  const KvRect32 s = ScaledRect(*rect, scaling);
  *level = 0;
  *source = KvRect32{static_cast<int16_t>(s.top), static_cast<int16_t>(s.left),
                     static_cast<int16_t>(s.bottom), static_cast<int16_t>(s.right)};
  const DocumentShape& d = CurrentDocumentShape();
  *bounds = KvRect32{0, 0, d.height, d.width};
  return 0;
}

CPSChannelDesc* CPSChannelPortSuite::NewPort(const KvRect32& rect, int32_t depth) {
  return NewHostPort(rect, depth);
}

void CPSChannelPortSuite::DisposePort(CPSChannelDesc* port) { DisposeHostPort(port); }

// Samples that fall outside the port's buffer are skipped without an error, and a rect wholly
// outside returns 0 with nothing written.
int32_t CPSChannelPortSuite::WriteHostPort(CPSChannelDesc* port, const KvRect32& rect,
                                           const KvPixelMemoryDesc& memory) {
  if (!port || !port->owned || !memory.data) return kPortsParm;
  PortBuffer& b = *port->owned;
  KvRect32 inside;
  if (!ClipToBuffer(*port, rect, &inside)) return 0;
  // Where the clipped part starts in the caller's memory.
  const int64_t skipX = int64_t{inside.left} + port->bounds.left - rect.left;
  // With bounds.top 0 and rect.top -5, inside.top is 0 and the copy starts at row 5 of the
  // caller's memory.
  const int64_t skipY = int64_t{inside.top} + port->bounds.top - rect.top;
  // The memory has the painting's depth and the port its own, so the two sample sizes may differ
  // and each sample passes through Convert.
  const uint32_t from = static_cast<uint32_t>(memory.depth / 8);
  for (int32_t y = inside.top; y < inside.bottom; ++y)
    for (int32_t x = inside.left; x < inside.right; ++x) {
      const uint32_t v =
          LoadSample(MemoryAt(memory, skipX + (x - inside.left), skipY + (y - inside.top)), from);
      StoreSample(b.bytes.data() + static_cast<size_t>(y) * b.rowBytes +
                      static_cast<size_t>(x) * b.sampleBytes,
                  b.sampleBytes, Convert(v, from, b.sampleBytes));
    }
  b.valid = inside;
  return 0;
}

// Both rects are clipped first and the clipped sizes choose the path: equal sizes are copied
// sample by sample, others are resampled. If either rect lies wholly outside the buffer, the
// caller's memory stays as it was.
int32_t CPSChannelPortSuite::ReadHostPort(CPSChannelDesc* port, const KvRect32& source,
                                          const KvRect32& rect, const KvPixelMemoryDesc& memory) {
  if (!port || !port->owned || !memory.data) return kPortsParm;
  const PortBuffer& b = *port->owned;
  KvRect32 from, to;
  if (!ClipToBuffer(*port, source, &from)) return 0;
  if (!ClipToBuffer(*port, rect, &to)) return 0;
  const uint32_t out = static_cast<uint32_t>(memory.depth / 8);
  const int64_t fw = Width(from), fh = Height(from), tw = Width(to), th = Height(to);
  if (fw == tw && fh == th) {
    for (int64_t y = 0; y < th; ++y)
      for (int64_t x = 0; x < tw; ++x) {
        const uint8_t* s = b.bytes.data() + static_cast<size_t>(from.top + y) * b.rowBytes +
                           static_cast<size_t>(from.left + x) * b.sampleBytes;
        StoreSample(MemoryAt(memory, x, y), out,
                    Convert(LoadSample(s, b.sampleBytes), b.sampleBytes, out));
      }
    return 0;
  }
  // Resampled: eased bilinear samples, fixed point with 16 fraction bits.
  PortBuffer view;
  view.width = static_cast<int32_t>(fw);
  view.height = static_cast<int32_t>(fh);
  view.sampleBytes = b.sampleBytes;
  // The view keeps the full buffer's row stride although only fw samples of a row are valid. Its
  // bytes begin at the source corner, so its coordinates start at 0.
  view.rowBytes = b.rowBytes;
  view.valid = KvRect32{0, 0, view.height, view.width};
  view.bytes.assign(
      b.bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(from.top) * b.rowBytes +
                                                    static_cast<size_t>(from.left) * b.sampleBytes),
      b.bytes.end());
  // Shrinking 4 samples to 2 gives a step of 131072 and positions 1.0 and 3.0; stretching 2 to 4
  // gives 32768 and positions -0.5, 0, 0.5 and 1. Clipping left both spans at least 1, so the
  // divisor is never 0.
  const int64_t stepX = fw * 65536 / tw, stepY = fh * 65536 / th;
  int64_t py = FirstPosition(stepY);
  for (int64_t y = 0; y < th; ++y, py += stepY) {
    // Only the fraction is eased. The masks split negative positions downward: -32768 becomes
    // -65536 plus a fraction of 32768, which Ease keeps, so the sum is -32768 again.
    const int32_t ey =
        static_cast<int32_t>((py & ~int64_t{0xFFFF}) + Ease(static_cast<int32_t>(py & 0xFFFF)));
    int64_t px = FirstPosition(stepX);
    for (int64_t x = 0; x < tw; ++x, px += stepX) {
      const int32_t ex =
          static_cast<int32_t>((px & ~int64_t{0xFFFF}) + Ease(static_cast<int32_t>(px & 0xFFFF)));
      StoreSample(MemoryAt(memory, x, y), out,
                  Convert(SampleBilinear(view, ex, ey), b.sampleBytes, out));
    }
  }
  return 0;
}

// x and y are positions with 16 fraction bits. Only the size of valid is used, not its corner, so
// the samples must start at the buffer's first byte. Neighbours outside count as 0, so values fade
// out over the last sample at an edge.
uint32_t SampleBilinear(const PortBuffer& b, int32_t x, int32_t y) {
  const int32_t ix = x >> 16, iy = y >> 16;
  const int32_t w = b.valid.right - b.valid.left, h = b.valid.bottom - b.valid.top;
  if (ix < -1 || iy < -1 || ix >= w || iy >= h) return 0;
  auto at = [&](int32_t sx, int32_t sy) -> uint32_t {
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return 0;
    return LoadSample(b.bytes.data() + static_cast<size_t>(sy) * b.rowBytes +
                          static_cast<size_t>(sx) * b.sampleBytes,
                      b.sampleBytes);
  };
  auto toward = [](uint32_t a, uint32_t c, uint32_t f) {
    // The values are unsigned, so the smaller is taken from the larger and the step is rounded
    // alike both ways: halfway from 0 to 255 gives 127, and from 255 to 0 gives 128.
    return c >= a ? a + ((c - a) * f + 127) / 256 : a - ((a - c) * f + 127) / 256;
  };
  // Keeps the upper 8 of the 16 fraction bits, so a half becomes 128.
  const uint32_t fx = (static_cast<uint32_t>(x) >> 8) & 255u;
  const uint32_t fy = (static_cast<uint32_t>(y) >> 8) & 255u;
  const uint32_t top = toward(at(ix, iy), at(ix + 1, iy), fx);
  const uint32_t bottom = toward(at(ix, iy + 1), at(ix + 1, iy + 1), fx);
  return toward(top, bottom, fy);
}

// t stretches the mask from 0..255 to 0..256, so that a full mask gives exactly r: 127 stays 127,
// 128 becomes 129 and 255 becomes 256. With out 0, r 200 and m 128 the result is (129 * 200 + 127)
// / 256 = 101.
uint32_t MaskedBlend8(uint32_t out, uint32_t r, uint32_t m) {
  const uint32_t t = static_cast<uint32_t>((uint64_t{m} * 0x810101u) >> 23);
  if (r >= out) return out + (t * (r - out) + 127) / 256;
  return out - (t * (out - r) + 127) / 256;
}

// The mask is 8-bit although the samples are 16-bit; 255 gives exactly r. With out 1000, r 3000
// and m 127 the result is 1000 + 2000 * 128 / 256 = 2000. The difference is signed, so an r below
// out lowers the value.
uint32_t MaskedBlend16(uint32_t out, uint32_t r, uint32_t m) {
  const int64_t o = out, d = int64_t{r} - o;
  return static_cast<uint32_t>(o + d * (int64_t{m} + 1) / 256);
}

// Works without a set-up suite. Registered names must match exactly, while built-in names are
// compared by PSIsEqual.
int32_t PSChannelPortsSupportsOperation(const char* name, uint8_t* supported) {
  if (!name || !supported) return kPortsParm;
  *supported = 0;
  for (const char* known : kBuiltInOperations)
    if (PSIsEqual(name, known)) *supported = 1;
  for (const RegisteredOperation& op : Operations())
    if (op.name == name) *supported = 1;
  return 0;
}

// Drops the entries only; what their data points to is not freed here.
void ForgetRegisteredOperations() { Operations().clear(); }

// Duplicate names are kept: lookups take the first match, so the older entry wins until it is
// unregistered. proc must not be null because it is later called without a test.
int32_t CPSChannelPortSuite::RegisterOperation(const char* name, KvOperationProc proc, void* data) {
  if (!name || !proc) return kPortsParm;
  auto& ops = Operations();
  if (ops.size() == ops.capacity()) {
    std::vector<RegisteredOperation> grown;
    // An empty list asks for room for 4 entries, and a full list of 4 asks for 12.
    grown.reserve(ops.size() * 2 + 4);
    for (auto& op : ops) grown.push_back(std::move(op));
    ops.swap(grown);
  }
  ops.push_back(RegisteredOperation{name, proc, data});
  return 0;
}

// Removes the first match, which can uncover a later entry of the same name. An unknown name also
// returns 0 but leaves data unset, so the status does not tell whether anything was removed.
int32_t CPSChannelPortSuite::UnregisterOperation(const char* name, void** data) {
  if (!name || !data) return kPortsParm;
  auto& ops = Operations();
  for (auto it = ops.begin(); it != ops.end(); ++it) {
    if (it->name == name) {
      *data = it->data;
      ops.erase(it);
      // erase invalidates the iterator, so the loop has to end here.
      break;
    }
  }
  return 0;
}

// Rows must have no padding, since the samples are moved as one block of width * height. The
// service works on a copy, so b keeps its pixels when the blur fails.
int32_t CPSChannelPortSuite::OpGaussianBlur(PortBuffer& b, const void* parameters) {
  if (!parameters) return kPortsNoOperation;
  int32_t fixed;
  std::memcpy(&fixed, parameters, 4);
  // The parameter has 16 fraction bits: 163840 is a radius of 2.5.
  const double radius = fixed / 65536.0;
  const size_t count = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
  if (b.sampleBytes == 2) {
    std::vector<uint16_t> samples(count);
    std::memcpy(samples.data(), b.bytes.data(), count * 2);
    if (Services().blur16(samples.data(), b.width, b.height, static_cast<uint32_t>(b.width) * 2,
                          radius) != 0)
      return kPortsBlurFailed;
    std::memcpy(b.bytes.data(), samples.data(), count * 2);
    return 0;
  }
  std::vector<uint16_t> wide(count);
  // Times 257 maps 255 to 65535 and 1 to 257. The shift below returns an unchanged sample exactly:
  // 257 >> 8 is 1.
  for (size_t i = 0; i < count; ++i) wide[i] = static_cast<uint16_t>(b.bytes[i] * 257u);
  if (Services().blur16(wide.data(), b.width, b.height, static_cast<uint32_t>(b.width) * 2,
                        radius) != 0)
    return kPortsBlurFailed;
  for (size_t i = 0; i < count; ++i) b.bytes[i] = static_cast<uint8_t>(wide[i] >> 8);
  return 0;
}

// For built-in operations all reads finish before the single write, so input and output may be the
// same port, and an error before that write leaves the output as it was.
int32_t PSChannelPortsApplyOperation(const char* name, void* input, void* output, void* mask,
                                     void* parameters, const KvRect32* given) {
  if (!name) return kPortsParm;
  const DocumentShape& d = CurrentDocumentShape();
  const KvRect32 rect =
      given ? *given
            : KvRect32{0, 0, static_cast<int16_t>(d.height), static_cast<int16_t>(d.width)};
  // Registered operations come first, so one can take the place of a built-in of the same name,
  // and its procedure is called even for an empty rect. Returning at once keeps the loop off the
  // list, which the procedure may change.
  for (const RegisteredOperation& op : Operations())
    if (op.name == name) return op.proc(input, output, mask, parameters, &rect, op.data);
  if (Empty(rect)) return 0;
  if (!PortsSetUp()) return kPortsNotSetUp;
  if (!input || !output) return 0;
  const int32_t w = static_cast<int32_t>(Width(rect)), h = static_cast<int32_t>(Height(rect));
  const uint32_t sample = TargetSampleBytes();
  const KvScaling same{rect, rect};
  PortsPlane maskPlane;
  bool masked = false;
  if (mask && maskPlane.Make(w, h, sample)) {
    // The scratch memory is described at the painting's depth with packed samples, so MemoryFits
    // accepts it and CopyRows can move whole rows.
    const KvPixelMemoryDesc m{maskPlane.bytes, static_cast<int32_t>(maskPlane.rowBytes * 8),
                              static_cast<int32_t>(sample * 8), 0, d.bitsPerChannel};
    masked = CPSChannelPortSuite::ReadPixels(mask, &rect, &same, &m) == 0;
  }
  PortBuffer in;
  in.width = w;
  in.height = h;
  in.sampleBytes = sample;
  in.rowBytes = static_cast<uint32_t>(w) * sample;
  in.valid = KvRect32{0, 0, h, w};
  in.bytes.assign(static_cast<size_t>(in.rowBytes) * static_cast<size_t>(h), 0);
  const KvPixelMemoryDesc inMemory{in.bytes.data(), static_cast<int32_t>(in.rowBytes * 8),
                                   static_cast<int32_t>(sample * 8), 0, d.bitsPerChannel};
  int32_t status = CPSChannelPortSuite::ReadPixels(input, &rect, &same, &inMemory);
  if (status != 0) return status;
  if (PSIsEqual(name, "Photoshop Gaussian Blur Filter")) {
    status = CPSChannelPortSuite::OpGaussianBlur(in, parameters);
    if (status != 0) return status;
  } else if (PSIsEqual(name, "Photoshop Set Pixels")) {
    if (!parameters) return kPortsNoOperation;
    uint32_t value;
    // Copied as 32 bits and then cut to the sample size: 0x1FF sets 0xFF in an 8-bit painting.
    std::memcpy(&value, parameters, 4);
    for (size_t i = 0; i < in.bytes.size(); i += sample)
      StoreSample(in.bytes.data() + i, sample, sample == 1 ? value & 255u : value & 0xFFFFu);
  } else if (!PSIsEqual(name, "Photoshop Minimum Filter") &&
             !PSIsEqual(name, "Photoshop Maximum Filter") &&
             !PSIsEqual(name, "Photoshop Median Filter") &&
             !PSIsEqual(name, "Photoshop Copy Pixels")) {
    // Reached after the input was read, so a bad input port is reported ahead of an unknown name.
    return kPortsNoOperation;
  }
  if (!masked) return CPSChannelPortSuite::WritePixels(output, &rect, &inMemory);
  std::vector<uint8_t> out(in.bytes.size());
  const KvPixelMemoryDesc outMemory{out.data(), static_cast<int32_t>(in.rowBytes * 8),
                                    static_cast<int32_t>(sample * 8), 0, d.bitsPerChannel};
  // The output's present pixels are the backdrop of the blend, so they are read before anything is
  // written.
  status = CPSChannelPortSuite::ReadPixels(output, &rect, &same, &outMemory);
  if (status != 0) return status;  // nothing is written
  for (size_t i = 0, n = out.size() / sample; i < n; ++i) {
    // The mask is brought to 8 bits at either depth, the range both blends expect.
    const uint32_t m =
        sample == 1 ? maskPlane.bytes[i] : Sample8From16(LoadSample(maskPlane.bytes + i * 2, 2));
    const uint32_t o = LoadSample(out.data() + i * sample, sample);
    const uint32_t r = LoadSample(in.bytes.data() + i * sample, sample);
    StoreSample(out.data() + i * sample, sample,
                sample == 1 ? MaskedBlend8(o, r, m) : MaskedBlend16(o, r, m));
  }
  return CPSChannelPortSuite::WritePixels(output, &rect, &outMemory);
}

}  // namespace runner
