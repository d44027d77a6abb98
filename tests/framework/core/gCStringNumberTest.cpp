#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "framework/core/PointRect.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/gCString.h"
#include "support/ScopedAllocFailure.h"

extern char** environ;

namespace {

std::string Narrow(const gCString& s) { return s.ToAnsi().CStr(); }

TEST(gCStringNumber, ToIntParsesTheStoredForms) {
  struct Case {
    std::u16string text;
    int32_t value;
  };
  for (const Case& c : {Case{u" 42\r\n", 42},
                        {u"-17", -17},
                        {u"0x1F", 31},
                        {u"0x1f", 31},
                        {u"0X1f", 31},
                        {u"-0x10", -16},
                        {u"12a", 12},
                        {u"1A", 20},  // letters A to F count in base 10 too
                        {u"", 0},
                        {u"   ", 0},
                        {u"5-3", -3},  // the first minus anywhere negates what follows it
                        {u"abc", 0},
                        {u"\t7\t", 7},
                        {u"2147483647", 2147483647},
                        {u"-2147483648", INT32_MIN},
                        {u"4294967295", -1},  // wraps as an unsigned 32-bit value
                        {u"4294967297", 1},
                        {u"0xFFFFFFFF", -1}}) {
    EXPECT_EQ(gCString(c.text.c_str()).ToInt(), c.value)
        << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(gCString().ToInt(), 0);
}

TEST(gCStringNumber, IsNumberAndIsReal) {
  struct Case {
    std::u16string text;
    bool number, real;
  };
  for (const Case& c : {Case{u"12", true, true},
                        {u"-", true, true},
                        {u"-5", true, true},
                        {u"0x1F", true, true},
                        {u"0xab", true, true},
                        {u"1x2x", false, false},
                        {u"12a", false, false},
                        {u"", false, false},
                        {u"a1", false, false},
                        {u"1.5", false, true},
                        {u"-1.5e-3", false, true},
                        {u"1.5E3", false, false},
                        {u"1.5e--3", false, false},
                        {u"1.-5", false, false},
                        {u"1-2.5", false, false},
                        {u"1.2.3", false, false},
                        {u".5", false, true},
                        {u"1.5e3", false, true},
                        {u"1.5e3-", false, false}}) {
    gCString s(c.text.c_str());
    std::string what(c.text.begin(), c.text.end());
    EXPECT_EQ(s.IsNumber(), c.number) << what;
    EXPECT_EQ(s.IsReal(), c.real) << what;
  }
}

TEST(gCStringNumber, IntegerAndHexTexts) {
  EXPECT_EQ(Str(gCString::FromInt(INT32_MIN)), u"-2147483648");
  EXPECT_EQ(Str(gCString::FromInt(0)), u"0");
  EXPECT_EQ(Str(gCString::FromInt(-42)), u"-42");
  EXPECT_EQ(Str(gCString::FromUInt(4294967295u)), u"4294967295");
  EXPECT_EQ(gCString::FromInt(7).GetCapacity(), 32);

  struct Case {
    uint32_t value;
    std::u16string text;
  };
  for (const Case& c : {Case{0, u"0x000000000"},
                        {255, u"0x0000000FF"},
                        {0x1234ABCD, u"0x01234ABCD"},
                        {0xFFFFFFFF, u"0x0FFFFFFFF"}}) {
    gCString hex = gCString::FromHex(c.value);
    EXPECT_EQ(Str(hex), c.text);
    EXPECT_EQ(hex.GetLength(), 11);
    EXPECT_EQ(hex.GetCapacity(), 16);
    EXPECT_EQ(hex.ToInt(), static_cast<int32_t>(c.value));  // the stored form reads back
  }
}

TEST(gCStringNumber, RealTextsUseThreeDigitExponents) {
  struct Case {
    float value;
    std::u16string text;
  };
  for (const Case& c : {Case{0.5f, u"0.5"},
                        {100000.0f, u"100000"},
                        {123456.0f, u"123456"},
                        {1000000.0f, u"1e+006"},
                        {1234567.0f, u"1.23457e+006"},
                        {0.0001f, u"0.0001"},
                        {0.00001f, u"1e-005"},
                        {0.1f, u"0.1"},
                        {1.0f / 3.0f, u"0.333333"},
                        {-0.0f, u"-0"},
                        {1.5e10f, u"1.5e+010"},
                        {-2.5e-20f, u"-2.5e-020"},
                        {3.4028235e38f, u"3.40282e+038"},
                        {1e-45f, u"1.4013e-045"}}) {
    EXPECT_EQ(Str(gCString::FromReal(c.value)), c.text) << c.value;
  }
}

// Exact decimal ties round away from zero; everything else rounds to nearest.
TEST(gCStringNumber, ExactTiesRoundAwayFromZero) {
  struct Case {
    float value;
    std::u16string text;
  };
  for (const Case& c : {Case{123456.5f, u"123457"},
                        {-123456.5f, u"-123457"},
                        {1234565.0f, u"1.23457e+006"},
                        {1234575.0f, u"1.23458e+006"},
                        {12345.25f, u"12345.3"},
                        {999999.5f, u"1e+006"},
                        {0.5f, u"0.5"},
                        // Just past or short of a tie is no tie: 1.0000005 is not exact.
                        {1.0000005f, u"1"},
                        {123456.49f, u"123456"}}) {
    EXPECT_EQ(Str(gCString::FromReal(c.value)), c.text) << c.value;
  }
}

// The value a "%g" or "%.<n>f" text of the C library would show if its exact ties went away
// from zero: printf here rounds them to even, so a tie (seen in the exact expansion) is
// formatted from the next double away from zero instead.
std::string TiesAwayReference(const char* format, double value, int dropped) {
  char exact[400];
  std::snprintf(exact, sizeof exact, dropped < 0 ? "%.*f" : "%.*e", dropped < 0 ? 160 : 200, value);
  const std::string text = exact;
  size_t at = text.find('.');
  bool tie = false;
  if (std::isfinite(value) && at != std::string::npos) {
    at += dropped < 0 ? static_cast<size_t>(-dropped) : static_cast<size_t>(dropped);
    tie = text[at] == '5';
    for (size_t i = at + 1; tie && i < text.size() && text[i] != 'e'; ++i) tie = text[i] == '0';
  }
  if (tie) value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
  char out[400];
  std::snprintf(out, sizeof out, format, value);
  return out;
}

// Random bit patterns rarely land on a tie; these do: halves of six-digit numbers and quarters
// of five-digit ones (seven significant digits, the last a 5), seven-digit integers ending in
// 5, and tenths and hundredths that are exact.
float TieCandidate(std::mt19937& random) {
  const uint32_t pick = static_cast<uint32_t>(random());
  const float sign = (pick & 1) ? -1.0f : 1.0f;
  switch ((pick >> 1) % 5) {
    case 0:
      return sign * static_cast<float>(100000 + random() % 900000) * 0.5f;
    case 1:
      return sign * static_cast<float>(40000 + random() % 360000) * 0.25f;
    case 2:
      return sign * static_cast<float>((100000 + random() % 900000) * 10 + 5);
    case 3:
      return sign * static_cast<float>(random() % 4096) * 0.125f;
    default:
      return sign * static_cast<float>(random() % 1024) * 0.0625f;
  }
}

// The C library in the C locale is the reference: apart from the ties, only the exponent's
// width differs.
TEST(gCStringNumber, RealTextsMatchTheCLibraryForManyValues) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::mt19937 random(11);
  int ties = 0;
  for (int i = 0; i < 50000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (i < 3) value = (i == 0) ? INFINITY : (i == 1 ? -INFINITY : NAN);
    if (i % 4 == 3) value = TieCandidate(random);
    std::string want = TiesAwayReference("%g", static_cast<double>(value), 6);
    char plain[64];
    std::snprintf(plain, sizeof plain, "%g", static_cast<double>(value));
    ties += want != plain;
    size_t e = want.find('e');
    if (e != std::string::npos && want.size() - (e + 2) < 3) want.insert(e + 2, "0");
    ASSERT_EQ(Narrow(gCString::FromReal(value)), want) << value;
    // The forms with one and two decimals that callers ask for.
    for (int places : {1, 2}) {
      gCString fixed;
      ASSERT_EQ(fixed.FromFloat(value, static_cast<uint32_t>(places)), 0u);
      ASSERT_EQ(Narrow(fixed), TiesAwayReference(places == 1 ? "%.1f" : "%.2f",
                                                 static_cast<double>(value), -(places + 1)))
          << value << " to " << places;
    }
  }
  // The candidates did reach ties where rounding to even differs.
  EXPECT_GT(ties, 1000);
}

TEST(gCStringNumber, FromFloatWithDecimals) {
  struct Case {
    float value;
    uint32_t decimals;
    std::string text;
  };
  for (const Case& c : {Case{1.5f, 2, "1.50"},
                        {1.5f, 0xFFFFFFFF, "1.5"},
                        // Exact ties go away from zero.
                        {2.5f, 0, "3"},
                        {0.25f, 1, "0.3"},
                        {0.125f, 2, "0.13"},
                        {-0.125f, 2, "-0.13"},
                        {0.625f, 2, "0.63"},
                        {3.5f, 0, "4"},
                        {0.1f, 0, "0"},
                        {0.35f, 1, "0.3"},  // 0.3499999940...: no tie
                        {1.0f / 3.0f, 2, "0.33"},
                        {-3.14159f, 1, "-3.1"},
                        {1e6f, 0xFFFFFFFF, "1e+006"},
                        {0.1f, 20, "0.10000000149011611938"}}) {
    gCString s(u"previous text");
    EXPECT_EQ(s.FromFloat(c.value, c.decimals), 0u);
    EXPECT_EQ(Narrow(s), c.text);
  }
  // Places past a float's exact expansion would only be zeros; the text stays bounded.
  gCString s;
  EXPECT_EQ(kStatusOk, s.FromFloat(1e-45f, 1000));
  EXPECT_EQ(s.GetLength(), 151);
  EXPECT_EQ(Narrow(s).substr(0, 4), "0.00");
}

TEST(gCStringNumber, PointRectAndJoinedTexts) {
  EXPECT_EQ(Str(gCString::FromIPoint(IPoint{3, -4})), u"3, -4");
  EXPECT_EQ(Str(gCString::FromFPoint(FPoint{1.5f, 2.0f})), u"1.5, 2");
  EXPECT_EQ(Str(gCString::FromFRect(FRect{0, 0, 10.25f, 20})), u"0, 0, 10.25, 20");
  EXPECT_EQ(Str(gCString::FromReal3(1, 0.5f, 1e7f)), u"1, 0.5, 1e+007");
  EXPECT_EQ(Str(gCString(u"x=").ConcatUInt(7)), u"x=7");
  EXPECT_EQ(Str(gCString().ConcatUInt(7)), u"7");
  EXPECT_EQ(Str(gCString(u"scale ").ConcatReal(0.25f)), u"scale 0.25");
}

TEST(gCStringNumber, ExhaustionGivesEmptyTextsOrTheFirstPart) {
  const gCString prefix(u"x=");
  {
    ScopedAllocFailure fail(2, true);  // the copy of the prefix succeeds, nothing after it
    EXPECT_EQ(Str(prefix.ConcatUInt(7)), u"x=");
  }
  {
    ScopedAllocFailure fail(2, true);
    EXPECT_EQ(Str(prefix.ConcatReal(0.5f)), u"x=");
  }
  ScopedAllocFailure all(1, true);
  EXPECT_FALSE(gCString::FromHex(1).HasBuffer());
  EXPECT_FALSE(gCString::FromReal(1).HasBuffer());
  EXPECT_FALSE(gCString::FromIPoint(IPoint{1, 2}).HasBuffer());
}

// A German numeric locale writes "1,5"; stored texts must not follow it. The locale is used
// when installed, or compiled into a scratch folder when the locale sources are there.
class GermanNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name)) return;
    if (CompileScratchLocale() && std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return;
    GTEST_SKIP() << "no German locale available";
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    if (!scratch_.empty()) {
      unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(scratch_, ignored);
    }
  }

 private:
  static bool Run(std::string* args, int n) {
    char* argv[8] = {};
    for (int i = 0; i < n; ++i) argv[i] = args[i].data();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  }
  bool CompileScratchLocale() {
    if (access("/usr/share/i18n/locales/de_DE", R_OK) != 0) return false;
    char folder[] = "/tmp/kv-locale-XXXXXX";
    if (!mkdtemp(folder)) return false;
    scratch_ = folder;
    std::string command[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", scratch_ + "/de_DE.UTF-8"};
    if (!Run(command, 6)) return false;
    return setenv("LOCPATH", scratch_.c_str(), 1) == 0;
  }
  std::string scratch_;
};

TEST_F(GermanNumbers, TextsAndParsingIgnoreTheLocale) {
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 1.5);
  EXPECT_STREQ(probe, "1,5");  // proves the locale is in force
  EXPECT_EQ(Str(gCString::FromReal(1.5f)), u"1.5");
  EXPECT_EQ(Str(gCString::FromReal(1234567.0f)), u"1.23457e+006");
  EXPECT_EQ(Str(gCString::FromFPoint(FPoint{0.25f, -2})), u"0.25, -2");
  gCString s;
  EXPECT_EQ(kStatusOk, s.FromFloat(1.5f, 2));
  EXPECT_EQ(Str(s), u"1.50");
  EXPECT_EQ(Str(gCString::FromInt(-1234567)), u"-1234567");
  EXPECT_EQ(gCString(u"1234").ToInt(), 1234);
  EXPECT_TRUE(gCString(u"1.5").IsReal());
  EXPECT_FALSE(gCString(u"1,5").IsReal());
}

}  // namespace
