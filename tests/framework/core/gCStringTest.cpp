/*
 * Checks how gCString edits, searches, compares and manages its buffer, and how
 * DeferredStringAssign and the in-place Pascal string conversions behave. Most tests send a table
 * of cases through fresh strings and compare the resulting text through Str. Where memory matters
 * they also compare buffer address, capacity and length, and a ScopedAllocFailure counts
 * allocations or makes them fail while it is in scope. Operands that must hold text are therefore
 * built before such a scope opens. A string without a buffer is tested apart from one whose buffer
 * holds an empty text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/StringTestSupport.h"
#include "framework/core/gCString.h"
#include "support/ScopedAllocFailure.h"

namespace {

using S = gCString;

// The whole visible state, so failure paths can prove nothing moved.
struct StringSnapshot {
  explicit StringSnapshot(gCString& s)
      : text(Str(s)), buffer(s.Buffer()), capacity(s.GetCapacity()), length(s.GetLength()) {}
  // Compares all four members, so a string moved to a new buffer counts as changed even when its
  // text is the same.
  bool operator==(const StringSnapshot&) const = default;
  std::u16string text;
  // Borrowed from the string and only compared as an address, never read through.
  const char16_t* buffer;
  int64_t capacity;
  int64_t length;
};

TEST(gCString, CapacityGrowsInStepsOfSixteen) {
  struct Case {
    size_t units;
    int64_t capacity;
  };
  // A new step starts as soon as the units plus the terminator reach a multiple of sixteen: 14 + 1
  // = 15 stays at 16, while 15 + 1 = 16 already takes 32.
  for (Case c : {Case{1, 16}, {14, 16}, {15, 32}, {30, 32}, {31, 48}, {46, 48}, {47, 64}}) {
    S s;
    ASSERT_EQ(s.Assign(std::u16string(c.units, u'a').c_str()), 0u);
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.units;
    EXPECT_EQ(s.GetLength(), static_cast<int64_t>(c.units));
    EXPECT_EQ(s.Text()[c.units], 0);
  }
}

// Being empty and having no buffer are different states: assigning an empty text keeps the buffer,
// and Free gives it up. Copying a string without a buffer must not create one.
TEST(gCString, EmptyStringsOwnNothingAndBuffersNeverShrink) {
  S empty;
  EXPECT_FALSE(empty.HasBuffer());
  S copy(empty);
  EXPECT_FALSE(copy.HasBuffer());
  EXPECT_EQ(copy.GetCapacity(), 0);
  EXPECT_EQ(empty.Copy().GetCapacity(), 0);

  // These 45 units take a capacity of 48. The shorter texts assigned below must reuse that buffer,
  // so the address and capacity noted here hold until Free.
  S s(u"a text longer than sixteen units, forty-eight");
  const char16_t* buffer = s.Buffer();
  int64_t capacity = s.GetCapacity();
  s = u"";
  EXPECT_EQ(s.Buffer(), buffer);
  EXPECT_EQ(s.GetCapacity(), capacity);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.Text()[0], 0);
  s = u"abc";
  EXPECT_EQ(s.GetCapacity(), capacity);
  s.Free();
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_EQ(s.GetCapacity(), 0);
}

TEST(gCString, AppendingReallocatesOnlyWhenAStepIsCrossed) {
  S s;
  ScopedAllocFailure counter(0);  // never fails, only counts
  // Inserting at the current length appends. By the step rule above, growth falls where the length
  // becomes 1, 15, 31, 47, 63, 79 and 95.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(s.InsertChar(u'x', s.GetLength()), 0u);
  EXPECT_EQ(s.GetLength(), 100);
  EXPECT_EQ(s.GetCapacity(), 112);
  EXPECT_EQ(counter.Attempts(), 7u);  // 16, 32, ..., 112
}

TEST(gCString, SelfAssignmentAndAssignmentFromOwnText) {
  S s(u"hello world");
  S& same = s;  // through a reference, as callers reach it
  s = same;
  EXPECT_EQ(Str(s), u"hello world");
  // The source points into the string's own buffer, at the w of "world", so the assignment must
  // cope with source and destination sharing memory.
  EXPECT_EQ(s.AssignN(s.Text() + 6, 5), 0u);
  EXPECT_EQ(Str(s), u"world");
}

TEST(gCString, CompareByCodeUnits) {
  EXPECT_EQ(S(u"abc").Compare(S(u"abc")), 0);
  EXPECT_LT(S(u"ab").Compare(S(u"abc")), 0);
  EXPECT_GT(S(u"abd").Compare(u"abc"), 0);
  // Without a buffer a string compares as an empty text: below "a" and equal to "".
  EXPECT_LT(S().Compare(u"a"), 0);
  EXPECT_EQ(S().Compare(u""), 0);
  // Z is 0x5A and the accented letter 0xE9, so plain code unit order puts Z first, with no
  // language rules involved.
  EXPECT_LT(S(u"Z").Compare(S(u"\u00e9")), 0);
  EXPECT_TRUE(S(u"x") == u"x");
}

TEST(gCString, ConcatForms) {
  EXPECT_EQ(Str(S(u"ab").Concat(S(u"cd"))), u"abcd");
  EXPECT_EQ(Str(S(u"ab").Concat(S())), u"ab");
  EXPECT_EQ(Str(S().Concat(S(u"cd"))), u"cd");
  EXPECT_EQ(Str(S::ConcatText(u"pre-", S(u"fix"))), u"pre-fix");
  EXPECT_EQ(Str(S::ConcatText(u"", S(u"fix"))), u"fix");
}

TEST(gCString, SubstringsClampTheirRanges) {
  const S hello(u"hello");
  struct Case {
    const char* what;
    gCString got;
    std::u16string want;
  };
  // Mid takes a start and a count, Substring a first and a last index with both included, so (1,
  // 3) gives "ell" either way. A negative start becomes 0 without shortening the count: Mid(-3, 2)
  // is "he", not an empty text.
  Case cases[] = {
      {"Left 2", hello.Left(2), u"he"},
      {"Left 99", hello.Left(99), u"hello"},
      {"Left -1", hello.Left(-1), u""},
      {"Left of none", S().Left(3), u""},
      {"Right 3", hello.Right(3), u"llo"},
      {"Right 0", hello.Right(0), u""},
      {"Right 99", hello.Right(99), u"hello"},
      {"Mid 1,3", hello.Mid(1, 3), u"ell"},
      {"Mid 3,99", hello.Mid(3, 99), u"lo"},
      {"Mid 5,1", hello.Mid(5, 1), u""},
      {"Mid 1,0", hello.Mid(1, 0), u""},
      {"Mid -3,2", hello.Mid(-3, 2), u"he"},
      {"Mid 0,-2", hello.Mid(0, -2), u""},
      {"MidToEnd 2", hello.MidToEnd(2), u"llo"},
      {"MidToEnd 5", hello.MidToEnd(5), u""},
      {"MidToEnd -4", hello.MidToEnd(-4), u"hello"},
      {"Substring 1,3", hello.Substring(1, 3), u"ell"},
      {"Substring -5,99", hello.Substring(-5, 99), u"hello"},
      {"Substring 3,1", hello.Substring(3, 1), u""},
      {"Substring 7,9", hello.Substring(7, 9), u""},
      {"Substring of none", S().Substring(0, 3), u""},
      {"TrimSetCopy", S(u" x ").TrimSetCopy(S(u" ")), u"x"},
      {"TrimLeftSetCopy", S(u" x ").TrimLeftSetCopy(S(u" ")), u"x "},
  };
  for (auto& c : cases) EXPECT_EQ(Str(c.got), c.want) << c.what;
  // None of the calls above may alter the string they read from.
  EXPECT_EQ(Str(hello), u"hello");
}

TEST(gCString, FindOneOfAndFindFrom) {
  // The argument is a set of units, not a text to match: x is absent, c stands at index 2.
  EXPECT_EQ(S(u"abc").FindOneOf(S(u"xc")), 2);
  EXPECT_EQ(S(u"abc").FindOneOf(S(u"xyz")), -1);
  EXPECT_EQ(S(u"abc").FindOneOf(S()), -1);
  EXPECT_EQ(S().FindOneOf(S(u"a")), -1);
  EXPECT_EQ(S(u"a.b.c").FindFrom(2, S(u".")), 3);
  // The start index itself is searched too, so a match at 1 is found from 1. A start at the length
  // finds nothing, and a negative one counts as 0.
  EXPECT_EQ(S(u"a.b.c").FindFrom(1, S(u".")), 1);
  EXPECT_EQ(S(u"a.b.c").FindFrom(5, S(u".")), -1);
  EXPECT_EQ(S(u"a.b.c").FindFrom(-7, S(u".")), 1);
}

TEST(gCString, InsertionsClampTheirIndex) {
  struct Case {
    const char* what;
    std::u16string start;
    int64_t index;
    std::u16string want;
  };
  for (const Case& c : {Case{"middle", u"ab", 1, u"a+b"},
                        {"end", u"ab", 2, u"ab+"},
                        {"past end", u"ab", 100, u"ab+"},
                        {"front", u"ab", 0, u"+ab"},
                        {"negative", u"ab", -5, u"+ab"},
                        {"no buffer", u"", 3, u"+"}}) {
    // The inserted text is one unit long, so InsertChar and Insert must agree on every case.
    S s(c.start.c_str());
    EXPECT_EQ(s.InsertChar(u'+', c.index), 0u) << c.what;
    EXPECT_EQ(Str(s), c.want) << c.what;
    S t(c.start.c_str());
    EXPECT_EQ(t.Insert(S(u"+"), c.index), 0u) << c.what;
    EXPECT_EQ(Str(t), c.want) << c.what;
  }
  S none;
  ASSERT_EQ(none.InsertChar(u'q', 0), 0u);
  EXPECT_EQ(none.GetCapacity(), 16);

  S s(u"abc");
  const char16_t* buffer = s.Buffer();
  // Inserting nothing is a success that leaves even the buffer address alone.
  EXPECT_EQ(s.Insert(S(), 1), 0u);
  EXPECT_EQ(Str(s), u"abc");
  EXPECT_EQ(s.Buffer(), buffer);
  // Inserting a string into itself reads the text before it moves.
  EXPECT_EQ(s.Insert(s, 1), 0u);
  EXPECT_EQ(Str(s), u"aabcbc");
}

TEST(gCString, DeleteAndReplaceAtClampTheirRange) {
  struct Case {
    const char* what;
    int64_t index;
    int64_t count;
    std::u16string afterDelete;
    std::u16string afterReplace;  // the same range replaced by "XY"
  };
  // A negative index becomes 0 and the count stays whole: (-4, 2) removes "ab". A count of zero or
  // less removes nothing, which turns ReplaceAt into an insertion, and an index at or past the
  // length turns it into an append.
  for (const Case& c : {Case{"middle", 1, 2, u"adef", u"aXYdef"},
                        {"past end", 4, 99, u"abcd", u"abcdXY"},
                        {"at length", 6, 1, u"abcdef", u"abcdefXY"},
                        {"beyond length", 9, 1, u"abcdef", u"abcdefXY"},
                        {"zero count", 2, 0, u"abcdef", u"abXYcdef"},
                        {"negative count", 2, -3, u"abcdef", u"abXYcdef"},
                        {"negative index", -4, 2, u"cdef", u"XYcdef"}}) {
    S d(u"abcdef");
    d.Delete(c.index, c.count);
    EXPECT_EQ(Str(d), c.afterDelete) << c.what;
    EXPECT_EQ(d.Text()[d.GetLength()], 0);
    S r(u"abcdef");
    EXPECT_EQ(r.ReplaceAt(c.index, c.count, S(u"XY")), 0u) << c.what;
    EXPECT_EQ(Str(r), c.afterReplace) << c.what;
  }
  S none;
  none.Delete(0, 3);
  EXPECT_FALSE(none.HasBuffer());
  S shrink(u"abcdef");
  // With nothing to put in, ReplaceAt only deletes: "bcde" goes and "af" remains.
  EXPECT_EQ(shrink.ReplaceAt(1, 4, S()), 0u);
  EXPECT_EQ(Str(shrink), u"af");
}

TEST(gCString, ReplaceEveryOccurrence) {
  struct Case {
    std::u16string text, search, replacement, want;
    int64_t count;
  };
  // The search goes on behind the text just put in, otherwise replacing "a" by "ab" would keep
  // finding its own output. Matches do not overlap: "aaaa" holds "aa" at 0 and 2, which gives a
  // count of 2. An empty search text matches nothing.
  for (const Case& c : {Case{u"aaa", u"a", u"ab", u"ababab", 3},
                        {u"abc", u"x", u"y", u"abc", 0},
                        {u"abc", u"", u"y", u"abc", 0},
                        {u"one two one", u"one", u"1", u"1 two 1", 2},
                        {u"aaaa", u"aa", u"a", u"aa", 2},
                        {u"xx", u"x", u"", u"", 2},
                        {u"abab", u"ab", u"abab", u"abababab", 2}}) {
    S s(c.text.c_str());
    EXPECT_EQ(s.Replace(S(c.search.c_str()), S(c.replacement.c_str())), c.count);
    EXPECT_EQ(Str(s), c.want);
  }
  S none;
  EXPECT_EQ(none.Replace(S(u"a"), S(u"b")), 0);
}

TEST(gCString, SplitAtFirst) {
  struct Case {
    std::u16string text, separator;
    // How many units to leave off the end of the tail: 1 turns "value" into "valu".
    uint32_t dropLast;
    // 0 when split; 2 when no separator was found, where the head takes the whole text and the
    // tail is emptied. A string without a buffer gives 1, checked after the loop.
    int32_t result;
    std::u16string head, tail;
  };
  // The separator is searched as a set of units but skipped by its full length. In "a b:c" the
  // blank at 1 matches, and the tail starts at 1 + 2 = 3, so the b is in neither part.
  for (const Case& c : {Case{u"key=value", u"=", 0, 0, u"key", u"value"},
                        {u"key=value", u"=", 1, 0, u"key", u"valu"},
                        {u"novalue", u"=", 0, 2, u"novalue", u""},
                        {u"a: b", u": ", 0, 0, u"a", u"b"},
                        {u"a b:c", u": ", 0, 0, u"a", u":c"},  // skips the separator's length
                        {u"k=", u"=", 0, 0, u"k", u""},
                        {u"k=v", u"=", 1, 0, u"k", u""}}) {
    // Old contents in both outputs show that they are replaced, even where the expected tail is
    // empty.
    S head(u"old"), tail(u"old");
    EXPECT_EQ(S(c.text.c_str()).SplitAtFirst(head, tail, S(c.separator.c_str()), c.dropLast),
              c.result);
    EXPECT_EQ(Str(head), c.head);
    EXPECT_EQ(Str(tail), c.tail);
  }
  S head(u"keep"), tail(u"keep");
  EXPECT_EQ(S().SplitAtFirst(head, tail, S(u"="), 0), 1);
  EXPECT_EQ(Str(head), u"keep");
  EXPECT_EQ(Str(tail), u"keep");

  // The tail may be the string itself.
  S s(u"name=rest");
  // The head must be taken before the tail is stored, because storing the tail overwrites the text
  // being split.
  EXPECT_EQ(s.SplitAtFirst(head, s, S(u"="), 0), 0);
  EXPECT_EQ(Str(head), u"name");
  EXPECT_EQ(Str(s), u"rest");
}

TEST(gCString, TrimmingCuttingAndRemoving) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(gCString&);
    std::u16string text, want;
  };
  // Trimming stops at the first unit outside the set, so inner matches stay, while RemoveChars
  // drops them everywhere. CutAtBlank ends the text at the first blank or tab, which leaves
  // nothing when the text starts with one. The case changes leave the accented letters as they
  // are.
  const Case cases[] = {
      {"CutAtBlank", [](S& s) { s.CutAtBlank(); }, u"ab cd", u"ab"},
      {"CutAtBlank lead", [](S& s) { s.CutAtBlank(); }, u"  ab", u""},
      {"CutAtBlank tab", [](S& s) { s.CutAtBlank(); }, u"ab\tc", u"ab"},
      {"CutAtBlank none", [](S& s) { s.CutAtBlank(); }, u"abc", u"abc"},
      {"TrimSet", [](S& s) { s.TrimSet(S(u"\t \n\r")); }, u" \tab c\r\n", u"ab c"},
      {"TrimSet all", [](S& s) { s.TrimSet(S(u"\t \n\r")); }, u"   ", u""},
      {"TrimSet empty set", [](S& s) { s.TrimSet(S()); }, u" a ", u" a "},
      {"TrimLeftSet", [](S& s) { s.TrimLeftSet(S(u"- ")); }, u"- -a-", u"a-"},
      {"TrimRightSet", [](S& s) { s.TrimRightSet(S(u"- ")); }, u"-a - ", u"-a"},
      {"TrimRightSet all", [](S& s) { s.TrimRightSet(S(u"-")); }, u"---", u""},
      {"TrimChar", [](S& s) { s.TrimChar(u'"'); }, u"\"\"q\"uote\"", u"q\"uote"},
      {"TrimLeftChar", [](S& s) { s.TrimLeftChar(u'0'); }, u"007", u"7"},
      {"TrimLeftChar all", [](S& s) { s.TrimLeftChar(u'0'); }, u"000", u""},
      {"RemoveChars", [](S& s) { s.RemoveChars(S(u" ")); }, u"a b ", u"ab"},
      {"RemoveChars all", [](S& s) { s.RemoveChars(S(u" ")); }, u"   ", u""},
      {"RemoveChars set", [](S& s) { s.RemoveChars(S(u"-_")); }, u"a-b_c", u"abc"},
      {"ReplaceChar", [](S& s) { s.ReplaceChar(u'\\', u'/'); }, u"a\\b\\c", u"a/b/c"},
      {"MakeLower", [](S& s) { s.MakeLower(); }, u"AbC\u00c9Z1", u"abc\u00c9z1"},
      {"MakeUpper", [](S& s) { s.MakeUpper(); }, u"aBc\u00e9z1", u"ABC\u00e9Z1"},
  };
  for (const Case& c : cases) {
    S s(c.text.c_str());
    c.apply(s);
    EXPECT_EQ(Str(s), c.want) << c.what;
    // Edits in place must keep the stored length and the terminator in step with the text.
    EXPECT_EQ(s.GetLength(), static_cast<int64_t>(c.want.size())) << c.what;
    EXPECT_EQ(s.Text()[s.GetLength()], 0) << c.what;
  }
  S none;
  none.TrimSet(S(u" "));
  none.TrimChar(u' ');
  none.RemoveChars(S(u" "));
  none.CutAtBlank();
  EXPECT_FALSE(none.HasBuffer());
}

TEST(gCString, GrowingOperationsLeaveTheStringAsItWasWhenMemoryRunsOut) {
  S s(u"fifteen units!!");  // capacity 32, so one more unit fits and 17 more do not
  StringSnapshot before(s);
  const S big(u"0123456789abcdefghijklmnopqrstuvwxyz");
  {
    // From the first allocation on, every one fails until this scope ends. The calls that report a
    // status return 5.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(s.Insert(big, 3), 5u);
    EXPECT_EQ(s.ReplaceAt(0, 1, big), 5u);
    EXPECT_EQ(s.Assign(big), 5u);
    EXPECT_EQ(s.AssignAnsiN("a long enough 8-bit text to grow beyond", -1), 5u);
    EXPECT_EQ(s.AssignUtf8("a long enough UTF-8 text to grow beyond"), 5u);
    // Replace returns a count instead of a status, so here it can only say that nothing was
    // replaced.
    EXPECT_EQ(s.Replace(S(u"e"), big), 0);
    // Inserting the string's own text must copy it aside first; that copy fails too.
    EXPECT_EQ(s.Insert(s, 0), 5u);
    EXPECT_EQ(s.Reserve(100), 5u);
  }
  EXPECT_EQ(StringSnapshot(s), before);

  S none;
  const S ab(u"ab"), cd(u"cd, long enough to need a larger buffer");
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(none.InsertChar(u'a', 0), 5u);
    // Concat works on a copy of its left side; when that copy cannot be made, the result is empty.
    EXPECT_EQ(Str(ab.Concat(cd)), u"");
    EXPECT_FALSE(ab.Copy().HasBuffer());
  }
  EXPECT_FALSE(none.HasBuffer());
  {
    ScopedAllocFailure fail(2);  // the copy of this succeeds, the growth fails
    EXPECT_EQ(Str(ab.Concat(cd)), u"ab");
  }
  {
    // Fits the current capacity: no allocation, so no failure.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(s.InsertChar(u'+', 0), 0u);
  }
}

TEST(DeferredStringAssign, CommitsOnceAndOnlyWithTheFlag) {
  S target(u"before");
  {
    // The new value waits in Held, and the destructor writes it to the target at the end of the
    // scope.
    DeferredStringAssign deferred(&target, 1);
    deferred.Held() = u"result";
    EXPECT_EQ(Str(target), u"before");
  }
  EXPECT_EQ(Str(target), u"result");

  {
    // With a flag of 0 the held value is dropped at the end of the scope.
    DeferredStringAssign deferred(&target, 0);
    deferred.Held() = u"ignored";
  }
  EXPECT_EQ(Str(target), u"result");

  DeferredStringAssign deferred(&target, 1);
  // An empty held text is committed like any other and clears the target.
  deferred.Held() = u"";
  deferred.Commit();
  EXPECT_EQ(Str(target), u"");
  target = u"later";
  deferred.Held() = u"again";
  deferred.Commit();  // the target was forgotten
  EXPECT_EQ(Str(target), u"later");

  S small;
  {
    DeferredStringAssign grow(&small, 1);
    grow.Held() = u"needs a buffer";
    // Destroyed before grow, so grow's destructor runs with memory available again. That small
    // still has no buffer afterwards shows that a failed Commit is not tried a second time.
    ScopedAllocFailure fail(1, true);
    grow.Commit();
  }
  EXPECT_FALSE(small.HasBuffer());
}

TEST(PascalStrings, RoundTripAndClampTheLengthByte) {
  // Both conversions work in place and return the pointer they got. The length byte and the text
  // together fill the four bytes that the text and its terminator had.
  char text[8] = "abc";
  EXPECT_EQ(CToPascalString(text), text);
  // The literal is split because a hex escape takes in every hex digit after it, and a, b and c
  // are hex digits.
  EXPECT_EQ(std::memcmp(text,
                        "\x03"
                        "abc",
                        4),
            0);
  EXPECT_EQ(PascalToCString(text), text);
  EXPECT_STREQ(text, "abc");

  char empty[2] = "";
  CToPascalString(empty);
  EXPECT_EQ(empty[0], 0);
  char zero[3] = {0, 'x', 0};
  PascalToCString(zero);
  EXPECT_EQ(zero[1], 'x');  // a zero length byte is already an empty text
  EXPECT_EQ(CToPascalString(nullptr), nullptr);
  EXPECT_EQ(PascalToCString(nullptr), nullptr);

  // 300 bytes: the length byte says 255 (not 300 mod 256) and the text stays inside its buffer.
  std::vector<char> buffer(302, 0);
  for (int i = 0; i < 300; ++i) buffer[i] = static_cast<char>('a' + i % 26);
  // Kept for comparison, since the conversion shifts the text within its own buffer.
  std::vector<char> original = buffer;
  CToPascalString(buffer.data());
  // Where char is signed, the byte would read as -1 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 255);
  EXPECT_EQ(std::memcmp(buffer.data() + 1, original.data(), 255), 0);
  PascalToCString(buffer.data());
  // The 45 bytes past the limit do not come back: the text now ends after 255.
  EXPECT_EQ(std::strlen(buffer.data()), 255u);
  EXPECT_EQ(std::memcmp(buffer.data(), original.data(), 255), 0);
}

}  // namespace
