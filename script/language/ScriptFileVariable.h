#pragma once
#include <cstdint>
#include <string_view>

#include "script/language/ScriptVariable.h"

class gCFile;
class gCFRef;

// A file a script reads and writes. The declared variable owns its file and path; clones and
// variables declared from it share them and must not outlive it.
class CScriptVarDef::CFileVariable final : public CScriptVarDef::CVariable {
 public:
  CFileVariable() : CVariable(ScriptVarKind::kFile) {}
  ~CFileVariable() override;
  // A new closed file and an empty path, owned; 24 when either cannot be made.
  gCStatus CreateStorage();
  CVariable* Clone() const override;
  gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup) override;
  gCStatus EvalSuffix(CVariable** out, ScriptText& text, ScriptLookup& lookup) override;

  gCFile* File() const { return file_; }
  gCFRef* Path() const { return path_; }
  bool OwnsStorage() const { return owns_ != 0; }

 private:
  // The members that leave their result as a flag.
  gCStatus RunFlagMember(std::u16string_view member, bool* handled, bool* result, ScriptText& text,
                         ScriptLookup& lookup);
  bool OpenAt(const gCString& path, bool readOnly, ScriptLookup& lookup);

  gCFile* file_ = nullptr;
  gCFRef* path_ = nullptr;
  uint32_t owns_ = 0;
};
