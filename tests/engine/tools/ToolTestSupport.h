#pragma once
// A tool of our own for the base's tests (no tool class is registered by the library itself
// yet), with fakes of the engine host, the script sink and the two command targets.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "support/LimitedStream.h"

namespace tooltest {

inline constexpr uint32_t kPropSoftness = 3000000060u;  // a type-5 slider
inline constexpr uint32_t kPropRough = 3000000061u;     // a flag

inline constexpr ToolModifier kPressureDefaults[] = {{kPropSize, 1.0f}, {kPropWeight, 0.5f}};
inline constexpr ToolModifier kWheelDefaults[] = {{kPropSoftness, -0.5f}};

// Sizes 2..60, an own block of softness (f32, 0..1), mode (u32, 0..3) and the rough flag (u32),
// a slider and a flag.
template <uint32_t Id>
class CTestTool final : public CToolBase {
 public:
  CTestTool() { toolId_ = Id; }
  static CToolBase* Make() { return new CTestTool(); }

  float GetMinSize() override { return 2.0f; }
  float GetMaxSize() override { return 60.0f; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override { ++headBuilds; }

  gCStatus InstallModifiers() override {
    gCStatus status = SetModifierList(kModifiersPressure, kPressureDefaults, 2);
    if (status == 0) status = SetModifierList(kModifiersWheel, kWheelDefaults, 1);
    return status;
  }

  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override {
    const CToolProperty rows[] = {{kPropSoftness, kPropertySlider},
                                  {kPropRough, kPropertyFlag},
                                  {kPropWeight, kPropertySlider},
                                  {kPropSize, kPropertySize}};
    return AppendToolProperties(list, rows, 4);
  }
  gCStatus SetProperty(uint32_t id, float value) override {
    ++propertySets;
    if (id == kPropSoftness) softness = value;
    if (id == kPropRough) rough = value != 0.0f;
    if (id == kPropWeight) SetWeight(value);
    if (id == kPropSize) SetSize(GetMinSize() + (GetMaxSize() - GetMinSize()) * value);
    return 0;
  }
  float GetProperty(uint32_t id) override {
    if (id == kPropSoftness) return softness;
    if (id == kPropRough) return rough ? 1.0f : 0.0f;
    if (id == kPropWeight) return GetWeight();
    if (id == kPropSize) return GetScaledSize();
    return 0.0f;
  }

  gCStatus WriteOwnSettings(gCStream* stream) override {
    gCStatus status = stream->WriteFloat(softness);
    if (status == 0) status = stream->WriteUInt32(mode);
    if (status == 0) status = stream->WriteUInt32(rough ? 1u : 0u);
    return status;
  }
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override {
    gCStatus status = stream->ReadFloat(&softness);
    softness = ClampSetting(softness, 0.0f, 1.0f);
    if (status == 0 && length >= 8) {
      status = stream->ReadUInt32(&mode);
      if (mode > 3) mode = 0;
    }
    uint32_t flag = 0;
    if (status == 0 && length >= 12 && (status = stream->ReadUInt32(&flag)) == 0) rough = flag != 0;
    return status;
  }

  int64_t HandleToolMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    toolMessages.push_back(id);
    return 0;
  }

  // Stroke fields the pen events will drive, opened to the tests.
  void SetCanvas(ToolCanvas* canvas) { canvas_ = canvas; }
  void SetDirection(float x, float y) {
    currentState_.direction[0] = x;
    currentState_.direction[1] = y;
  }
  void SetNormal(float x, float y) {
    currentState_.normal[0] = x;
    currentState_.normal[1] = y;
  }
  void SetHeadAngle(float turns) { headAngle_ = turns; }
  void SetStrokeActive(uint32_t active) { strokeActive_ = active; }

  float softness = 0.25f;
  uint32_t mode = 1;
  bool rough = false;
  int headBuilds = 0;
  int propertySets = 0;
  std::vector<uint32_t> toolMessages;
};

using CTestOil = CTestTool<kToolOilPaint>;
using CTestFill = CTestTool<kToolFill>;

inline void RegisterTestTools() {
  (void)RegisterTool(kToolOilPaint, CTestOil::Make);  // ids in range: cannot fail
  (void)RegisterTool(kToolFill, CTestFill::Make);
}

class CFakeEngineHost : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* out) override { *out = colour; }
  float GetMetallicValue() override { return metallic; }
  int32_t SymmetryCopyCount() override { return copies; }
  int32_t SymmetryStillStepTurn() override { return turn; }
  void SetSymmetryStillStepTurn(int32_t t) override { turn = t; }
  int32_t SymmetryType() override { return type; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return loadScale; }
  uint32_t SmoothsPenInput() override { return smooths; }
  bool SampleTracingColour(float x, float y, uint32_t* out) override {
    tracedAt.push_back({x, y});
    if (tracing) *out = tracingColour;
    return tracing;
  }

  CColourValue colour;
  float metallic = 0.0f;
  int32_t copies = 1;
  int32_t turn = 0;
  int32_t type = kSymmetryOff;
  float loadScale = 1.0f;
  uint32_t smooths = 0;
  bool tracing = false;  // a tracing image is shown and gives colours
  uint32_t tracingColour = 0;
  std::vector<FPoint> tracedAt;
};

struct RecordedEffect {
  uint32_t list, id;
  float amount;
};

class CFakeScriptSink final : public ToolScriptSink {
 public:
  uint32_t IsRecording() override { return recording; }
  bool PlaybackScale(float* scale) override {
    if (playing) *scale = playbackScale;
    return playing;
  }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t list, uint32_t id, float amount) override {
    effects.push_back({list, id, amount});
    return 0;
  }
  uint32_t recording = 0;
  bool playing = false;
  float playbackScale = 1.0f;
  std::vector<RecordedEffect> effects;
};

// What a command target heard, with the value behind the data pointer of the messages whose
// data is one 32-bit value or a property value.
struct HeardMessage {
  uint32_t id;
  uint64_t sender;
  int32_t flag;
  ToolPropertyValue property;
  uint32_t word;
};

class CListeningTarget final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    HeardMessage m{id, a, flag, {}, 0};
    if (b && id == kMsgPropertyNotify) m.property = *reinterpret_cast<ToolPropertyValue*>(b);
    if (b && id == kMsgAutoCleanChanged) m.word = *reinterpret_cast<uint32_t*>(b);
    heard.push_back(m);
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const HeardMessage& m : heard) n += m.id == id;
    return n;
  }
  std::vector<HeardMessage> heard;
};

// A memory stream that cannot be written beyond `limit` bytes, like a full disk.
using CLimitedStream = testsupport::LimitedStream;

// A canvas of plain arrays.
class CPlainCanvas final : public ToolCanvas {
 public:
  CPlainCanvas(int32_t w, int32_t h, float turns = 0.0f) : width(w), height(h), rotation(turns) {
    (void)spans.rowMinimum.SetSize(static_cast<uint64_t>(h), 0);  // the tests read them back
    (void)spans.rowMaximum.SetSize(static_cast<uint64_t>(h), 0);
    std::fill_n(spans.rowMinimum.GetData(), h, 0x7FFFFFFF);
    std::fill_n(spans.rowMaximum.GetData(), h, -1);
  }
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  float GetRotation() const override { return rotation; }
  CanvasDirtyRows* GetDirtyRows() override { return &spans; }
  uint32_t GetPaperColour() const override { return 0xFFFFFFFFu; }
  gCStatus UndoSaveTilesInRect(CLayerBase*, const IRect&) override { return kStatusOk; }

  int32_t width, height;
  float rotation;
  CanvasDirtyRows spans;
};

// Installs the fakes for one test and puts the defaults back after it.
class ToolFakes {
 public:
  ToolFakes() {
    RegisterTestTools();
    SetToolEngineHost(&engine);
    SetToolScriptSink(&script);
    SetUICommandTarget(&ui);
    SetEngineCommandTarget(&engineTarget);
  }
  ~ToolFakes() {
    SetToolEngineHost(nullptr);
    SetToolScriptSink(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
  }
  CFakeEngineHost engine;
  CFakeScriptSink script;
  CListeningTarget ui;
  CListeningTarget engineTarget;
};

// The tests' random numbers: a 32-bit xorshift, the same sequence on every build.
struct XorShift {
  uint32_t state;
  uint32_t operator()() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  }
};

}  // namespace tooltest
