#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptValuePool.h"

class ScriptText;
struct ScriptLookup;

// Kind codes of script values; the numbers are stored and compared, so they never change.
enum class ScriptVarKind : uint32_t {
  kNone = 0,
  kReal = 1,
  kInt = 2,
  kString = 3,
  kFlag = 4,
  kNotAssigned = 5,
  kFile = 6,
  kRealArray = 7,
  kIntArray = 8,
  kStringArray = 9,
  kFlagArray = 10,
};

// Operator codes: 0 to 17 make a new value, 18 to 28 change the left operand in place, 29 and
// 30 are the statement-only step operators.
enum class ScriptOpCode : int32_t {
  kNone = -1,
  kAdd = 0,
  kSubtract = 1,
  kMultiply = 2,
  kDivide = 3,
  kRemainder = 4,
  kBitAnd = 5,
  kBitOr = 6,
  kBitXor = 7,
  kShiftLeft = 8,
  kShiftRight = 9,
  kEqual = 10,
  kNotEqual = 11,
  kGreater = 12,
  kLess = 13,
  kGreaterEqual = 14,
  kLessEqual = 15,
  kLogicalAnd = 16,
  kLogicalOr = 17,
  kAssign = 18,
  kAddAssign = 19,
  kSubtractAssign = 20,
  kMultiplyAssign = 21,
  kDivideAssign = 22,
  kRemainderAssign = 23,
  kAndAssign = 24,
  kOrAssign = 25,
  kXorAssign = 26,
  kShiftLeftAssign = 27,
  kShiftRightAssign = 28,
  kIncrement = 29,
  kDecrement = 30,
};

// The prefix operators counted before one operand.
struct ScriptPrefixes {
  int32_t hasNot = 0;         // at least one "!"
  int32_t hasComplement = 0;  // at least one "~"
  int32_t negate = 0;         // an odd number of "-"
  int32_t logicalNot = 0;     // an odd number of "!"
  int32_t complement = 0;     // an odd number of "~"
};

class CScriptVarDef {
 public:
  class CScriptNamedThing;
  class CVariable;
  class CRealVariable;
  class CIntVariable;
  class CFlagVariable;
  class CStringVariable;
  class CFileVariable;
  class CFunction;
  template <typename T>
  class CArrayVariable;
  class CRealArrayVariable;
  class CIntArrayVariable;
  class CFlagArrayVariable;
  class CStringArrayVariable;
};

class CScriptVarDef::CScriptNamedThing : public gCBaseObject {};

// A script value. Results of operations are new objects owned by the receiver; named
// variables belong to their scope.
class CScriptVarDef::CVariable : public CScriptVarDef::CScriptNamedThing {
 public:
  CVariable() = default;
  explicit CVariable(ScriptVarKind kind) : kind_(kind) {}
  CVariable(const CVariable&) = delete;
  CVariable& operator=(const CVariable&) = delete;
  virtual ~CVariable() = default;

  // Null when memory runs out.
  virtual CVariable* Clone() const;
  // A new value (codes 0 to 17), this variable (18 to 28, changed in place) or null. `other`
  // is never changed.
  virtual CVariable* BinaryOp(uint32_t code, const CVariable* other);
  virtual gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup);
  virtual gCStatus Increment() { return kStatusBadParameter; }
  virtual gCStatus Decrement() { return kStatusBadParameter; }
  virtual gCStatus ApplyUnary(const ScriptPrefixes& prefixes);
  virtual gCStatus EvalSuffix(CVariable** out, ScriptText& text, ScriptLookup& lookup);
  virtual gCStatus Subscript(uint32_t index, ScriptText& text, ScriptLookup& lookup);
  virtual gCStatus ReadElement(CVariable** out, int32_t index);

  const gCString& Name() const { return name_; }
  gCStatus SetName(const gCString& name) { return name_.Assign(name); }
  ScriptVarKind Kind() const { return kind_; }
  bool IsArray() const {
    return kind_ >= ScriptVarKind::kRealArray && kind_ <= ScriptVarKind::kFlagArray;
  }

 protected:
  // A clone's last step: `copy` (null when there was no memory) takes this variable's name, or
  // is deleted when the name cannot be copied.
  CVariable* Named(CVariable* copy) const;
  // The steps every scalar assignment shares: trim, an optional "=", evaluate. On 0 the caller
  // owns *value (never null).
  static gCStatus EvaluateAssigned(ScriptText& text, ScriptLookup& lookup, bool acceptHandled,
                                   CVariable** value);

  gCString name_;
  ScriptVarKind kind_ = ScriptVarKind::kNone;
};

class CScriptVarDef::CRealVariable final : public CScriptVarDef::CVariable {
 public:
  static void* operator new(std::size_t size) noexcept {
    return ScriptPooledNew<CRealVariable>(size);
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    ScriptPooledDelete<CRealVariable>(p, size);
  }
  explicit CRealVariable(float value = 0.0f) : CVariable(ScriptVarKind::kReal), value_(value) {}
  CVariable* Clone() const override;
  CVariable* BinaryOp(uint32_t code, const CVariable* other) override;
  gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup) override;
  gCStatus Increment() override;
  gCStatus Decrement() override;
  gCStatus ApplyUnary(const ScriptPrefixes& prefixes) override;
  float Value() const { return value_; }
  void SetValue(float value) { value_ = value; }

 private:
  float value_;
};

class CScriptVarDef::CIntVariable final : public CScriptVarDef::CVariable {
 public:
  static void* operator new(std::size_t size) noexcept {
    return ScriptPooledNew<CIntVariable>(size);
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    ScriptPooledDelete<CIntVariable>(p, size);
  }
  explicit CIntVariable(int32_t value = 0) : CVariable(ScriptVarKind::kInt), value_(value) {}
  CVariable* Clone() const override;
  CVariable* BinaryOp(uint32_t code, const CVariable* other) override;
  gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup) override;
  gCStatus Increment() override;
  gCStatus Decrement() override;
  gCStatus ApplyUnary(const ScriptPrefixes& prefixes) override;
  int32_t Value() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

 private:
  int32_t value_;
};

class CScriptVarDef::CFlagVariable final : public CScriptVarDef::CVariable {
 public:
  static void* operator new(std::size_t size) noexcept {
    return ScriptPooledNew<CFlagVariable>(size);
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    ScriptPooledDelete<CFlagVariable>(p, size);
  }
  explicit CFlagVariable(uint32_t value = 0)
      : CVariable(ScriptVarKind::kFlag), value_(value ? 1u : 0u) {}
  CVariable* Clone() const override;
  CVariable* BinaryOp(uint32_t code, const CVariable* other) override;
  gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup) override;
  gCStatus ApplyUnary(const ScriptPrefixes& prefixes) override;
  uint32_t Value() const { return value_; }
  void SetValue(uint32_t value) { value_ = value ? 1u : 0u; }

 private:
  uint32_t value_;
};

// One script-defined function: where its parameter list starts in the script file and what
// kind it returns (0 for "void").
class CScriptVarDef::CFunction : public gCBaseObject {
 public:
  // The search record of a lookup by name.
  explicit CFunction(const gCString& name) : name_(name) {}
  CFunction(const gCString& name, uint64_t position, uint32_t line, uint32_t kind)
      : name_(name), position_(position), line_(line), kind_(kind) {}

  const gCString& Name() const { return name_; }
  uint64_t Position() const { return position_; }
  uint32_t Line() const { return line_; }
  uint32_t ResultKind() const { return kind_; }

 private:
  gCString name_;
  uint64_t position_ = 0;
  uint32_t line_ = 0;
  uint32_t kind_ = 0;
};

// The name order of scopes and function lists: empty first, then code units, case-sensitive.
// -1, 0 or 1.
int32_t CompareScriptNames(const gCString& a, const gCString& b);

// Conversions every kind shares.
int32_t ScriptRealToInt(float value);
// The text a string takes from a real, int, flag or string; false for any other kind.
bool ScriptValueText(const CScriptVarDef::CVariable* value, gCString* out);
