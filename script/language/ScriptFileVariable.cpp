/*
 * Gives scripts a file variable whose members open, read, write and position a file. EvalSuffix
 * takes the member's name and tries RunFlagMember first, for actions that answer with a flag, then
 * handles the members that yield a string or an integer itself. Opening goes through OpenAt, which
 * checks the kind of entry and, for writing, the user's consent; the write members ask for consent
 * again. The file and path objects belong to one variable and are shared by its clones, so a read
 * through a clone moves the position for all of them.
 */
#include "script/language/ScriptFileVariable.h"

#include <string>

#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptResults.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;
using CFileVariable = CScriptVarDef::CFileVariable;

namespace {

// A played script changes files only once its runtime has the user's yes.
bool MayChange(const gCString& path, ScriptLookup& lookup) {
  // With no runtime there is nobody to ask, so the answer is no.
  return lookup.runtime && lookup.runtime->MayChangeFile(CScriptRuntime::FileChange::kWrite, path);
}

// The longest line a file variable reads: what a script's text may hold.
constexpr int64_t kFileLineLimit = CScriptVarDef::CStringVariable::kMaxLength;

// Removes the whole run of line ends, not just one: "ab\r\n" and "ab\n\n" both become "ab".
void DropLineEnd(gCString* text) {
  while (!text->IsEmpty()) {
    const char16_t last = text->CharAt(text->GetLength() - 1);
    if (last != u'\n' && last != u'\r') break;
    text->SetLength(text->GetLength() - 1);
  }
}

}  // namespace

CFileVariable::~CFileVariable() {
  // A clone has `owns_` at 0 and leaves the shared pair alone; deleting it here would free it
  // twice.
  if (owns_) {
    delete file_;
    delete path_;
  }
}

gCStatus CFileVariable::CreateStorage() {
  auto* file = new gCFile();
  auto* path = new gCFRef();
  if (!file || !path) {
    delete file;
    delete path;
    return kStatusCreateFailed;
  }
  // The new pair exists before the old one goes, so a failure above leaves the variable as it was.
  // Clones still holding the old pair must not be used afterwards.
  if (owns_) {
    delete file_;
    delete path_;
  }
  file_ = file;
  path_ = path;
  owns_ = 1;
  return 0;
}

CVariable* CFileVariable::Clone() const {
  auto* copy = new CFileVariable();
  if (copy) {
    // `owns_` stays 0 in the copy, so the pointers are borrowed and the original must live longer.
    copy->file_ = file_;
    copy->path_ = path_;
  }
  return copy;
}

// Assignment always fails, since two variables cannot both own one file; neither the text nor the
// lookup is touched.
gCStatus CFileVariable::AssignExpression(ScriptText&, ScriptLookup&) {
  ReportError(kStatusBadParameter, gCString(u"Cannot copy a file variable"));
  return kStatusBadParameter;
}

bool CFileVariable::OpenAt(const gCString& path, bool readOnly, ScriptLookup& lookup) {
  // The path changes and the old file closes before the checks below, so a refused open leaves the
  // variable with no open file from before.
  if (path_->SetPath(path) != 0) return false;
  (void)file_->Close();  // a close failure loses only what the old file buffered
  // A script reads and writes plain files only: a device may never end, and what is written
  // to one is kept by no file.
  const EntryKind kind = GetEntryKind(path);
  // An existing plain file passes either way; a missing one passes only for writing, where it may
  // be created.
  if (kind != EntryKind::kFile && (readOnly || kind != EntryKind::kMissing)) return false;
  file_->SetLineLimit(kFileLineLimit);
  if (readOnly) return file_->OpenExisting(path_, FileAccessMode::kRead) == 0;
  // Asked after the kind test, so the user is not bothered about a path that would be refused
  // anyway. Reading needs no consent.
  if (!MayChange(path, lookup)) return false;
  return file_->Open(path_, FileAccessMode::kUpdate) == 0;
}

gCStatus CFileVariable::RunFlagMember(std::u16string_view member, bool* handled, bool* result,
                                      ScriptText& text, ScriptLookup& lookup) {
  *handled = true;
  *result = false;
  // Two kinds of failure are kept apart: an argument that cannot be evaluated returns its status,
  // while a refusal, a cancelled dialog or a failed file operation returns 0 with the result
  // false, which the script can test.
  gCStatus status = 0;
  gCString fullPath;
  path_->GetPath(&fullPath);
  uint32_t n = 0;
  // Evaluates the argument, asks for consent and only then writes; the && keeps the write from
  // running after a refusal.
  auto writeInt = [&](auto write) -> gCStatus {
    if ((status = ScriptEvalInt(&n, text, lookup)) != 0) return status;
    *result = MayChange(fullPath, lookup) && write(n) == 0;
    return 0;
  };
  if (member == u"Open") {
    gCString path;
    // The second argument is optional; without it the file is opened for writing too.
    uint32_t readOnly = 0;
    if ((status = ScriptEvalString(&path, text, lookup)) != 0) return status;
    if (text.Front() == u',') {
      text.Skip(1);
      text.TrimFront();
      if ((status = ScriptEvalFlag(&readOnly, text, lookup)) != 0) return status;
    }
    *result = OpenAt(path, readOnly != 0, lookup);
  } else if (member == u"Close") {
    *result = file_->Close() == 0;
  } else if (member == u"LoadDialog") {
    gCString path = fullPath;
    // A variable that already has a path reopens it for reading without a dialog; only an empty
    // path asks the user.
    if (path.IsEmpty() && !(lookup.runtime && lookup.runtime->AskOpenPath(&path))) return 0;
    *result = OpenAt(path, true, lookup);
  } else if (member == u"SaveDialog") {
    gCString suggested, chosen;
    if ((status = ScriptEvalString(&suggested, text, lookup)) != 0) return status;
    if (path_->SetPath(suggested) != 0) return kStatusNoMemory;
    if (!lookup.runtime || !lookup.runtime->AskSavePath(suggested, &chosen)) return 0;
    *result = OpenAt(chosen, false, lookup);
  } else if (member == u"SetLength") {
    return writeInt([&](uint32_t v) -> gCStatus {
      // The evaluator gives raw bits, so a negative length such as -1 arrives as 4294967295 and is
      // caught by its sign.
      return static_cast<int32_t>(v) < 0 ? kStatusBadParameter : file_->SetLength(v);
    });
  } else if (member == u"SetPos") {
    // Does not use writeInt, as moving the position changes nothing in the file and needs no
    // consent.
    if ((status = ScriptEvalInt(&n, text, lookup)) != 0) return status;
    *result = static_cast<int32_t>(n) >= 0 && file_->Seek(n) == 0;
  } else if (member == u"WriteUint8" || member == u"WriteInt8") {
    // Signed and unsigned names share one write because the cast keeps the low bits: -1 and 255
    // both store the byte 0xFF.
    return writeInt([&](uint32_t v) { return file_->WriteUInt8(static_cast<uint8_t>(v)); });
  } else if (member == u"WriteUint16" || member == u"WriteInt16") {
    return writeInt([&](uint32_t v) { return file_->WriteUInt16(static_cast<uint16_t>(v)); });
  } else if (member == u"WriteUint32" || member == u"WriteInt32") {
    return writeInt([&](uint32_t v) { return file_->WriteUInt32(v); });
  } else if (member == u"WriteString" || member == u"WriteAsciiString") {
    gCString value;
    if ((status = ScriptEvalString(&value, text, lookup)) != 0) return status;
    if (!MayChange(fullPath, lookup)) return 0;
    *result = (member == u"WriteString" ? file_->WriteString(value, 1)
                                        : file_->WriteAnsiText(value, 1)) == 0;
  } else {
    *handled = false;
  }
  return 0;
}

gCStatus CFileVariable::EvalSuffix(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  // Both are null until CreateStorage has run or a clone has taken them over, and the members
  // below use them unchecked.
  if (!file_ || !path_) return kStatusBadParameter;
  std::u16string_view member;
  gCStatus status = BeginScriptMember(text, &member);
  if (status != 0) return status;
  bool handled = false, flag = false;
  status = RunFlagMember(member, &handled, &flag, text, lookup);
  if (status != 0) return status;
  if (handled) {
    *out = NewScriptFlag(flag);
  } else if (member == u"Name" || member == u"FullPath") {
    gCString value;
    if (member == u"Name") {
      path_->GetName(&value);
    } else {
      path_->GetPath(&value);
    }
    *out = new CScriptVarDef::CStringVariable(value);
  } else if (member == u"Length") {
    *out = NewScriptInt(static_cast<int32_t>(file_->GetLength()));
  } else if (member == u"Pos") {
    // The position is handed over as decimal text, so a script gets "12" and not the integer 12.
    gCString position;
    if (position.AssignAnsi(std::to_string(file_->Tell()).c_str()) != 0) return kStatusNoMemory;
    *out = new CScriptVarDef::CStringVariable(position);
  } else if (member == u"ReadUint8" || member == u"ReadInt8") {
    // The cast on the signed name extends the sign: the byte 0xFF reads as 255 through ReadUint8
    // and -1 through ReadInt8.
    uint8_t v = 0;
    (void)file_->ReadUInt8(&v);  // a failed read gives 0
    *out = NewScriptInt(member == u"ReadUint8" ? v : static_cast<int8_t>(v));
  } else if (member == u"ReadUint16" || member == u"ReadInt16") {
    uint16_t v = 0;
    (void)file_->ReadUInt16(&v);  // a failed read gives 0
    *out = NewScriptInt(member == u"ReadUint16" ? v : static_cast<int16_t>(v));
  } else if (member == u"ReadUint32" || member == u"ReadInt32") {
    // Script integers have 32 bits, so both names give the same value: 0xFFFFFFFF is -1 either
    // way.
    uint32_t v = 0;
    (void)file_->ReadUInt32(&v);  // a failed read gives 0
    *out = NewScriptInt(static_cast<int32_t>(v));
  } else if (member == u"ReadString" || member == u"ReadAsciiString") {
    gCString value;
    const gCStatus read =
        member == u"ReadString" ? file_->ReadString(&value) : file_->ReadAnsiText(&value);
    // A failed read gives an empty string, the same as a blank line, so a script cannot tell the
    // two apart by the value.
    if (read != 0) value.SetLength(0);
    DropLineEnd(&value);
    *out = new CScriptVarDef::CStringVariable(value);
  } else {
    return 0;  // not a member: no value
  }
  if (!*out) return kStatusCreateFailed;
  return EndScriptMember(text);
}
