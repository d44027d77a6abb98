// The script evaluator on one comparison of five int variables, beside the same expression
// compiled once and evaluated by embedded CPython where it is installed.
#include <benchmark/benchmark.h>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"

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
#endif

}  // namespace
