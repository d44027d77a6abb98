/*
 * Tests reading the text of PSD type layers, from the bare engine data up to the descriptors that
 * carry it. Doc and Document write engine data as text, TextDescriptor, WarpDescriptor and
 * CurrentForm wrap it in a layer block, and the bytes are then read from a memory stream. Parse
 * collects the status and the text data in a Parsed, which the tests compare with known text,
 * runs, fonts and colours. Malformed input is built the same way, by giving counts or lengths that
 * disagree with the bytes. Some bad input is refused with a status and some ends the reading
 * quietly with 0, and the tests fix which is which.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/image/psd/PsdDescriptor.h"
#include "framework/image/psd/PsdEngineData.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/image/psd/detail/PsdBytes.h"
#include "support/PsdTestBuilder.h"

namespace {

using psdtest::Bytes;
using psdtest::ByteVector;

// Engine data as text: ASCII as it stands, strings as UTF-16 after their byte-order mark with
// '(', ')' and '\' escaped.
class Doc {
 public:
  Doc& A(const std::string& ascii) {
    bytes.insert(bytes.end(), ascii.begin(), ascii.end());
    return *this;
  }
  // Appends the text after its mark, FE FF for big-endian or FF FE for little-endian. An escape is
  // three bytes, so whatever follows it sits at the other parity: "a)" becomes FE FF 00 61 00 5C
  // 29. Little-endian text is not escaped and must not contain brackets or backslashes.
  Doc& U(const std::u16string& text, bool little = false) {
    bytes.push_back(little ? 0xFF : 0xFE);
    bytes.push_back(little ? 0xFE : 0xFF);
    for (char16_t c : text) {
      const uint8_t hi = static_cast<uint8_t>(c >> 8), lo = static_cast<uint8_t>(c);
      if (!little && hi == 0 && (lo == '(' || lo == ')' || lo == '\\')) {
        bytes.insert(bytes.end(), {0, '\\', lo});
        continue;
      }
      if (little)
        bytes.insert(bytes.end(), {lo, hi});
      else
        bytes.insert(bytes.end(), {hi, lo});
    }
    return *this;
  }
  ByteVector bytes;
};

// One style run as it should appear in the file. The size and colour values are text and are
// copied as they stand, so a test can choose between forms such as 1 and 1.0. The font is an index
// into the font list given to Document.
struct StyleSpec {
  int font;
  const char* size;
  bool bold, italic;
  const char* values;
};

// The stroke colour uses the same keys as the fill colour and comes after it. A parser that took
// /Values without regard to the enclosing dictionary would overwrite the fill colour and fail the
// colour checks.
std::string RunText(const StyleSpec& r) {
  return std::string("<<\n/StyleSheet\n<<\n/StyleSheetData\n<<\n/Font ") + std::to_string(r.font) +
         "\n/FontSize " + r.size + "\n/FauxBold " + (r.bold ? "true" : "false") + "\n/FauxItalic " +
         (r.italic ? "true" : "false") + "\n/Underline false\n/FillColor\n<<\n/Type 1\n/Values [ " +
         r.values +
         " ]\n>>\n/StrokeColor\n<<\n/Type 1\n/Values [ 1.0 0.5 0.5 0.5 ]\n>>\n>>\n>>\n>>\n";
}

// A whole document: text, a paragraph run, the style runs with their lengths, a font set and
// the document resources whose fonts are not the text's.
Doc Document(const std::u16string& text, const std::vector<StyleSpec>& runs,
             const std::string& lengths, const std::vector<std::u16string>& fonts,
             const std::string& lead = "\n\n") {
  // The run lengths arrive as text, independent of the runs and the characters, so tests can pass
  // lengths that do not match. The lead puts blank lines ahead of the first dictionary.
  Doc d;
  d.A(lead + "<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (")
      .U(text)
      .A(")\n\t\t>>\n");
  // The paragraph run has a length of 9 whatever the text is. That fits the nine units of "Hi
  // there\r", which the alignment checks use.
  d.A("\t\t/ParagraphRun\n\t\t<<\n\t\t\t/DefaultRunData\n\t\t\t<<\n\t\t\t\t/ParagraphSheet\n"
      "\t\t\t\t<<\n\t\t\t\t\t/DefaultStyleSheet 0\n\t\t\t\t\t/Properties\n\t\t\t\t\t<<\n"
      "\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t\t/Adjustments\n\t\t\t\t<<\n\t\t\t\t\t/Axis [ 1.0 0.0 1.0 ]"
      "\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/ParagraphSheet\n\t\t\t\t<<\n"
      "\t\t\t\t\t/Properties\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Justification 2\n\t\t\t\t\t>>\n"
      "\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t\t/RunLengthArray [ 9 ]\n\t\t>>\n");
  // The default run data also contains a style sheet, an empty one. It must not count as a run:
  // two runs in the array give a StyleCount of 2.
  d.A("\t\t/StyleRun\n\t\t<<\n\t\t\t/DefaultRunData\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n"
      "\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n"
      "\t\t\t/RunArray [\n");
  for (const StyleSpec& r : runs) d.A(RunText(r));
  d.A("\t\t\t]\n\t\t\t/RunLengthArray [ " + lengths + " ]\n\t\t\t/IsJoinable 2\n\t\t>>\n");
  d.A("\t\t/GridInfo\n\t\t<<\n\t\t\t/GridIsOn false\n\t\t>>\n\t>>\n");
  d.A("\t/ResourceDict\n\t<<\n\t\t/FontSet [\n");
  for (const std::u16string& font : fonts)
    d.A("\t\t<<\n\t\t\t/Name (").U(font).A(")\n\t\t\t/Script 0\n\t\t\t/FontType 1\n\t\t>>\n");
  d.A("\t\t]\n\t>>\n\t/DocumentResources\n\t<<\n\t\t/FontSet [\n\t\t<<\n\t\t\t/Name (")
      .U(u"Elsewhere")
      .A(")\n\t\t>>\n\t\t]\n\t>>\n>>");
  return d;
}

// The first run uses font 1 and the second font 0, so mixing up run order and font order gives the
// wrong face. Bold and italic are crossed in the same way.
const std::vector<StyleSpec> kTwoRuns = {{1, "24.0", true, false, "1.0 1.0 0.0 0.0"},
                                         {0, "12.5", false, true, "1 0 0 1"}};
const std::vector<std::u16string> kFonts = {u"Arial", u"Myriad \u00DC"};

struct Parsed {
  PsdTextLayerData data;
  // 99 is none of the statuses expected here, so a result that was never filled in cannot pass for
  // success.
  gCStatus status = 99;
  // Built with the stored length rather than up to the first zero, since one case yields text that
  // begins with a zero unit.
  std::u16string Text() const {
    return std::u16string(data.text.GetText(), static_cast<size_t>(data.text.GetTextLength()));
  }
  // Follows the run's font index into the font table. The run must exist, so tests check
  // StyleCount first or know the document gives it.
  std::u16string Face(int32_t run) {
    return std::u16string(
        data.text.GetFont(static_cast<int32_t>(data.text.GetStyle(run)->font))->face.Text());
  }
};

// The stream and parser end with this call, and what is left is in out. A length of 0 reads all
// the data; a positive one ends it earlier.
void Parse(const ByteVector& bytes, Parsed* out, int64_t length = 0) {
  gCMemFile stream;
  psdtest::Load(stream, bytes);
  EngineDataParser parser;
  out->status = ParseEngineData(&parser, &stream, &out->data, length);
}

TEST(PsdEngineDataTest, DocumentGivesTextRunsFontsAndParagraph) {
  Parsed p;
  Parse(Document(u"Hi there\r", kTwoRuns, "3 6", kFonts).bytes, &p);
  ASSERT_EQ(p.status, 0u);
  EXPECT_EQ(p.Text(), u"Hi there\r");
  CRichText& rich = p.data.text;
  ASSERT_EQ(rich.StyleCount(), 2);
  // The starts are running sums of the lengths 3 and 6: the first run begins at 0 and the second
  // at 3, and together they cover the nine units.
  EXPECT_EQ(rich.GetStyle(0)->start, 0);
  EXPECT_EQ(rich.GetStyle(1)->start, 3);
  EXPECT_EQ(rich.GetStyle(0)->size, 24.0f);
  EXPECT_EQ(rich.GetStyle(1)->size, 12.5f);
  EXPECT_EQ(rich.GetStyle(0)->bold, 1);
  EXPECT_EQ(rich.GetStyle(0)->italic, 0);
  EXPECT_EQ(rich.GetStyle(1)->italic, 1);
  EXPECT_EQ(rich.GetStyle(0)->colour, 0xFFFF0000u);
  EXPECT_EQ(rich.GetStyle(1)->colour, 0xFF0000FFu);  // alpha comes first
  EXPECT_EQ(p.Face(0), u"Myriad \u00DC");
  EXPECT_EQ(p.Face(1), u"Arial");
  EXPECT_EQ(rich.FontCount(), 2);  // the document resources' font is not added
  ASSERT_EQ(rich.ParagraphCount(), 1);
  EXPECT_EQ(rich.GetParagraph(0)->alignment, 1u);  // justification 2 is centred
}

TEST(PsdEngineDataTest, FillColourValues) {
  struct Case {
    const char* values;
    uint32_t colour;
  };
  // Four or more values are alpha, red, green and blue, and a fifth is ignored. Three are red,
  // green and blue with full alpha, and a single one gives opaque black. Values are limited to
  // 0..1 and rounded to the nearest byte: 0.25 * 255 = 63.75 gives 0x40, and 2 -1 0.5 gives FF 00
  // 80.
  const Case cases[] = {{"1 0 0 1", 0xFF0000FF},
                        {"0.5 1 0", 0xFF80FF00},
                        {"0 0.25 0.5 0.75", 0x004080BF},
                        {"0.2", 0xFF000000},
                        {"0.1 0.2 0.3 0.4 0.5", 0x1A334D66},
                        {"2 -1 0.5", 0xFFFF0080}};
  for (const Case& c : cases) {
    Parsed p;
    Parse(Document(u"abc", {{0, "10", false, false, c.values}}, "3", kFonts).bytes, &p);
    ASSERT_EQ(p.status, 0u) << c.values;
    ASSERT_EQ(p.data.text.StyleCount(), 1);
    EXPECT_EQ(p.data.text.GetStyle(0)->colour, c.colour) << c.values;
  }
}

TEST(PsdEngineDataTest, RunLengthsThatDoNotMatchLeaveTheStarts) {
  Parsed p;
  // Three lengths for two runs. The mismatch is no error, so the status stays 0, but none of the
  // lengths is used.
  Parse(Document(u"Hi there\r", kTwoRuns, "3 6 1", kFonts).bytes, &p);
  ASSERT_EQ(p.status, 0u);
  // Both runs kept their start 0; tidying keeps the later of two runs sharing a start.
  ASSERT_EQ(p.data.text.StyleCount(), 1);
  EXPECT_EQ(p.data.text.GetStyle(0)->start, 0);
  EXPECT_EQ(p.data.text.GetStyle(0)->size, 12.5f);
  EXPECT_EQ(p.Face(0), u"Arial");
}

TEST(PsdEngineDataTest, ParsingStopsWhenTheOutermostDictionaryCloses) {
  Doc d = Document(u"first", {{0, "10", false, false, "1 0 0"}}, "5", kFonts);
  d.A("\n<<\n/EngineDict\n<<\n/Editor\n<<\n/Text (").U(u"second").A(")\n>>\n>>\n>>\n");
  Parsed p;
  Parse(d.bytes, &p);
  ASSERT_EQ(p.status, 0u);
  EXPECT_EQ(p.Text(), u"first");

  // A length shorter than the data ends it there.
  Parsed cut;
  const ByteVector whole = Document(u"first", {}, "", kFonts).bytes;
  // The first 40 bytes end right before /Text, with three dictionaries still open. Running out of
  // data there is a normal end, so the status is 0 and the text is empty.
  Parse(whole, &cut, 40);
  EXPECT_EQ(cut.status, 0u);
  EXPECT_EQ(cut.Text(), u"");
}

TEST(PsdEngineDataTest, StringsEndOnEitherByteOfAUnit) {
  struct Case {
    const char* what;
    ByteVector text;  // the bytes between "/Text (" and the line's end
    std::u16string expected;
  };
  // Each case brings its own closing bracket and line feed, because where they fall within a
  // two-byte unit is the point. The escaped case has the three-byte form that Doc::U writes. The
  // last result contains a zero unit, so its string is built with an explicit length of 2.
  const Case cases[] = {
      {"close paren and line feed as a unit", {0xFE, 0xFF, 0, 'H', 0, 'i', ')', '\n'}, u"Hi"},
      {"close paren and blank as a unit", {0xFE, 0xFF, 0, 'H', 0, 'i', ')', ' ', '\n'}, u"Hi"},
      {"close paren in a unit's low byte", {0xFE, 0xFF, 0, 'H', 0, 'i', 0, ')', '\n'}, u"Hi"},
      {"little-endian", {0xFF, 0xFE, 'H', 0, 'i', 0, ')', '\n'}, u"Hi"},
      {"escaped parenthesis", {0xFE, 0xFF, 0, 'a', 0, '\\', ')', 0, 'b', ')', '\n'}, u"a)b"},
      {"carriage return inside", {0xFE, 0xFF, 0, 'a', 0, '\r', 0, 'b', ')', '\n'}, u"a\rb"},
      {"8-bit", {'p', 'l', 'a', 'i', 'n', ')', '\n'}, u"plain"},
      {"a lone mark byte", {0xFE, 'x', 'y', ')', '\n'}, std::u16string(u"\0y", 2)},
  };
  for (const Case& c : cases) {
    Doc d;
    d.A("<<\n/EngineDict\n<<\n/Editor\n<<\n/Text (");
    // Inserted raw: Doc::U would add a mark and escapes and could not produce these odd byte
    // sequences.
    d.bytes.insert(d.bytes.end(), c.text.begin(), c.text.end());
    d.A(">>\n>>\n>>\n");
    Parsed p;
    Parse(d.bytes, &p);
    ASSERT_EQ(p.status, 0u) << c.what;
    EXPECT_EQ(p.Text(), c.expected) << c.what;
  }
}

TEST(PsdEngineDataTest, TokensAndDictionariesSplitAtKeysAndBrackets) {
  // Everything on one line: keys, opening and closing brackets split the tokens.
  Parsed p;
  Doc d;
  // The text has no byte-order mark and is read as 8-bit. The run names no font or colour and
  // there is no length array, yet it must still arrive with its size and bold flag.
  d.A("<< /EngineDict << /Editor << /Text (one line) >> /StyleRun << /RunArray [ << /StyleSheet "
      "<< /StyleSheetData << /FontSize 30 /FauxBold true >> >> >> ] >> >> >>");
  Parse(d.bytes, &p);
  ASSERT_EQ(p.status, 0u);
  EXPECT_EQ(p.Text(), u"one line");
  ASSERT_EQ(p.data.text.StyleCount(), 1);
  EXPECT_EQ(p.data.text.GetStyle(0)->size, 30.0f);
  EXPECT_EQ(p.data.text.GetStyle(0)->bold, 1);
}

// Moves the same long document one byte at a time, with 1 to 48 line feeds in front. Keys, numbers
// and two-byte units thus meet the edges of the parser's window at different offsets, and the
// result must not depend on it.
TEST(PsdEngineDataTest, TheWindowRefillsAndStepsBackAcrossItsEdges) {
  std::vector<StyleSpec> runs;
  std::string lengths;
  std::u16string text;
  for (int i = 0; i < 60; ++i) {
    // Fonts alternate with i % 2 while sizes follow i % 3, so a value taken from a neighbouring
    // run shows up.
    runs.push_back({i % 2, i % 3 ? "10" : "11.5", i % 2 == 0, false, "0 0 0"});
    lengths += "2 ";
    text += u"ab";
  }
  for (int lead = 0; lead < 48; ++lead) {
    Parsed p;
    Parse(Document(text, runs, lengths, kFonts, std::string(lead + 1, '\n')).bytes, &p);
    ASSERT_EQ(p.status, 0u) << lead;
    EXPECT_EQ(p.Text(), text);
    // Neighbouring runs differ in their font, so none merge.
    ASSERT_EQ(p.data.text.StyleCount(), 60) << lead;
    for (int32_t i = 0; i < 60; ++i) {
      EXPECT_EQ(p.data.text.GetStyle(i)->start, 2 * i) << lead;
      EXPECT_EQ(p.data.text.GetStyle(i)->size, i % 3 ? 10.0f : 11.5f) << lead;
    }
  }
}

TEST(PsdEngineDataTest, LimitsAndUnbalancedClosesAreRefused) {
  Parsed deep;
  std::string opens;
  // It is the depth that is refused here, not the missing closes: the 40-byte case above also ends
  // with open dictionaries and returns 0.
  for (int i = 0; i < 300; ++i) opens += "<<\n";
  Parse(Doc().A(opens).bytes, &deep);
  EXPECT_EQ(deep.status, kStatusInvalidFile);

  Parsed unbalanced;
  // A close with nothing open gives a different status from the two limits, which report an
  // invalid file.
  Parse(Doc().A("\n>>\n").bytes, &unbalanced);
  EXPECT_EQ(unbalanced.status, kStatusBadParameter);

  Parsed longToken;
  Doc d;
  // The string has no closing bracket and runs past the token limit, so the parser has to stop on
  // its length.
  d.A("<<\n/EngineDict\n<<\n/Editor\n<<\n/Text (" + std::string(kEngineDataMaxToken + 10, 'x'));
  Parse(d.bytes, &longToken);
  EXPECT_EQ(longToken.status, kStatusInvalidFile);

  Parsed empty;
  Parse({}, &empty);
  EXPECT_EQ(empty.status, 0u);
  EXPECT_EQ(empty.data.text.StyleCount(), 0);
}

// The current form: the text descriptor carries the engine data.
ByteVector TextDescriptor(const ByteVector& engineData, uint32_t declaredLength) {
  // The 5 must equal the number of items written below. The declared length is separate from the
  // real size of the engine data, so tests can make the two disagree. The item after the engine
  // data makes sure the walk carries on at the right byte.
  Bytes b;
  b.Unicode(u"").Id("TxLr").U32(5);
  b.Id("Txt ").Key("TEXT").Unicode(u"Hi there");
  b.IdText("textGridding").Key("enum").Id("textGridding").Id("None");
  b.Id("Ornt").Key("long").U32(0);
  b.IdText("EngineData").Key("tdta").U32(declaredLength).Raw(engineData);
  b.IdText("after").Key("doub").F64(1.0);
  return b.data;
}

// Carries raw data of the same type as the engine data but under another name. It has to be
// stepped over without replacing the layer's text.
ByteVector WarpDescriptor(const ByteVector& inside) {
  Bytes b;
  b.Unicode(u"").Id("warp").U32(3);
  b.IdText("warpStyle").Key("enum").Id("warpStyle").Id("warpNone");
  b.IdText("skipped").Key("tdta").U32(static_cast<uint32_t>(inside.size())).Raw(inside);
  b.IdText("warpValue").Key("doub").F64(0);
  return b.data;
}

// Builds a whole layer block. The six doubles have the scale in first and fourth place, and then 5
// and 6, which come back as the layer's x and y. The scale also multiplies font sizes: 24 at a
// scale of 2 reads as 48.
ByteVector CurrentForm(const ByteVector& text, const ByteVector& warp, double scale = 1) {
  return Bytes()
      .U16(1)
      .F64(scale)
      .F64(0)
      .F64(0)
      .F64(scale)
      .F64(5)
      .F64(6)
      .U16(50)
      .U32(16)
      .Raw(text)
      .U16(1)
      .U32(16)
      .Raw(warp)
      .data;
}

TEST(PsdEngineDataTest, CurrentFormTextLayerReadsItsEngineData) {
  const ByteVector engine = Document(u"Hi there\r", kTwoRuns, "3 6", kFonts).bytes;
  const ByteVector other = Document(u"not this", {}, "", kFonts).bytes;
  const ByteVector block = CurrentForm(TextDescriptor(engine, static_cast<uint32_t>(engine.size())),
                                       WarpDescriptor(other), 2);
  gCMemFile stream;
  psdtest::Load(stream, block);
  gCPsdIO::CLayerRecord layer;
  ASSERT_EQ(ReadPsdTextLayer(&stream, &layer, kPsdKeyTextLayer), 0u);
  // Reading must end exactly at the end of the block, which shows that both descriptors were
  // walked completely.
  EXPECT_EQ(stream.Tell(), static_cast<int64_t>(block.size()));
  ASSERT_NE(layer.textData, nullptr);
  CRichText& rich = layer.textData->text;
  EXPECT_EQ(std::u16string(rich.GetText()), u"Hi there\r");
  ASSERT_EQ(rich.StyleCount(), 2);
  EXPECT_EQ(rich.GetParagraph(0)->alignment, 1u);
  EXPECT_EQ(rich.GetStyle(0)->size, 48.0f);  // scale 2
  EXPECT_EQ(layer.textData->x, 5.0f);
  EXPECT_EQ(layer.textData->y, 6.0f);
}

TEST(PsdEngineDataTest, DescriptorWalkRefusalsAndQuietEnds) {
  const ByteVector engine = Document(u"abc", {}, "", kFonts).bytes;
  struct Case {
    const char* what;
    ByteVector block;
    gCStatus status;
    const char16_t* text;
  };
  // Each of these starts a descriptor that cannot be walked to its end: an item type the walk does
  // not know, a count one above 32000, and a reference with an unknown form. All three end with
  // status 0 and no text, unlike a wrong engine data length, which is an error.
  Bytes unknownType;
  unknownType.Unicode(u"").Id("TxLr").U32(2).Id("bnds").Key("UntF").Key("#Pxl").F64(1);
  Bytes tooMany;
  tooMany.Unicode(u"").Id("TxLr").U32(32001);
  Bytes badReference;
  badReference.Unicode(u"").Id("TxLr").U32(1).Id("ref ").Key("obj ").U32(1).Key("rele");
  const Case cases[] = {
      {"engine data shorter than 10", CurrentForm(TextDescriptor({'<', '<'}, 2), {}),
       kStatusReadWrite, u""},
      {"engine data longer than the block",
       CurrentForm(TextDescriptor(engine, static_cast<uint32_t>(engine.size() + 100)), {}),
       kStatusInvalidFile, u""},
      {"an unknown item type ends the walk", CurrentForm(unknownType.data, WarpDescriptor({})), 0,
       u""},
      {"more than 32000 items end the walk", CurrentForm(tooMany.data, WarpDescriptor({})), 0, u""},
      {"an unknown reference form ends the walk",
       CurrentForm(badReference.data, WarpDescriptor({})), 0, u""},
  };
  for (const Case& c : cases) {
    gCMemFile stream;
    psdtest::Load(stream, c.block);
    gCPsdIO::CLayerRecord layer;
    EXPECT_EQ(ReadPsdTextLayer(&stream, &layer, kPsdKeyTextLayer), c.status) << c.what;
    // The text data exists even when reading failed, with empty text, so it can be looked at for
    // each case.
    ASSERT_NE(layer.textData, nullptr) << c.what;
    EXPECT_EQ(std::u16string(layer.textData->text.GetText()), c.text) << c.what;
  }

  // Descriptors nested deeper than 32 are refused.
  Bytes nested;
  // Each round opens an object whose single item is the next object, so 40 rounds go past the
  // limit of 32 before the data runs out.
  for (int i = 0; i < 40; ++i) nested.Unicode(u"").Id("TxLr").U32(1).Id("nest").Key("Objc");
  gCMemFile stream;
  psdtest::Load(stream, nested.data);
  gCPsdIO::CLayerRecord layer;
  EXPECT_EQ(ReadPsdDescriptor(&stream, &layer, PsdKey("TxLr")), kStatusInvalidFile);
}

TEST(PsdDescriptorTest, StructurePrimitives) {
  gCMemFile stream;
  gCString text(u"kept");
  // Holds three strings: an empty one, one of four units with a zero in third place, and a count
  // of 3 with no units behind it. The last is refused by the limit of 2 passed to the call.
  psdtest::Load(stream, Bytes().U32(0).U32(4).U16('a').U16('b').U16(0).U16('z').U32(3).data);
  ASSERT_EQ(gCPsdIO::ReadUnicodeString(&stream, &text, 10), 0u);
  EXPECT_EQ(std::u16string(text.Text()), u"kept");  // a count of 0 leaves it
  ASSERT_EQ(gCPsdIO::ReadUnicodeString(&stream, &text, 10), 0u);
  EXPECT_EQ(std::u16string(text.Text()), u"ab");  // up to the first zero unit
  EXPECT_EQ(gCPsdIO::ReadUnicodeString(&stream, &text, 2), kStatusReadWrite);  // 3 > 2
  // The limit passed below lets any count through, so the refusal has to come from the size
  // itself: 0x40000000 units need 2 GB, and the stream holds 4 bytes.
  psdtest::Load(stream, Bytes().U32(0x40000000).data);
  EXPECT_EQ(gCPsdIO::ReadUnicodeString(&stream, &text, 0xFFFFFFFF), kStatusReadWrite);

  // Starts as 1, so the 0 expected for a text id shows that the key was really written. An id sets
  // either the key or the text and clears the other.
  uint32_t key = 1;
  char id[kPsdIdTextSize];
  psdtest::Load(
      stream, Bytes().Id("Objc").IdText("textKey").U32(300).Raw(ByteVector(300, 'q')).U32(4).data);
  ASSERT_EQ(ReadPsdId(&stream, &key, id), 0u);
  EXPECT_EQ(key, PsdKey("Objc"));
  EXPECT_EQ(std::string(id), "");
  ASSERT_EQ(ReadPsdId(&stream, &key, id), 0u);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(std::string(id), "textKey");
  ASSERT_EQ(ReadPsdId(&stream, &key, id), 0u);  // 300 bytes are skipped
  EXPECT_EQ(std::string(id), "");
  EXPECT_EQ(ReadPsdId(&stream, &key, id), kStatusReadWrite);  // 4 bytes are not there

  struct Case {
    const char* what;
    ByteVector bytes;
    uint32_t expected;
    gCStatus status;
  };
  // An expected class of 0 accepts any class. The type must be Objc, and the count may not exceed
  // 32000.
  const Case cases[] = {
      {"object", Bytes().Key("Objc").Unicode(u"Grad").Id("Grdn").U32(7).data, PsdKey("Grdn"), 0},
      {"any class", Bytes().Key("Objc").Unicode(u"").Id("Xxxx").U32(0).data, 0, 0},
      {"wrong type", Bytes().Key("obj ").Unicode(u"").Id("Grdn").U32(7).data, 0,
       kStatusInvalidFile},
      {"wrong class", Bytes().Key("Objc").Unicode(u"").Id("Xxxx").U32(7).data, PsdKey("Grdn"),
       kStatusInvalidFile},
      {"too many items", Bytes().Key("Objc").Unicode(u"").Id("Grdn").U32(32001).data,
       PsdKey("Grdn"), kStatusInvalidFile},
  };
  for (const Case& c : cases) {
    psdtest::Load(stream, c.bytes);
    gCString name;
    char classText[kPsdIdTextSize];
    uint32_t count = 0;
    EXPECT_EQ(ReadPsdObjectHeader(&stream, &name, c.expected, classText, &count), c.status)
        << c.what;
  }
  // Reads the first case once more, this time for the name and item count that the loop does not
  // look at.
  psdtest::Load(stream, cases[0].bytes);
  gCString name;
  char classText[kPsdIdTextSize];
  uint32_t count = 0;
  ASSERT_EQ(ReadPsdObjectHeader(&stream, &name, 0, classText, &count), 0u);
  EXPECT_EQ(std::u16string(name.Text()), u"Grad");
  EXPECT_EQ(count, 7u);
}

}  // namespace
