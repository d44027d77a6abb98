// The script evaluator on one comparison of five int variables, and a counting loop played
// through the playback step, each beside the same code compiled once and run by embedded
// CPython where it is installed. Then a recorded painting session played back: its wall time
// against the time it took to record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/WorkerJob.h"
#include "platform/Clock.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFileReader.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"

#ifdef KOLVANE_HAVE_PYTHON
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#endif

namespace {

// With the values DeclareFive sets, this is 24 + 10 - 2 * 7 = 20, and 20 >= 5 and 1 != 0 both
// hold, so no operand is skipped by the &&. The CPython peer evaluates the same formula on the
// same values; change one and the other must follow.
constexpr char16_t kExpression[] = u"a * 2 + b / 3 - (c % 5) * 7 >= d && e != 0";

// Declares the variables through the script's own declaration code, into the frame that
// runtime.Lookup() then searches. A failure aborts the whole run, since a missing variable would
// make every later figure meaningless.
void DeclareFive(CScriptRuntime& runtime) {
  ScriptLookup lookup = runtime.Lookup();
  for (const char16_t* text : {u"a = 12", u"b = 30", u"c = 17", u"d = 5", u"e = 1"}) {
    const gCString line(text);
    ScriptText view(line);
    if (DeclareScriptVariable(runtime.context.frame.current, 2, view, nullptr, lookup) != 0)
      std::abort();
  }
}

void BM_ScriptEvalExpression(benchmark::State& state) {
  CScriptRuntime runtime;
  DeclareFive(runtime);
  ScriptLookup lookup = runtime.Lookup();
  const gCString text(kExpression);
  for (auto _ : state) {
    // The view is made anew over the same text for each evaluation, so the text is read and parsed
    // on every pass; the CPython peer compiles once, outside its timed loop.
    ScriptText view(text);
    CScriptVarDef::CVariable* value = nullptr;
    if (ScriptEvalExpression(&value, view, lookup) != 0 || !value) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(value);
    // The evaluator hands over a new variable as its result, and the caller owns it. Freeing it
    // here puts the cost of that allocation into the measured time.
    delete value;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptEvalExpression);

// Must equal the bound written out in the script text and in the Python source below: it is both
// the item count and the value i is checked against.
constexpr int kLoopCount = 100000;

// A script file held in memory, played as the player plays one: waits off.
class LoopRuntime final : public CScriptRuntime {
 public:
  // Builds the text as a script file would hold it, with a byte order mark in front and a closing
  // line end, and starts in block 0. Nothing touches the disk.
  explicit LoopRuntime(const char16_t* script) {
    file_.SetUnits(std::u16string(u"\uFEFF") + script + u"\r\n");
    context.frame.current.blockId = 0;
  }
  // Reading, seeking and telling all go to one reader, so a position got from TellPlayback is
  // valid for SeekPlayback. That is what lets playback return to an earlier line.
  gCStatus ReadScriptLine(gCString* line) override { return file_.ReadLine(line); }
  gCStatus SeekPlayback(uint64_t position) override { return file_.Seek(position); }
  int64_t TellPlayback() override { return file_.Tell(); }
  uint32_t GetScriptState() override { return state_; }
  void SetScriptState(uint32_t state) override { state_ = state; }
  void StopScript() override { state_ = 5; }
  // No key can interrupt the loop, so a run ends only by the script finishing or by an error.
  bool EscapeKeyDown() override { return false; }

 private:
  ScriptFileReader file_;
  // The play loop in BM_ScriptPlayLoop runs for as long as this is 3, so a new runtime is playing
  // from the start; StopScript moves it to 5 and ends that loop.
  uint32_t state_ = 3;
};

void BM_ScriptPlayLoop(benchmark::State& state) {
  const char16_t* script = u"int i; int s; for (i = 0; i < 100000; i++) { s = s + i * 2; }";
  for (auto _ : state) {
    // A new runtime for each pass starts with no variables declared and the reader at the
    // beginning. Its construction is part of the measured time.
    LoopRuntime runtime(script);
    while (runtime.GetScriptState() == 3) {
      const gCStatus status = runtime.PlayStep();
      // Both statuses mean that the step went well; anything else leaves the loop early and is
      // then caught by the check of i.
      if (status != kStatusOk && status != kStatusHandled) break;
    }
    const auto* i = static_cast<const CScriptVarDef::CIntVariable*>(
        FindScriptVariable(gCString(u"i"), runtime.Lookup()));
    // The for loop stops when i < 100000 first fails, so i must be left at exactly 100000. The
    // kind is tested before Value() is called, as the cast alone does not prove that the variable
    // is an int.
    if (!i || i->Kind() != ScriptVarKind::kInt || i->Value() != kLoopCount) {
      state.SkipWithError("the loop did not run to its end");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLoopCount);
}
BENCHMARK(BM_ScriptPlayLoop)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PYTHON
void BM_CPythonEvalCode(benchmark::State& state) {
  // The interpreter is started by whichever CPython benchmark runs first and is left running for
  // the other.
  if (!Py_IsInitialized()) Py_Initialize();
  PyObject* globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  const char* names[] = {"a", "b", "c", "d", "e"};
  const long values[] = {12, 30, 17, 5, 1};
  for (int i = 0; i < 5; ++i) {
    PyObject* v = PyLong_FromLong(values[i]);
    PyDict_SetItemString(globals, names[i], v);
    // The dictionary takes its own reference to the value, so the one PyLong_FromLong returned is
    // dropped here.
    Py_DECREF(v);
  }
  // Integer division, as the script's ints divide.
  PyObject* code =
      Py_CompileString("a * 2 + b // 3 - (c % 5) * 7 >= d and e != 0", "<bench>", Py_eval_input);
  if (!code) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    benchmark::DoNotOptimize(result);
    // The evaluation returns a new reference, or null after an exception; Py_XDECREF accepts both.
    Py_XDECREF(result);
  }
  Py_DECREF(code);
  Py_DECREF(globals);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CPythonEvalCode);

void BM_CPythonLoop(benchmark::State& state) {
  if (!Py_IsInitialized()) Py_Initialize();
  PyObject* code = Py_CompileString("s = 0\nfor i in range(0, 100000):\n    s = s + i * 2\n",
                                    "<bench>", Py_file_input);
  if (!code) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    // New globals on each pass keep s and i from carrying over, as the new LoopRuntime does for
    // the script. The compiled code is shared by all passes.
    PyObject* globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject* result = PyEval_EvalCode(code, globals, globals);
    benchmark::DoNotOptimize(result);
    Py_XDECREF(result);
    Py_DECREF(globals);
  }
  Py_DECREF(code);
  state.SetItemsProcessed(state.iterations() * kLoopCount);
}
BENCHMARK(BM_CPythonLoop)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

namespace {

// ---- A recorded session played back ----
constexpr int32_t kSessionWidth = 2000;
constexpr int32_t kSessionHeight = 1500;
constexpr int kSessionStrokes = 100;
constexpr int kSessionSamples = 150;                  // a stroke's samples
constexpr uint64_t kSessionSampleMicros = 4'000;      // the pen's rate
// One stroke takes 149 moves and a lift of 4 ms each plus this 50 ms pause, 650 ms in all, so the
// 100 strokes record as 65 seconds.
constexpr uint64_t kSessionLiftMicros = 50'000;       // between strokes
constexpr uint32_t kSessionToolSelect = 0xB2DFA18Eu;  // CID_ToolSelect: the tool id by value
const uint32_t kSessionTools[] = {kToolOilPaint, kToolPencil, kToolInkPen, kToolWaterColour,
                                  kToolPaletteKnife};

// Answers the brush tools with a single colour and no symmetry. The recording sets the colour
// directly, while playback sets it through SessionEngine's message, so both paint from the same
// place.
class SessionColours final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* out) override { *out = colour; }
  float GetMetallicValue() override { return metallic; }
  int32_t SymmetryCopyCount() override { return 1; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return 0; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
  CColourValue colour;
  float metallic = 0.0f;
};

struct SessionPainting {
  SessionPainting() {
    CProjectInfo info;
    info.width = kSessionWidth;
    info.height = kSessionHeight;
    ready = canvas.Init() == kStatusOk && canvas.SetUp(&info) == kStatusOk;
    for (uint32_t id : kSessionTools) {
      CToolBase* made = nullptr;
      // After one failure the && skips the remaining MakeTool calls and their entries hold null,
      // so check ready before using a tool.
      ready = ready && MakeTool(id, &made) == kStatusOk;
      tools[id].reset(made);
    }
  }
  CLayer* Layer() { return dynamic_cast<CLayer*>(canvas.GetCurrentLayer()); }
  bool ready = false;
  CCanvas canvas;
  // Owns the tools; SessionEngine::tool only points into this map. Declared after the canvas, so
  // the tools are destroyed before it.
  std::map<uint32_t, std::unique_ptr<CToolBase>> tools;
};

// The engine and the interface as the recorder and the player reach them.
class SessionEngine final : public gCCmdTarget, public ScriptInterfaceHost {
 public:
  // The second parameter carries an address whose type depends on the id: a place to store the
  // tool or the canvas, with 1 returned when there is one, or three floats to read as the new
  // colour. Other ids are ignored and give 0.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    if (id == 0xFF001101u) {
      *static_cast<CToolBase**>(p) = tool;
      return tool ? 1 : 0;
    }
    if (id == 0xFF001135u) {
      *static_cast<CCanvas**>(p) = painting ? &painting->canvas : nullptr;
      return painting ? 1 : 0;
    }
    if (id == 0xFF001175u) {
      const auto* rgb = static_cast<const float*>(p);
      colours.colour.SetRGB(rgb[0], rgb[1], rgb[2]);
    }
    return 0;
  }
  uint32_t FindCommandByName(const gCString& name) override {
    return name == u"CID_ToolSelect" ? kSessionToolSelect : 0;
  }
  uint32_t RunScriptCommand(uint32_t command, const ScriptParameter& parameter) override {
    if (command != kSessionToolSelect || !painting) return 0;
    // The tool is looked up in the painting now set, so the same recorded id selects the
    // recording's tool or the played painting's own, each with its own state.
    const auto found = painting->tools.find(parameter.value);
    if (found == painting->tools.end()) return kStatusBadParameter;
    tool = found->second.get();
    return 0;
  }
  SessionColours colours;
  // Not owned. It must point to the painting in use before a command or message arrives, and be
  // moved on before that painting is destroyed.
  SessionPainting* painting = nullptr;
  CToolBase* tool = nullptr;
};

// A wandering curve across the painting, different for each stroke.
PenState SessionSample(int stroke, int k) {
  // Runs from 0 at the first sample to exactly 1 at the last, k = 149. Stroke 37 starts in row 7
  // and column 3, at x = 600 and around y = 1060, and ends at x = 1020. Columns are 180 apart and
  // strokes 420 long, so later strokes cross earlier paint. The result depends on the arguments
  // alone.
  const float t = static_cast<float>(k) / static_cast<float>(kSessionSamples - 1);
  const float row = static_cast<float>(stroke % 10) * 140.0f + 80.0f;
  const float column = static_cast<float>(stroke / 10) * 180.0f + 60.0f;
  PenState pen = kDefaultPenSample;
  pen.state = 1;  // the tip down
  pen.x = column + t * 420.0f;
  pen.y = row + 40.0f * std::sin(t * 6.0f + static_cast<float>(stroke));
  pen.pressure = 0.4f + 0.5f * std::sin(t * 3.1f);
  return pen;
}

struct RecordedSession {
  // Stays empty unless the recording reached its end; callers test this to learn of a failure.
  std::string path;
  double recordedSeconds = 0.0;
  std::unique_ptr<SessionPainting> painting;
  std::unique_ptr<CScriptManager> recorder;
};

RecordedSession& Session(SessionEngine& engine) {
  // Recorded once, on the first call, and shared by every later run of the benchmark. The engine
  // is registered globally here and stays so, which is why the caller's engine must live as long
  // as the program.
  static RecordedSession session = [&engine] {
    RecordedSession made;
    // The clock stays manual for the playback too. The tools must be registered and the hosts set
    // before the painting below makes its tools.
    plat::SetManualClock(true, 1'000'000);
    RegisterBrushTools();
    SetToolEngineHost(&engine.colours);
    SetEngineCommandTarget(&engine);
    SetScriptInterfaceHost(&engine);
    made.painting = std::make_unique<SessionPainting>();
    made.recorder = std::make_unique<CScriptManager>();
    // Recorded on the main thread alone: the reference every playback is held to.
    WorkerJob::SetThreading(0);
    if (!made.painting->ready || made.recorder->WriteScriptHeader(0) != kStatusOk) return made;
    made.recorder->header.featureFlags = 1;
    engine.painting = made.painting.get();
    const uint64_t start = 1'000'000;
    uint64_t now = start;
    for (int s = 0; s < kSessionStrokes; ++s) {
      const uint32_t id = kSessionTools[s % 5];
      CToolBase& tool = *made.painting->tools[id];
      engine.tool = &tool;
      made.recorder->RecordCommand(gCString(u"CID_ToolSelect"), gCString(u"ToolID"),
                                   gCString::FromUInt(id));
      // The product is taken before the mask. For s % 7 = 6 it is 0x70E150: the lowest byte
      // carries into the one above. The colour is then taken from these same bytes, so the number
      // recorded and the colour painted agree.
      const uint32_t pixel = 0x102030u * static_cast<uint32_t>(s % 7 + 1) & 0xFFFFFFu;
      engine.colours.colour.SetRGB(static_cast<float>((pixel >> 16) & 0xFF) / 255.0f,
                                   static_cast<float>((pixel >> 8) & 0xFF) / 255.0f,
                                   static_cast<float>(pixel & 0xFF) / 255.0f);
      made.recorder->RecordCommand(gCString(u"SetForeColour"), gCString(u"Pixel"),
                                   gCString::FromUInt(pixel));
      // Lives to the end of the loop body, so the target stays valid from PenDown to PenUp and is
      // released before the next stroke builds its own.
      StrokeLocks locks;
      if (BuildStrokeTarget(&made.painting->canvas, made.painting->Layer(), &locks) != 0)
        return made;
      if (id == kToolPencil) tool.SetMode(0);
      PenState pen = SessionSample(s, 0);
      (void)tool.PenDown(&made.painting->canvas, &locks.target, &pen);
      for (int k = 1; k < kSessionSamples; ++k) {
        // The clock moves before the sample is delivered, so a tool that reads the time sees 4 ms
        // between moves. The local count follows each advance to give the recorded length.
        plat::AdvanceManualClock(kSessionSampleMicros);
        now += kSessionSampleMicros;
        pen = SessionSample(s, k);
        (void)tool.PenMove(&made.painting->canvas, &locks.target, &pen, 0);
      }
      plat::AdvanceManualClock(kSessionSampleMicros);
      (void)tool.PenUp(&made.painting->canvas, &locks.target, &pen);
      plat::AdvanceManualClock(kSessionLiftMicros);
      now += kSessionSampleMicros + kSessionLiftMicros;
    }
    // The recorder stays open, so its buffered lines must reach the file before a player opens it
    // by path.
    if (gCStream* out = made.recorder->GetOutputStream()) (void)out->Flush();
    made.path = std::string(made.recorder->GetRecordingPath().ToUtf8().CStr());
    made.recordedSeconds = static_cast<double>(now - start) / 1e6;
    return made;
  }();
  return session;
}

// The first cell where the two layers differ, or "" when none does.
std::string FirstDifferentCell(CLayer& a, CLayer& b) {
  for (int32_t y = 0; y < kSessionHeight; ++y)
    for (int32_t x = 0; x < kSessionWidth; ++x) {
      const PaintCell* p = a.Cells().PeekCell(x, y);
      const PaintCell* q = b.Cells().PeekCell(x, y);
      // A cell that is not there counts as a default PaintCell, so untouched areas match whether
      // or not either layer has storage for them.
      if (!((p ? *p : PaintCell{}) == (q ? *q : PaintCell{})))
        return "the played cells differ from the recorded ones, first at (" + std::to_string(x) +
               ", " + std::to_string(y) + ")";
    }
  return "";
}

// Goal: the playback's wall time at most 1/20 of the recorded time, with every cell equal to
// the recorded painting's (a fast but wrong playback fails). The recorded waits pass on the
// manual clock, so the wall time is the playback's own work.
void BM_ScriptPlaybackSession(benchmark::State& state) {
  static SessionEngine engine;
  RecordedSession& session = Session(engine);
  if (session.path.empty()) {
    state.SkipWithError("the session could not be recorded");
    return;
  }
  // 0: the main thread alone; else that many workers.
  WorkerJob::SetThreading(state.range(0) > 0 ? 1u : 0u);
  if (state.range(0) > 0) WorkerJob::SetWorkerCount(static_cast<int32_t>(state.range(0)));
  double played = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    SessionPainting painting;
    engine.painting = &painting;
    // Playback starts with a known tool and black, whatever the previous run left in the shared
    // engine; the script's own commands then change both.
    engine.tool = painting.tools[kToolOilPaint].get();
    engine.colours.colour.SetRGB(0.0f, 0.0f, 0.0f);
    CScriptManager player;
    gCString text;
    (void)text.AssignUtf8(session.path.c_str());
    if (!painting.ready || player.OpenForPlayback(&text) != kStatusOk ||
        player.StartPlayback(1) != kStatusOk) {
      state.SkipWithError("the session could not be opened");
      break;
    }
    state.ResumeTiming();
    // Timed separately from the benchmark's clock, so that played covers the tick loop alone.
    const auto begin = std::chrono::steady_clock::now();
    // The waits are kept on the manual clock, which moves a millisecond a tick and costs no
    // wall time: the tools whose strokes hang on time (the ink pen, watercolour, the knife)
    // paint as recorded only at the recorded pace.
    while (player.GetState() == kScriptPlaying) {
      if (player.Tick() != kStatusOk) break;
      plat::AdvanceManualClock(1'000);
    }
    played = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.PauseTiming();
    // A script that ran out leaves the player loaded again; a failed tick breaks out in some other
    // state and is reported here.
    if (player.GetState() != kScriptLoaded) {
      state.SkipWithError("the playback did not run to its end");
      break;
    }
    const std::string difference =
        FirstDifferentCell(*session.painting->Layer(), *painting.Layer());
    // The local painting is destroyed at the end of this pass, so the engine is pointed back at
    // the recorded one, which lives on.
    engine.painting = session.painting.get();
    state.ResumeTiming();
    if (!difference.empty()) {
      state.SkipWithError(difference.c_str());
      break;
    }
  }
  state.counters["recorded_s"] = session.recordedSeconds;
  state.counters["played_s"] = played;
  // The goal of 1/20 corresponds to 20 here: 65 recorded seconds played in 3.25. It is 0 when no
  // playback was timed.
  state.counters["speedup"] = played > 0.0 ? session.recordedSeconds / played : 0.0;
}
BENCHMARK(BM_ScriptPlaybackSession)->Arg(0)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
