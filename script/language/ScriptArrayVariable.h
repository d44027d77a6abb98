#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "script/language/ScriptMemory.h"
#include "script/language/ScriptVariable.h"

// Growable arrays of one element kind. The template's members are defined in
// ScriptArrayVariable.cpp for the three element types, so including this costs no template
// weight.
template <typename T>
class CScriptVarDef::CArrayVariable : public CScriptVarDef::CVariable {
 public:
  // At most this many elements: a size taken from a script may not commit gigabytes.
  static constexpr uint32_t kMaxElements = uint32_t{1} << 24;

  explicit CArrayVariable(ScriptVarKind kind) : CVariable(kind) {}
  ~CArrayVariable() override { ScriptMemory::Recharge(charged_, 0); }

  CVariable* BinaryOp(uint32_t code, const CVariable* other) override;
  gCStatus AssignExpression(ScriptText& text, ScriptLookup& lookup) override;
  gCStatus EvalSuffix(CVariable** out, ScriptText& text, ScriptLookup& lookup) override;
  gCStatus Subscript(uint32_t index, ScriptText& text, ScriptLookup& lookup) override;
  gCStatus ReadElement(CVariable** out, int32_t index) override;

  // A new scalar copy of the element, or null outside the array.
  virtual CVariable* GetElement(int32_t index) const = 0;
  virtual gCStatus IncrementElement(int32_t index);
  virtual gCStatus DecrementElement(int32_t index);
  // The operator applied to the element's value and `value`; 6 when the kinds do not combine.
  virtual gCStatus ElementOp(int32_t index, uint32_t code, const CVariable* value) = 0;
  virtual gCStatus SetElement(int32_t index, const CVariable* value);

  const gCArray<T>& Elements() const { return elements_; }
  // What the elements hold (for texts their texts too), as the memory budget counts it.
  uint64_t HeldBytes() const { return charged_; }
  // The elements become copies of the source's, when the copy fits the limit and the budget.
  gCStatus CopyFrom(const gCArray<T>& source);
  // 6 after the error box for an index outside 0..count - 1.
  gCStatus CheckElementIndex(int32_t index) const;

 protected:
  // The same class, empty, with the same name; null when memory runs out.
  virtual CArrayVariable* MakeEmpty() const = 0;
  // The element's value from a scalar of its own kind (the temporary of ElementOp).
  virtual void TakeScalar(int32_t index, const CVariable& scalar) = 0;
  gCStatus ElementOpOn(int32_t index, uint32_t code, const CVariable* value);
  gCStatus Resize(uint32_t count);
  gCStatus InsertElements(uint32_t index, const gCArray<T>& source);
  // The array may grow to `count` elements, `more` bytes beside what it holds: within the
  // element limit and the memory budget, else the failure is noted (status 5).
  bool GrowthFits(uint64_t count, uint64_t more) const;
  // The budget's count follows the elements: Settle after a change of one element's text
  // (kept in `textBytes_` by its changer), Recount after changes of many.
  void Settle();
  void Recount();

  gCArray<T> elements_;
  // The texts' bytes of a text array; 0 for numbers.
  uint64_t textBytes_ = 0;

 private:
  uint64_t charged_ = 0;
};

class CScriptVarDef::CRealArrayVariable final : public CScriptVarDef::CArrayVariable<float> {
 public:
  CRealArrayVariable() : CArrayVariable(ScriptVarKind::kRealArray) {}
  CVariable* Clone() const override;
  CVariable* GetElement(int32_t index) const override;
  gCStatus ElementOp(int32_t index, uint32_t code, const CVariable* value) override;

 protected:
  CArrayVariable* MakeEmpty() const override;
  void TakeScalar(int32_t index, const CVariable& scalar) override;
};

class CScriptVarDef::CIntArrayVariable final : public CScriptVarDef::CArrayVariable<int32_t> {
 public:
  CIntArrayVariable() : CArrayVariable(ScriptVarKind::kIntArray) {}
  CVariable* Clone() const override;
  CVariable* GetElement(int32_t index) const override;
  gCStatus ElementOp(int32_t index, uint32_t code, const CVariable* value) override;

 protected:
  CArrayVariable* MakeEmpty() const override;
  void TakeScalar(int32_t index, const CVariable& scalar) override;
};

class CScriptVarDef::CFlagArrayVariable final : public CScriptVarDef::CArrayVariable<int32_t> {
 public:
  CFlagArrayVariable() : CArrayVariable(ScriptVarKind::kFlagArray) {}
  CVariable* Clone() const override;
  CVariable* GetElement(int32_t index) const override;
  gCStatus ElementOp(int32_t index, uint32_t code, const CVariable* value) override;
  gCStatus IncrementElement(int32_t) override { return kStatusBadParameter; }
  gCStatus DecrementElement(int32_t) override { return kStatusBadParameter; }

 protected:
  CArrayVariable* MakeEmpty() const override;
  void TakeScalar(int32_t index, const CVariable& scalar) override;
};

class CScriptVarDef::CStringArrayVariable final : public CScriptVarDef::CArrayVariable<gCString> {
 public:
  CStringArrayVariable() : CArrayVariable(ScriptVarKind::kStringArray) {}
  CVariable* Clone() const override;
  CVariable* GetElement(int32_t index) const override;
  gCStatus ElementOp(int32_t index, uint32_t code, const CVariable* value) override;
  gCStatus IncrementElement(int32_t) override { return kStatusBadParameter; }
  gCStatus DecrementElement(int32_t) override { return kStatusBadParameter; }

 protected:
  CArrayVariable* MakeEmpty() const override;
  void TakeScalar(int32_t index, const CVariable& scalar) override;
};

// A new empty array of the kind (7 to 10); null for another kind or without memory.
CScriptVarDef::CVariable* NewScriptArray(ScriptVarKind kind);
