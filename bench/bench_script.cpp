// The script evaluator on one comparison of five int variables, and a counting loop played
// through the playback step, each beside the same code compiled once and run by embedded
// CPython where it is installed.
#include <benchmark/benchmark.h>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFileReader.h"

#ifdef KOLVANE_HAVE_PYTHON
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#endif

namespace {

constexpr char16_t kExpression[] = u"a * 2 + b / 3 - (c % 5) * 7 >= d && e != 0";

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
    ScriptText view(text);
    CScriptVarDef::CVariable* value = nullptr;
    if (ScriptEvalExpression(&value, view, lookup) != 0 || !value) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(value);
    delete value;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptEvalExpression);

constexpr int kLoopCount = 100000;

// A script file held in memory, played as the player plays one: waits off.
class LoopRuntime final : public CScriptRuntime {
 public:
  explicit LoopRuntime(const char16_t* script) {
    file_.SetUnits(std::u16string(u"\uFEFF") + script + u"\r\n");
    context.frame.current.blockId = 0;
  }
  gCStatus ReadScriptLine(gCString* line) override { return file_.ReadLine(line); }
  gCStatus SeekPlayback(uint64_t position) override { return file_.Seek(position); }
  int64_t TellPlayback() override { return file_.Tell(); }
  uint32_t GetScriptState() override { return state_; }
  void SetScriptState(uint32_t state) override { state_ = state; }
  void StopScript() override { state_ = 5; }
  bool EscapeKeyDown() override { return false; }

 private:
  ScriptFileReader file_;
  uint32_t state_ = 3;
};

void BM_ScriptPlayLoop(benchmark::State& state) {
  const char16_t* script = u"int i; int s; for (i = 0; i < 100000; i++) { s = s + i * 2; }";
  for (auto _ : state) {
    LoopRuntime runtime(script);
    while (runtime.GetScriptState() == 3) {
      const gCStatus status = runtime.PlayStep();
      if (status != kStatusOk && status != kStatusHandled) break;
    }
    const auto* i = static_cast<const CScriptVarDef::CIntVariable*>(
        FindScriptVariable(gCString(u"i"), runtime.Lookup()));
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
  if (!Py_IsInitialized()) Py_Initialize();
  PyObject* globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  const char* names[] = {"a", "b", "c", "d", "e"};
  const long values[] = {12, 30, 17, 5, 1};
  for (int i = 0; i < 5; ++i) {
    PyObject* v = PyLong_FromLong(values[i]);
    PyDict_SetItemString(globals, names[i], v);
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
