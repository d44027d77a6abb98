/*
 * Holds the variables, open blocks, calls and functions of a running script and finds names among
 * them. Variables are kept as raw pointers, and each scope carries a flag that tells whether it
 * deletes them: copying a scope gives a view without ownership, while moving one takes the flag
 * along. Entering a block or a call makes the copy first and then hands ownership over, and
 * leaving hands it back, so that one holder deletes each variable. Lookups bisect, which needs the
 * lists sorted by name.
 */
#include "script/language/ScriptScopes.h"

#include <cstring>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMessageBox.h"
#include "script/language/ScriptFailure.h"
#include "script/language/ScriptFileReader.h"
#include "script/language/ScriptText.h"

using CVariable = CScriptVarDef::CVariable;
using CFunction = CScriptVarDef::CFunction;

namespace {

// Orders by code unit, and a name that is the start of another sorts first, so "ab" comes before
// "abc". FindSorted relies on the lists being sorted in this same order.
int32_t CompareRaw(const char16_t* a, int64_t na, const char16_t* b, int64_t nb) {
  for (int64_t i = 0; i < na && i < nb; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// The dictionaries' key functions answer positive when the key sorts before the element.
int32_t VariableKeyOrder(CVariable* const& key, CVariable* const& element, uint64_t) {
  return CompareScriptNames(element->Name(), key->Name());
}
int32_t FunctionKeyOrder(CFunction* const& key, CFunction* const& element, uint64_t) {
  return CompareScriptNames(element->Name(), key->Name());
}

// Bisection over names sorted ascending, without building a search record.
template <typename T>
T* FindSorted(T* const* data, int32_t count, const char16_t* name, int64_t length) {
  // The candidates are those from low up to but not including high, so an empty list gives null at
  // once. With five names and the wanted one at index 3, mid goes 2, 4, 3: low becomes 3, then
  // high becomes 4, then the name matches.
  int32_t low = 0, high = count;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    const gCString& n = data[mid]->Name();
    const int32_t r = CompareRaw(n.Text(), n.GetLength(), name, length);
    if (r == 0) return data[mid];
    if (r < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

// Compares the pointers and their order, not the variables' values, so a view matches the scope it
// was copied from. Two empty scopes match as well.
bool SameVariables(const CScriptVarList& a, const CScriptVarList& b) {
  return a.Count() == b.Count() &&
         (a.Count() == 0 || std::memcmp(a.Data(), b.Data(),
                                        sizeof(CVariable*) * static_cast<size_t>(a.Count())) == 0);
}

void ShowStackOverflow() { (void)ShowMessageBox(u"Stack overflow", u"Message"); }

}  // namespace

// --- scopes ---------------------------------------------------------------------------------

CScriptVarList::CScriptVarList() { SetKeyFunction(VariableKeyOrder, 0); }

CScriptVarList::CScriptVarList(CScriptVarList&& other) noexcept : CScriptVarList() {
  TakeFrom(other);
}

CScriptVarList& CScriptVarList::operator=(CScriptVarList&& other) noexcept {
  if (this != &other) {
    // The variables held so far must be deleted here, because TakeFrom replaces only the pointers
    // and would lose them.
    RemoveAll();
    TakeFrom(other);
  }
  return *this;
}

CScriptVarList::~CScriptVarList() { RemoveAll(); }

// Expects this list to hold no variables of its own any more. The cast moves the pointer array
// alone; the ownership flag follows it, and the source goes back to owning, ready for new
// variables.
void CScriptVarList::TakeFrom(CScriptVarList& other) noexcept {
  static_cast<gCArray<CVariable*>&>(*this) = std::move(static_cast<gCArray<CVariable*>&>(other));
  SetKeyFunction(other.GetKeyFunction(), other.GetKeyContext());
  SetAllowDuplicates(other.GetAllowDuplicates());
  reuseOnRedeclare = other.reuseOnRedeclare;
  blockId = other.blockId;
  openLine = other.openLine;
  name = std::move(other.name);
  controlState = other.controlState;
  resumePosition = other.resumePosition;
  resumeLine = other.resumeLine;
  owns_ = other.owns_;
  other.owns_ = 1;
}

// A view just forgets its pointers. The flag returns to owning in both cases, so variables added
// afterwards are deleted with this list. Name, positions and control state stay; Clear resets
// those too.
void CScriptVarList::RemoveAll() {
  if (owns_) {
    for (CVariable* v : *this) delete v;
  }
  (void)gCArray<CVariable*>::RemoveAll();  // always kStatusOk
  owns_ = 1;
}

// Leaves blockId and reuseOnRedeclare as they are, so a caller that wants another block kind must
// set it.
void CScriptVarList::Clear() {
  RemoveAll();
  resumeLine = 0;
  openLine = 0;
  resumePosition = 0;
  name.Free();
  controlState = -1;
}

// Makes a view: the pointers are shared and the source's holder still deletes the variables, so
// the view must not be used after they are gone. Both copies that can fail are made before
// anything is changed, so on failure this list is untouched.
gCStatus CScriptVarList::Assign(const CScriptVarList& other) {
  if (this == &other) return 0;
  gCString nameCopy;
  if (nameCopy.Assign(other.name) != 0) return kStatusNoMemory;
  gCArray<CVariable*> pointers;
  if (pointers.Copy(other) != 0) return kStatusNoMemory;
  RemoveAll();
  static_cast<gCArray<CVariable*>&>(*this) = std::move(pointers);
  owns_ = 0;
  SetKeyFunction(other.GetKeyFunction(), other.GetKeyContext());
  SetAllowDuplicates(other.GetAllowDuplicates());
  reuseOnRedeclare = other.reuseOnRedeclare;
  blockId = other.blockId;
  openLine = other.openLine;
  name = std::move(nameCopy);
  controlState = other.controlState;
  resumePosition = other.resumePosition;
  resumeLine = other.resumeLine;
  return 0;
}

// For use once another holder has taken the ownership; called on the sole owner, it would leak the
// variables. The flag is reset as well, so read Owns() before calling this.
void CScriptVarList::Release() {
  (void)gCArray<CVariable*>::RemoveAll();  // always kStatusOk; nothing deleted
  owns_ = 1;
}

CVariable* CScriptVarList::FindName(const gCString& wanted) const {
  return FindSorted(Data(), Count(), wanted.Text(), wanted.GetLength());
}

// Copying a scope as an array element goes through Assign and so gives a view; PushScope and
// PushFrame set the ownership afterwards.
gCStatus gCArrayCopyElement(CScriptVarList& target, const CScriptVarList& source) {
  return target.Assign(source);
}

// --- frames ---------------------------------------------------------------------------------

CScriptFrame::CScriptFrame(CScriptFrame&& other) noexcept
    : line(other.line),
      savedScopes(std::move(other.savedScopes)),
      returnSlot(other.returnSlot),
      callerText(std::move(other.callerText)),
      current(std::move(other.current)) {}

CScriptFrame& CScriptFrame::operator=(CScriptFrame&& other) noexcept {
  if (this != &other) {
    line = other.line;
    savedScopes = std::move(other.savedScopes);
    returnSlot = other.returnSlot;
    callerText = std::move(other.callerText);
    current = std::move(other.current);
  }
  return *this;
}

// The return slot is only forgotten, not deleted, and blockId keeps its value.
void CScriptFrame::Reset() {
  (void)savedScopes.RemoveAll();  // always kStatusOk; owned scopes delete their variables
  current.RemoveAll();
  current.resumeLine = 0;
  current.openLine = 0;
  current.resumePosition = 0;
  current.name.Free();
  current.controlState = -1;
  line = 0;
  returnSlot = nullptr;
  callerText.Free();
}

// The steps that can fail come first, so a refused push leaves the running scope as it was. The
// new scope starts without variables but keeps the blockId, line and position fields of the one it
// was opened in.
gCStatus CScriptFrame::PushScope(const gCString& scopeName) {
  if (savedScopes.Count() >= kScriptMaxSavedScopes) {
    ShowStackOverflow();
    NoteScriptFailure(kStatusBadParameter,
                      gCString(u"The script opens blocks more than 201 deep in one function."));
    return kStatusBadParameter;
  }
  gCString nameCopy;
  if (nameCopy.Assign(scopeName) != 0) return kStatusNoMemory;
  if (savedScopes.Add(current) != 0) return kStatusNoMemory;
  // The copy just added is a view; it takes over the ownership before Release empties the running
  // scope and resets its flag. In the other order, a scope that was itself a view would be
  // recorded as an owner.
  savedScopes[savedScopes.Count() - 1].SetOwns(current.Owns());
  current.Release();
  current.name = std::move(nameCopy);
  current.controlState = -1;
  return 0;
}

// Deletes the variables the inner block owns and brings back the enclosing scope with its name,
// control state and ownership. With no saved scope it does nothing, so the outermost scope stays.
void CScriptFrame::PopScope() {
  const int32_t n = savedScopes.Count();
  if (n == 0) return;
  current.Clear();
  current = std::move(savedScopes[n - 1]);
  savedScopes.RemoveAt(n - 1);
}

// All copies are made into locals first, so running out of memory leaves this frame unchanged. The
// copied scopes are views, and the other frame goes on owning the variables.
gCStatus CScriptFrame::Assign(const CScriptFrame& other) {
  if (this == &other) return 0;
  gCArray<CScriptVarList> scopes;
  CScriptVarList scope;
  gCString text;
  if (scopes.Copy(other.savedScopes) != 0 || scope.Assign(other.current) != 0 ||
      text.Assign(other.callerText) != 0) {
    return kStatusNoMemory;
  }
  line = other.line;
  savedScopes = std::move(scopes);
  returnSlot = other.returnSlot;
  callerText = std::move(text);
  current = std::move(scope);
  return 0;
}

gCStatus gCArrayCopyElement(CScriptFrame& target, const CScriptFrame& source) {
  return target.Assign(source);
}

// --- functions ------------------------------------------------------------------------------

CScriptFuncList::CScriptFuncList() { SetKeyFunction(FunctionKeyOrder, 0); }

CScriptFuncList::~CScriptFuncList() { RemoveAll(); }

CFunction* CScriptFuncList::Find(const gCString& wanted) const {
  return FindSorted(Data(), Count(), wanted.Text(), wanted.GetLength());
}

void CScriptFuncList::RemoveAll() {
  for (CFunction* f : *this) delete f;
  (void)gCArray<CFunction*>::RemoveAll();  // always kStatusOk
}

// Answers kStatusHandled, with nothing defined, when the text is not a name followed by an opening
// parenthesis. Otherwise it records the name with its position, line and kind.
gCStatus DefineScriptFunction(CScriptFuncList& functions, uint32_t kind, const gCString& text,
                              uint64_t position, uint32_t line) {
  ScriptText view(text);
  const int64_t end = view.FindOneOf(kScriptNameSeparators);
  if (end < 0) return kStatusHandled;
  // Blanks may stand between name and parenthesis: in "area (x)", with the space as separator, end
  // is 4 and this moves on to 5. The name is still cut at end.
  int64_t at = end;
  while (view.At(at) == u' ' || view.At(at) == u'\t') ++at;
  if (at >= view.Length() || view.At(at) != u'(') return kStatusHandled;
  gCString name = view.Take(end);
  if (name.GetLength() != end) return kStatusNoMemory;
  auto* record = new CFunction(name, position, line, kind);
  if (!record) return kStatusNoMemory;
  // The record's own copy of the name is checked by its length, as a short one means memory ran
  // out. Once added, the record belongs to the list, and RemoveAll deletes it.
  if (record->Name().GetLength() != end || functions.AddKey(record) != 0) {
    delete record;
    return kStatusNoMemory;
  }
  return 0;
}

// --- contexts -------------------------------------------------------------------------------

CScriptExecContext::CScriptExecContext() { frame.Reset(); }

CScriptExecContext::~CScriptExecContext() { Clear(); }

void CScriptExecContext::Clear() {
  delete sourceFile;
  // Each pointer is nulled after its delete, so the destructor can run Clear again after an
  // earlier call.
  sourceFile = nullptr;
  delete sourcePath;
  sourcePath = nullptr;
  delete reader;
  reader = nullptr;
  // Each scope deletes only what it owns, so a parameter scope seen both from the saved frame
  // and from the running one goes once.
  (void)frames.RemoveAll();  // always kStatusOk
  frame.Reset();
  functions.RemoveAll();
  eventsStart = 0;
}

// Saves the caller's frame and leaves the running one with its current scope but no saved scopes.
// The saved frame sees that current scope only as a view, which PopFrame later matches to its
// owner.
gCStatus CScriptExecContext::PushFrame() {
  if (frames.Count() >= kScriptMaxSavedFrames) {
    ShowStackOverflow();
    NoteScriptFailure(kStatusBadParameter,
                      gCString(u"The script's functions call one another more than 201 deep."));
    return kStatusBadParameter;
  }
  if (frames.Add(frame) != 0) return kStatusNoMemory;
  CScriptFrame& pushed = frames[frames.Count() - 1];
  // The saved scopes move to the pushed frame; the current scope stays owned here.
  for (int32_t i = 0; i < frame.savedScopes.Count(); ++i) {
    pushed.savedScopes[i].SetOwns(frame.savedScopes[i].Owns());
    frame.savedScopes[i].Release();
  }
  (void)frame.savedScopes.RemoveAll();  // always kStatusOk; all released
  return 0;
}

// If the call went on to PushScope, the owner of the caller's scope is now in savedScopes, so both
// places are searched. Releasing the match keeps the cleanup below from deleting variables the
// caller still needs. The match requires that the pointers and their order have not changed since
// PushFrame.
void CScriptExecContext::PopFrame() {
  const int32_t n = frames.Count();
  if (n == 0) return;
  CScriptFrame& top = frames[n - 1];
  // The caller's current scope is a view of the scope the call opened; whichever holder here
  // owns those variables hands the ownership back. Anything else still open is deleted.
  bool owns = top.current.Owns();
  for (CScriptVarList& scope : frame.savedScopes) {
    if (SameVariables(scope, top.current)) {
      owns = owns || scope.Owns();
      scope.Release();
    }
  }
  if (SameVariables(frame.current, top.current)) {
    owns = owns || frame.current.Owns();
    frame.current.Release();
  }
  (void)frame.savedScopes.RemoveAll();  // always kStatusOk
  frame.current.RemoveAll();
  // Must come before RemoveAt, since top refers to the element removed there. The move brings the
  // view's own flag along, so the ownership found above is set after it.
  frame = std::move(top);
  frame.current.SetOwns(owns);
  frames.RemoveAt(n - 1);
}

// Exchanges everything by moves and pointer swaps, so no variable or function record is copied or
// deleted, and each context's Clear afterwards deletes what it received.
void CScriptExecContext::SwapWith(CScriptExecContext& other) noexcept {
  gCArray<CScriptFrame> heldFrames = std::move(frames);
  frames = std::move(other.frames);
  other.frames = std::move(heldFrames);
  CScriptFrame held = std::move(frame);
  frame = std::move(other.frame);
  other.frame = std::move(held);
  // The records move as pointers: the lists' own moves, not their deleting RemoveAll.
  using FunctionArray = gCArray<CScriptVarDef::CFunction*>;
  FunctionArray heldFunctions = std::move(static_cast<FunctionArray&>(functions));
  static_cast<FunctionArray&>(functions) = std::move(static_cast<FunctionArray&>(other.functions));
  static_cast<FunctionArray&>(other.functions) = std::move(heldFunctions);
  std::swap(eventsStart, other.eventsStart);
  std::swap(sourceFile, other.sourceFile);
  std::swap(sourcePath, other.sourcePath);
  std::swap(reader, other.reader);
}

// --- lookup ---------------------------------------------------------------------------------

bool IsScriptGlobalName(const char16_t* name, int64_t length) {
  // The length is tested first so that memcmp does not read past a shorter name. The prefix alone,
  // seven units long, already counts as global.
  return length >= 7 && std::memcmp(name, u"global_", 7 * sizeof(char16_t)) == 0;
}

// A name with the global prefix is looked up among the globals alone and gives null if absent
// there. Other names are tried in the current scope before the saved ones.
CVariable* FindScriptVariable(const char16_t* name, int64_t length, const ScriptLookup& lookup) {
  if (IsScriptGlobalName(name, length)) {
    return lookup.globals
               ? FindSorted(lookup.globals->Data(), lookup.globals->Count(), name, length)
               : nullptr;
  }
  if (lookup.scope) {
    if (CVariable* v = FindSorted(lookup.scope->Data(), lookup.scope->Count(), name, length))
      return v;
  }
  if (lookup.savedScopes) {
    for (const CScriptVarList& scope : *lookup.savedScopes) {
      if (CVariable* v = FindSorted(scope.Data(), scope.Count(), name, length)) return v;
    }
  }
  return nullptr;
}

CVariable* FindScriptVariable(const gCString& name, const ScriptLookup& lookup) {
  return FindScriptVariable(name.Text(), name.GetLength(), lookup);
}

// --- text guard -----------------------------------------------------------------------------

ScriptTextRestorer::ScriptTextRestorer(gCString* target) : target_(target) {
  // Keeps a copy of the text for the destructor to put back, so the target must outlive this
  // guard. A null target makes both ends do nothing.
  if (target_) (void)saved_.Assign(*target_);  // a failed copy restores an empty text
}

ScriptTextRestorer::~ScriptTextRestorer() {
  if (restore_ && target_) {
    if (saved_.IsEmpty()) {
      target_->SetLength(0);
    } else {
      (void)target_->Assign(saved_);  // on exhaustion the string keeps what it has
    }
  }
}
