/*
 * Implements the script language's growable arrays of reals, integers, flags and texts as one
 * template plus four thin classes. Script text enters through AssignExpression, Subscript and
 * EvalSuffix, which evaluate operands and pass them to whole-array operations or to ElementOp. An
 * element changes by a round trip: GetElement makes a scalar, the scalar applies the operator, and
 * TakeScalar stores the outcome, so conversion rules stay with the scalar classes. Growth from
 * script input is checked by GrowthFits first, and Settle or Recount afterwards brings the memory
 * budget in line with what the array really holds. Callers own the scalars and arrays handed out
 * by pointer and must delete them.
 */
#include "script/language/ScriptArrayVariable.h"

#include <string_view>
#include <type_traits>

#include "framework/core/ErrorReporter.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFailure.h"
#include "script/language/ScriptResults.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;
using CRealArray = CScriptVarDef::CRealArrayVariable;
using CIntArray = CScriptVarDef::CIntArrayVariable;
using CFlagArray = CScriptVarDef::CFlagArrayVariable;
using CStringArray = CScriptVarDef::CStringArrayVariable;

namespace {

// BinaryOp and ElementOp take operator codes as plain uint32_t, so the enum value is converted
// once here.
constexpr auto kAssign = static_cast<uint32_t>(ScriptOpCode::kAssign);

// The parts are joined without separators, so `what` brings its own punctuation: for an array
// named list and index 7 the text reads "list: Array out of bounds. Index = 7".
void ReportArrayFault(const gCString& name, const char16_t* what, const gCString& number) {
  ReportError(kStatusBadParameter, name.Concat(gCString(what)).Concat(number));
}

// This test must come before any downcast of `b`. Integer and flag arrays both store int32_t, so
// only the kind tells them apart. A null `b` matches nothing; `a` must not be null.
bool SameKind(const CVariable* a, const CVariable* b) { return b && a->Kind() == b->Kind(); }

// What one element holds beyond its place in the array: a text's own units.
template <typename T>
uint64_t HeldBeyond(const T&) {
  // Numbers lie wholly inside their place, which keeps textBytes_ at 0 for numeric arrays.
  return 0;
}
template <>
uint64_t HeldBeyond(const gCString& text) {
  // Capacity is counted rather than length, because a text may hold more units than it currently
  // uses.
  return ScriptTextBytes(text.GetCapacity());
}

// Chosen over the single-element form for a whole gCArray, as the more specialised overload. Its
// cost grows with the element count for texts, while numeric arrays skip the walk at compile time.
template <typename T>
uint64_t HeldBeyond(const gCArray<T>& elements) {
  uint64_t bytes = 0;
  if constexpr (std::is_same_v<T, gCString>) {
    for (const gCString& text : elements) bytes += HeldBeyond(text);
  }
  return bytes;
}

// The 64-bit count keeps the product from wrapping: 16777216 elements of 4 bytes give 67108864
// bytes.
template <typename T>
uint64_t PlacesBytes(uint64_t count) {
  return count * sizeof(T);
}

// The element's new value through a temporary of its own kind that starts from the element:
// a compound assignment to an element combines with its old value, as the statement means.
gCStatus ApplyThroughScalar(CVariable* scalar, uint32_t code, const CVariable* value) {
  // A null scalar is accepted so that callers can pass GetElement's result straight in; it is
  // reported as a failed creation, not as a bad operand.
  if (!scalar) return kStatusCreateFailed;
  CVariable* result = scalar->BinaryOp(code, value);
  // Assigning operators return the object they changed. For an element 5 with += 3 the scalar
  // itself becomes 8 and is returned. A null or a different object means the operator did not
  // store into the scalar, so the stray result is deleted and the operation refused. The scalar
  // stays the caller's to delete in both cases.
  if (result == scalar) return kStatusOk;
  delete result;
  return kStatusBadParameter;
}

}  // namespace

// --- the template ---------------------------------------------------------------------------

template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::CheckElementIndex(int32_t index) const {
  // Both bounds are tested on the signed index, so a negative one is refused here before it can
  // reach elements_.
  if (index >= 0 && index < elements_.Count()) return kStatusOk;
  ReportArrayFault(name_, u": Array out of bounds. Index = ", gCString::FromInt(index));
  return kStatusBadParameter;
}

template <typename T>
bool CScriptVarDef::CArrayVariable<T>::GrowthFits(uint64_t count, uint64_t more) const {
  // The element limit is tested before the budget, so an oversized request gets the message that
  // names the array. The count arrives as 64 bits and is capped at 0xFFFFFFFF only for display.
  if (count > kMaxElements) {
    const gCString which = name_.IsEmpty() ? gCString(u"An array")
                                           : gCString(u"The array ").Concat(ScriptQuoted(name_));
    NoteScriptFailure(kStatusNoMemory,
                      which.Concat(gCString(u" cannot hold "))
                          .Concat(gCString::FromUInt(
                              static_cast<uint32_t>(count > 0xFFFFFFFFu ? 0xFFFFFFFFu : count)))
                          .Concat(gCString(u" elements: an array holds at most 16777216.")));
    return false;
  }
  // `more` is the growth alone, since the bytes already held were charged by an earlier Settle.
  return ScriptMemory::Fits(more);
}

// Charges by capacity, not count, so places kept spare after a removal still count against the
// budget. It trusts textBytes_ as it stands; a caller that changed texts must update that first.
template <typename T>
void CScriptVarDef::CArrayVariable<T>::Settle() {
  ScriptMemory::Recharge(charged_,
                         PlacesBytes<T>(static_cast<uint64_t>(elements_.Capacity())) + textBytes_);
}

// Rebuilds textBytes_ from every element, so it is right whatever happened before but linear for
// texts. ElementOpOn adjusts the sum by one element instead.
template <typename T>
void CScriptVarDef::CArrayVariable<T>::Recount() {
  textBytes_ = HeldBeyond(elements_);
  Settle();
}

template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::CopyFrom(const gCArray<T>& source) {
  const auto count = static_cast<uint64_t>(source.Count());
  // The whole copy is asked for on top of what is held, with nothing deducted for the old
  // elements: replacing 1000 integers by 1000 others needs room for 4000 more bytes.
  if (!GrowthFits(count, PlacesBytes<T>(count) + HeldBeyond(source))) return kStatusNoMemory;
  const gCStatus status = elements_.Copy(source);
  // Runs even when Copy failed, so the charge matches whatever elements_ now holds.
  Recount();
  return status != 0 ? kStatusNoMemory : kStatusOk;
}

template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::Resize(uint32_t count) {
  const auto current = static_cast<uint32_t>(elements_.Count());
  if (count == current) return kStatusOk;
  // Only growth is checked, so shrinking works even when the budget is exhausted. The early return
  // for an equal count also keeps `count - current` from wrapping.
  if (count > current && !GrowthFits(count, PlacesBytes<T>(count - current)))
    return kStatusNoMemory;
  gCStatus status = kStatusOk;
  if (count == 0) {
    status = elements_.RemoveAll();
  } else if (count < current) {
    // Cuts off the tail: going from 5 elements to 3 removes 2 starting at index 3.
    elements_.RemoveAt(static_cast<int32_t>(count), static_cast<int32_t>(current - count));
  } else {
    // Inserting past the end extends with empty elements (0, empty text) up to it.
    status = elements_.InsertAt(static_cast<int32_t>(count - 1), T{});
  }
  Recount();
  return status;
}

// Inserts all of `source` before `index`. An index past the end first pads the array with empty
// elements: with 3 elements, index 5 and 2 to add, the gap is 2, Resize brings the count to 5, and
// the new ones land at 5 and 6. If an insertion fails midway, the elements already inserted stay.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::InsertElements(uint32_t index,
                                                          const gCArray<T>& source) {
  const auto count = static_cast<uint32_t>(elements_.Count());
  const auto adding = static_cast<uint32_t>(source.Count());
  const uint32_t start = index < count ? index : count;
  const uint32_t gap = index > count ? index - count : 0;
  // The staged copy and the grown array stand together for a moment.
  const uint64_t adds = PlacesBytes<T>(uint64_t{gap} + adding) + 2 * HeldBeyond(source);
  // The texts are counted twice and the added places twice, once for the staged copy and once for
  // the array. The sum is 64-bit, so an index near 0xFFFFFFFF fails the element limit instead of
  // wrapping to a small count.
  if (!GrowthFits(uint64_t{count} + gap + adding, adds + PlacesBytes<T>(adding)))
    return kStatusNoMemory;
  // Copies first, so that an array inserted into itself reads its old elements.
  gCArray<T> staged;
  // Without staging, `a += a` would read from the very array that is shifting and growing under
  // it.
  if (staged.Copy(source) != 0) return kStatusNoMemory;
  if (gap > 0 && Resize(index) != kStatusOk) return kStatusNoMemory;
  const uint32_t at = gap > 0 ? index : start;
  gCStatus status = kStatusOk;
  // The target moves with i, which keeps the source order; inserting each at the same index would
  // reverse it.
  for (uint32_t i = 0; i < adding && status == kStatusOk; ++i) {
    if (elements_.InsertAt(static_cast<int32_t>(at + i), staged[static_cast<int32_t>(i)]) != 0)
      status = kStatusNoMemory;
  }
  Recount();
  return status;
}

// Plain assignment is just another operator here, so the value is converted by the element's
// scalar exactly as in a compound assignment.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::SetElement(int32_t index, const CVariable* value) {
  return ElementOp(index, kAssign, value);
}

// Shared body of the four ElementOp overrides. The element is written only after the operator and
// the budget check have succeeded, so a refused operation leaves it as it was.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::ElementOpOn(int32_t index, uint32_t code,
                                                       const CVariable* value) {
  const gCStatus checked = CheckElementIndex(index);
  if (checked != kStatusOk) return checked;
  CVariable* scalar = GetElement(index);
  gCStatus status = ApplyThroughScalar(scalar, code, value);
  if (status == kStatusOk) {
    // Only a text can grow through an operator, so only texts are checked again; the 1 added to
    // the length leaves room for a terminator.
    if constexpr (std::is_same_v<T, gCString>) {
      const auto& text = static_cast<const CScriptVarDef::CStringVariable*>(scalar)->Value();
      if (!ScriptMemory::Fits(ScriptTextBytes(text.GetLength() + 1))) status = kStatusNoMemory;
    }
  }
  if (status == kStatusOk) {
    // The old size has to be read before TakeScalar overwrites the element. If a text's bytes go
    // from 20 to 32 in an array holding 100, textBytes_ becomes 100 - 20 + 32 = 112.
    const uint64_t before = HeldBeyond(elements_[index]);
    TakeScalar(index, *scalar);
    textBytes_ = textBytes_ - before + HeldBeyond(elements_[index]);
    Settle();
  }
  delete scalar;
  return status;
}

// Works on the stored number directly, without a scalar, and needs no Settle because the memory
// held does not change.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::IncrementElement(int32_t index) {
  const gCStatus checked = CheckElementIndex(index);
  if (checked != kStatusOk) return checked;
  elements_[index] = static_cast<T>(elements_[index] + 1);
  return kStatusOk;
}

template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::DecrementElement(int32_t index) {
  const gCStatus checked = CheckElementIndex(index);
  if (checked != kStatusOk) return checked;
  elements_[index] = static_cast<T>(elements_[index] - 1);
  return kStatusOk;
}

// Instantiating the class for gCString would otherwise compile `+ 1` and `- 1` on a text. These
// specialisations must stay above the explicit instantiations below.
template <>
gCStatus CScriptVarDef::CArrayVariable<gCString>::IncrementElement(int32_t) {
  return kStatusBadParameter;
}
template <>
gCStatus CScriptVarDef::CArrayVariable<gCString>::DecrementElement(int32_t) {
  return kStatusBadParameter;
}

// Returns `this` for the assigning operators, a new object owned by the caller for + and the
// comparisons, and null on failure or an unsupported operator. Callers compare the result with
// `this` to learn whether an assignment took place.
template <typename T>
CVariable* CScriptVarDef::CArrayVariable<T>::BinaryOp(uint32_t code, const CVariable* other) {
  if (!SameKind(this, other)) return nullptr;
  const auto& theirs = static_cast<const CArrayVariable<T>*>(other)->elements_;
  switch (static_cast<ScriptOpCode>(code)) {
    case ScriptOpCode::kAdd: {
      // The template cannot create the concrete class itself, so MakeEmpty does. The sum bears the
      // left operand's name, and neither operand changes.
      CArrayVariable* sum = MakeEmpty();
      if (!sum) return nullptr;
      if (sum->CopyFrom(elements_) != kStatusOk ||
          sum->InsertElements(static_cast<uint32_t>(elements_.Count()), theirs) != kStatusOk) {
        delete sum;
        return nullptr;
      }
      return sum;
    }
    case ScriptOpCode::kEqual:
    case ScriptOpCode::kNotEqual: {
      bool equal = elements_.Count() == theirs.Count();
      // Arrays of different lengths never enter the loop, which keeps theirs[i] within range; the
      // first differing pair ends it.
      for (int32_t i = 0; equal && i < elements_.Count(); ++i) {
        if constexpr (std::is_same_v<T, gCString>) {
          equal = elements_[i].Compare(theirs[i]) == 0;
        } else {
          equal = elements_[i] == theirs[i];
        }
      }
      return NewScriptFlag(code == static_cast<uint32_t>(ScriptOpCode::kEqual) ? equal : !equal);
    }
    case ScriptOpCode::kAssign:
      return CopyFrom(theirs) == kStatusOk ? this : nullptr;
    case ScriptOpCode::kAddAssign:
      return InsertElements(static_cast<uint32_t>(elements_.Count()), theirs) == kStatusOk
                 ? this
                 : nullptr;
    default:
      return nullptr;
  }
}

// Takes either an expression yielding an array of the same kind or a braced list, with or without
// the leading `=`. The expression form changes the array only once the value is known to fit. The
// list form empties it first, so a list that fails partway leaves the elements read so far.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::AssignExpression(ScriptText& text,
                                                            ScriptLookup& lookup) {
  text.Trim();
  if (text.Front() == u'=') {
    text.Skip(1);
    text.TrimFront();
  }
  if (text.IsEmpty()) return kStatusBadParameter;
  if (text.Front() != u'{') {
    CVariable* value = nullptr;
    gCStatus status = ScriptEvalExpression(&value, text, lookup);
    if (status == kStatusOk) {
      // The value is a separate object even after a successful assignment, because BinaryOp copies
      // its elements; it is deleted on both outcomes.
      status = SameKind(this, value) && BinaryOp(kAssign, value) == this ? kStatusOk
                                                                         : kStatusBadParameter;
    }
    delete value;
    return status;
  }
  text.Skip(1);
  text.TrimFront();
  (void)elements_.RemoveAll();  // always kStatusOk
  Recount();
  CScriptRuntime* runtime = lookup.runtime;
  for (;;) {
    // The end of the line and a trailing // comment are treated alike: both mean the list
    // continues further down.
    if (text.IsEmpty() || text.StartsWith(u"//")) {
      // A list goes on over the following lines of the script being read.
      if (!runtime || &text != &runtime->lineRest) return kStatusBadParameter;
      // Only the runtime's own lineRest can be continued, which is why the test above compares
      // addresses. With any other text, a list that is not closed on its line is an error.
      const gCStatus status = runtime->SkipToContent();
      if (status != kStatusOk) return status;
    }
    // Tested at the top of each round, so `{}` gives an empty array and a comma before the closing
    // brace, as in `{1, 2,}`, is accepted.
    if (text.Front() == u'}') {
      text.Skip(1);
      text.TrimFront();
      return kStatusOk;
    }
    if (!GrowthFits(static_cast<uint64_t>(elements_.Count()) + 1, PlacesBytes<T>(1)))
      return kStatusNoMemory;
    CVariable* value = nullptr;
    gCStatus status = ScriptEvalExpression(&value, text, lookup);
    if (status == kStatusOk && !value) status = kStatusBadParameter;
    // An empty element is appended first and then assigned, so list values pass through the same
    // conversion as `a[i] = value`.
    if (status == kStatusOk && elements_.Add(T{}) != 0) status = kStatusNoMemory;
    if (status == kStatusOk) status = SetElement(elements_.Count() - 1, value);
    // SetElement settles only on success; this call also charges the place that Add made when the
    // assignment then fails.
    Settle();
    delete value;
    if (status != kStatusOk) return status;
    text.TrimFront();
    // A comma is needed only between values on the same line: `{1 2}` is refused, while a line end
    // after 1 lets the next line start with 2.
    if (text.Front() == u',') {
      text.Skip(1);
      text.TrimFront();
    } else if (!text.IsEmpty() && text.Front() != u'}' && !text.StartsWith(u"//")) {
      return kStatusBadParameter;
    }
  }
}

// Unlike a bare GetElement, this reports a bad index to the user. Once the index has passed, a
// null can only mean that the scalar was not created.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::ReadElement(CVariable** out, int32_t index) {
  *out = nullptr;
  const gCStatus checked = CheckElementIndex(index);
  if (checked != kStatusOk) return checked;
  *out = GetElement(index);
  return *out ? kStatusOk : kStatusCreateFailed;
}

// Runs the statement that follows a subscript, such as `= 4`, `+= 2` or `++`. The index is checked
// as unsigned before anything is evaluated, so a negative number converted to uint32_t is refused
// as too large.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::Subscript(uint32_t index, ScriptText& text,
                                                     ScriptLookup& lookup) {
  if (index >= static_cast<uint32_t>(elements_.Count())) {
    ReportArrayFault(name_, u": Bad array subscript: ", gCString::FromUInt(index));
    return kStatusBadParameter;
  }
  const auto at = static_cast<int32_t>(index);
  text.Trim();
  const int32_t code = MatchScriptOperator(text);
  // These two operators have no operand, so they must be handled before the evaluation below,
  // which requires one.
  if (code == static_cast<int32_t>(ScriptOpCode::kIncrement)) return IncrementElement(at);
  if (code == static_cast<int32_t>(ScriptOpCode::kDecrement)) return DecrementElement(at);
  CVariable* value = nullptr;
  gCStatus status = ScriptEvalExpression(&value, text, lookup);
  if (status != kStatusOk) return status;
  // An expression can succeed and still yield nothing usable, so an operand without a value is
  // refused here.
  if (!value || value->Kind() == ScriptVarKind::kNone) {
    delete value;
    return kStatusBadParameter;
  }
  status = ElementOp(at, static_cast<uint32_t>(code), value);
  delete value;
  return status;
}

// Parses and runs one member call on the array. Only GetSize sets *out; the other members leave it
// null and report through the status. Successful branches fall through to EndScriptMember, which
// must see the text just after the last argument.
template <typename T>
gCStatus CScriptVarDef::CArrayVariable<T>::EvalSuffix(CVariable** out, ScriptText& text,
                                                      ScriptLookup& lookup) {
  *out = nullptr;
  std::u16string_view member;
  gCStatus status = BeginScriptMember(text, &member);
  if (status != kStatusOk) return status;
  uint32_t first = 0;
  uint32_t second = 0;
  auto value = [&](CVariable** v) {
    gCStatus s = ScriptEvalExpression(v, text, lookup);
    // Turns a successful evaluation without a value into an error, so the branches using this
    // helper may dereference *v.
    if (s == kStatusOk && !*v) s = kStatusBadParameter;
    return s;
  };
  // An element of another kind, or a whole array of this kind, put in at the index.
  auto put = [&](uint32_t index, const CVariable* v) -> gCStatus {
    // An array of this kind is spread into its elements, so Add with an array appends all of them,
    // not one.
    if (SameKind(this, v))
      return InsertElements(index, static_cast<const CArrayVariable<T>*>(v)->elements_);
    const auto count = static_cast<uint32_t>(elements_.Count());
    // The new count is index + 1 past the end, else count + 1: with 3 elements, index 5 gives 6
    // and charges 3 places, index 1 gives 4 and charges 1. Widening before the addition stops
    // index 0xFFFFFFFF from wrapping to 0 and passing the limit.
    const uint64_t grown = (index >= count ? uint64_t{index} : uint64_t{count}) + 1;
    if (!GrowthFits(grown, PlacesBytes<T>(grown - count))) return kStatusNoMemory;
    if (elements_.InsertAt(static_cast<int32_t>(index), T{}) != 0) return kStatusNoMemory;
    const gCStatus set = SetElement(static_cast<int32_t>(index), v);
    // Charges the inserted places even if SetElement refused the value, since the empty element
    // stays.
    Settle();
    return set;
  };
  if (member == u"SetSize") {
    if ((status = ScriptEvalUInt(&first, text, lookup)) != kStatusOk) return status;
    status = Resize(first);
  } else if (member == u"GetSize") {
    *out = NewScriptInt(elements_.Count());
    if (!*out) return kStatusCreateFailed;
  } else if (member == u"Add" || member == u"Copy") {
    CVariable* v = nullptr;
    if ((status = value(&v)) != kStatusOk) return status;
    if (member == u"Add") {
      status = put(static_cast<uint32_t>(elements_.Count()), v);
    } else if (SameKind(this, v)) {
      // The kinds already match, so a failure here can only come from CopyFrom, hence the memory
      // status.
      status = BinaryOp(kAssign, v) == this ? kStatusOk : kStatusNoMemory;
    } else {
      ReportError(kStatusBadParameter, gCString(u"Arrays of different types"));
      status = kStatusBadParameter;
    }
    delete v;
  } else if (member == u"InsertAt") {
    if ((status = ScriptEvalUInt(&first, text, lookup)) != kStatusOk ||
        (status = ScriptMemberComma(text)) != kStatusOk)
      return status;
    CVariable* v = nullptr;
    if ((status = value(&v)) != kStatusOk) return status;
    status = put(first, v);
    delete v;
  } else if (member == u"RemoveAt") {
    if ((status = ScriptEvalUInt(&first, text, lookup)) != kStatusOk) return status;
    // The count is optional and defaults to one element.
    second = 1;
    if (text.Front() == u',') {
      text.Skip(1);
      text.TrimFront();
      if ((status = ScriptEvalUInt(&second, text, lookup)) != kStatusOk) return status;
    }
    const auto count = static_cast<uint32_t>(elements_.Count());
    // A start past the end or a count of 0 removes nothing and still succeeds. The count is cut to
    // what remains: with 5 elements, start 3 and count 10 remove 2. Comparing with `count - first`
    // avoids a sum that could wrap.
    if (first < count && second > 0) {
      const uint32_t removed = second < count - first ? second : count - first;
      elements_.RemoveAt(static_cast<int32_t>(first), static_cast<int32_t>(removed));
      Recount();
    }
  } else if (member == u"Move") {
    if ((status = ScriptEvalUInt(&first, text, lookup)) != kStatusOk ||
        (status = ScriptMemberComma(text)) != kStatusOk ||
        (status = ScriptEvalUInt(&second, text, lookup)) != kStatusOk)
      return status;
    const int32_t count = elements_.Count();
    auto clamp = [count](uint32_t i) {
      const auto s = static_cast<int32_t>(i);
      // Out-of-range positions go to the nearest end: with 4 elements, 9 becomes 3, and a value
      // that turns negative as int32_t becomes 0.
      return s < 0 ? 0 : (s >= count ? count - 1 : s);
    };
    // The count is tested first because clamping in an empty array would give -1.
    if (count > 0 && clamp(first) != clamp(second)) {
      const int32_t from = clamp(first);
      const int32_t to = clamp(second);
      // Lifts the element out, shifts those between by one place toward the hole, and drops it in
      // at the end. Moving 0 to 2 in a, b, c, d gives b, c, a, d.
      T moving = std::move(elements_[from]);
      if (from < to) {
        for (int32_t i = from; i < to; ++i) elements_[i] = std::move(elements_[i + 1]);
      } else {
        for (int32_t i = from; i > to; --i) elements_[i] = std::move(elements_[i - 1]);
      }
      elements_[to] = std::move(moving);
    }
  } else {
    return kStatusOk;  // not a member: no value
  }
  if (status != kStatusOk) return status;
  return EndScriptMember(text);
}

// The member bodies are visible only in this source file, so another element type needs its own
// line here or its users will not link. Integer and flag arrays share the int32_t instantiation
// and differ in kind and overrides.
template class CScriptVarDef::CArrayVariable<float>;
template class CScriptVarDef::CArrayVariable<int32_t>;
template class CScriptVarDef::CArrayVariable<gCString>;

// --- the four kinds ---------------------------------------------------------------------------

namespace {

// CopyFrom applies the limit and the budget, so cloning a large array can fail and return null;
// deleting the half-made copy gives back what it had charged.
template <typename A>
CVariable* CloneArray(const A& source) {
  auto* copy = new A();
  if (!copy) return nullptr;
  if (copy->CopyFrom(source.Elements()) != kStatusOk || copy->SetName(source.Name()) != 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// The counterpart of CloneArray without elements, used through MakeEmpty to start the result of an
// addition.
template <typename A>
A* EmptyNamed(const A& source) {
  auto* made = new A();
  if (made && made->SetName(source.Name()) != 0) {
    delete made;
    return nullptr;
  }
  return made;
}

}  // namespace

CVariable* CRealArray::Clone() const { return CloneArray(*this); }
CVariable* CIntArray::Clone() const { return CloneArray(*this); }
CVariable* CFlagArray::Clone() const { return CloneArray(*this); }
CVariable* CStringArray::Clone() const { return CloneArray(*this); }
CScriptVarDef::CArrayVariable<float>* CRealArray::MakeEmpty() const { return EmptyNamed(*this); }
CScriptVarDef::CArrayVariable<int32_t>* CIntArray::MakeEmpty() const { return EmptyNamed(*this); }
CScriptVarDef::CArrayVariable<int32_t>* CFlagArray::MakeEmpty() const { return EmptyNamed(*this); }
CScriptVarDef::CArrayVariable<gCString>* CStringArray::MakeEmpty() const {
  return EmptyNamed(*this);
}

// The getters check the range themselves and stay silent, so they can be called without
// CheckElementIndex. The scalar is a copy: changing it does not touch the array until TakeScalar
// stores it.
CVariable* CRealArray::GetElement(int32_t index) const {
  return index >= 0 && index < elements_.Count() ? NewScriptReal(elements_[index]) : nullptr;
}
CVariable* CIntArray::GetElement(int32_t index) const {
  return index >= 0 && index < elements_.Count() ? NewScriptInt(elements_[index]) : nullptr;
}
// Flags are stored as int32_t; any nonzero value reads as true.
CVariable* CFlagArray::GetElement(int32_t index) const {
  return index >= 0 && index < elements_.Count() ? NewScriptFlag(elements_[index] != 0) : nullptr;
}
CVariable* CStringArray::GetElement(int32_t index) const {
  return index >= 0 && index < elements_.Count()
             ? new CScriptVarDef::CStringVariable(elements_[index])
             : nullptr;
}

// The four overrides share one body; what differs per kind is which scalar GetElement makes and
// how TakeScalar reads it back.
gCStatus CRealArray::ElementOp(int32_t index, uint32_t code, const CVariable* value) {
  return ElementOpOn(index, code, value);
}
gCStatus CIntArray::ElementOp(int32_t index, uint32_t code, const CVariable* value) {
  return ElementOpOn(index, code, value);
}
gCStatus CFlagArray::ElementOp(int32_t index, uint32_t code, const CVariable* value) {
  return ElementOpOn(index, code, value);
}
gCStatus CStringArray::ElementOp(int32_t index, uint32_t code, const CVariable* value) {
  return ElementOpOn(index, code, value);
}

// The cast is unchecked, so the scalar must be of the class this array's GetElement creates, and
// the index must already be checked. ElementOpOn ensures both.
void CRealArray::TakeScalar(int32_t index, const CVariable& scalar) {
  elements_[index] = static_cast<const CScriptVarDef::CRealVariable&>(scalar).Value();
}
void CIntArray::TakeScalar(int32_t index, const CVariable& scalar) {
  elements_[index] = static_cast<const CScriptVarDef::CIntVariable&>(scalar).Value();
}
void CFlagArray::TakeScalar(int32_t index, const CVariable& scalar) {
  // Stores exactly 0 or 1, so comparing two flag arrays number by number compares their truth
  // values.
  elements_[index] = static_cast<const CScriptVarDef::CFlagVariable&>(scalar).Value() != 0;
}
void CStringArray::TakeScalar(int32_t index, const CVariable& scalar) {
  // On exhaustion the element keeps its old text.
  (void)elements_[index].Assign(static_cast<const CScriptVarDef::CStringVariable&>(scalar).Value());
}

// The caller owns the new array. It has no charge against the budget until elements are put in.
CVariable* NewScriptArray(ScriptVarKind kind) {
  switch (kind) {
    case ScriptVarKind::kRealArray:
      return new CRealArray();
    case ScriptVarKind::kIntArray:
      return new CIntArray();
    case ScriptVarKind::kFlagArray:
      return new CFlagArray();
    case ScriptVarKind::kStringArray:
      return new CStringArray();
    default:
      return nullptr;
  }
}
