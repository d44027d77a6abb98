/*
 * Runs one filter plug-in from loading its module to unloading it, through a record that the
 * session and the plug-in both write. Run fills the record and calls the entry with one selector
 * after another; before each continue call it turns the rectangles the plug-in left there into
 * buffers. Input and mask pixels are fetched by a blocking request into their own regions of the
 * shared mapping, while output points straight into the working image in that mapping. Callbacks
 * that get no session argument find it through gCurrent, which Run sets and EndRun clears, so one
 * session runs at a time.
 */
#include "plugins/runner/RunnerFilter.h"

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

#include "plugins/runner/RunnerChannel.h"
#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/ChannelDescs.h"
#include "plugins/runner/tables/ChannelPorts.h"
#include "plugins/runner/tables/HandleTable.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

using runnerproto::Record;

constexpr int32_t kBadParameter = 6;
constexpr int32_t kFixedOne = 65536;
constexpr int16_t kTile = 256;

FilterSession* gCurrent = nullptr;

uint8_t TestAbortProc() { return gCurrent ? gCurrent->TestAbort() : 0; }
void ProgressProc(int32_t done, int32_t total) {
  if (gCurrent) gCurrent->UpdateProgress(done, total);
}
int16_t AdvanceStateProc() { return gCurrent ? gCurrent->AdvanceState() : 0; }
void HostProc(int16_t, intptr_t*) {}
void ProcessEventProc(void*) {}

KvRect32 Widen(const KvRect16& r) { return {r.top, r.left, r.bottom, r.right}; }

// A coordinate times a 16.16 rate, rounded half away from zero.
int64_t Scaled(int32_t v, int32_t rate) {
  // Example: 3 at rate 32768 (one half) gives 98304, plus 32768 is 131072, divided by 65536 is 2;
  // -3 gives -2. Working on the magnitude keeps the rounding symmetric, as integer division cuts
  // towards zero.
  const int64_t p = static_cast<int64_t>(v) * rate;
  const int64_t q = ((p < 0 ? -p : p) + kFixedOne / 2) / kFixedOne;
  return p < 0 ? -q : q;
}

int16_t Narrow(int32_t v) { return static_cast<int16_t>(v); }

uint64_t RoundRow(uint64_t bytes) { return runnerproto::RoundRow(bytes); }

// The program hears of every rectangle the runner refused: a run with one does not succeed.
int32_t Refuse(runnerproto::Refused what) {
  // Sent without waiting for an answer; the caller passes the returned code on as its own failure.
  Record r;
  r.kind = runnerproto::kRefusal;
  r.values[0] = what;
  Send(r);
  return kBadParameter;
}

}  // namespace

FilterSession* FilterSession::Current() { return gCurrent; }

// The abort flag is the first word of the mapping, so the mapping must be aligned for it and must
// outlive the session.
FilterSession::FilterSession(const RunSetUp& setUp, uint8_t* mapping,
                             const runnerproto::Layout& layout)
    : setUp_(setUp),
      mapping_(mapping),
      layout_(layout),
      sharedAbort_(reinterpret_cast<std::atomic<uint32_t>*>(mapping)) {}

// Two sources count: abort_, which the session sets for itself, and the shared word, which can
// change at any moment without a record being received.
bool FilterSession::Aborted() const { return abort_ != 0 || sharedAbort_->load() != 0; }

uint8_t FilterSession::TestAbort() {
  if (Aborted()) return 1;
  // The program runs its ticks on its own; the plug-in only gives the processor up.
  sched_yield();
  return 0;
}

void FilterSession::UpdateProgress(int32_t done, int32_t total) {
  Record r;
  r.kind = runnerproto::kProgress;
  r.SetSigned(0, done);
  r.SetSigned(1, total);
  Send(r);
  // Latches the abort in the session, so it holds from here on whatever the shared word says
  // later.
  if (TestAbort()) abort_ = 1;
}

// Lets the plug-in get its next buffers without returning from its entry: it changes the
// rectangles in the record, calls this, and finds the new pointers in the same record. Any failed
// preparation is reported to it as lack of memory.
int16_t FilterSession::AdvanceState() {
  if (Aborted()) return kKvResultCancelled;
  return PrepareBuffers() != 0 ? kKvResultNoMemory : 0;
}

void FilterSession::SetUpRecord() {
  const int32_t bpp = setUp_.bitsPerPixel, bpc = setUp_.bitsPerChannel;
  // Sorts the pixel layouts by bits per pixel and per channel: 8 is gray, 16/16 is 16-bit gray,
  // 32/16 is 16-bit gray with alpha, 64 is 16-bit colour with alpha, and 16/8 is gray with alpha.
  // What remains, such as 32/8, counts as 8-bit colour with alpha.
  bool gray = true, alpha = true, wide16 = false;
  if (bpp == 8) {
    alpha = false;
  } else if (bpp == 16 && bpc == 16) {
    alpha = false;
    wide16 = true;
  } else if (bpp == 32 && bpc == 16) {
    wide16 = true;
  } else if (bpp == 64) {
    gray = false;
    wide16 = true;
  } else if (!(bpp == 16 && bpc == 8)) {
    gray = false;
  }
  sampleBytes_ = wide16 ? 2 : 1;
  // Channels stored in the layer, alpha included: 32/8 gives 4 and 32/16 gives 2. The planes
  // offered to the plug-in, worked out below, can be fewer.
  channels_ = bpc > 0 ? std::clamp(bpp / bpc, 1, 4) : 4;
  pixelBytes_ = (setUp_.flags & runnerproto::kFlagPacked) ? 3 : 4;
  const int32_t colourChannels = gray ? 1 : 3;
  const int32_t c = setUp_.filterCase;
  // Alpha is offered as a plane to filter only in the two transparent cases. An 8-bit colour layer
  // with alpha then shows 4 planes, and 3 otherwise.
  transparent_ = alpha && (c == kKvCaseTransparentImage || c == kKvCaseTransparentSelection);
  const int32_t planes = colourChannels + (transparent_ ? 1 : 0);
  // These are for the 16-bit fields of the record; big_ carries the same sizes in 32 bits.
  const int16_t w = Narrow(setUp_.width), h = Narrow(setUp_.height);

  record_ = KvFilterRecord{};
  big_ = KvBigDocumentData{};
  InitFilterCallbackTables(this);
  FillTables(&record_);
  record_.serialNumber = static_cast<int32_t>(KV_CODE('Q', 'l', 'm', 'S'));
  record_.abortProc = &TestAbortProc;
  record_.progressProc = &ProgressProc;
  // Parameters that are present but empty still ask for a handle of size 0, which keeps them apart
  // from having no parameters.
  if (setUp_.hasParameters) {
    record_.parameters = NewHandle(static_cast<int32_t>(setUp_.parameters.size()));
    if (record_.parameters && !setUp_.parameters.empty())
      std::memcpy(record_.parameters->data, setUp_.parameters.data(), setUp_.parameters.size());
  }
  record_.imageSize = {h, w};
  record_.planes = Narrow(planes);
  record_.filterRect = {0, 0, h, w};
  auto component = [](uint32_t colour, int shift) {
    return static_cast<uint8_t>((colour >> shift) & 255u);
  };
  auto wide = [&](uint32_t colour) {
    // Multiplying by 257 repeats the byte in both halves, so the full range is reached: 255
    // becomes 65535 and 128 becomes 32896.
    return KvColour16{static_cast<uint16_t>(component(colour, 16) * 257u),
                      static_cast<uint16_t>(component(colour, 8) * 257u),
                      static_cast<uint16_t>(component(colour, 0) * 257u)};
  };
  record_.background = wide(setUp_.background);
  record_.foreground = wide(setUp_.foreground);
  const uint32_t bg = setUp_.background, fg = setUp_.foreground;
  const uint8_t back[4] = {component(bg, 16), component(bg, 8), component(bg, 0), 255};
  const uint8_t fore[4] = {component(fg, 16), component(fg, 8), component(fg, 0), 255};
  std::memcpy(record_.backColor, back, 4);
  std::memcpy(record_.foreColor, fore, 4);
  record_.haveMask = setUp_.selection ? 1 : 0;
  record_.autoMask = (setUp_.flags & runnerproto::kFlagAutoMask) ? 1 : 0;
  record_.hostSig = KV_CODE('8', 'B', 'I', 'M');
  record_.hostProc = &HostProc;
  record_.imageMode = gray ? 1 : 3;
  record_.imageHRes = record_.imageVRes = setUp_.resolution;
  record_.floatCoord = {0, 0};
  record_.wholeSize = {h, w};
  platformData_[0] = setUp_.window;
  record_.platformData = platformData_;
  record_.processEvent = &ProcessEventProc;
  record_.advanceState = &AdvanceStateProc;
  // 65536 is 1.0 in 16.16, so one buffer pixel stands for one layer pixel until the plug-in
  // changes the rate.
  record_.inputRate = record_.maskRate = kFixedOne;
  record_.inLayerPlanes = record_.outLayerPlanes = record_.absLayerPlanes = Narrow(colourChannels);
  record_.inTransparencyMask = record_.outTransparencyMask = transparent_ ? 1 : 0;
  record_.absTransparencyMask = alpha ? 1 : 0;
  // Starting values that the plug-in may overwrite. The plane bytes are compared with sampleBytes_
  // when buffers are prepared, and a different value is refused; the column bytes are written anew
  // with each buffer.
  record_.inPlaneBytes = record_.outPlaneBytes = bpc / 8;
  record_.inColumnBytes = record_.outColumnBytes = planes * (bpc / 8);
  record_.inTileHeight = record_.inTileWidth = kTile;
  record_.outTileHeight = record_.outTileWidth = kTile;
  record_.absTileHeight = record_.absTileWidth = kTile;
  record_.maskTileHeight = record_.maskTileWidth = kTile;
  record_.plugInRef = this;
  record_.depth = bpc;
  record_.filterCase = c;
  record_.samplingSupport = 1;
  big_.imageSize32 = {setUp_.height, setUp_.width};
  big_.wholeSize32 = {setUp_.height, setUp_.width};
  big_.floatCoord32 = {0, 0};
  big_.filterRect32 = {0, 0, setUp_.height, setUp_.width};
  // The record points into the session itself, here and at platformData_, so the session must not
  // be moved or copied over while the plug-in runs.
  record_.bigDocumentData = &big_;
  DocumentShape document;
  document.width = setUp_.width;
  document.height = setUp_.height;
  document.bitsPerPixel = bpp;
  document.bitsPerChannel = bpc;
  document.layerIndex = setUp_.layerIndex;
  document.imageMode = record_.imageMode;
  document.resolution = setUp_.resolution;
  document.transparencyFiltered = transparent_;
  document.selection = setUp_.selection != 0;
  RebuildDocumentDescription(document);
}

void FilterSession::Call(int16_t selector, int16_t* result) {
  entry_(selector, &record_, &data_, result);
}

// The plug-in chooses the set of rectangles by setting the flag in big_. It is looked up on every
// call, so a plug-in can turn it on during any selector and the 16-bit fields are ignored from
// then on.
KvRect32 FilterSession::InRect() const {
  return big_.PluginUsing32BitCoordinates ? big_.inRect32 : Widen(record_.inRect);
}
KvRect32 FilterSession::OutRect() const {
  return big_.PluginUsing32BitCoordinates ? big_.outRect32 : Widen(record_.outRect);
}
KvRect32 FilterSession::MaskRect() const {
  return big_.PluginUsing32BitCoordinates ? big_.maskRect32 : Widen(record_.maskRect);
}

// Blocks until the pixels are in the mapping and returns the status from the reply, 0 for success.
// The rectangle is in layer coordinates, while width and height are those of the buffer; they
// differ when a rate is not 1.0. Mask samples are one byte whatever the layer's depth.
int32_t FilterSession::Transfer(uint32_t region, int32_t first, int32_t last, int32_t mode,
                                const KvRect32& rect, int32_t selection, int32_t width,
                                int32_t height, int32_t planes, uint32_t rowBytes) {
  Record r;
  r.kind = runnerproto::kTransfer;
  r.values[runnerproto::kTransferRegion] = region;
  r.SetSigned(runnerproto::kTransferFirstPlane, first);
  r.SetSigned(runnerproto::kTransferLastPlane, last);
  r.SetSigned(runnerproto::kTransferMode, mode);
  r.SetSigned(runnerproto::kTransferLeft, rect.left);
  r.SetSigned(runnerproto::kTransferTop, rect.top);
  r.SetSigned(runnerproto::kTransferRight, rect.right);
  r.SetSigned(runnerproto::kTransferBottom, rect.bottom);
  r.SetSigned(runnerproto::kTransferSelection, selection);
  r.SetSigned(runnerproto::kTransferWidth, width);
  r.SetSigned(runnerproto::kTransferHeight, height);
  r.SetSigned(runnerproto::kTransferPlanes, planes);
  r.values[runnerproto::kTransferSampleBytes] =
      region == runnerproto::kRegionMask ? 1u : static_cast<uint32_t>(sampleBytes_);
  r.values[runnerproto::kTransferRowBytes] = rowBytes;
  r.values[runnerproto::kTransferOffset] = 0;
  return Ask(r).Signed(0);
}

// Checks the buffer size unscaled and the source rectangle scaled. With rate 131072, a rectangle
// from 0 to 100 reads the layer from 0 to 200 into a buffer 100 wide, so the layer must be at
// least 200 wide. A rate of 0 is taken as 1.0, and a rectangle that scales down to nothing fails.
// The sums are in 64 bits so that extreme coordinates cannot wrap.
bool FilterSession::ScaledInside(const KvRect32& r, int32_t rate, KvRect32* scaled) const {
  if (rate == 0) rate = kFixedOne;
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  const int64_t left = Scaled(r.left, rate), top = Scaled(r.top, rate);
  const int64_t right = Scaled(r.right, rate), bottom = Scaled(r.bottom, rate);
  // The buffer lies in a region of the layer's size, and the pixels come from the layer.
  if (w > setUp_.width || h > setUp_.height || left < 0 || top < 0 || right > setUp_.width ||
      bottom > setUp_.height || left >= right || top >= bottom)
    return false;
  *scaled = KvRect32{static_cast<int32_t>(top), static_cast<int32_t>(left),
                     static_cast<int32_t>(bottom), static_cast<int32_t>(right)};
  return true;
}

// Both ends are inclusive: planes 0 to 3 of a 4-channel layer fit, while lo 2 with hi 1 counts 0
// planes and does not.
bool FilterSession::PlanesFit(int32_t lo, int32_t hi) const {
  const int32_t planes = hi - lo + 1;
  return planes >= 1 && planes <= channels_ && hi < channels_ && lo >= 0;
}

int32_t FilterSession::PrepareInput() {
  const KvRect32 r = InRect();
  // Asking for no input is a success: the pointer is cleared so that the plug-in does not read the
  // buffer of an earlier step.
  if (!Requested(r)) {
    record_.inData = nullptr;
    record_.inRowBytes = record_.inColumnBytes = 0;
    return 0;
  }
  const int32_t lo = record_.inLoPlane, hi = record_.inHiPlane;
  const int32_t planes = hi - lo + 1;
  if (!PlanesFit(lo, hi) || record_.inPlaneBytes != sampleBytes_)
    return Refuse(runnerproto::kRefusedInput);
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  KvRect32 scaled;
  if (!ScaledInside(r, record_.inputRate, &scaled)) return Refuse(runnerproto::kRefusedInput);
  // The checks above bound this product: the width by the layer's, the planes by its channels.
  // They must stay ahead of the memset, which writes into the mapping on the strength of it.
  const uint64_t rowBytes = RoundRow(static_cast<uint64_t>(w) * static_cast<uint64_t>(planes) *
                                     static_cast<uint64_t>(sampleBytes_));
  uint8_t* data = mapping_ + layout_.input;
  // Clears the buffer first, so pixels the transfer does not fill read as zero and not as those of
  // the step before.
  std::memset(data, 0, static_cast<size_t>(rowBytes * static_cast<uint64_t>(h)));
  const int32_t status =
      Transfer(runnerproto::kRegionInput, lo, hi, 1, scaled, 0, static_cast<int32_t>(w),
               static_cast<int32_t>(h), planes, static_cast<uint32_t>(rowBytes));
  if (status != 0) return status;
  // The record is changed once the transfer has succeeded, so new pointers and strides appear
  // together with their pixels.
  record_.inColumnBytes = sampleBytes_ * planes;
  record_.inData = data;
  record_.inRowBytes = static_cast<int32_t>(rowBytes);
  return 0;
}

int32_t FilterSession::PrepareOutput() {
  const KvRect32 r = OutRect();
  if (!Requested(r)) {
    record_.outData = nullptr;
    record_.outRowBytes = record_.outColumnBytes = 0;
    return 0;
  }
  const int32_t lo = record_.outLoPlane, hi = record_.outHiPlane;
  const int32_t planes = hi - lo + 1;
  // The program takes back only the rectangles it heard of: it judges each with its planes, and
  // switches the image to planes itself when one plane is asked for, which is waited for.
  const bool switching = planes == 1 && channels_ > 1 && !planar_;
  // Goes out before the checks below, so the program hears of a rectangle even when the runner
  // then refuses it.
  Record ask;
  ask.kind = runnerproto::kOutput;
  ask.SetSigned(runnerproto::kOutputLeft, r.left);
  ask.SetSigned(runnerproto::kOutputTop, r.top);
  ask.SetSigned(runnerproto::kOutputRight, r.right);
  ask.SetSigned(runnerproto::kOutputBottom, r.bottom);
  ask.SetSigned(runnerproto::kOutputLoPlane, lo);
  ask.SetSigned(runnerproto::kOutputHiPlane, hi);
  ask.SetSigned(runnerproto::kOutputPlaneBytes, record_.outPlaneBytes);
  // The flag has to agree with the branch below: Ask waits for a reply, and a reply left unread
  // after Send would be taken for the answer to the next request.
  ask.values[runnerproto::kOutputAnswer] = switching ? 1u : 0u;
  if (switching) {
    const Record answer = Ask(ask);
    // The refusal came from the program itself, so no refusal record goes back to it.
    if (answer.Signed(0) != 0) return kBadParameter;
    // Once set, this turns switching off for the rest of the session, and later output requests go
    // out without waiting.
    planar_ = answer.values[1] != 0;
  } else {
    Send(ask);
  }
  // A pointer outside the working image would let the plug-in write anywhere: checked here too.
  if (!PlanesFit(lo, hi) || r.left < 0 || r.top < 0 || r.right > setUp_.width ||
      r.bottom > setUp_.height || record_.outPlaneBytes != sampleBytes_)
    return Refuse(runnerproto::kRefusedOutput);
  const uint64_t width = static_cast<uint64_t>(setUp_.width);
  const uint64_t height = static_cast<uint64_t>(setUp_.height);
  const uint64_t left = static_cast<uint64_t>(r.left), top = static_cast<uint64_t>(r.top);
  const uint64_t w = static_cast<uint64_t>(r.right - r.left);
  const uint64_t h = static_cast<uint64_t>(r.bottom - r.top);
  uint64_t column, offset, rowBytes;
  // Planar images hold one whole plane after another. For a 100 by 50 layer of 8-bit samples,
  // plane 2 at left 10, top 3 starts at 310 + 2 * 5000 = 10310 with rows of 100 bytes. Interleaved
  // at 4 bytes a pixel, plane 1 at the same place starts at 310 * 4 + 1 = 1241 with rows of 400.
  if (planar_) {
    column = static_cast<uint64_t>(sampleBytes_) * static_cast<uint64_t>(planes);
    offset = (width * top + left) * column + width * height * static_cast<uint64_t>(lo) * column;
    rowBytes = width * column;
  } else {
    column = static_cast<uint64_t>(pixelBytes_);
    offset = (width * top + left) * column + static_cast<uint64_t>(lo);
    rowBytes = width * column;
  }
  // The image region ends where the input region begins. The last row counts by the rectangle's
  // width and not a full stride, since the rectangle may stop short of the row's end.
  const uint64_t imageBytes = layout_.input - layout_.image;
  if (offset + rowBytes * (h - 1) + w * column > imageBytes)
    return Refuse(runnerproto::kRefusedOutput);
  record_.outColumnBytes = static_cast<int32_t>(column);
  record_.outData = mapping_ + layout_.image + offset;
  record_.outRowBytes = static_cast<int32_t>(rowBytes);
  return 0;
}

int32_t FilterSession::PrepareMask() {
  const KvRect32 r = MaskRect();
  // Without a selection the plug-in gets a null mask even when it asked for one, and the run goes
  // on.
  if (!Requested(r) || !setUp_.selection) {
    record_.maskData = nullptr;
    record_.maskRowBytes = 0;
    return 0;
  }
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  KvRect32 scaled;
  if (!ScaledInside(r, record_.maskRate, &scaled)) return Refuse(runnerproto::kRefusedMask);
  const uint64_t rowBytes = RoundRow(static_cast<uint64_t>(w));
  uint8_t* data = mapping_ + layout_.mask;
  std::memset(data, 0, static_cast<size_t>(rowBytes * static_cast<uint64_t>(h)));
  const int32_t status =
      Transfer(runnerproto::kRegionMask, 0, 0, 1, scaled, 1, static_cast<int32_t>(w),
               static_cast<int32_t>(h), 1, static_cast<uint32_t>(rowBytes));
  if (status != 0) return status;
  record_.maskData = data;
  record_.maskRowBytes = static_cast<int32_t>(rowBytes);
  return 0;
}

// Stops at the first failure, so the later buffers keep what the record held for them before.
int32_t FilterSession::PrepareBuffers() {
  int32_t status = PrepareInput();
  if (status == 0) status = PrepareOutput();
  if (status == 0) status = PrepareMask();
  return status;
}

int32_t FilterSession::WriteWorkingPlane(int32_t plane, int32_t left, int32_t top, int32_t width,
                                         int32_t height, const uint8_t* data, uint32_t rowBytes) {
  // The edges are added in 64 bits, so a large left plus width cannot wrap round and pass.
  if (plane < 0 || plane >= channels_ || left < 0 || top < 0 || width < 1 || height < 1 ||
      int64_t{left} + width > setUp_.width || int64_t{top} + height > setUp_.height)
    return -1;
  // A packed image gives back no transparency.
  if (!planar_ && plane >= pixelBytes_) return -1;
  const uint64_t w = static_cast<uint64_t>(setUp_.width), h = static_cast<uint64_t>(setUp_.height);
  const uint64_t sample = static_cast<uint64_t>(sampleBytes_);
  uint8_t* image = mapping_ + layout_.image;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint64_t px = static_cast<uint64_t>(left + x), py = static_cast<uint64_t>(top + y);
      // Planar, sample x 10, y 3 of plane 2 in a 100 by 50 image of 8-bit samples lies at 2 * 5000
      // + 310 = 10310; interleaved at 4 bytes a pixel it lies at 310 * 4 + 2 = 1242.
      const uint64_t at = planar_ ? (static_cast<uint64_t>(plane) * w * h + py * w + px) * sample
                                  : (py * w + px) * static_cast<uint64_t>(pixelBytes_) * sample +
                                        static_cast<uint64_t>(plane) * sample;
      // The source is indexed from the rectangle's own corner, not the image's. Copying bytes
      // avoids any demand on the alignment of the plug-in's data for 2-byte samples.
      std::memcpy(image + at,
                  data + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * sample,
                  static_cast<size_t>(sample));
    }
  return 0;
}

// The text is a counted string: the first byte is its length, so it holds at most 255 bytes and
// needs no terminator.
std::string FilterSession::ErrorText() const {
  const uint8_t* text = record_.errorString;
  if (!text || text[0] == 0) return {};
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

RunOutcome FilterSession::Run() {
  // Has to come before the first call into the plug-in, because the callbacks answer 0 or do
  // nothing while no session is current.
  gCurrent = this;
  SetUpRecord();
  RunOutcome out;
  // RTLD_NOW makes a module with unresolved symbols fail here instead of in the middle of a run.
  void* module = dlopen(setUp_.module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    EndRun();
    out.status = kBadParameter;
    return out;
  }
  entry_ = reinterpret_cast<KvFilterEntry>(dlsym(module, setUp_.entry.c_str()));
  if (!entry_) {
    EndRun();
    dlclose(module);
    out.status = 8;
    return out;
  }
  data_ = 0;
  // Both sets start empty, so a plug-in that sets no rectangle during start goes straight to
  // finish.
  record_.inRect = record_.outRect = record_.maskRect = KvRect16{};
  big_.inRect32 = big_.outRect32 = big_.maskRect32 = KvRect32{};
  int16_t result = 0;
  bool finished = false;
  bool keptContinue = false;
  // The parameters call is made for a fresh run; otherwise the plug-in starts at prepare with what
  // the record already holds.
  if (setUp_.flags & runnerproto::kFlagFresh) {
    Call(kKvSelectorParameters, &result);
    if (result == kKvResultCancelled) {
      // The plug-in's own options were cancelled: nothing runs.
      abort_ = 1;
      finished = true;
    } else if (result != 0) {
      finished = true;
    }
  }
  bool callFinish = false;
  if (!finished) {
    record_.maxSpace = AvailableSpace();
    result = 0;
    Call(kKvSelectorPrepare, &result);
    if (result == 0) {
      // In 64 bits: a large layer would wrap the product in 32.
      const int64_t need =
          16 * int64_t{record_.planes} * record_.imageSize.h * record_.imageSize.v +
          record_.bufferSpace;
      // A layer of 8000 by 8000 with 3 planes needs 16 * 3 * 64000000 = 3072000000 bytes, which
      // the 32-bit field cannot hold, so it becomes 2147483647.
      const int32_t capped = static_cast<int32_t>(std::min<int64_t>(need, 0x7FFFFFFF));
      record_.maxSpace = std::max(AvailableSpace(), capped);
      Call(kKvSelectorStart, &result);
      // Finish is owed to the plug-in once start has succeeded, and not when prepare or start
      // failed.
      callFinish = result == 0;
    }
  }
  if (callFinish) {
    // The plug-in ends the loop by leaving all three rectangles empty; one that still asks for
    // something gets another continue call. Abort is checked on both sides of the call, so a
    // cancel during it stops the next step.
    while (Requested(InRect()) || Requested(OutRect()) || Requested(MaskRect())) {
      if (Aborted()) break;
      // result is still 0 on this way out, so the code from finish takes its place below.
      if (PrepareBuffers() != 0) break;
      Call(kKvSelectorContinue, &result);
      if (result != 0) {
        keptContinue = true;
        break;
      }
      if (Aborted()) break;
    }
    int16_t finish = 0;
    // Reached after an abort or a failed step too, giving the plug-in its chance to release what
    // start set up.
    Call(kKvSelectorFinish, &finish);
    // Lack of memory reported at this late point does not fail the run.
    if (finish == kKvResultNoMemory) finish = 0;
    // An error or cancel from continue outranks whatever finish returned.
    if (!keptContinue) result = finish;
  }
  // From here on a result of 1 and an abort from either source count as the same cancel, which
  // ends in status 4.
  if (Aborted() || result == 1) result = kKvResultCancelled;
  // Texts and handles are read before the module goes: both may live in its memory.
  if (result == 0 || result == kKvResultCancelled) {
    out.status = (Aborted() || result == kKvResultCancelled) ? 4 : 0;
  } else if (Aborted()) {
    out.status = 4;
  } else {
    out.freeParameters = true;
    out.report = true;
    out.result = result;
    out.errorText = ErrorText();
    if (out.errorText.size() > runnerproto::kMaxErrorBytes)
      out.errorText.resize(runnerproto::kMaxErrorBytes);
    // After an error the parameters are not kept. The field is cleared with the handle, so the
    // reads below do not meet a disposed one.
    DisposeHandle(record_.parameters);
    record_.parameters = nullptr;
  }
  // The plug-in can have replaced or disposed of the handle in the record, so it is looked up as
  // live before it counts as something to keep.
  out.keepParameters = IsLiveHandle(record_.parameters) && !out.freeParameters;
  out.parameters = HandleBytes(record_.parameters);
  // Parameters that are too long are dropped whole: a cut block would be no use to the plug-in,
  // and a record with a payload past the bound cannot be followed by the receiver.
  if (out.parameters.size() > runnerproto::kMaxPayload) {
    out.parameters.clear();
    out.keepParameters = false;
  }
  // The cleanup comes before the module is closed, since what it releases may still refer to the
  // module's memory. The results were copied into out above and survive both.
  EndRun();
  dlclose(module);
  return out;
}

void FilterSession::EndRun() {
  // What the plug-in left behind goes with its run, as it would with the process: the next
  // run in this runner starts with nothing of it.
  FreeHostPorts();
  FreeLayerDescs();
  ForgetRegisteredOperations();
  DisposeAllHandles();
  // The handle went with all the others just above, so the record must not keep pointing at it.
  record_.parameters = nullptr;
  FreeAllZStrings();
  FreeAllColours();
  // Any callback made after this finds no session and does nothing.
  gCurrent = nullptr;
}

}  // namespace runner
