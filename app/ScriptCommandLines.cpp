// Value texts of recorded command lines and their reading back. The reader is strict where a
// lax one would hand a command a value nobody wrote: a text that is not wholly the kind's
// value is refused, and so is an integer that does not fit its 32 bits.
#include "app/ScriptCommandLines.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "script/recording/ScriptRealText.h"

namespace {

// One row pairs a kind with the literal written for it. The literal points at a string constant,
// so a row owns nothing.
struct KindRow {
  ScriptValueKind kind;
  const char16_t* literal;
};
// ScriptKindLiteral searches this table, and ScriptKindFromText must recognise each literal in it,
// or a written line would come back as kUnknown. kUnknown has no row on purpose: its search runs
// off the end and gives the empty string.
constexpr KindRow kKinds[] = {
    {ScriptValueKind::kUInt32, u"uint32"},       {ScriptValueKind::kInt32, u"int32"},
    {ScriptValueKind::kReal, u"real"},           {ScriptValueKind::kPixel, u"Pixel"},
    {ScriptValueKind::kFlag, u"flag"},           {ScriptValueKind::kLayerTwoOp, u"LayerTwoOp"},
    {ScriptValueKind::kLayerProp, u"LayerProp"}, {ScriptValueKind::kToolId, u"ToolID"},
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text as ASCII, or false for any other character (no value holds one).
bool AsAscii(const gCString& text, std::string* out) {
  out->clear();
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.Text()[i];
    // A zero character inside the text is refused too, while tabs and line ends pass, since the
    // readers treat them as blanks.
    if (c == 0 || c > 0x7E) return false;
    out->push_back(static_cast<char>(c));
  }
  return true;
}

// Returns s.size() when only blanks remain, so callers must check the bound before indexing with
// the result.
size_t SkipBlanks(const std::string& s, size_t at) {
  while (at < s.size() && IsBlank(static_cast<char16_t>(s[at]))) ++at;
  return at;
}

// An integer at `at`: an optional sign, then decimal digits or an "x"/"0x" hexadecimal run.
// Values that do not fit 32 bits (unsigned, or signed when negative) are refused.
bool ReadInteger(const std::string& s, size_t* at, int64_t* value) {
  // The scan works on a local index; `*at` and `*value` are written only on success, so a failed
  // read leaves the caller's position where it was.
  size_t i = SkipBlanks(s, *at);
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  // A lone "0" fails this test and stays decimal. The sign comes before the prefix, so "-0x10"
  // reads as -16.
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    i += 1;
  }
  const size_t first = i;
  uint64_t v = 0;
  while (i < s.size()) {
    const char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checking after every digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit product cannot wrap however long the run is. "4294967295" passes and "4294967296"
    // stops here.
    if (v > 0xFFFFFFFFull) return false;
    ++i;
  }
  // At least one digit is required, which refuses an empty text, a bare sign and a bare "0x".
  if (i == first) return false;
  // The negative limit is one past the positive signed maximum: "-2147483648" is accepted,
  // "-2147483649" is not.
  if (negative && v > 0x80000000ull) return false;
  *value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  *at = i;
  return true;
}

// A real at `at`, read without the locale: digits, one ".", an exponent.
bool ReadReal(const std::string& s, size_t* at, float* value) {
  // Works in two passes: the first finds where the number ends, the second computes the value from
  // start up to that end.
  size_t i = SkipBlanks(s, *at);
  const size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point suffice, so "5." and ".5" are read while "." alone is
  // refused.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    const size_t expStart = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    // The exponent is taken only if it has a digit. For "2e" the number ends before the "e", and
    // the caller's AtEnd check then refuses the text.
    if (j > expStart) i = j;
  }
  // Mantissa and exponent by hand: strtod would follow LC_NUMERIC.
  double mantissa = 0.0;
  double scale = 1.0;
  bool fraction = false;
  int exponent = 0;
  bool negative = false;
  size_t k = start;
  // Indexing without a bound check is valid here because a digit was found at or after start.
  if (s[k] == '-' || s[k] == '+') negative = s[k++] == '-';
  for (; k < i; ++k) {
    const char c = s[k];
    if (c == '.') {
      fraction = true;
    } else if (c == 'e' || c == 'E') {
      bool expNegative = false;
      ++k;
      if (k < i && (s[k] == '-' || s[k] == '+')) expNegative = s[k++] == '-';
      // The cap keeps a long exponent from overflowing the int: the largest intermediate result is
      // 9999 * 10 + 9.
      for (; k < i; ++k) exponent = std::min(exponent * 10 + (s[k] - '0'), 9999);
      if (expNegative) exponent = -exponent;
      break;
    } else if (fraction) {
      // Each fraction digit weighs a tenth of the one before: "1.25" adds 2 * 0.1 and then 5 *
      // 0.01 to the 1.
      scale /= 10.0;
      mantissa += (c - '0') * scale;
    } else {
      mantissa = mantissa * 10.0 + (c - '0');
    }
  }
  double v = mantissa * std::pow(10.0, exponent);
  if (negative) v = -v;
  *value = static_cast<float>(v);
  *at = i;
  return true;
}

bool AtEnd(const std::string& s, size_t at) { return SkipBlanks(s, at) == s.size(); }

// Blanks before the comma are skipped here, those after it by the reader of the second value.
bool ReadComma(const std::string& s, size_t* at) {
  const size_t i = SkipBlanks(s, *at);
  if (i >= s.size() || s[i] != ',') return false;
  *at = i + 1;
  return true;
}

}  // namespace

gCString ScriptKindLiteral(ScriptValueKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return gCString(row.literal);
  return gCString();
}

// Matching is case-sensitive apart from the two spellings of flag. Prefix kinds accept any ending,
// so "int" and "int32" are the same kind, whereas "real32" is kUnknown.
ScriptValueKind ScriptKindFromText(const gCString& literal) {
  // "uint" before "int": the longer prefix first.
  if (literal.Left(4) == u"uint") return ScriptValueKind::kUInt32;
  if (literal.Left(3) == u"int") return ScriptValueKind::kInt32;
  if (literal.Left(5) == u"Pixel") return ScriptValueKind::kPixel;
  if (literal.Left(6) == u"ToolID") return ScriptValueKind::kToolId;
  if (literal.Left(4) == u"flag" || literal.Left(4) == u"Flag") return ScriptValueKind::kFlag;
  if (literal == u"real") return ScriptValueKind::kReal;
  if (literal == u"LayerTwoOp") return ScriptValueKind::kLayerTwoOp;
  if (literal == u"LayerProp") return ScriptValueKind::kLayerProp;
  return ScriptValueKind::kUnknown;
}

gCString ScriptUIntText(uint32_t value) { return gCString::FromUInt(value); }
gCString ScriptIntText(int32_t value) { return gCString::FromInt(value); }
// The recorder's form: read back, it gives the same float ("%g" lost digits).
gCString ScriptRealText(float value) { return FormatScriptReal(value); }
gCString ScriptPixelText(uint32_t colour) { return gCString::FromHex(colour); }
// Any nonzero value becomes "true", so a 5 reads back as 1.
gCString ScriptFlagText(int32_t value) { return gCString(value != 0 ? u"true" : u"false"); }
gCString ScriptTwoOpText(uint32_t first, uint32_t second) {
  return gCString::FromUInt(first).Concat(gCString(u", ")).ConcatUInt(second);
}
gCString ScriptPropText(uint32_t layer, float value) {
  return gCString::FromUInt(layer).Concat(gCString(u", ")).Concat(FormatScriptReal(value));
}

ScriptParamForm ScriptFormOfKind(ScriptValueKind kind) {
  switch (kind) {
    case ScriptValueKind::kUInt32:
    case ScriptValueKind::kInt32:
    case ScriptValueKind::kPixel:
    case ScriptValueKind::kToolId:
      return ScriptParamForm::kValue;
    case ScriptValueKind::kFlag:
      return ScriptParamForm::kWordPointer;
    case ScriptValueKind::kReal:
      return ScriptParamForm::kRealPointer;
    case ScriptValueKind::kLayerTwoOp:
      return ScriptParamForm::kLayerTwoOp;
    case ScriptValueKind::kLayerProp:
      return ScriptParamForm::kLayerProp;
    case ScriptValueKind::kUnknown:
      break;
  }
  return ScriptParamForm::kNone;
}

gCStatus ReadScriptValue(ScriptValueKind kind, const gCString& text, ScriptParameter* out) {
  // Checked first, so `out` is known to be usable and the kind known to be readable below.
  if (out == nullptr || kind == ScriptValueKind::kUnknown) return kStatusBadParameter;
  std::string s;
  if (!AsAscii(text, &s)) return kStatusReadWrite;
  // Results collect in a local copy that reaches `*out` only after the whole text was accepted; a
  // pair failing at its second half therefore leaves `*out` untouched.
  ScriptParameter read;
  read.form = ScriptFormOfKind(kind);
  size_t at = 0;
  int64_t integer = 0;
  switch (kind) {
    case ScriptValueKind::kUInt32:
    case ScriptValueKind::kInt32:
    case ScriptValueKind::kPixel:
      if (!ReadInteger(s, &at, &integer) || !AtEnd(s, at)) return kStatusReadWrite;
      // A negative integer keeps its two's complement bits: "-1" is stored as 0xFFFFFFFF.
      read.value = static_cast<uint32_t>(integer);
      break;
    case ScriptValueKind::kToolId:
      // The tool's name in parentheses follows the id and is passed over.
      if (!ReadInteger(s, &at, &integer)) return kStatusReadWrite;
      at = SkipBlanks(s, at);
      // Only the end of the text or an opening parenthesis may follow the id: "12 (abc)" gives 12,
      // "12 abc" is refused.
      if (at < s.size() && s[at] != '(') return kStatusReadWrite;
      read.value = static_cast<uint32_t>(integer);
      break;
    case ScriptValueKind::kFlag: {
      const size_t i = SkipBlanks(s, 0);
      const std::string word = s.substr(i, s.size() - i);
      std::string trimmed = word;
      while (!trimmed.empty() && IsBlank(static_cast<char16_t>(trimmed.back()))) trimmed.pop_back();
      if (trimmed == "true") {
        read.value = 1;
      } else if (trimmed == "false") {
        read.value = 0;
      } else {
        // `at` is still 0 here, so the number is read from the start of the text.
        if (!ReadInteger(s, &at, &integer) || !AtEnd(s, at)) return kStatusReadWrite;
        read.value = integer != 0 ? 1u : 0u;
      }
      break;
    }
    case ScriptValueKind::kReal:
      if (!ReadReal(s, &at, &read.real) || !AtEnd(s, at)) return kStatusReadWrite;
      break;
    case ScriptValueKind::kLayerTwoOp: {
      int64_t second = 0;
      // The order of the tests matters, since each reader moves `at` to where the next begins. For
      // "3, 7" that yields 3, the comma, then 7; a negative half is refused.
      if (!ReadInteger(s, &at, &integer) || integer < 0 || !ReadComma(s, &at) ||
          !ReadInteger(s, &at, &second) || second < 0 || !AtEnd(s, at))
        return kStatusReadWrite;
      read.value = static_cast<uint32_t>(integer);
      read.second = static_cast<uint32_t>(second);
      break;
    }
    case ScriptValueKind::kLayerProp:
      if (!ReadInteger(s, &at, &integer) || integer < 0 || !ReadComma(s, &at) ||
          !ReadReal(s, &at, &read.real) || !AtEnd(s, at))
        return kStatusReadWrite;
      read.value = static_cast<uint32_t>(integer);
      break;
    case ScriptValueKind::kUnknown:
      return kStatusBadParameter;
  }
  *out = read;
  return kStatusOk;
}
