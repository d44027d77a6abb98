/*
 * Runs script statements that call a built-in command. RunBuiltinCommand looks for the statement's
 * first token among the transform commands, then in the command table, then among the file
 * functions; on a match it skips the name and hands the rest of the text to one function. That
 * function takes "(", its arguments and ")" from the front of the same ScriptText, so a failure
 * leaves the text part way through the call. The commands work through lookup.runtime: they change
 * its script state, state stack, random words or playback state, or send messages to the engine
 * and the interface. Several commands put playback to rest through RestIn, which saves the state
 * to return to.
 */
#include "script/language/ScriptBuiltinCommands.h"

#include <cmath>
#include <string_view>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptBubbleRecord.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

// Each separator must stand at the front; it goes with the blanks after it.
bool TakeSeparator(ScriptText& text, char16_t unit) {
  // Looks at the first unit alone, so blanks before the separator must already be gone;
  // RunBuiltinCommand trims them after the name. On false the text has not moved.
  if (text.Front() != unit) return false;
  text.Skip(1);
  text.TrimFront();
  return true;
}

// A string argument: any other kind, or none, is a bad parameter.
gCStatus EvalStringArgument(gCString* out, ScriptText& text, ScriptLookup& lookup) {
  // The value belongs to this function and is deleted on each path, after its text has been copied
  // out. Its kind is checked before the cast because static_cast checks nothing; deleting null,
  // when the evaluation gave no value, does nothing.
  CVariable* value = nullptr;
  gCStatus status = ScriptEvalExpression(&value, text, lookup);
  if (status == kStatusOk) {
    if (value && value->Kind() == ScriptVarKind::kString) {
      status = out->Assign(static_cast<CScriptVarDef::CStringVariable*>(value)->Value()) != 0
                   ? kStatusNoMemory
                   : kStatusOk;
    } else {
      status = kStatusBadParameter;
    }
  }
  delete value;
  return status;
}

// Takes ")" before it acts, so a call without one pushes no include file.
gCStatus RunScriptFile(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString path;
  const gCStatus status = EvalStringArgument(&path, text, lookup);
  if (status != kStatusOk) return status;
  // Its own closing check: the include's status is the command's.
  if (!TakeSeparator(text, u')')) return kStatusBadParameter;
  return lookup.runtime->PushIncludeFile(path);
}

// Messages carry pointers as 64-bit integers. Several callers pass the address of a local, which
// is gone once they return, so a receiver must not keep it.
uint64_t Self(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

float Clamped(float v, float low, float high) {
  if (!(v > low)) return low;  // not a number goes low too
  return v >= high ? high : v;
}

// The transform and colour commands: "(" reals ")".
gCStatus RunTransformCommand(int32_t index, ScriptText& text, ScriptLookup& lookup) {
  CScriptRuntime& runtime = *lookup.runtime;
  float v[3] = {0.0f, 0.0f, 0.0f};
  // The index is the command's place in kTransformCommands. The two colour setters (4 and 5) take
  // three reals, rotation and metal (3 and 6) take one, and the other four take two.
  const int32_t count = (index == 4 || index == 5) ? 3 : (index == 3 || index == 6) ? 1 : 2;
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  // The arguments are read in full before the switch, so a bad one leaves the transform and the
  // colour as they were.
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0 && !TakeSeparator(text, u',')) return kStatusBadParameter;
    const gCStatus status = ScriptEvalReal(&v[i], text, lookup);
    if (status != kStatusOk) return status;
  }
  ScriptPlaybackTransform& t = runtime.scriptState.transform;
  switch (index) {
    case 0:
      // Both factors end up between 0.001 and 1000, so a scale is never zero or mirrored: 0, -2
      // and not-a-number become 0.001, and 5000 becomes 1000.
      t.scaleX = Clamped(v[0], 0.001f, 1000.0f);
      t.scaleY = Clamped(v[1], 0.001f, 1000.0f);
      break;
    case 1:
      t.centreX = v[0], t.centreY = v[1];
      break;
    case 2:
      t.offsetX = v[0], t.offsetY = v[1];
      break;
    case 3:
      t.rotation = v[0];
      break;
    case 4: {
      // The hue is wrapped rather than clamped. fmod keeps the sign of its first argument, so
      // -0.25 stays -0.25 and the added 1 makes it 0.75, while 1.25 becomes 0.25.
      float hue = std::fmod(v[0], 1.0f);
      if (hue < 0.0f) hue += 1.0f;
      float hls[3] = {hue, Clamped(v[1], 0.0f, 1.0f), Clamped(v[2], 0.0f, 1.0f)};
      (void)runtime.ForwardToEngine(0xFF001176, Self(&runtime), Self(hls));
      // The script's own state is kept in step with the colour sent to the engine; PushState
      // copies it, and the functions ColourH, ColourL and ColourS read it back.
      runtime.scriptState.colour.SetHLS(hls[0], hls[1], hls[2]);
      break;
    }
    case 5: {
      float rgb[3] = {Clamped(v[0], 0.0f, 1.0f), Clamped(v[1], 0.0f, 1.0f),
                      Clamped(v[2], 0.0f, 1.0f)};
      (void)runtime.ForwardToEngine(0xFF001175, Self(&runtime), Self(rgb));
      runtime.scriptState.colour.SetRGB(rgb[0], rgb[1], rgb[2]);
      break;
    }
    case 6:
      // Reaches the engine only through a restored state.
      runtime.scriptState.metallic = Clamped(v[0], 0.0f, 1.0f);
      break;
    default: {
      // The engine writes its canvas into this pointer. If nothing answers it stays null, and the
      // command succeeds without picking a colour. The point goes to the canvas as the script gave
      // it, with no playback transform.
      CCanvas* canvas = nullptr;
      (void)runtime.ForwardToEngineNoFlag(0xFF001135, Self(&runtime), Self(&canvas));
      if (canvas) canvas->PickColour(FPoint{v[0], v[1]});
      break;
    }
  }
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunMessageBox(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString message;
  const gCStatus status = EvalStringArgument(&message, text, lookup);
  if (status != kStatusOk) return status;
  // Without an application the caption stays empty and the box is shown all the same.
  gCString caption;
  if (CAppBase* app = GetApp()) app->GetString(caption, 3000000636u, 0);
  // The record links the two cursor calls: what ShowCursorForModal notes in it,
  // RestoreCursorAfterModal puts back. No return may be added between them, or the cursor would
  // stay as it was for the box.
  CursorScopeRecord cursor;
  ShowCursorForModal(cursor);
  (void)ShowMessageBox(
      std::u16string_view(message.Text(), static_cast<size_t>(message.GetLength())),
      std::u16string_view(caption.Text(), static_cast<size_t>(caption.GetLength())));
  RestoreCursorAfterModal(cursor);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunDismissNoteBox(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  uint32_t id = 0;
  const gCStatus status = ScriptEvalUInt(&id, text, lookup);
  if (status != kStatusOk) return status;
  // The id is sign-extended to the 64-bit message argument: 5 stays 5, but 0xFFFFFFFF goes out as
  // 0xFFFFFFFFFFFFFFFF, not as 0x00000000FFFFFFFF.
  const auto wide = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(id)));
  (void)lookup.runtime->ForwardToUI(0xFF001168, Self(lookup.runtime), wide);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunRandomize(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  uint16_t pair[2] = {0, 0};
  SeedRandomPair(pair);
  // These are the two words that the script function Random steps, so the next Random call starts
  // from the new seed. Each takes a 16-bit value, 0 to 65535.
  lookup.runtime->randomZ = pair[0];
  lookup.runtime->randomW = pair[1];
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunPushState(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  CScriptRuntime& runtime = *lookup.runtime;
  // A push is refused once 101 states are held, so a script that pushes in a loop cannot grow the
  // stack without end.
  if (runtime.stateStack.Count() >= 101) return kStatusBadParameter;
  const gCStatus status = PushScriptState(runtime.stateStack, runtime.scriptState);
  if (status != kStatusOk) return status;
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunPopState(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  CScriptRuntime& runtime = *lookup.runtime;
  const int32_t n = runtime.stateStack.Count();
  // A PopState without a matching PushState fails here, before n - 1 would index an empty stack.
  if (n == 0) return kStatusBadParameter;
  // The top record is copied out before RemoveAt drops it. The assignment tells the engine nothing
  // by itself, so RestoreStateColour follows, when scriptState already holds the popped values.
  runtime.scriptState = runtime.stateStack[n - 1];
  runtime.stateStack.RemoveAt(n - 1);
  const gCStatus status = runtime.RestoreStateColour();
  if (status != kStatusOk) return status;
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunAssert(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  CVariable* value = nullptr;
  gCStatus status = ScriptEvalExpression(&value, text, lookup);
  if (status != kStatusOk) return status;
  if (!value) return kStatusBadParameter;
  // Stays false for a kind with no case below, so asserting a string counts as a failed assert.
  bool holds = false;
  switch (value->Kind()) {
    case ScriptVarKind::kReal: {
      // Truncated first: 0.5 counts as false.
      const float v = static_cast<CScriptVarDef::CRealVariable*>(value)->Value();
      // Gives the same answer as truncating and comparing with 0, but needs no cast to an integer,
      // which would be undefined for a real beyond the integer's range. Not-a-number fails both
      // comparisons and counts as false.
      holds = v >= 1.0f || v <= -1.0f;
      break;
    }
    case ScriptVarKind::kInt:
      holds = static_cast<CScriptVarDef::CIntVariable*>(value)->Value() != 0;
      break;
    case ScriptVarKind::kFlag:
      holds = static_cast<CScriptVarDef::CFlagVariable*>(value)->Value() != 0;
      break;
    default:
      break;
  }
  delete value;
  if (!holds) {
    // The returned status decides how the script goes on: with kStatusOk a failed assert continues
    // just like one that held.
    status = lookup.runtime->ShowAssertFailure();
    if (status != kStatusOk) return status;
  }
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

// Playback rests in the state until the canvas or a pane puts the saved state back.
void RestIn(CScriptRuntime& runtime, uint32_t state) {
  // The old state has to be read and saved before the switch, since afterwards GetScriptState
  // would give the resting state. When playback is already in the wanted state, it is saved but
  // not set again.
  const uint32_t current = runtime.GetScriptState();
  runtime.SetSavedScriptState(current);
  if (current != state) runtime.SetScriptState(state);
}

gCStatus RunWaitResumeAtMouse(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  CScriptRuntime& runtime = *lookup.runtime;
  gCString tip;
  if (CAppBase* app = GetApp()) app->GetString(tip, 3000000631u, 0);
  runtime.ShowScriptToolTip(tip);
  // The flag and the point are set before RestIn, so they are in place when state 7 begins.
  runtime.placeNextStroke = 1;
  runtime.placePoint = FPoint{-1e20f, -1e20f};
  RestIn(runtime, 7);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunSampleMouse(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  // Samples at once and lets playback go on, where WaitSampleMouse puts it to rest.
  SampleScriptPointer(*lookup.runtime);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunWaitSampleMouse(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  // Takes no sample here; it only puts playback to rest in state 8.
  RestIn(*lookup.runtime, 8);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunInputBoxCommand(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString prompt;
  gCStatus status = EvalStringArgument(&prompt, text, lookup);
  if (status != kStatusOk) return status;
  // The prompt has been evaluated by now, so the "$$" names are looked for in the resulting text,
  // not in the source of the statement.
  status = RunScriptInputBox(prompt, lookup);
  if (status != kStatusOk) return status;
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunCanvasHighlight(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  CScriptRuntime& runtime = *lookup.runtime;
  float v[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && !TakeSeparator(text, u',')) return kStatusBadParameter;
    const gCStatus status = ScriptEvalReal(&v[i], text, lookup);
    if (status != kStatusOk) return status;
  }
  uint32_t colour = 0;
  if (!TakeSeparator(text, u',')) return kStatusBadParameter;
  const gCStatus status = ScriptEvalInt(&colour, text, lookup);
  if (status != kStatusOk) return status;
  // The centre goes through the whole playback transform, while the radius is a length and takes
  // just the size factor: a radius of 10 with a factor of 2 is shown as 20.
  FPoint centre{v[0], v[1]};
  runtime.ApplyPlaybackTransform(centre);
  const float radius =
      v[2] * ScriptPlaybackScaleSize(runtime.scriptState.transform, runtime.playbackScaleX,
                                     runtime.playbackScaleY);
  runtime.SetScriptHighlight(centre, radius, colour);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunDismissCanvasHighlight(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  lookup.runtime->DismissScriptHighlight();
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunPlaySoundFile(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString path;
  gCStatus status = EvalStringArgument(&path, text, lookup);
  if (status != kStatusOk) return status;
  // A failure to play is the command's failure, returned before the closing parenthesis is looked
  // at.
  status = lookup.runtime->PlayScriptAudioFile(path);
  if (status != kStatusOk) return status;
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunMessageTip(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString message;
  const gCStatus status = EvalStringArgument(&message, text, lookup);
  if (status != kStatusOk) return status;
  // The other fields keep their defaults, so waitFlag is 0 and playback does not wait for a tip,
  // although its id is the one that makes a NoteBox wait.
  const CKV3BubbleAnnotationData tip(0xFFFFFFFFu, std::move(message));
  lookup.runtime->ShowBubbleAnnotation(tip);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

gCStatus RunNoteBox(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString message;
  gCStatus status = EvalStringArgument(&message, text, lookup);
  if (status != kStatusOk) return status;
  CKV3BubbleAnnotationData note(0xFFFFFFFFu, gCString());
  // The order here is the order of the script's arguments: after the text come width, height,
  // tailX and tailY, then tailSide, tailPosition and the id.
  float* reals[] = {&note.width, &note.height, &note.tailX, &note.tailY};
  for (float* field : reals) {
    if (!TakeSeparator(text, u',')) return kStatusBadParameter;
    if ((status = ScriptEvalReal(field, text, lookup)) != kStatusOk) return status;
  }
  if (!TakeSeparator(text, u',')) return kStatusBadParameter;
  if ((status = ScriptEvalUInt(&note.tailSide, text, lookup)) != kStatusOk) return status;
  if (!TakeSeparator(text, u',')) return kStatusBadParameter;
  if ((status = ScriptEvalReal(&note.tailPosition, text, lookup)) != kStatusOk) return status;
  if (!TakeSeparator(text, u',')) return kStatusBadParameter;
  if ((status = ScriptEvalUInt(&note.id, text, lookup)) != kStatusOk) return status;
  note.text = std::move(message);
  // The id 0xFFFFFFFF makes playback wait while the box is open; with another id waitFlag stays 0.
  if (note.id == 0xFFFFFFFFu) note.waitFlag = 1;
  // The script gives the tail in its own coordinates, so it is moved to canvas units before the
  // note is shown. Width and height are pixels and stay as given.
  FPoint tail{note.tailX, note.tailY};
  lookup.runtime->ApplyPlaybackTransform(tail);
  note.tailX = tail.x;
  note.tailY = tail.y;
  lookup.runtime->ShowBubbleAnnotation(note);
  return TakeSeparator(text, u')') ? kStatusOk : kStatusBadParameter;
}

using CommandCall = gCStatus (*)(ScriptText& text, ScriptLookup& lookup);
// The function is called with the text standing just after the name and its blanks, so it begins
// with "(".
struct CommandEntry {
  std::u16string_view name;
  CommandCall call;
};
// The order is a contract: RunTransformCommand gets the position and chooses both the argument
// count and the case by it, with SampleColour (7) as its default. A name inserted in the middle
// shifts the meaning of those after it.
constexpr std::u16string_view kTransformCommands[] = {
    u"SetTransScale", u"SetTransCentre", u"SetTransOffset", u"SetTransRotation",
    u"SetColourHLS",  u"SetColourRGB",   u"SetColourMetal", u"SampleColour"};
// The general commands that act on the script and the engine alone; those that show note
// boxes, highlights, tips and input panes, play sounds or wait for the pen come with the
// interface's script host.
constexpr CommandEntry kCommands[] = {
    {u"MessageBox", RunMessageBox},
    {u"MessageTip", RunMessageTip},
    {u"NoteBox", RunNoteBox},
    {u"DismissNoteBox", RunDismissNoteBox},
    {u"Randomize", RunRandomize},
    {u"ScriptFile", RunScriptFile},
    {u"PushState", RunPushState},
    {u"PopState", RunPopState},
    {u"Assert", RunAssert},
    {u"InputBox", RunInputBoxCommand},
    {u"CanvasHighlight", RunCanvasHighlight},
    {u"DismissCanvasHighlight", RunDismissCanvasHighlight},
    {u"PlaySoundFile", RunPlaySoundFile},
    {u"WaitResumeAtMouse", RunWaitResumeAtMouse},
    {u"WaitSampleMouse", RunWaitSampleMouse},
    {u"SampleMouse", RunSampleMouse},
};

}  // namespace

gCStatus RunScriptInputBox(const gCString& prompt, ScriptLookup& lookup) {
  CScriptRuntime& runtime = *lookup.runtime;
  // Must come before the pane is shown, because the pane puts back the state that RestIn saves
  // here.
  RestIn(runtime, 6);
  // The pointers are borrowed from FindScriptVariable; nothing here deletes them.
  gCArray<CVariable*> variables;
  const char16_t* units = prompt.Text();
  const int64_t length = prompt.GetLength();
  // Looks for pairs of "$"; a single one is passed over as text. In "Size $$w" the pair is at 5
  // and start is 7; no separator follows, so end is the length, 8, and the name is "w".
  for (int64_t at = 0; at + 1 < length;) {
    if (units[at] != u'$' || units[at + 1] != u'$') {
      ++at;
      continue;
    }
    int64_t start = at + 2;
    if (start >= length) return kStatusBadParameter;
    ScriptText rest(units + start, length - start);
    int64_t end = rest.FindOneOf(kScriptNameSeparators);
    end = end < 0 ? length : start + end;
    ScriptText name(units + start, end - start);
    name.Trim();
    if (name.IsEmpty()) return kStatusBadParameter;
    CVariable* variable = FindScriptVariable(name.Data(), name.Length(), lookup);
    if (!variable) return kStatusBadParameter;
    if (variables.Add(variable) != 0) return kStatusNoMemory;
    // Scanning goes on at the name's first unit. That is two past the pair, so each pass moves
    // forward and the loop ends.
    at = start;
  }
  // The pane reports its own failure and puts the saved state back.
  (void)runtime.ShowScriptInputPane(prompt, variables);
  return kStatusOk;
}

gCStatus PushScriptState(gCArray<ScriptStateRecord>& stack, const ScriptStateRecord& state) {
  return stack.Add(state) == 0 ? kStatusOk : kStatusNoMemory;
}

gCStatus RunBuiltinCommand(const gCString& name, int32_t nameLength, ScriptText& text,
                           ScriptLookup& lookup) {
  if (nameLength == -1 || name.IsEmpty()) return kStatusOk;
  const std::u16string_view wanted(name.Text(), static_cast<size_t>(name.GetLength()));
  // The text is touched only after a name has matched, so a token that names no command leaves it
  // whole for the caller. A command's kStatusOk is turned into kStatusHandled because kStatusOk
  // from RunBuiltinCommand means that nothing matched. The command functions use lookup.runtime
  // without a check of their own, so a null one is refused here.
  auto run = [&](auto call) -> gCStatus {
    if (!lookup.runtime) return kStatusBadParameter;
    text.Skip(nameLength);
    text.TrimFront();
    const gCStatus status = call();
    return status == kStatusOk ? kStatusHandled : status;
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTransformCommands)); ++i) {
    if (kTransformCommands[i] == wanted)
      return run([&] { return RunTransformCommand(i, text, lookup); });
  }
  for (const CommandEntry& entry : kCommands) {
    if (entry.name == wanted) return run([&] { return entry.call(text, lookup); });
  }
  // The file functions run as statements too.
  if (!IsScriptFileFunction(name)) return kStatusOk;
  // The file functions do not go through run, since they accept a null runtime: FileExists needs
  // none, and the changes to files are then not made.
  text.Skip(nameLength);
  text.TrimFront();
  const gCStatus status = RunBuiltinFileFunction(name, text, lookup);
  return status == kStatusOk ? kStatusHandled : status;
}
