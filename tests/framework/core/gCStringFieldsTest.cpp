/*
 * Runs tables of texts and separator sets through Tokenize and Split and compares the fields in
 * order. Every separator ends a field even when nothing stands between two of them, so "a,,b,"
 * gives four.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/StringTestSupport.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"

namespace {

using S = gCString;

TEST(gCString, TokenizeAndSplitKeepEmptyFields) {
  struct Case {
    std::u16string text, separators;
    std::vector<std::u16string> fields;
  };
  for (const Case& c : {Case{u"a,,b,", u",", {u"a", u"", u"b", u""}},
                        {u",a", u",", {u"", u"a"}},
                        {u"a;b,c", u",;", {u"a", u"b", u"c"}},
                        {u"abc", u",", {u"abc"}},
                        {u"a,b", u"", {u"a,b"}},
                        {u"", u",", {}}}) {
    gCArray<gCString> tokens;
    EXPECT_EQ(S(c.text.c_str()).Tokenize(tokens, S(c.separators.c_str())),
              static_cast<int32_t>(c.fields.size()));
    // Stops here on a wrong count, since the loop below indexes the expected fields by it.
    ASSERT_EQ(tokens.Count(), static_cast<int32_t>(c.fields.size()));
    for (int32_t i = 0; i < tokens.Count(); ++i) EXPECT_EQ(Str(tokens[i]), c.fields[i]);
  }
  gCArray<gCString> parts;
  ASSERT_EQ(parts.Add(S(u"before")), 0u);
  EXPECT_EQ(S(u"1 2 3").Split(parts, u' '), 4);  // counts what the array held before
  EXPECT_EQ(Str(parts[3]), u"3");
  // A string without a buffer answers 0, not the array's count.
  EXPECT_EQ(S().Split(parts, u' '), 0);
}

}  // namespace
