/*
 * Builds Photoshop gradient files byte by byte in memory and checks which gradients and which
 * status come back from reading them. GrdWriter lays down the primitives, the Version3/Gradient3
 * and Version5/Gradient5 helpers stack them into whole files, and Read hands the result to
 * ReadPhotoshopGradients. The counts in a file are written before the items they count, so a test
 * has to append as many items as its head announced unless it means the file to be damaged. The
 * last tests write the same bytes to a temporary file and import it through a CGradientManager
 * wired to a fake engine, checking the stored list, the current gradient and the messages sent.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "GradientTestSupport.h"
#include "engine/backbone/gradients/PhotoshopGradients.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCMessageBox.h"

namespace gradienttest {

// Big-endian builder of our own Photoshop gradient files.
struct GrdWriter {
  Bytes bytes;
  // Keeps the low eight bits and drops the rest; the wider writers rely on this and pass shifted
  // values without masking. U16(0x1234) pushes 0x12, then 0x34.
  GrdWriter& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  GrdWriter& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  GrdWriter& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  GrdWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  // Writes the bit pattern of the double, high word first, so a NaN reaches the reader as a NaN.
  GrdWriter& F64(double v) {
    const uint64_t u = std::bit_cast<uint64_t>(v);
    return U32(static_cast<uint32_t>(u >> 32)).U32(static_cast<uint32_t>(u));
  }
  // A four-character code as the file stores it.
  GrdWriter& Code(const char* code) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(code[i]));
    return *this;
  }
  // A key: length 0, then the code.
  GrdWriter& Key(const char* code) { return U32(0).Code(code); }
  // The length counts UTF-16 units and no terminator follows, so u"" comes out as four zero bytes.
  GrdWriter& Text(const char16_t* text) {
    std::u16string s(text);
    U32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) U16(c);
    return *this;
  }
  // Writes only the head of an object. The caller must append `items` properties, each a key
  // followed by a typed value. As a property the object needs a Key before it; as a list element
  // it has none.
  GrdWriter& Object(const char* classKey, uint32_t items) {
    return Code("Objc").Text(u"").Key(classKey).U32(items);
  }
  GrdWriter& Long(const char* key, int32_t v) { return Key(key).Code("long").I32(v); }
  GrdWriter& Double(const char* key, double v) { return Key(key).Code("doub").F64(v); }
  // The unit code sits between the type and the number, and it changes how the reader scales the
  // value: 50 with "#Prc" is expected as 0.5, with "#Pxl" as 50 before clamping.
  GrdWriter& Unit(const char* key, const char* unit, double v) {
    return Key(key).Code("UntF").Code(unit).F64(v);
  }
  // Both the enumeration's type and its value are stored as keys, so each has a zero length in
  // front of its code.
  GrdWriter& Enum(const char* key, const char* type, const char* value) {
    return Key(key).Code("enum").Key(type).Key(value);
  }
};

// ---- Version 3 ----

struct Stop3 {
  // Locations run from 0 to 4096 across the gradient and midpoints are percentages, so 1024 is
  // read as position 0.25 and a midpoint of 25 as 0.25.
  int32_t location, midpoint;
  // The model decides how the four components are read, and all four are written even when the
  // model uses fewer. The type picks the colour source: 0 is the stop's own colour, 1 the first
  // colour, and both 2 and 9 are expected to give the second.
  uint16_t model, c[4], type;
};

// `count` is only announced here; Gradient3 has to be called that many times afterwards.
GrdWriter Version3(uint16_t count) {
  GrdWriter w;
  w.Code("8BGR").U16(3).U16(count);
  return w;
}

// Appends one version 3 gradient. The name's length takes a single byte, so names must stay below
// 256 bytes. A colour stop takes 20 bytes and an opacity stop 10, sizes that matter where a test
// cuts a file at a chosen place.
void Gradient3(GrdWriter& w, const char* name, const std::vector<Stop3>& stops,
               const std::vector<std::array<int32_t, 3>>& alphas) {
  w.U8(static_cast<uint32_t>(std::string(name).size()));
  for (const char* c = name; *c; ++c) w.U8(static_cast<uint8_t>(*c));
  w.U16(static_cast<uint32_t>(stops.size()));
  for (const Stop3& s : stops) {
    w.I32(s.location).I32(s.midpoint).U16(s.model);
    for (uint16_t c : s.c) w.U16(c);
    w.U16(s.type);
  }
  w.U16(static_cast<uint32_t>(alphas.size()));
  for (const auto& a : alphas) w.I32(a[0]).I32(a[1]).U16(static_cast<uint32_t>(a[2]));
  // Six zero bytes close each gradient; without them the next gradient's name would be read from
  // the wrong place.
  w.U32(0).U16(0);
}

// Takes the first four bytes off the stream before calling the reader, which gets the signature as
// an argument and continues at the version number. Whatever `into` holds after a failure is left
// for the test to inspect.
gCStatus Read(const Bytes& bytes, gCArray<CGradientDef>* into) {
  gCMemFile in;
  Put(in, bytes);
  uint32_t signature = 0;
  EXPECT_EQ(in.ReadUInt32BE(&signature), kStatusOk);
  return ReadPhotoshopGradients(&in, into, signature);
}

void ExpectColour(const KVGradientPoint& p, float r, float g, float b) {
  EXPECT_NEAR(p.red, r, 1e-4f);
  EXPECT_NEAR(p.green, g, 1e-4f);
  EXPECT_NEAR(p.blue, b, 1e-4f);
}

// One gradient carries a stop for each of five colour models, with locations and a midpoint
// outside their ranges, so scaling, clamping and colour source are checked together. The midpoint
// of 150 percent is held to 1, and opacity 51 of 255 becomes 0.2.
TEST(PhotoshopGradients, Version3StopsByModelSourceAndPlace) {
  GrdWriter w = Version3(2);
  Gradient3(w, "Mixed",
            {{-100, 50, 0, {65535, 0, 32768, 0}, 0},
             {1024, 150, 1, {0, 65535, 65535, 0}, 1},
             {2048, 25, 2, {65535, 0, 0, 65535}, 2},
             {3072, 50, 8, {2048, 0, 0, 0}, 9},
             {5000, 50, 7, {50000, 30000, 40000, 0}, 0}},
            {{0, 50, 255}, {4096, 25, 51}});
  // A gradient with no name and no stops still counts as one, which is why two are expected.
  Gradient3(w, "", {}, {});
  gCArray<CGradientDef> read;
  ASSERT_EQ(Read(w.bytes, &read), kStatusOk);
  ASSERT_EQ(read.Count(), 2);
  const CGradientDef& mixed = read[0];
  EXPECT_EQ(Utf8(mixed.GetName()), "Mixed");
  EXPECT_FLOAT_EQ(mixed.GetSmoothness(), 1.0f);
  const gCDictionary<KVGradientPoint>& c = mixed.ColourPoints();
  ASSERT_EQ(c.Count(), 5);
  // Below 0 and above 4096 land on the ends.
  EXPECT_FLOAT_EQ(c[0].position, 0.0f);
  EXPECT_FLOAT_EQ(c[4].position, 1.0f);
  EXPECT_FLOAT_EQ(c[1].position, 0.25f);
  EXPECT_FLOAT_EQ(c[1].midpoint, 1.0f);
  EXPECT_FLOAT_EQ(c[2].midpoint, 0.25f);
  ExpectColour(c[0], 1.0f, 0.0f, 32768.0f / 65535.0f);
  ExpectColour(c[1], 1.0f, 0.0f, 0.0f);  // HSB: hue 0, full saturation and brightness
  ExpectColour(c[2], 1.0f, 0.0f, 0.0f);  // CMYK stored inverted: no cyan, full magenta, yellow
  ExpectColour(c[3], 0.5f, 0.5f, 0.5f);  // grey in 4096ths
  // After the call these three hold red, green and blue despite their names. The conversion can
  // leave the 0 to 1 range, so the expected values are clamped the way the reader's are.
  float l = 0, a = 0, b = 0;
  LabToRgb(50000 / 65535.0f, 30000 / 65535.0f, 40000 / 65535.0f, l, a, b);
  ExpectColour(c[4], ClampGradientUnit(l), ClampGradientUnit(a), ClampGradientUnit(b));
  EXPECT_EQ(c[0].colourSource, kGradientOwnColour);
  EXPECT_EQ(c[1].colourSource, kGradientFirstColour);   // foreground
  EXPECT_EQ(c[2].colourSource, kGradientSecondColour);  // background
  EXPECT_EQ(c[3].colourSource, kGradientSecondColour);
  EXPECT_NE(c[0].id, c[1].id);
  const gCDictionary<KVAlphaPoint>& alphas = mixed.AlphaPoints();
  ASSERT_EQ(alphas.Count(), 2);
  EXPECT_FLOAT_EQ(alphas[0].alpha, 1.0f);
  EXPECT_FLOAT_EQ(alphas[1].alpha, 0.2f);
  EXPECT_FLOAT_EQ(alphas[1].midpoint, 0.25f);
  EXPECT_TRUE(read[1].GetName().IsEmpty());
}

// An unknown version or a foreign signature is refused before anything is added to the array, so
// the same array can go on to the truncated file and still end with exactly two gradients.
TEST(PhotoshopGradients, RefusalsAndShortFiles) {
  gCArray<CGradientDef> read;
  GrdWriter other;
  other.Code("8BGR").U16(4).U16(0);
  EXPECT_EQ(Read(other.bytes, &read), kStatusInvalidFile);
  GrdWriter signature;
  signature.Code("8BPS").U16(3).U16(0);
  EXPECT_EQ(Read(signature.bytes, &read), kStatusInvalidFile);
  EXPECT_EQ(read.Count(), 0);
  // Cut inside the second gradient: the first stays, the second as far as it came.
  GrdWriter w = Version3(2);
  Gradient3(w, "Whole", {{0, 50, 0, {0, 0, 0, 0}, 0}}, {});
  Gradient3(w, "Cut", {{0, 50, 0, {0, 0, 0, 0}, 0}}, {});
  // The last 12 bytes are the closing 6, the opacity count of 2, the stop's type of 2 and its
  // fourth component of 2. The data therefore ends inside the colour stop, after the name has been
  // read.
  w.bytes.resize(w.bytes.size() - 12);
  EXPECT_EQ(Read(w.bytes, &read), kStatusReadWrite);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(Utf8(read[1].GetName()), "Cut");
}

// ---- Version 5 ----

GrdWriter Version5(uint32_t gradients) {
  GrdWriter w;
  w.Code("8BGR").U16(5).U32(16);
  w.Text(u"").Key("null").U32(1);
  w.Key("GrdL").Code("VlLs").U32(gradients);
  return w;
}

// One element: its head, one 'Grad' item and the gradient object's head, counting a name,
// a form, its stop lists and `extraProperties` more.
void Gradient5(GrdWriter& w, const char16_t* name, const char* form, uint32_t extraProperties) {
  // The 4 stands for the name, the form and the two stop lists. A gradient that leaves out the
  // stop lists must count its own properties against those two places.
  w.Object("Grdn", 1).Key("Grad").Object("Grdn", 4 + extraProperties);
  w.Key("Nm  ").Code("TEXT").Text(name);
  // The form decides whether the gradient is kept: "CstS" comes back from the reader, "ClNs" does
  // not.
  w.Enum("GrdF", "GrdF", form);
}

// Writes a complete stop with the four properties its head announces. Components run from 0 to
// 255, so 127.5 is read as 0.5.
void RgbStop(GrdWriter& w, int32_t location, double r, double g, double b, const char* type) {
  w.Object("Clrt", 4);
  w.Key("Clr ").Code("Objc").Text(u"").Key("RGBC").U32(3);
  w.Double("Rd  ", r).Double("Grn ", g).Double("Bl  ", b);
  w.Enum("Type", "Clry", type);
  w.Long("Lctn", location).Long("Mdpn", 50);
}

// Three gradients go in and two come out. The first covers the colour models and units, the second
// has to be skipped exactly, and the third shows that the reader was still in step afterwards.
TEST(PhotoshopGradients, Version5CustomGradientsStopsAndUnits) {
  GrdWriter w = Version5(3);
  // A custom gradient with every colour model.
  Gradient5(w, u"Custom", "CstS", 1);
  // Smoothness is counted in 4096ths, so 2048 is expected as 0.5.
  w.Double("Intr", 2048);
  w.Key("Clrs").Code("VlLs").U32(6);
  RgbStop(w, 0, 255, 0, 127.5, "UsrS");
  // Written second but expected last, as c[5]: 5000 is held to 4096, and the points come back
  // ordered by position rather than by their place in the file.
  RgbStop(w, 5000, 0, 0, 0, "FrgC");
  // Two properties only, the colour and the location. With no type given, the source falls back to
  // the first colour. Hue is in degrees and the other two in percent, hence 120/360, 1 and 1 in
  // the check.
  w.Object("Clrt", 2).Key("Clr ").Code("Objc").Text(u"").Key("HSBC").U32(3);
  w.Unit("H   ", "#Ang", 120).Double("Strt", 100).Double("Brgh", 100);
  w.Long("Lctn", 1000);
  w.Object("Clrt", 2).Key("Clr ").Code("Objc").Text(u"").Key("CMYC").U32(4);
  w.Double("Cyn ", 0).Double("Mgnt", 0).Double("Ylw ", 100).Double("Blck", 0);
  w.Long("Lctn", 2000);
  w.Object("Clrt", 2).Key("Clr ").Code("Objc").Text(u"").Key("Grsc").U32(2);
  // The text inside the colour is not a component and has to be passed over; the grey is already a
  // fraction, so 0.25 is used as it is.
  w.Key("Nm  ").Code("TEXT").Text(u"grey").Double("Gry ", 0.25);
  w.Long("Lctn", 3000);
  w.Object("Clrt", 2).Key("Clr ").Code("Objc").Text(u"").Key("LbCl").U32(3);
  w.Double("Lmnc", 0.5).Double("A   ", 0.25).Double("B   ", 0.75);
  w.Long("Lctn", 4000);
  w.Key("Trns").Code("VlLs").U32(2);
  w.Object("TrnS", 3).Unit("Opct", "#Prc", 50).Long("Lctn", 0).Long("Mdpn", 30);
  w.Object("TrnS", 2).Unit("Opct", "#Pxl", 50).Long("Lctn", 4096);
  // A noise gradient: dropped, its own properties passed over by their types.
  Gradient5(w, u"Noise", "ClNs", 3);
  // Five properties fill the 4 + 3 announced places together with the name and form. A bool takes
  // one byte, list elements have a type but no key, and objects nest, so skipping any of them by
  // the wrong length would spoil the gradient that follows.
  w.Key("ShTr").Code("bool").U8(1);
  w.Key("ClrS").Code("enum").Key("ClrS").Key("RGBC");
  w.Key("Mnm ").Code("VlLs").U32(2).Code("long").I32(0).Code("long").I32(5);
  w.Key("Vct ").Code("Objc").Text(u"nested").Key("Nest").U32(1).Double("Dpth", 2.0);
  w.Key("RndS").Code("long").I32(42);
  // The one after it still reads.
  Gradient5(w, u"After", "CstS", 0);
  w.Key("Clrs").Code("VlLs").U32(1);
  RgbStop(w, 2048, 0, 255, 0, "BckC");
  w.Key("Trns").Code("VlLs").U32(0);

  gCArray<CGradientDef> read;
  ASSERT_EQ(Read(w.bytes, &read), kStatusOk);
  ASSERT_EQ(read.Count(), 2);
  const CGradientDef& custom = read[0];
  EXPECT_EQ(Utf8(custom.GetName()), "Custom");
  EXPECT_FLOAT_EQ(custom.GetSmoothness(), 0.5f);
  const gCDictionary<KVGradientPoint>& c = custom.ColourPoints();
  ASSERT_EQ(c.Count(), 6);
  ExpectColour(c[0], 1.0f, 0.0f, 0.5f);
  EXPECT_EQ(c[0].colourSource, kGradientOwnColour);
  float r = 0, g = 0, b = 0;
  HsvToRgb(120.0f / 360.0f, 1.0f, 1.0f, r, g, b);
  ExpectColour(c[1], r, g, b);
  ExpectColour(c[2], 1.0f, 1.0f, 0.0f);  // full yellow
  ExpectColour(c[3], 0.25f, 0.25f, 0.25f);
  LabToRgb(0.5f, 0.25f, 0.75f, r, g, b);
  ExpectColour(c[4], ClampGradientUnit(r), ClampGradientUnit(g), ClampGradientUnit(b));
  EXPECT_FLOAT_EQ(c[5].position, 1.0f);
  EXPECT_EQ(c[5].colourSource, kGradientFirstColour);
  // Stops without a type follow the first colour.
  EXPECT_EQ(c[1].colourSource, kGradientFirstColour);
  const gCDictionary<KVAlphaPoint>& alphas = custom.AlphaPoints();
  ASSERT_EQ(alphas.Count(), 2);
  EXPECT_FLOAT_EQ(alphas[0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(alphas[0].midpoint, 0.3f);
  EXPECT_FLOAT_EQ(alphas[1].alpha, 1.0f);  // 50 in another unit, clamped
  EXPECT_EQ(Utf8(read[1].GetName()), "After");
  ASSERT_EQ(read[1].ColourPoints().Count(), 1);
  EXPECT_EQ(read[1].ColourPoints()[0].colourSource, kGradientSecondColour);
}

// NaN fails every ordered comparison, so it can slip through a clamp built from them. Smoothness,
// colour components and opacity must each turn into 0, while the valid green of 255 beside them
// still gives 1.
TEST(PhotoshopGradients, Version5NotANumberCountsAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  GrdWriter w = Version5(1);
  Gradient5(w, u"Nan", "CstS", 1);
  w.Double("Intr", nan);
  w.Key("Clrs").Code("VlLs").U32(1);
  RgbStop(w, 1024, nan, 255, nan, "UsrS");
  w.Key("Trns").Code("VlLs").U32(1);
  w.Object("TrnS", 2).Unit("Opct", "#Prc", nan).Long("Lctn", 0);
  gCArray<CGradientDef> read;
  ASSERT_EQ(Read(w.bytes, &read), kStatusOk);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read[0].GetSmoothness(), 0.0f);
  ASSERT_EQ(read[0].ColourPoints().Count(), 1);
  ExpectColour(read[0].ColourPoints()[0], 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(read[0].AlphaPoints()[0].alpha, 0.0f);
}

TEST(PhotoshopGradients, Version5StructureOutOfPlace) {
  // Builds a file with one gradient whose head announces `count` properties beyond the usual four,
  // then lets the case write what follows. Most cases stop there, so the status must come from the
  // misplaced part itself and not from running out of data.
  auto oneGradient = [](const std::function<void(GrdWriter&)>& properties, uint32_t count) {
    GrdWriter w = Version5(1);
    Gradient5(w, u"G", "CstS", count);
    properties(w);
    return w.bytes;
  };
  const struct {
    const char* name;
    Bytes bytes;
    gCStatus expected;
    // Gradients left in the array whatever the status: an element counts as soon as it is begun,
    // so a failure inside it still leaves 1.
    int32_t gradients;
  } cases[] = {
      {"a property of the wrong type",
       oneGradient([](GrdWriter& w) { w.Key("Intr").Code("long").I32(1); }, 1), kStatusInvalidFile,
       1},
      {"an unknown value type",
       oneGradient([](GrdWriter& w) { w.Key("Xtra").Code("zzzz").U32(0); }, 1), kStatusInvalidFile,
       1},
      {"nesting past 32",
       oneGradient(
           [](GrdWriter& w) {
             w.Key("Deep");
             // Each object holds one property, the next object, so the 40 levels are well formed
             // and only the depth can make the reader refuse them.
             for (int i = 0; i < 40; ++i) w.Code("Objc").Text(u"").Key("Nest").U32(1).Key("Deep");
             w.Code("long").I32(0);
           },
           1),
       kStatusInvalidFile, 1},
      {"a colour component not in the table",
       oneGradient(
           [](GrdWriter& w) {
             w.Key("Clrs").Code("VlLs").U32(1).Object("Clrt", 1);
             w.Key("Clr ").Code("Objc").Text(u"").Key("RGBC").U32(1).Double("Wht ", 1);
           },
           1),
       kStatusInvalidFile, 1},
      {"a name over 2000 characters",
       [] {
         GrdWriter w = Version5(1);
         w.Object("Grdn", 1).Key("Grad").Object("Grdn", 1);
         // No characters follow the length, and the expected status is the read error rather than
         // the invalid-file one.
         w.Key("Nm  ").Code("TEXT").U32(2001);
         return w.bytes;
       }(),
       kStatusReadWrite, 1},
      {"a stop list above 32000 ends with what was read",
       oneGradient([](GrdWriter& w) { w.Key("Clrs").Code("VlLs").U32(32001); }, 1), kStatusOk, 1},
      {"an element list above 32000 ends with nothing",
       [] {
         GrdWriter w;
         w.Code("8BGR").U16(5).U32(16).Text(u"").Key("null").U32(1);
         w.Key("GrdL").Code("VlLs").U32(40000);
         return w.bytes;
       }(),
       kStatusOk, 0},
      {"another list key",
       [] {
         GrdWriter w;
         w.Code("8BGR").U16(5).U32(16).Text(u"").Key("null").U32(1);
         w.Key("Lst ").Code("VlLs").U32(1);
         return w.bytes;
       }(),
       kStatusInvalidFile, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gCArray<CGradientDef> read;
    EXPECT_EQ(Read(c.bytes, &read), c.expected);
    EXPECT_EQ(read.Count(), c.gradients);
  }
}

// ---- The manager's import ----

class PhotoshopImportTest : public ::testing::Test {
 protected:
  // The message boxes are shared between tests, so they are cleared before and after each one; a
  // leftover box would upset the count of boxes shown.
  PhotoshopImportTest() {
    engine.route = &manager;
    HeadlessMessageBoxes().Clear();
  }
  ~PhotoshopImportTest() override { HeadlessMessageBoxes().Clear(); }

  // Writes the bytes to one fixed path in the engine's temporary folder and returns a reference to
  // it. A second call overwrites the first file, so an import has to happen before the next call.
  gCFRef File(const Bytes& bytes) {
    const std::string path = engine.folder.Path() + "/in.grd";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    return gCFRef(text);
  }

  // Declared before the manager because the manager is constructed with a reference to it, and so
  // is also destroyed after it.
  FakeGradientEngine engine;
  CGradientManager manager{engine};
};

// With no list passed, the import replaces the stored list, makes its first gradient current and
// sends two messages, the current gradient before the change notice. Given a caller's list it
// fills that one and sends nothing more.
TEST_F(PhotoshopImportTest, WithoutAListTheStoredListAndCurrentGradientChange) {
  GrdWriter w = Version3(2);
  Gradient3(w, "One", {{0, 50, 0, {0, 0, 0, 0}, 0}}, {});
  Gradient3(w, "Two", {}, {});
  const gCFRef file = File(w.bytes);
  ASSERT_EQ(manager.ImportPhotoshopGradients(&file, nullptr), kStatusOk);
  ASSERT_EQ(manager.GetStoredList().Count(), 2);
  EXPECT_EQ(Utf8(manager.GetStoredList()[1].GetName()), "Two");
  EXPECT_EQ(Utf8(manager.GetCurrentGradient().GetName()), "One");
  ASSERT_EQ(engine.sent.size(), 2u);
  EXPECT_EQ(engine.sent[0].id, kMsgCurrentGradient);
  EXPECT_EQ(engine.sent[1].id, kMsgGradientChanged);

  // Into a list of the caller's: nothing of the manager's changes.
  gCArray<CGradientDef> own;
  ASSERT_EQ(manager.ImportPhotoshopGradients(&file, &own), kStatusOk);
  EXPECT_EQ(own.Count(), 2);
  EXPECT_EQ(engine.sent.size(), 2u);
}

// A file with zero gradients succeeds yet must not empty the stored list or touch the current
// gradient. A bad version fails with the same restraint, and the single box at the end also shows
// that the empty import raised none.
TEST_F(PhotoshopImportTest, NoGradientsOrAFailureChangeNothing) {
  ASSERT_EQ(ResizeGradientList(&manager.GetStoredList(), 1), kStatusOk);
  ASSERT_EQ(manager.GetStoredList()[0].SetName(gCString(u"Kept")), kStatusOk);
  ASSERT_EQ(manager.GetCurrentGradient().SetName(gCString(u"Current")), kStatusOk);
  const gCFRef empty = File(Version3(0).bytes);
  EXPECT_EQ(manager.ImportPhotoshopGradients(&empty, nullptr), kStatusOk);
  GrdWriter bad;
  bad.Code("8BGR").U16(9);
  const gCFRef damaged = File(bad.bytes);
  EXPECT_EQ(manager.ImportPhotoshopGradients(&damaged, nullptr), kStatusInvalidFile);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Error.");
  EXPECT_EQ(manager.GetStoredList().Count(), 1);
  EXPECT_EQ(Utf8(manager.GetStoredList()[0].GetName()), "Kept");
  EXPECT_EQ(Utf8(manager.GetCurrentGradient().GetName()), "Current");
  EXPECT_TRUE(engine.sent.empty());
}

// A null file makes the manager ask the engine for a path. Cancelling counts as success, a chosen
// file is imported as usual, and a path to a file that does not exist reports that opening failed.
TEST_F(PhotoshopImportTest, WithoutAPathTheDialogAsks) {
  EXPECT_EQ(manager.ImportPhotoshopGradients(nullptr, nullptr), kStatusOk);  // cancelled
  EXPECT_EQ(engine.askedLocation, kGradientFileLocation);
  GrdWriter w = Version3(1);
  Gradient3(w, "Picked", {}, {});
  gCString chosen;
  File(w.bytes).GetFullPath(&chosen);
  engine.dialogAnswer = Utf8(chosen);
  ASSERT_EQ(manager.ImportPhotoshopGradients(nullptr, nullptr), kStatusOk);
  EXPECT_EQ(Utf8(manager.GetCurrentGradient().GetName()), "Picked");
  engine.dialogAnswer = engine.folder.Path() + "/missing.grd";
  EXPECT_EQ(manager.ImportPhotoshopGradients(nullptr, nullptr), kStatusOpenFailed);
}

}  // namespace gradienttest
