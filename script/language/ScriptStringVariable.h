#pragma once
#include <cstdint>
#include <string_view>

#include "script/language/ScriptMemory.h"
#include "script/language/ScriptVariable.h"

class CScriptVarDef::CStringVariable final : public CScriptVarDef::CVariable {
 public:
  // At most this many code units: a script doubling a text may not commit gigabytes.
  static constexpr int64_t kMaxLength = int64_t{1} << 24;

  CStringVariable() : CVariable(ScriptVarKind::kString) {}
  // A result value with an empty name (empty text when memory runs out).
  explicit CStringVariable(const gCString& value) : CVariable(ScriptVarKind::kString) {
    (void)value_.Assign(value);  // callers check the length where it matters
    Settle();
  }
  ~CStringVariable() override { ScriptMemory::Recharge(charged_, 0); }
  CVariable* Clone() const override;
  CVariable* BinaryOp(uint32_t code, const CVariable* other) override;
  gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup) override;
  gCStatus EvalSuffix(CVariable** out, ScriptText& text, ScriptLookup& lookup) override;
  const gCString& Value() const { return value_; }
  // The text to change in place; Settle afterwards, so that the memory budget follows it.
  gCString& MutableValue() { return value_; }
  gCStatus SetValue(const gCString& value) {
    const gCStatus status = value_.Assign(value);
    Settle();
    return status;
  }
  // The budget's count follows what the text holds now.
  void Settle() { ScriptMemory::Recharge(charged_, ScriptTextBytes(value_.GetCapacity())); }

 private:
  gCString value_;
  uint64_t charged_ = 0;
};

// A text of that many code units may be made: within the length limit and the memory budget;
// otherwise the failure is noted (status 5) and false returned.
bool ScriptTextFits(int64_t length);

// Appending the other's text to the string would pass the length limit.
bool ScriptStringTooLong(const CScriptVarDef::CVariable* string,
                         const CScriptVarDef::CVariable* other);

// The member syntax strings, files and arrays share: "Name(" with the name returned, then
// the arguments, then ")".
gCStatus BeginScriptMember(ScriptText& text, std::u16string_view* name);
// A "," between two arguments (6 without it).
gCStatus ScriptMemberComma(ScriptText& text);
// The closing ")" (6 without it).
gCStatus EndScriptMember(ScriptText& text);
