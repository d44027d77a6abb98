/*
 * Turns floats into script text and feeds that text to the script evaluator, so writer and reader
 * are checked against each other as well as against fixed strings. Results are compared by bit
 * pattern, since == would take -0.0 for 0.0. NaN and infinity appear only among the fixed strings,
 * because both are written as 0 and cannot be read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/recording/ScriptRealText.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace realtext {

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// What the evaluator gives for the text, as a played-back field reads it.
gCStatus EvalText(const gCString& text, float* out) {
  CScriptRuntime runtime;
  ScriptText view(text);
  ScriptLookup lookup = runtime.Lookup();
  return ScriptEvalReal(out, view, lookup);
}

TEST(ScriptRealTextTest, EveryValueReadsBackToTheSameBits) {
  const float values[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.1f,
                          0.5f,
                          1234.567f,
                          -1234.567f,
                          1e-05f,
                          1.5e-05f,
                          3e-8f,
                          -3e-8f,
                          123456789.0f,
                          1e10f,
                          -1e10f,
                          2147483648.0f,
                          2147483520.0f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          1e-40f,
                          0.33333334f,
                          6.2831855f,
                          1e20f,
                          -1e20f};
  for (const float value : values) {
    const gCString text = FormatScriptReal(value);
    // A number outside the list, so an evaluator that returns kStatusOk without storing a result
    // fails the comparison.
    float back = 12345.0f;
    ASSERT_EQ(EvalText(text, &back), kStatusOk) << Text8(text);
    EXPECT_EQ(Bits(back), Bits(value)) << Text8(text) << " for " << value;
    // Never more than nine significant digits, never a positive exponent.
    const std::string s = Text8(text);
    EXPECT_EQ(s.find("e+"), std::string::npos) << s;
    const size_t e = s.find('e');
    if (e != std::string::npos) {
      // The point must follow the first digit, one place later after a minus sign: index 1 in
      // 3.0e-08, index 2 in -2.5e-07.
      EXPECT_EQ(s[s[0] == '-' ? 2 : 1], '.') << s;
    }
  }
}

// Shows where the form changes: 1e-05 is still written out as 0.00001, while 3e-8 takes an
// exponent and gets .0 to keep a point in front of it. 1250000 stays bare but 1e10 gains .0, and
// -0.0 keeps its sign so that it survives reading.
TEST(ScriptRealTextTest, ShortestFormsOfKnownValues) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0"},
               {1.0f, "1"},
               {100.0f, "100"},
               {2.5f, "2.5"},
               {0.125f, "0.125"},
               {0.1f, "0.1"},
               {1234.567f, "1234.567"},
               {1250000.0f, "1250000"},
               {1e-05f, "0.00001"},
               {1.5e-05f, "0.000015"},
               {3e-8f, "3.0e-08"},
               {-2.5e-07f, "-2.5e-07"},
               {1e10f, "10000000000.0"},
               {-0.0f, "-0.0"},
               {std::nanf(""), "0"},
               {std::numeric_limits<float>::infinity(), "0"}};
  for (const auto& c : cases) EXPECT_EQ(Text8(FormatScriptReal(c.value)), c.text) << c.value;
}

}  // namespace realtext
}  // namespace kvrec
