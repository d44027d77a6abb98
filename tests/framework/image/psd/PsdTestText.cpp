/*
 * Checks that PSD text layers turn into rich text and back. For reading, a test describes a block
 * as an OldForm, changes the fields it cares about, lets Build lay them out as bytes, and passes
 * those through TextLayer::Read, which fills a layer record to compare against. For writing, a
 * CLayerRecord is given text, WriteBlock returns the bytes produced, and these are read again,
 * usually after cutting off the twelve header bytes. References inside the form go by mark, not by
 * position: a character names a style's mark and a style names a face's mark.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/ColourSpace.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "support/PsdTestBuilder.h"

namespace {

using psdtest::Bytes;
using psdtest::ByteVector;

std::u16string Text(const CRichText& text) {
  return std::u16string(text.GetText(), static_cast<size_t>(text.GetTextLength()));
}

std::u16string Face(CRichText& text, int32_t run) {
  const RichTextFontEntry* font = text.GetFont(static_cast<int32_t>(text.GetStyle(run)->font));
  return font ? std::u16string(font->face.Text()) : u"<none>";
}

// The defaults are the identity, so a form that leaves the transform alone reads back with
// unscaled sizes, no rotation and position 0, 0.
struct Transform {
  double xx = 1, xy = 0, yx = 0, yy = 1, tx = 0, ty = 0;
};

// The older form, every count and field open to damage.
struct OldFace {
  // The number that OldStyle::face refers to. It need not match the position in the list: one test
  // uses a single face with mark 4.
  uint16_t mark;
  std::string family, style;
  // Written as declared, while Build adds at most four values after it, so a huge number here
  // claims data that does not follow.
  uint32_t axes = 0;
};
struct OldStyle {
  // The characters of a line carry the first number; the second must equal the mark of one of the
  // faces.
  uint16_t mark, face;
  double size;
};
struct OldLine {
  // Stored as given. 0 reads back as alignment 0 and 0xFFFF as alignment 2.
  uint16_t alignment;
  std::u16string text;
  std::vector<uint16_t> marks;  // one per character, or one for all
};
struct OldForm {
  Transform transform;
  uint16_t version = 1, formVersion = 6;
  std::vector<OldFace> faces;
  std::vector<OldStyle> styles;
  std::vector<OldLine> lines;
  uint16_t space = 0;
  uint16_t components[4] = {0, 0, 0, 0};
  // When set, these replace the real list sizes in the output while the lists themselves are still
  // written in full, which makes the count and the data disagree.
  std::optional<uint16_t> faceCount, styleCount, lineCount;
  std::optional<uint32_t> charCount;
};

// The transform sits between the two version numbers, so the reader has passed over it before it
// can tell whether it knows the form version.
ByteVector Head(const Transform& t, uint16_t version, uint16_t formVersion) {
  return Bytes()
      .U16(version)
      .F64(t.xx)
      .F64(t.xy)
      .F64(t.yx)
      .F64(t.yy)
      .F64(t.tx)
      .F64(t.ty)
      .U16(formVersion)
      .data;
}

ByteVector Build(const OldForm& f) {
  Bytes b;
  b.Raw(Head(f.transform, f.version, f.formVersion));
  b.U16(f.faceCount ? *f.faceCount : f.faces.size());
  for (const OldFace& face : f.faces) {
    // Three names are stored for a face. The first gets "-x" added so that it differs from the
    // family; the tests expect "Serif", not "Serif-x", which proves that the second name is the
    // one used.
    b.U16(face.mark).U32(0).Pascal(face.family + "-x").Pascal(face.family).Pascal(face.style);
    b.U16(0).U32(face.axes);
    // The cap lets a test claim 0x40000000 axes without this loop producing gigabytes.
    for (uint32_t i = 0; i < face.axes && i < 4; ++i) b.U32(0);
  }
  b.U16(f.styleCount ? *f.styleCount : f.styles.size());
  for (const OldStyle& style : f.styles) {
    // Sizes are 16.16 fixed point: 9.5 becomes 9.5 x 65536 = 622592, or 0x98000.
    b.U16(style.mark).U16(style.face).U32(static_cast<uint32_t>(style.size * 65536));
    // Fills the style record up to 26 bytes: two marks of 2, the size of 4, and these 18.
    for (int i = 0; i < 18; ++i) b.U8(0);
  }
  b.U16(0).U32(0xFFFF).U32(0).U32(0).U32(0).U32(0).U32(0);
  b.U16(f.lineCount ? *f.lineCount : f.lines.size());
  for (const OldLine& line : f.lines) {
    // An overriding character count goes into each line's head, so the first line already fails
    // the reader's check.
    b.U32(f.charCount ? *f.charCount : line.text.size()).U16(0).U16(line.alignment);
    // Text and marks alternate, one pair per character. Unless a single mark stands for the whole
    // line, the marks list must be at least as long as the text.
    for (size_t i = 0; i < line.text.size(); ++i)
      b.U16(line.text[i]).U16(line.marks.size() == 1 ? line.marks[0] : line.marks[i]);
  }
  b.U16(f.space);
  // The four components are written whatever the colour space, so the block keeps the same length
  // when a space uses fewer.
  for (uint16_t c : f.components) b.U16(c);
  // The last byte of the block. The truncation test also drops just this one and still expects a
  // failure, so the reader has to consume it.
  b.U8(1);
  return b.data;
}

// A layer record whose text data the reader fills.
struct TextLayer {
  gCPsdIO::CLayerRecord layer;
  // Reads into the same record each time, so a second call shows what a new block does to text
  // that is already there.
  gCStatus Read(const ByteVector& data, uint32_t key = kPsdKeyOldTextLayer) {
    gCMemFile stream;
    psdtest::Load(stream, data);
    return ReadPsdTextLayer(&stream, &layer, key);
  }
  // Valid only after a Read that created the text data; a block with an unknown outer version
  // leaves the pointer null.
  CRichText& Rich() { return layer.textData->text; }
};

// The usual starting point: five characters in two lines, where the first line's \r is part of its
// text. Style 10 covers offsets 0 to 2 and style 11 covers 3 and 4.
OldForm TwoFaces() {
  OldForm f;
  f.faces = {{1, "Serif", "Regular"}, {2, "Mono", "Bold Italic"}};
  f.styles = {{10, 1, 12}, {11, 2, 9.5}};
  f.lines = {{0, u"ab\r", {10, 10, 10}}, {0xFFFF, u"cd", {11, 11}}};
  return f;
}

TEST(PsdTextTest, OlderFormBecomesFontsRunsParagraphsAndColour) {
  TextLayer t;
  OldForm f = TwoFaces();
  // Each 16-bit component is reduced to its high byte: 0xFF00, 0x8000 and 0x0100 give FF, 80 and
  // 01, hence 0x00FF8001 with a zero top byte.
  f.components[0] = 0xFF00, f.components[1] = 0x8000, f.components[2] = 0x0100;
  ASSERT_EQ(t.Read(Build(f)), 0u);
  CRichText& rich = t.Rich();
  EXPECT_EQ(Text(rich), u"ab\rcd");
  // The five marks 10, 10, 10, 11, 11 collapse into two runs, because a new run starts only where
  // the mark changes.
  ASSERT_EQ(rich.StyleCount(), 2);
  EXPECT_EQ(rich.GetStyle(0)->start, 0);
  EXPECT_EQ(rich.GetStyle(1)->start, 3);
  EXPECT_EQ(rich.GetStyle(0)->size, 12.0f);
  EXPECT_EQ(rich.GetStyle(1)->size, 9.5f);
  EXPECT_EQ(Face(rich, 0), u"Serif");
  EXPECT_EQ(Face(rich, 1), u"Mono");
  EXPECT_EQ(rich.GetStyle(0)->bold, 0);
  EXPECT_EQ(rich.GetStyle(1)->bold, 1);
  EXPECT_EQ(rich.GetStyle(1)->italic, 1);
  EXPECT_EQ(rich.GetStyle(1)->underline, 0);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(rich.GetStyle(i)->colour, 0x00FF8001u);
  ASSERT_EQ(rich.ParagraphCount(), 2);
  EXPECT_EQ(rich.GetParagraph(0)->alignment, 0u);
  EXPECT_EQ(rich.GetParagraph(1)->alignment, 2u);
  // Paragraph starts are offsets into the joined text, so the \r at offset 2 counts and the second
  // line begins at 3.
  EXPECT_EQ(rich.GetParagraph(1)->start, 3);
  EXPECT_EQ(rich.FontCount(), 2);
  EXPECT_EQ(t.layer.textData->x, 0.0f);
  EXPECT_EQ(t.layer.textData->rotation, 0.0f);
}

TEST(PsdTextTest, StyleNamesGiveFlagsInAnyCase) {
  struct Case {
    const char* style;
    uint8_t bold, italic, underline;
  };
  // The flags come from words found in the style name: Heavy and Black count as bold, Oblique as
  // italic, and "Underlined" matches although it is longer than the bare word.
  const Case cases[] = {{"HeAvY ObLiQuE", 1, 1, 0}, {"Black", 1, 0, 0},   {"ITALIC", 0, 1, 0},
                        {"Underlined", 0, 0, 1},    {"Regular", 0, 0, 0}, {"", 0, 0, 0}};
  for (const Case& c : cases) {
    OldForm f;
    f.faces = {{4, "Face", c.style}};
    f.styles = {{1, 4, 10}};
    f.lines = {{0, u"x", {1}}};
    TextLayer t;
    ASSERT_EQ(t.Read(Build(f)), 0u) << c.style;
    const RichTextStyle* run = t.Rich().GetStyle(0);
    EXPECT_EQ(run->bold, c.bold) << c.style;
    EXPECT_EQ(run->italic, c.italic) << c.style;
    EXPECT_EQ(run->underline, c.underline) << c.style;
  }
}

// Lab and XYZ components are fractions of 65535 handed to the colour-space conversions, each
// channel then rounded to a byte.
uint32_t ToByte(float v) { return static_cast<uint32_t>(std::floor(v * 255.0f + 0.5f)); }
uint32_t LabColour(uint16_t l, uint16_t a, uint16_t b) {
  float r, g, bl;
  LabToRgb(l / 65535.0f, a / 65535.0f, b / 65535.0f, r, g, bl);
  // The top byte stays zero. ToByte does not clamp, so sample values must convert to channels
  // between 0 and 1, or one channel would spill into the next.
  return ToByte(r) << 16 | ToByte(g) << 8 | ToByte(bl);
}
uint32_t XyzColour(uint16_t x, uint16_t y, uint16_t z) {
  float r, g, b;
  XyzToRgb(x / 65535.0f, y / 65535.0f, z / 65535.0f, r, g, b);
  return ToByte(r) << 16 | ToByte(g) << 8 | ToByte(b);
}

TEST(PsdTextTest, ColourSpacesGiveOneColourForAllRuns) {
  struct Case {
    uint16_t space;
    uint16_t c[4];
    uint32_t colour;
  };
  // In space 2 each channel is 255 minus ink minus black, held at 0. The high bytes are 64, 0, 255
  // and 32, so red is 255 - 64 - 32 = 159 (9F), green 223 (DF) and blue 0. Spaces 2 and 4 give a
  // top byte of FF, the others 0. Space 7 yields 0 even with its components at their maximum.
  const Case cases[] = {
      {0, {0x1234, 0xFFFF, 0x00FF, 0}, 0x0012FF00},
      {1, {0, 65535, 65535, 0}, 0x00FF0000},              // HSV: pure red
      {2, {0x4000, 0x0000, 0xFFFF, 0x2000}, 0xFF9FDF00},  // k = 32
      {4, {0x8000, 0, 0, 0}, 0xFF808080},
      {5, {0, 0, 32768, 0}, 0x00808080},      // no saturation: grey
      {5, {0, 65535, 32768, 0}, 0x00FF0000},  // HSL: red
      {7, {65535, 65535, 65535, 65535}, 0},
      {3, {40000, 30000, 50000, 0}, LabColour(40000, 30000, 50000)},
      {6, {20000, 30000, 10000, 0}, XyzColour(20000, 30000, 10000)},
  };
  for (const Case& c : cases) {
    OldForm f = TwoFaces();
    f.space = c.space;
    for (int i = 0; i < 4; ++i) f.components[i] = c.c[i];
    TextLayer t;
    ASSERT_EQ(t.Read(Build(f)), 0u) << c.space;
    // The form stores one colour after its lines, so both runs must show it.
    for (int32_t i = 0; i < t.Rich().StyleCount(); ++i)
      EXPECT_EQ(t.Rich().GetStyle(i)->colour, c.colour) << "space " << c.space;
  }
}

TEST(PsdTextTest, ScaleTwoDoublesSizesAndTheTransformGivesPositionAndRotation) {
  OldForm f = TwoFaces();
  // The scale of 2 is folded into the font sizes, 12 to 24 and 9.5 to 19, and so the layer keeps
  // just position and rotation.
  f.transform = {2, 0, 0, 2, 40.5, -7};
  TextLayer t;
  ASSERT_EQ(t.Read(Build(f)), 0u);
  EXPECT_EQ(t.Rich().GetStyle(0)->size, 24.0f);
  EXPECT_EQ(t.Rich().GetStyle(1)->size, 19.0f);
  EXPECT_EQ(t.layer.textData->x, 40.5f);
  EXPECT_EQ(t.layer.textData->y, -7.0f);
  EXPECT_EQ(t.layer.textData->rotation, 0.0f);

  // Scaled 1.5 and turned 0.4: past a quarter turn, the cosine is negative.
  const double a = 2 * std::numbers::pi * 0.4;
  // Rotation is a fraction of a whole turn. At 0.4, or 144 degrees, xx is about -1.21, so the
  // scale cannot be taken from xx alone: it must still come out as 1.5 and the size as 18.
  f.transform = {1.5 * std::cos(a), -1.5 * std::sin(a), 1.5 * std::sin(a), 1.5 * std::cos(a), 0, 0};
  TextLayer turned;
  ASSERT_EQ(turned.Read(Build(f)), 0u);
  EXPECT_NEAR(turned.layer.textData->rotation, 0.4f, 1e-5);
  EXPECT_NEAR(turned.Rich().GetStyle(0)->size, 18.0f, 1e-4);
  // With the sine's signs swapped the text turns the other way. The result is 1 - 0.4 = 0.6 and
  // not -0.4, which keeps rotation from going negative.
  f.transform = {1.5 * std::cos(a), 1.5 * std::sin(a), -1.5 * std::sin(a), 1.5 * std::cos(a), 0, 0};
  ASSERT_EQ(turned.Read(Build(f)), 0u);
  EXPECT_NEAR(turned.layer.textData->rotation, 0.6f, 1e-5);
}

TEST(PsdTextTest, ATransformThatIsNotFiniteIsIgnored) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The third entry holds finite numbers, but squaring 1e300 overflows a double to infinity, so
  // checking the inputs alone would not catch it. In each case the matrix falls back to scale 1
  // and rotation 0 while the position is kept.
  const Transform transforms[] = {{nan, 0, 0, 1, 3, 4},
                                  {inf, 0, 0, inf, 3, 4},
                                  {1e300, 0, 1e300, 1, 3, 4},
                                  {1, nan, 0, 1, 3, 4}};
  for (const Transform& transform : transforms) {
    OldForm f = TwoFaces();
    f.transform = transform;
    TextLayer t;
    ASSERT_EQ(t.Read(Build(f)), 0u);
    EXPECT_EQ(t.Rich().GetStyle(0)->size, 12.0f);
    EXPECT_EQ(t.layer.textData->rotation, 0.0f);
    EXPECT_EQ(t.layer.textData->x, 3.0f);
  }
  OldForm f = TwoFaces();
  // The reverse case: a usable matrix with a broken position, which becomes 0, 0.
  f.transform = {1, 0, 0, 1, nan, inf};
  TextLayer t;
  ASSERT_EQ(t.Read(Build(f)), 0u);
  EXPECT_EQ(t.layer.textData->x, 0.0f);
  EXPECT_EQ(t.layer.textData->y, 0.0f);
}

TEST(PsdTextTest, DamagedOlderFormsAreRefusedOrSkipped) {
  struct Case {
    const char* what;
    void (*damage)(OldForm&);
    gCStatus status;
  };
  // Counts too large for the bytes left are refused as an invalid file before they are used. Three
  // lines is a believable count, so it fails later: the 11 bytes after the real lines (space,
  // components, last byte) serve as a third line's 8-byte head with no characters, and the
  // remaining 3 cannot hold the colour. That is a read failure, hence the other status.
  const Case cases[] = {
      {"face count beyond the block", [](OldForm& f) { f.faceCount = 60000; }, kStatusInvalidFile},
      {"axis count beyond the block", [](OldForm& f) { f.faces[0].axes = 0x40000000; },
       kStatusInvalidFile},
      {"style count beyond the block", [](OldForm& f) { f.styleCount = 9000; }, kStatusInvalidFile},
      {"line count beyond the block", [](OldForm& f) { f.lineCount = 65535; }, kStatusInvalidFile},
      {"character count beyond the block", [](OldForm& f) { f.charCount = 0x7FFFFFFF; },
       kStatusInvalidFile},
      {"a line more than there are", [](OldForm& f) { f.lineCount = 3; }, kStatusReadWrite},
  };
  for (const Case& c : cases) {
    OldForm f = TwoFaces();
    c.damage(f);
    TextLayer t;
    EXPECT_EQ(t.Read(Build(f)), c.status) << c.what;
  }
  // A style mark that names no style adds no run; the text is kept.
  OldForm f = TwoFaces();
  // Mark 99 matches neither style. The run that starts at 0 with mark 10 therefore stays the last
  // one, although the text goes on for two more characters.
  f.lines = {{0, u"abc", {10, 99, 99}}};
  TextLayer t;
  ASSERT_EQ(t.Read(Build(f)), 0u);
  EXPECT_EQ(Text(t.Rich()), u"abc");
  ASSERT_EQ(t.Rich().StyleCount(), 1);
  EXPECT_EQ(t.Rich().GetStyle(0)->size, 12.0f);

  // Truncated anywhere: a status, never a read past the block.
  const ByteVector whole = Build(TwoFaces());
  // Starts with an empty block and ends one byte short of the full one. Just the failure is
  // required, not which status, since that depends on where the cut falls.
  for (size_t n = 0; n < whole.size(); ++n) {
    TextLayer cut;
    EXPECT_NE(cut.Read(ByteVector(whole.begin(), whole.begin() + n)), 0u) << n;
  }
}

TEST(PsdTextTest, UnknownVersionsEndQuietly) {
  TextLayer none;
  OldForm f = TwoFaces();
  // An outer version other than 1 ends the read before any text data is created, yet counts as
  // success.
  f.version = 2;
  ASSERT_EQ(none.Read(Build(f)), 0u);
  EXPECT_EQ(none.layer.textData, nullptr);

  TextLayer emptied;
  f = TwoFaces();
  ASSERT_EQ(emptied.Read(Build(f)), 0u);
  f.formVersion = 5;
  // The first read left x at 0, so 99 would betray a reader that stores the position before it has
  // checked the form version.
  f.transform.tx = 99;
  ASSERT_EQ(emptied.Read(Build(f)), 0u);
  ASSERT_NE(emptied.layer.textData, nullptr);
  EXPECT_EQ(emptied.Rich().GetTextLength(), 0);
  EXPECT_EQ(emptied.Rich().StyleCount(), 0);
  EXPECT_EQ(emptied.layer.textData->x, 0.0f);

  // The current form's key wants 50.
  f.formVersion = 6;
  // The same bytes that are valid under the older key have a form version of 6 here, so the read
  // succeeds and leaves an empty text.
  TextLayer current;
  ASSERT_EQ(current.Read(Build(f), kPsdKeyTextLayer), 0u);
  EXPECT_EQ(current.Rich().GetTextLength(), 0);
}

// A rich text to write: three lines of two paragraphs' alignments and three runs.
void Fill(CRichText& rich) {
  // The breaks sit at offsets 5 and 11, one \n and one \r, which puts the paragraph starts set
  // below at 0, 6 and 12.
  EXPECT_EQ(kStatusOk, rich.AppendText(gCString(u"Hello\nWorld\rEnd")));
  RichTextFontEntry serif, mono;
  serif.id = 0;
  EXPECT_EQ(kStatusOk, serif.face.Assign(u"Times New Roman"));
  mono.id = 1;
  EXPECT_EQ(kStatusOk, mono.face.Assign(u"Courier"));
  EXPECT_EQ(kStatusOk, rich.AddFont(serif));
  EXPECT_EQ(kStatusOk, rich.AddFont(mono));
  // The runs start at 3 and 9, inside "Hello" and "World", so the writer has to carry a run across
  // a line break. Only the first run is given a colour, because the form has room for one.
  RichTextStyle a, b, c;
  a.bold = 1, a.size = 12, a.colour = 0xFF336699;
  b.start = 3, b.font = 1, b.size = 20.5f, b.italic = 1, b.underline = 1;
  c.start = 9, c.size = 12, c.bold = 1;
  EXPECT_EQ(kStatusOk, rich.AddStyle(a));
  EXPECT_EQ(kStatusOk, rich.AddStyle(b));
  EXPECT_EQ(kStatusOk, rich.AddStyle(c));
  RichTextParagraph p0, p1, p2;
  p0.alignment = 1;
  p1.start = 6, p1.alignment = 2;
  p2.start = 12, p2.alignment = 0;
  EXPECT_EQ(kStatusOk, rich.AddParagraph(p0));
  EXPECT_EQ(kStatusOk, rich.AddParagraph(p1));
  EXPECT_EQ(kStatusOk, rich.AddParagraph(p2));
}

// Returns what reached the stream whatever the status, which lets a test check that a refused
// write left nothing behind.
ByteVector WriteBlock(gCPsdIO::CLayerRecord& layer, gCStatus* status) {
  gCMemFile stream;
  *status = WritePsdTextLayerBlock(&stream, &layer);
  return psdtest::Contents(stream);
}

TEST(PsdTextWriteTest, OlderFormRoundTripsRunsFacesSizesAlignmentAndColour) {
  gCPsdIO::CLayerRecord source;
  source.textData = new PsdTextLayerData;
  Fill(source.textData->text);
  source.textData->x = 12.25f;
  source.textData->y = 80;
  gCStatus status = 1;
  const ByteVector block = WriteBlock(source, &status);
  ASSERT_EQ(status, 0u);
  ASSERT_GT(block.size(), 12u);
  EXPECT_EQ(ByteVector(block.begin(), block.begin() + 8), Bytes().Key("8BIM").Key("tySh").data);
  // The length is stored high byte first and leaves out the 12 bytes of signature, key and length.
  const uint32_t length = block[8] << 24 | block[9] << 16 | block[10] << 8 | block[11];
  EXPECT_EQ(length, block.size() - 12);
  EXPECT_EQ(Text(source.textData->text), u"Hello\nWorld\rEnd");  // the source is untouched
  EXPECT_EQ(source.textData->text.FontCount(), 2);

  TextLayer t;
  ASSERT_EQ(t.Read(ByteVector(block.begin() + 12, block.end())), 0u);
  CRichText& rich = t.Rich();
  // Both kinds of break come back as \r. Each is one character long, so the offsets of runs and
  // paragraphs still hold.
  EXPECT_EQ(Text(rich), u"Hello\rWorld\rEnd");
  ASSERT_EQ(rich.StyleCount(), 3);
  const int32_t starts[3] = {0, 3, 9};
  const float sizes[3] = {12, 20.5f, 12};
  const char16_t* faces[3] = {u"Times New Roman", u"Courier", u"Times New Roman"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rich.GetStyle(i)->start, starts[i]);
    EXPECT_EQ(rich.GetStyle(i)->size, sizes[i]);
    EXPECT_EQ(Face(rich, i), faces[i]);
    // The top byte is masked off because the form stores no alpha: the source had FF there.
    EXPECT_EQ(rich.GetStyle(i)->colour & 0xFFFFFFu, 0x336699u);
  }
  EXPECT_EQ(rich.GetStyle(0)->bold, 1);
  EXPECT_EQ(rich.GetStyle(1)->italic, 1);
  EXPECT_EQ(rich.GetStyle(1)->underline, 1);
  EXPECT_EQ(rich.GetStyle(1)->bold, 0);
  ASSERT_EQ(rich.ParagraphCount(), 3);
  const uint32_t alignments[3] = {1, 2, 0};
  const int32_t paragraphStarts[3] = {0, 6, 12};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rich.GetParagraph(i)->alignment, alignments[i]);
    EXPECT_EQ(rich.GetParagraph(i)->start, paragraphStarts[i]);
  }
  EXPECT_EQ(t.layer.textData->x, 12.25f);
  EXPECT_EQ(t.layer.textData->y, 80.0f);
}

TEST(PsdTextWriteTest, RotationReadsBackOverAWholeTurn) {
  for (int step = 0; step <= 100; ++step) {
    gCPsdIO::CLayerRecord source;
    source.textData = new PsdTextLayerData;
    EXPECT_EQ(kStatusOk, source.textData->text.AppendText(gCString(u"r")));
    source.textData->rotation = step / 100.0f;
    gCStatus status = 1;
    const ByteVector block = WriteBlock(source, &status);
    ASSERT_EQ(status, 0u);
    TextLayer t;
    ASSERT_EQ(t.Read(ByteVector(block.begin() + 12, block.end())), 0u);
    const float back = t.layer.textData->rotation;
    const float expected = step / 100.0f;
    // Compares angles on a circle, since 0 and 1 are the same rotation. At step 100 a result of 0
    // gives 0 - 1 + 1.5 = 0.5, and 0.5 - 0.5 = 0. Adding 1.5 rather than 0.5 keeps the argument of
    // fmod positive, as fmod would otherwise return a negative remainder.
    EXPECT_NEAR(std::fmod(back - expected + 1.5f, 1.0f) - 0.5f, 0.0f, 2e-4) << step;
  }
}

TEST(PsdTextWriteTest, TheBlockTravelsInsideALayerRecord) {
  gCPsdIO::CLayerRecord source;
  source.textData = new PsdTextLayerData;
  Fill(source.textData->text);
  gCStatus status = 1;
  const ByteVector block = WriteBlock(source, &status);
  ASSERT_EQ(status, 0u);
  psdtest::Layer layer;
  layer.name = "text";
  layer.blocks = block;
  gCMemFile stream;
  psdtest::Load(stream, psdtest::LayerRecords(1, {layer}));
  gCArray<gCPsdIO::CLayerRecord*> layers;
  uint32_t alpha = 0;
  ASSERT_EQ(ReadPsdLayerInfo(&stream, &layers, 3, &alpha), 0u);
  ASSERT_EQ(layers.Count(), 1);
  PsdTextLayerData* data = layers[0]->textData;
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Text(data->text), u"Hello\rWorld\rEnd");
  ASSERT_NE(data->rawBlock, nullptr);
  // The layer keeps the block as it was found, its 12-byte header included, and the copy's
  // position is left at the end, so it must be rewound before it is read.
  EXPECT_EQ(psdtest::Contents(*data->rawBlock), block);
  EXPECT_EQ(data->rawBlock->Tell(), static_cast<int64_t>(block.size()));
  // The array holds plain pointers and the records belong to the caller. They are deleted last
  // because data points into the first one.
  for (gCPsdIO::CLayerRecord* l : layers) delete l;
}

TEST(PsdTextWriteTest, NothingIsWrittenWithoutTextOrWhenTheFormCannotHoldIt) {
  gCPsdIO::CLayerRecord bare;
  gCStatus status = 1;
  // No text data means there is nothing to write, which is a success with no bytes rather than an
  // error.
  EXPECT_TRUE(WriteBlock(bare, &status).empty());
  EXPECT_EQ(status, 0u);

  gCPsdIO::CLayerRecord many;
  many.textData = new PsdTextLayerData;
  // Far more lines than the form's 16-bit line count can express, whose limit is 65535, so the
  // writer must refuse rather than store a wrapped number.
  std::u16string lines(70000, u'\r');
  EXPECT_EQ(kStatusOk, many.textData->text.AppendText(gCString(lines.c_str())));
  EXPECT_TRUE(WriteBlock(many, &status).empty());
  EXPECT_EQ(status, kStatusNotWritten);

  // A text without runs is written with mark 0, which reads back as text without runs.
  gCPsdIO::CLayerRecord plain;
  plain.textData = new PsdTextLayerData;
  EXPECT_EQ(kStatusOk, plain.textData->text.AppendText(gCString(u"plain")));
  const ByteVector block = WriteBlock(plain, &status);
  ASSERT_EQ(status, 0u);
  TextLayer t;
  ASSERT_EQ(t.Read(ByteVector(block.begin() + 12, block.end())), 0u);
  EXPECT_EQ(Text(t.Rich()), u"plain");
  EXPECT_EQ(t.Rich().StyleCount(), 0);
}

}  // namespace
