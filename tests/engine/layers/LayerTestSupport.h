#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedEnvironment.h"

// A command target that notes every message it is sent and answers with `answer`.
class RecordingTarget : public gCCmdTarget {
 public:
  // The message is noted before any answer is chosen, so one that gets a special reply is recorded
  // too. For the two paper messages b carries the address of a structure to fill in; the others
  // return `answer`. Without a `paper` to copy, a settings request also falls through to `answer`.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    messages.push_back(id);
    lastParameters[id] = {a, b};
    params.emplace_back(a, b);
    if (id == kMsgPaperSettings && paper && b) {
      auto* out = reinterpret_cast<PaperSettings*>(static_cast<uintptr_t>(b));
      *out = *paper;
      return 1;
    }
    if (id == kMsgFindPaperImage && b) {
      auto* query = reinterpret_cast<PaperImageQuery*>(static_cast<uintptr_t>(b));
      // An unknown id leaves `image` as the caller set it, and the reply is 1 either way, so the
      // caller must look at `image` and not at the result.
      if (query->id == knownId) query->image = knownImage;
      return 1;
    }
    (void)flag;
    return answer;
  }
  // Whether a message of that id came with these parameters, since `messages` was last
  // emptied (the parameters of the messages emptied stay before them).
  bool Heard(uint32_t id, uint64_t a, uint64_t b) const {
    // Both lists grow by one with each message, but tests empty only `messages`, so the matching
    // parameters are the last ones in `params`. With 5 parameters and 2 messages the search starts
    // at 3. Emptying `params` alone would make this subtraction wrap around.
    const size_t first = params.size() - messages.size();
    for (size_t i = 0; i < messages.size(); ++i)
      if (messages[i] == id && params[first + i] == std::make_pair(a, b)) return true;
    return false;
  }
  std::vector<uint32_t> messages;
  // The two parameters each message came with last.
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> lastParameters;
  // Runs parallel to `messages`, except that it keeps its older entries when that list is emptied.
  std::vector<std::pair<uint64_t, uint64_t>> params;
  int64_t answer = 0;
  PaperSettings* paper = nullptr;
  uint64_t knownId = 0;
  CImage8* knownImage = nullptr;
};

// Installs the targets for a test and takes them away again.
class ScopedTargets {
 public:
  ScopedTargets(gCCmdTarget* ui, gCCmdTarget* engine) {
    SetUICommandTarget(ui);
    SetEngineCommandTarget(engine);
  }
  // Sets both to null and does not bring back earlier targets, so after an inner scope ends an
  // outer one is no longer in force.
  ~ScopedTargets() {
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
  }
  // A copy would clear the targets when it was destroyed, while the first guard was still meant to
  // hold them.
  ScopedTargets(const ScopedTargets&) = delete;
  ScopedTargets& operator=(const ScopedTargets&) = delete;
};

// An engine with a canvas of a given size, an optional selection and colours of its own.
class FakeLayerEngine : public LayerEngineHost {
 public:
  void GetColour(uint32_t index, CColourValue* colour) override {
    *colour = index == 0 ? first : second;
  }
  float GetMetallicValue() override { return 0.25f; }
  float GetResolution() override { return 300.0f; }
  float GetApplicationSetting() override { return setting; }
  FPoint GetSymmetryCentre() override { return {0.25f, 0.75f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  // Without a canvas `size` is left unwritten, so the caller has to check the result first.
  bool GetCanvasSize(IPoint* size) override {
    if (!hasCanvas) return false;
    *size = canvas;
    return true;
  }
  CImage16* GetCanvasSelection() override { return selection; }
  void EndTransformOf(CLayerBase* layer) override { ended.push_back(layer); }
  CCanvas* GetDocumentCanvas() override { return documentCanvas; }
  CanvasTool* GetCurrentTool() override { return currentTool; }

  CColourValue first;
  CColourValue second;
  float setting = 0.0f;
  bool hasCanvas = true;
  IPoint canvas{400, 300};
  CImage16* selection = nullptr;
  // The layers whose transform was ended, in the order of the calls.
  std::vector<CLayerBase*> ended;
  CCanvas* documentCanvas = nullptr;
  CanvasTool* currentTool = nullptr;
};

// A tool known only by its id: every slot succeeds and does nothing.
class IdTool : public CanvasTool {
 public:
  // The id is fixed here and is the one thing that tells two of these tools apart.
  explicit IdTool(uint32_t id) : id_(id) {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus PenMove(CCanvas*, StrokeTarget*, PenState*, uint32_t) override { return kStatusOk; }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  uint32_t GetToolId() const override { return id_; }
  float GetWeight() override { return 0.5f; }
  float GetScaledSize() override { return 1.0f; }
  float GetProperty(uint32_t) override { return 0.0f; }
  uint32_t HasProperty(uint32_t) override { return 0; }
  void SetTextProperty(uint32_t, uint64_t) override {}
  void InvalidateHead() override {}
  gCStatus InstallModifiers() override { return kStatusOk; }
  void SaveStrokeState(ToolStrokeState*) override {}
  void RestoreStrokeState(const ToolStrokeState&) override {}
  void ResetStrokeState() override {}

 private:
  uint32_t id_;
};

class ScopedLayerEngine {
 public:
  explicit ScopedLayerEngine(LayerEngineHost* host) { SetLayerEngineHost(host); }
  // Clears the global before the host can go out of scope, provided the host was declared ahead of
  // this guard.
  ~ScopedLayerEngine() { SetLayerEngineHost(nullptr); }
  ScopedLayerEngine(const ScopedLayerEngine&) = delete;
  ScopedLayerEngine& operator=(const ScopedLayerEngine&) = delete;
};

// A paint layer of a size with the given cells painted.
inline void PaintRect(CLayer* layer, const IRect& rect, const PaintCell& cell) {
  // The rectangle limits the navigator, so Fill leaves the cells outside it alone. The layer must
  // have its size already.
  CPaintCellNav nav(&layer->Cells(), &rect);
  nav.Fill(&cell);
}

// Returns a copy, so later writes to the file do not change bytes already taken.
inline std::vector<uint8_t> BytesOf(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

// Bytes at to at + 3 must exist; the index is not checked. Each byte is widened before the shift,
// so the top one cannot run into a sign bit.
inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// The low word comes first. The bytes FC FF FF FF FF FF FF FF give -4.
inline int64_t I64At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int64_t>(uint64_t{U32At(b, at)} | uint64_t{U32At(b, at + 4)} << 32);
}

// The tags of the records at one level, from `at` to `end`, with where each payload begins.
struct RecordSpan {
  uint32_t tag;
  size_t payload;
  int64_t size;
};
// Steps over payloads without looking inside them. A record at 12 with a size of 16 puts the next
// one at 12 + 12 + 16 = 40. Sizes are not compared with `end`, so the last span may reach beyond
// it.
inline std::vector<RecordSpan> RecordsIn(const std::vector<uint8_t>& b, size_t at, size_t end) {
  std::vector<RecordSpan> out;
  while (at + 12 <= end) {
    const RecordSpan r{U32At(b, at), at + 12, I64At(b, at + 4)};
    out.push_back(r);
    // A negative size is still reported, but there is no next position to derive from it: cast to
    // size_t it would throw `at` far off.
    if (r.size < 0) break;
    at += 12 + static_cast<size_t>(r.size);
  }
  return out;
}

// A stream on a file or in memory, with its bytes at hand.
class LayerStream {
 public:
  // Exactly one of the two streams is created, and the other methods tell the kind by which
  // pointer is set. Failures use EXPECT because ASSERT returns from the function, which a
  // constructor does not allow.
  explicit LayerStream(bool file) {
    if (!file) {
      memory_ = std::make_unique<gCMemFile>();
      return;
    }
    path_ = folder_.Path() + "/layer.bin";
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path_.c_str()), kStatusOk);
    gCFRef ref;
    EXPECT_EQ(ref.SetPath(text), kStatusOk);
    file_ = std::make_unique<gCFile>();
    EXPECT_EQ(file_->Open(&ref, FileAccessMode::kUpdate), kStatusOk);
  }
  // The cast gives both branches of the conditional one common type.
  gCStream* Get() { return file_ ? static_cast<gCStream*>(file_.get()) : memory_.get(); }
  std::vector<uint8_t> Bytes() {
    if (memory_) return BytesOf(*memory_);
    // The file is read through a second, independent handle, which sees only what the first has
    // passed on; without the flush the tail could be missing.
    EXPECT_EQ(file_->Flush(), kStatusOk);
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Declared first and so destroyed last: the file is released before its folder goes.
  ScopedTempFolder folder_;
  std::string path_;
  std::unique_ptr<gCFile> file_;
  std::unique_ptr<gCMemFile> memory_;
};

// A memory stream over a copy of bytes, for reading them back.
class BytesStream {
 public:
  explicit BytesStream(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(stream_.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
    // Writing leaves the position at the end, where a read would find nothing.
    EXPECT_EQ(stream_.Rewind(), kStatusOk);
  }
  gCMemFile* Get() { return &stream_; }

 private:
  gCMemFile stream_;
};

// Overwrites in place, so the vector must already hold the four bytes. 0x01020304 is stored as 04
// 03 02 01.
inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI64(std::vector<uint8_t>& b, size_t at, int64_t v) {
  PutU32(b, at, static_cast<uint32_t>(v));
  // The value becomes unsigned before the shift, so a negative size such as -4 keeps its exact bit
  // pattern in the high word.
  PutU32(b, at + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}
inline void AppendU32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutU32(b, b.size() - 4, v);
}
// The size counts the payload alone, so 4 bytes of payload add 16 to b. A payload made of records
// gives a container. `payload` must not be b itself, which grows before the payload is copied.
inline void AppendRecord(std::vector<uint8_t>& b, uint32_t tag,
                         const std::vector<uint8_t>& payload) {
  AppendU32(b, tag);
  b.resize(b.size() + 8);
  PutI64(b, b.size() - 8, static_cast<int64_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
}
inline std::vector<uint8_t> I32Payload(int32_t v) {
  std::vector<uint8_t> p(4);
  PutU32(p, 0, static_cast<uint32_t>(v));
  return p;
}
inline std::vector<uint8_t> F32Payload(float v) {
  uint32_t bits;
  // Copies the bits and converts nothing, so a NaN or a value out of range gets into the record as
  // it is. 0.25 becomes 00 00 80 3E.
  std::memcpy(&bits, &v, 4);
  return I32Payload(static_cast<int32_t>(bits));
}
