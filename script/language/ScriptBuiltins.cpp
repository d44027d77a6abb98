/*
 * Evaluates the built-in functions that a script expression can call. CallBuiltinFunction looks
 * for the name in four tables in turn, mathematics, layers, files and script state, and passes the
 * text to the matching Call function, which reads the argument list through Arguments and hands
 * back a new variable that the caller owns. An unknown name gives kStatusOk with a null result, so
 * callers must look at both. Layer and state functions need lookup.runtime and get their answers
 * from its fields, from the engine by message or from the application. The file functions also run
 * as statements through RunBuiltinFileFunction, which drops their result.
 */
#include <cmath>
#include <string_view>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/ops/HashNoise.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptResults.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

// The note beside each message tells what its second argument points to. The receiver writes the
// answer there, so callers give the variable a null or zero start and read that when nothing
// answers.
constexpr uint32_t kMsgGetCanvas = 0xFF001135;     // b: CCanvas**
constexpr uint32_t kMsgPaintingInfo = 0xFF000005;  // b: CProjectInfo**
constexpr uint32_t kMsgCurrentTool = 0xFF001101;   // b: CToolBase**
constexpr uint32_t kMsgToolProperty = 0xFF001072;  // b: ToolPropertyRecord*
constexpr uint32_t kMsgCurrentLayer = 0xFF001004;  // b: i32
constexpr uint32_t kMsgLayerCount = 0xFF001002;    // b: i32
constexpr uint32_t kYesNoCaption = 3000000635u;

// The parenthesised argument list every function shares.
class Arguments {
 public:
  // Holds references, so reading an argument moves the caller's own text forward, and the object
  // must not outlive the call that made it.
  Arguments(ScriptText& text, ScriptLookup& lookup) : text_(text), lookup_(lookup) {}
  gCStatus Open() { return Take(u'('); }
  gCStatus Close() { return Take(u')'); }
  gCStatus Comma() { return Take(u','); }
  // Looks without taking, which lets CallState tell how many arguments were given.
  bool Next(char16_t unit) const { return text_.Front() == unit; }
  // A real or an int, as a real.
  gCStatus Number(float* out) {
    // The value is owned here and deleted whether or not the evaluation worked. Flags and strings
    // are refused. An int is rounded to the nearest float, exact up to 16777216: 16777217 becomes
    // 16777216.
    CVariable* value = nullptr;
    gCStatus status = ScriptEvalExpression(&value, text_, lookup_);
    if (status == kStatusOk) {
      if (value && value->Kind() == ScriptVarKind::kReal) {
        *out = static_cast<CScriptVarDef::CRealVariable*>(value)->Value();
      } else if (value && value->Kind() == ScriptVarKind::kInt) {
        *out = static_cast<float>(static_cast<CScriptVarDef::CIntVariable*>(value)->Value());
      } else {
        status = kStatusBadParameter;
      }
    }
    delete value;
    return status;
  }
  gCStatus Unsigned(uint32_t* out) { return ScriptEvalUInt(out, text_, lookup_); }
  gCStatus String(gCString* out) { return ScriptEvalString(out, text_, lookup_); }
  ScriptText& Text() { return text_; }
  ScriptLookup& Lookup() { return lookup_; }

 private:
  // Checks before it skips, so a missing unit leaves the text in place. Blanks are dropped after
  // the unit and not before it.
  gCStatus Take(char16_t unit) {
    if (text_.Front() != unit) return kStatusBadParameter;
    text_.Skip(1);
    text_.TrimFront();
    return kStatusOk;
  }
  ScriptText& text_;
  ScriptLookup& lookup_;
};

// Turns a null variable into kStatusCreateFailed in one place, so the callers can pass on what
// they create unchecked. On success the caller of the function owns the variable.
gCStatus Result(CVariable** out, CVariable* value) {
  *out = value;
  return value ? kStatusOk : kStatusCreateFailed;
}

// The type is lost in the integer, so the pointer must be of the type noted beside the message
// constant.
uint64_t ScriptBuiltinsSelf(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// --- mathematics ---

int32_t Truncate(float v) {
  // A float outside the int range makes the cast undefined, so the ends are dealt with first: 3e9
  // gives INT32_MAX, -3e9 gives INT32_MIN and not-a-number gives 0. The upper bound is 2147483648
  // because a float cannot hold INT32_MAX exactly. In between the fraction is dropped: -2.7 gives
  // -2.
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// A name without a line of its own falls through to fmod, so a new entry in kMaths needs one here,
// and a place in the "two" test of CallMaths if it takes two arguments. Domain errors are not
// reported: the square root of -1 reaches the script as not-a-number.
float Apply(std::u16string_view name, float a, float b) {
  if (name == u"sin") return std::sin(a);
  if (name == u"cos") return std::cos(a);
  if (name == u"tan") return std::tan(a);
  if (name == u"asin") return std::asin(a);
  if (name == u"acos") return std::acos(a);
  if (name == u"atan") return std::atan(a);
  if (name == u"sqrt") return std::sqrt(a);
  if (name == u"abs") {
    // Works on the whole part, unlike fabs: abs of -2.7 is 2, fabs of it 2.7. The negation is done
    // in 64 bits because -INT32_MIN does not fit in 32.
    const int32_t i = Truncate(a);
    return static_cast<float>(i < 0 ? -static_cast<int64_t>(i) : i);
  }
  if (name == u"fabs") return std::fabs(a);
  if (name == u"exp") return std::exp(a);
  if (name == u"log") return std::log(a);
  if (name == u"log10") return std::log10(a);
  if (name == u"pow") return std::pow(a, b);
  if (name == u"atan2") return std::atan2(a, b);
  if (name == u"mod") {
    // A divisor that truncates to 0 has no remainder, as fmod has none; INT32_MIN % -1 is 0.
    const int32_t n = Truncate(a), d = Truncate(b);
    if (d == 0) return std::nanf("");
    if (d == -1) return 0.0f;
    // The sign follows the first number: mod of -7.9 and 3 is -7 % 3 = -1, where fmod gives about
    // -1.9.
    return static_cast<float>(n % d);
  }
  return std::fmod(a, b);  // fmod
}

constexpr std::u16string_view kMaths[] = {u"sin",  u"cos",   u"tan",  u"asin", u"acos", u"atan",
                                          u"sqrt", u"abs",   u"fabs", u"exp",  u"log",  u"log10",
                                          u"pow",  u"atan2", u"mod",  u"fmod"};

gCStatus CallMaths(CVariable** out, std::u16string_view name, Arguments& args) {
  // Each step below runs only while the status is still good, so the first failure is the one
  // returned and nothing is read after it. For a function of one number the comma is never taken,
  // so a second argument fails at Close.
  const bool two = name == u"pow" || name == u"atan2" || name == u"mod" || name == u"fmod";
  float a = 0.0f, b = 0.0f;
  gCStatus status = args.Open();
  if (status == kStatusOk) status = args.Number(&a);
  if (status == kStatusOk && two) status = args.Comma();
  if (status == kStatusOk && two) status = args.Number(&b);
  if (status == kStatusOk) status = args.Close();
  if (status != kStatusOk) return status;
  return Result(out, NewScriptReal(Apply(name, a, b)));
}

// --- layers ---

constexpr std::u16string_view kLayers[] = {u"LayerName",
                                           u"LayerOpacity",
                                           u"LayerVisible",
                                           u"LayerBlendMode",
                                           u"LayerBumpBlendMode",
                                           u"LayerType",
                                           u"LayerPreserveTrans",
                                           u"LayerPropPreservePixels",
                                           u"LayerPropPreservePosition",
                                           u"LayerPropLockAll"};

gCStatus CallLayer(CVariable** out, std::u16string_view name, Arguments& args,
                   CScriptRuntime& runtime) {
  // The argument list is read to its end before the engine is asked for a canvas, so a malformed
  // call fails without sending a message.
  uint32_t index = 0;
  gCStatus status = args.Open();
  if (status == kStatusOk) status = args.Unsigned(&index);
  if (status == kStatusOk) status = args.Close();
  if (status != kStatusOk) return status;
  CCanvas* canvas = nullptr;
  (void)runtime.ForwardToEngineNoFlag(kMsgGetCanvas, ScriptBuiltinsSelf(&runtime),
                                      ScriptBuiltinsSelf(&canvas));
  if (!canvas) return kStatusBadParameter;
  // An index above INT32_MAX turns negative in the cast, 4294967295 into -1, so the test for at <
  // 0 catches it. The valid range is 0 to the layer count less one.
  const auto at = static_cast<int32_t>(index);
  if (at < 0 || at >= canvas->GetLayerManager().GetLayerCount()) {
    ReportError(kStatusBadParameter,
                gCString(u"Layer index out of range:  ").Concat(gCString::FromInt(at)));
    return kStatusBadParameter;
  }
  const CLayerBase* layer = canvas->GetLayer(at);
  if (!layer) return kStatusBadParameter;
  // From here on the name picks a getter. The getters used for flags are compared with 0, so a
  // value other than 0 reads as true.
  if (name == u"LayerName")
    return Result(out, new CScriptVarDef::CStringVariable(layer->GetName()));
  if (name == u"LayerOpacity") return Result(out, NewScriptReal(layer->GetOpacity()));
  if (name == u"LayerVisible") return Result(out, NewScriptFlag(layer->GetVisible() != 0));
  if (name == u"LayerBlendMode")
    return Result(out, NewScriptInt(static_cast<int32_t>(layer->GetBlendMode())));
  if (name == u"LayerBumpBlendMode")
    return Result(out, NewScriptInt(static_cast<int32_t>(layer->GetBumpBlend())));
  if (name == u"LayerType") return Result(out, NewScriptInt(layer->GetType()));
  if (name == u"LayerPreserveTrans") return Result(out, NewScriptFlag(layer->GetLocked() != 0));
  if (name == u"LayerPropPreservePixels")
    return Result(out, NewScriptFlag(layer->GetPaintLocked() != 0));
  if (name == u"LayerPropPreservePosition")
    return Result(out, NewScriptFlag(layer->GetPositionLocked() != 0));
  // What is left is LayerPropLockAll. A name added to kLayers needs its own line above, or it
  // would answer with this flag.
  return Result(out, NewScriptFlag(layer->GetLockAll() != 0));
}

// --- files ---

constexpr std::u16string_view kFiles[] = {u"FileExists", u"FileDelete", u"FileRename", u"FileMove",
                                          u"FileCopy"};

gCStatus CallFile(CVariable** out, std::u16string_view name, Arguments& args,
                  CScriptRuntime* runtime) {
  // FileExists and FileDelete take one path; rename, move and copy take a second.
  const bool two = name != u"FileExists" && name != u"FileDelete";
  gCString from, to;
  gCStatus status = args.Open();
  if (status == kStatusOk) status = args.String(&from);
  if (status == kStatusOk && two) status = args.Comma();
  if (status == kStatusOk && two) status = args.String(&to);
  if (status == kStatusOk) status = args.Close();
  if (status != kStatusOk) return status;
  const gCFRef source(from);
  using Change = CScriptRuntime::FileChange;
  // Whether the operation worked is the flag's value and not the status: a copy that fails returns
  // kStatusOk with false. FileDelete gives true for a file that does not exist, without asking for
  // permission. With no runtime nothing is changed.
  bool done = false;
  if (name == u"FileExists") {
    done = FileExists(source);
  } else if (name == u"FileDelete") {
    // A played script's changes to files are confirmed once, as every file change is.
    done = !FileExists(source) || (runtime && runtime->MayChangeFile(Change::kDelete, from) &&
                                   DeleteFileAt(source) == kStatusOk);
  } else {
    const gCFRef target(to);
    // Only a plain file goes anywhere: a device or a pipe as the source could be copied for
    // ever, and one as the target would take what no file keeps.
    const EntryKind targetKind = GetEntryKind(to);
    // The source must be an existing plain file and the target either missing or a plain file, so
    // a target of another kind, such as a folder, is refused.
    const bool plain = GetEntryKind(from) == EntryKind::kFile &&
                       (targetKind == EntryKind::kMissing || targetKind == EntryKind::kFile);
    // Move and rename are carried out by the same MoveFileTo; they differ only in the kind of
    // change given to MayChangeFile.
    const Change change = name == u"FileCopy"   ? Change::kCopy
                          : name == u"FileMove" ? Change::kMove
                                                : Change::kRename;
    // MayChangeFile stands last so that it is not reached for a change that cannot go ahead
    // anyway.
    const bool allowed = runtime && plain && runtime->MayChangeFile(change, from, to);
    if (allowed && name == u"FileCopy") done = CopyFileTo(source, target, true) == kStatusOk;
    if (allowed && name != u"FileCopy") done = MoveFileTo(source, target) == kStatusOk;
  }
  return Result(out, NewScriptFlag(done));
}

// --- the script's state ---

constexpr std::u16string_view kStates[] = {u"TransScaleX",
                                           u"TransScaleY",
                                           u"TransCentreX",
                                           u"TransCentreY",
                                           u"TransOffsetX",
                                           u"TransOffsetY",
                                           u"TransRotation",
                                           u"ColourH",
                                           u"ColourL",
                                           u"ColourS",
                                           u"ColourR",
                                           u"ColourG",
                                           u"ColourB",
                                           u"ColourMetal",
                                           u"PaintingWidth",
                                           u"PaintingHeight",
                                           u"PaintingDPI",
                                           u"MouseX",
                                           u"MouseY",
                                           u"MousePressure",
                                           u"MouseTilt",
                                           u"MouseOrientation",
                                           u"MouseInverted",
                                           u"MouseEventType",
                                           u"MouseButtonIsDown",
                                           u"KeyShiftIsDown",
                                           u"KeyCtrlIsDown",
                                           u"KeyAltIsDown",
                                           u"CurrentToolID",
                                           u"CurrentToolSetting",
                                           u"CurrentLayerIndex",
                                           u"LayerCount",
                                           u"YesNoBox",
                                           u"Random",
                                           u"Noise",
                                           u"Cloud"};
// CallArgumentFree goes by position in this table, so the order matters as much as the count. The
// assert notices a name added or removed, but not two that changed places.
static_assert(std::size(kStates) == 36);

// The index is the place in kStates: 0 to 13 are the state's reals, 14 to 16 the painting, 17 to
// 23 the pointer sample, 24 to 27 the pen and keys, 28 the tool id, 30 and 31 the layers.
// CallState deals with 29 and 32 to 35 itself and never passes them here.
gCStatus CallArgumentFree(CVariable** out, size_t index, CScriptRuntime& runtime) {
  const ScriptStateRecord& s = runtime.scriptState;
  const ScriptPointerSample& p = runtime.pointerSample;
  // Must follow the first fourteen names of kStates. The colour runs hue, lightness, saturation,
  // so index 8 is the lightness.
  const float reals[] = {s.transform.scaleX,   s.transform.scaleY,  s.transform.centreX,
                         s.transform.centreY,  s.transform.offsetX, s.transform.offsetY,
                         s.transform.rotation, s.colour.hue,        s.colour.lightness,
                         s.colour.saturation,  s.colour.red,        s.colour.green,
                         s.colour.blue,        s.metallic};
  if (index < std::size(reals)) return Result(out, NewScriptReal(reals[index]));
  if (index <= 16) {
    CProjectInfo* painting = nullptr;
    (void)runtime.ForwardToEngineNoFlag(kMsgPaintingInfo, ScriptBuiltinsSelf(&runtime),
                                        ScriptBuiltinsSelf(&painting));
    // Without a painting the call fails rather than giving a size of 0.
    if (!painting) return kStatusBadParameter;
    // The resolution is a real and loses its fraction: 299.9 is given as 299.
    if (index == 16) return Result(out, NewScriptInt(Truncate(painting->resolution)));
    return Result(
        out, NewScriptInt(static_cast<int32_t>(index == 14 ? painting->width : painting->height)));
  }
  const float pointer[] = {p.x, p.y, p.pressure, p.tilt, p.orientation};
  // Index 19, MousePressure, reads pointer[2]. These values come from the stored sample, so they
  // do not change until a new one is taken.
  if (index <= 21) return Result(out, NewScriptReal(pointer[index - 17]));
  if (index == 22) return Result(out, NewScriptFlag(p.inverted != 0));
  if (index == 23) return Result(out, NewScriptInt(p.eventType));
  CAppBase* app = GetApp();
  if (index == 24) {
    // Asks for the pen as it is now, not as in the stored sample. Without an application or a
    // tablet manager the answer is false.
    CTabletManager* tablet = app ? app->GetTabletManager() : nullptr;
    return Result(out, NewScriptFlag(tablet && tablet->IsPenDown() != 0));
  }
  if (index <= 27) {
    uint32_t down = 0;
    if (app)
      down = index == 25   ? app->IsShiftDown()
             : index == 26 ? app->IsControlDown()
                           : app->IsAltDown();
    return Result(out, NewScriptFlag(down != 0));
  }
  if (index == 28) {
    CToolBase* tool = nullptr;
    (void)runtime.ForwardToEngineNoFlag(kMsgCurrentTool, ScriptBuiltinsSelf(&runtime),
                                        ScriptBuiltinsSelf(&tool));
    // With no current tool the id is given as 0, and the call still succeeds.
    return Result(out, NewScriptInt(tool ? static_cast<int32_t>(tool->GetToolId()) : 0));
  }
  // Stays 0 if nothing answers the message, so the script then reads 0 instead of a failure. By
  // this point the index is 30 or 31.
  int32_t value = 0;
  (void)runtime.ForwardToEngineNoFlag(index == 30 ? kMsgCurrentLayer : kMsgLayerCount,
                                      ScriptBuiltinsSelf(&runtime), ScriptBuiltinsSelf(&value));
  return Result(out, NewScriptInt(value));
}

// One step of the script's generator: in [0, 1).
float NextRandom(CScriptRuntime& runtime) {
  // References into the runtime, so each call moves the stored generator on. The same two words
  // therefore give the same sequence again, and Randomize starts a different one.
  uint32_t& z = runtime.randomZ;
  uint32_t& w = runtime.randomW;
  // Each word is stepped by multiplying its low 16 bits and adding its high 16 as a carry;
  // unsigned arithmetic wraps, so overflow is defined. The added constants move a word of 0 on as
  // well: z = 0 becomes 214013, and z = 1 becomes 36969 + 214013 = 250982.
  z = (z & 0xFFFFu) * 36969u + (z >> 16) + 214013u;
  w = (w & 0xFFFFu) * 18000u + (w >> 16) + 0x9E3779B9u;
  const uint32_t x = z ^ w;
  // The low half is folded onto the high half and 28 bits are kept. The factor is about 2 to the
  // power -28, so r = 134217728, which is 2 to the power 27, gives 0.5.
  const uint32_t r = ((x << 16) ^ x) & 0x0FFFFFFFu;
  return static_cast<float>(r) * 3.7252903e-9f;
}

gCStatus CallState(CVariable** out, size_t index, Arguments& args, CScriptRuntime& runtime) {
  // The opening parenthesis is shared by all the state functions. Those that can take arguments
  // are dealt with one by one below, and the rest go on to CallArgumentFree.
  gCStatus status = args.Open();
  if (status != kStatusOk) return status;
  const std::u16string_view name = kStates[index];
  if (name == u"CurrentToolSetting") {
    CToolBase* tool = nullptr;
    (void)runtime.ForwardToEngineNoFlag(kMsgCurrentTool, ScriptBuiltinsSelf(&runtime),
                                        ScriptBuiltinsSelf(&tool));
    ToolPropertyRecord record;
    if (tool) {
      // The record carries both ways: the script's number goes in as the id, and the value is read
      // from it after the tool has handled the message.
      if ((status = args.Unsigned(&record.id)) != kStatusOk) return status;
      (void)tool->HandleMessage(kMsgToolProperty, ScriptBuiltinsSelf(&runtime),
                                ScriptBuiltinsSelf(&record), 0);
    }
    if ((status = args.Close()) != kStatusOk) return status;
    return Result(out, NewScriptReal(tool ? record.value : 0.0f));
  }
  if (name == u"YesNoBox") {
    // Owned here and deleted once its text has been copied into a local. The kind is checked
    // before the cast to a string variable.
    CVariable* value = nullptr;
    status = ScriptEvalExpression(&value, args.Text(), args.Lookup());
    if (status == kStatusOk && (!value || value->Kind() != ScriptVarKind::kString))
      status = kStatusBadParameter;
    gCString text;
    if (status == kStatusOk)
      status = text.Assign(static_cast<CScriptVarDef::CStringVariable*>(value)->Value()) != 0
                   ? kStatusNoMemory
                   : kStatusOk;
    delete value;
    // The closing parenthesis is read before the box is shown, so a malformed call asks the user
    // nothing.
    if (status == kStatusOk) status = args.Close();
    if (status != kStatusOk) return status;
    gCString caption;
    if (CAppBase* app = GetApp()) app->GetString(caption, kYesNoCaption, 0);
    const bool yes =
        AskYesNo(std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
                 std::u16string_view(caption.Text(), static_cast<size_t>(caption.GetLength())));
    return Result(out, NewScriptFlag(yes));
  }
  if (name == u"Random" || name == u"Noise" || name == u"Cloud") {
    float a = 0.0f, b = 0.0f;
    int count = 0;
    // Both arguments are optional, and count tells which were given, because a missing one cannot
    // be told from a 0 by its value.
    if (!args.Next(u')')) {
      if ((status = args.Number(&a)) != kStatusOk) return status;
      count = 1;
      if (args.Next(u',')) {
        if ((status = args.Comma()) != kStatusOk || (status = args.Number(&b)) != kStatusOk)
          return status;
        count = 2;
      }
    }
    if ((status = args.Close()) != kStatusOk) return status;
    float value = 0.0f;
    if (name == u"Random") {
      // The generator is stepped only after the list has been read in full, so a malformed call
      // uses up no number.
      const float u = NextRandom(runtime);
      // With u = 0.5, Random() gives 0.5, Random(10) gives 5, and Random(10, 20) gives 0.5 * 10 +
      // 10 = 15.
      value = count == 0 ? u : count == 1 ? u * a : u * (b - a) + a;
    } else if (count == 2) {
      // Noise and Cloud need both coordinates; with fewer the value stays 0. A noise value of
      // 65535 becomes 1.0.
      value =
          static_cast<float>(name == u"Noise" ? HashValueNoise2D(a, b) : HashCloudNoise2D(a, b)) /
          65535.0f;
    }
    return Result(out, NewScriptReal(value));
  }
  // The remaining names take no arguments, so anything before ")" fails here.
  if ((status = args.Close()) != kStatusOk) return status;
  return CallArgumentFree(out, index, runtime);
}

}  // namespace

gCStatus CallBuiltinFunction(CVariable** out, const char16_t* name, int64_t length,
                             ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  // A view of the caller's characters, bounded by the given length, so the name may be a piece of
  // a longer text.
  const std::u16string_view wanted(name, static_cast<size_t>(length));
  Arguments args(text, lookup);
  for (std::u16string_view entry : kMaths) {
    if (entry == wanted) return CallMaths(out, wanted, args);
  }
  for (std::u16string_view entry : kLayers) {
    if (entry != wanted) continue;
    // CallLayer takes the runtime by reference, so a null one must be refused here.
    return lookup.runtime ? CallLayer(out, wanted, args, *lookup.runtime) : kStatusBadParameter;
  }
  for (std::u16string_view entry : kFiles) {
    // The file functions get the runtime as a pointer and check for null themselves.
    if (entry == wanted) return CallFile(out, wanted, args, lookup.runtime);
  }
  for (size_t i = 0; i < std::size(kStates); ++i) {
    if (kStates[i] != wanted) continue;
    return lookup.runtime ? CallState(out, i, args, *lookup.runtime) : kStatusBadParameter;
  }
  // No table has the name: the text has not moved and the result is null, which tells the caller
  // to try something else.
  return kStatusOk;
}

// Lets RunBuiltinCommand test a name before it moves the text. It reads the same table as
// CallBuiltinFunction, so a function added there also becomes a statement.
bool IsScriptFileFunction(const gCString& name) {
  const std::u16string_view wanted(name.Text(), static_cast<size_t>(name.GetLength()));
  for (std::u16string_view entry : kFiles) {
    if (entry == wanted) return true;
  }
  return false;
}

// The name must already have passed IsScriptFileFunction: CallFile treats a name it does not know
// as FileRename.
gCStatus RunBuiltinFileFunction(const gCString& name, ScriptText& text, ScriptLookup& lookup) {
  const std::u16string_view wanted(name.Text(), static_cast<size_t>(name.GetLength()));
  Arguments args(text, lookup);
  CVariable* result = nullptr;
  const gCStatus status = CallFile(&result, wanted, args, lookup.runtime);
  // A statement has no use for the flag, so an operation that did not work still returns kStatusOk
  // here. When the arguments fail the result is still null, and deleting it does nothing.
  delete result;
  return status;
}
