// The tool presets panel's naming rules: the trims and refusals of a typed name, and the free
// name a copy takes when its own is taken, up to " 999".
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/panels/ToolPresetNames.h"

namespace toolpresetnamestest {
namespace {

// Trimming works from both ends and stops at the first character that may stay: "Wet <Oil>|" loses
// "|" and then ">", but keeps the "<" inside, just as "a/b" keeps its slash.
TEST(ToolPresetNames, TypedNamesLoseBlanksAndFileNameCharactersAtTheirEnds) {
  const struct {
    const char16_t* typed;
    const char16_t* trimmed;
  } cases[] = {{u"  Soft Brush \t", u"Soft Brush"},
               {u"/Soft/", u"Soft"},
               {u" \"Ink\" ", u"Ink"},
               {u"a/b", u"a/b"},
               {u"\t\n\r ", u""},
               {u"?*:", u""},
               {u"Wet <Oil>|", u"Wet <Oil"}};
  for (const auto& c : cases) {
    // Only the length is traced, so "a/b" and "?*:" both show as 3.
    SCOPED_TRACE(testing::Message() << std::u16string(c.typed).size());
    EXPECT_EQ(std::u16string(TrimPresetName(gCString(c.typed)).Text()), c.trimmed);
  }
}

// Names are trimmed before the check, so " Current " counts as the same name and blanks count as
// empty. The comparison heeds case: "current" is usable beside "Current".
TEST(ToolPresetNames, EmptySameOrInnerForbiddenNamesAreRefused) {
  const struct {
    const char16_t* typed;
    bool usable;
  } cases[] = {{u"", false},          {u"   ", false},     {u"Current", false},
               {u" Current ", false}, {u"a/b", false},     {u"x:y", false},
               {u"New Name", true},   {u" Other\t", true}, {u"current", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::u16string(c.typed).size());
    EXPECT_EQ(IsUsablePresetName(TrimPresetName(gCString(c.typed)), gCString(u"Current")),
              c.usable);
  }
}

struct TakenNames {
  std::set<std::u16string> paths;
  // Static so that it fits a plain callback; the context must point to a TakenNames, as the cast
  // is unchecked.
  static bool Exists(void* context, const gCString& path) {
    return static_cast<TakenNames*>(context)->paths.count(path.Text()) != 0;
  }
};

TEST(ToolPresetNames, ATakenNameGetsTheFirstFreeNumberUpTo999) {
  const std::u16string folder = u"/presets/Soft/";
  // The folder brings its closing slash, so the paths read like "/presets/Soft/Ink 2.kpr".
  const auto path = [&](const std::u16string& stem) { return folder + stem + u".kpr"; };
  const struct {
    int takenNumbers;  // the stem and " 2" up to this number are taken; -1: nothing, 0: the stem
    gCStatus status;
    std::u16string free;
  } cases[] = {{-1, kStatusOk, path(u"Ink")},
               {0, kStatusOk, path(u"Ink 2")},
               {5, kStatusOk, path(u"Ink 6")},
               {998, kStatusOk, path(u"Ink 999")},
               {999, kStatusReadWrite, u"unchanged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.takenNumbers);
    TakenNames taken;
    // Numbering starts at 2, so there is no "Ink 1". With 5, the stem and "Ink 2" to "Ink 5" are
    // taken, leaving "Ink 6".
    if (c.takenNumbers >= 0) taken.paths.insert(path(u"Ink"));
    for (int n = 2; n <= c.takenNumbers; ++n)
      taken.paths.insert(path(u"Ink " + [&] {
        std::u16string s;
        // Decimal digits are ASCII, so each char widens to the same UTF-16 unit.
        for (char ch : std::to_string(n)) s += ch;
        return s;
      }()));
    // Filled beforehand to show that a failed search leaves the output as it was.
    gCString out(u"unchanged");
    EXPECT_EQ(FreePresetPath(gCString(folder.c_str()), gCString(u"Ink"), gCString(u".kpr"),
                             &TakenNames::Exists, &taken, &out),
              c.status);
    EXPECT_EQ(std::u16string(out.Text()), c.free);
  }
}

}  // namespace
}  // namespace toolpresetnamestest
