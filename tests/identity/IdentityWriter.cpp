// Writes a fixed set of stored bytes with the framework's own writers into a folder. Both
// builds (64- and 32-bit) run it and their folders must match byte for byte: nothing we store
// may depend on the size of long, pointers or wchar_t, or on how a build rounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/cells/CellPlanes.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PaintMixing.h"
#include "engine/cells/ScaledCellCopies.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/base/LayerReadContext.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/paint/CompositeLayerRow.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/widgets/CWidget.h"
#include "tests/engine/layers/RenderPaintings.h"
#include "ui/panes/AdjustBlur.h"
#include "ui/panes/AdjustColour.h"
#include "ui/panes/AdjustNoise.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both builds' bytes are compared: a step that fails must stop the writer, never write less.
void Must(gCStatus status) {
  // main builds its whole item list before it writes the first file, so a failure here ends the
  // run with no output file written. The exit also lets the builders below call one step after
  // another without passing a status back.
  if (status == kStatusOk) return;
  std::fprintf(stderr, "a writing step failed with status %u\n", static_cast<unsigned>(status));
  std::exit(1);
}

// Binary mode keeps the 0x0A and 0x0D bytes as they are on any platform. The folder has to exist
// already, since fopen creates the file but no directories.
bool WriteFile(const std::string& dir, const char* name, const Bytes& bytes) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty vector still gives a file, of length zero. The test comes first because data() may be
  // null then, and fwrite would report 0 items anyway.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is called before ok is looked at, so the file is closed after a short write too. Its
  // result counts because buffered bytes may reach the disk only now, and a full disk can first
  // show here.
  return std::fclose(f) == 0 && ok;
}

// Splits each 16-bit unit by shifts, low byte first, so the host's byte order and the size of
// wchar_t play no part. The euro sign, U+20AC, becomes AC 20. A character outside the 16-bit range
// is stored as its two units, one after the other.
void PutUtf16(Bytes& out, const gCString& s) {
  for (int64_t i = 0; i < s.GetLength(); ++i) {
    char16_t c = s.CharAt(i);
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  // Carriage return and line feed as two UTF-16 units. They follow an empty string too, so a
  // missing value can't be mistaken for an empty one.
  out.push_back(0x0D);
  out.push_back(0);
  out.push_back(0x0A);
  out.push_back(0);
}

// Copies by Size() and not up to a zero byte, then ends the entry with a single line feed. Callers
// pass temporaries such as s.ToUtf8(); these live until the call returns, which is long enough for
// the copy.
void PutBytes(Bytes& out, const gCByteString& s) {
  out.insert(out.end(), s.CStr(), s.CStr() + s.Size());
  out.push_back('\n');
}

Bytes NumberTexts() {
  Bytes out;
  const float reals[] = {
      0.0f,          -0.0f, 1.0f,      0.1f, 1.0f / 3.0f, 123456.789f, 1e-7f,
      3.4028235e38f, 1e20f, -2.5e-12f, 0.7f, 65535.5f,    float(M_PI), float(std::sqrt(2.0))};
  for (float r : reals) PutUtf16(out, gCString::FromReal(r));
  // The smallest 32-bit value is written as a subtraction because 2147483648 doesn't fit an int,
  // and the minus sign would be applied to that wider literal.
  const int32_t ints[] = {0, 1, -1, 2147483647, -2147483647 - 1, 1000000, -42};
  for (int32_t i : ints) PutUtf16(out, gCString::FromInt(i));
  // 0x80000000 and 0xFFFFFFFF have the top bit set, so a formatter that went through a signed type
  // would print them as negative numbers.
  const uint32_t uints[] = {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0xDEADBEEFu};
  for (uint32_t u : uints) {
    PutUtf16(out, gCString::FromUInt(u));
    PutUtf16(out, gCString::FromHex(u));
  }
  PutUtf16(out, gCString::FromReal3(0.25f, -1.5f, 1e10f));
  for (float r : reals) {
    gCString s;
    Must(s.FromFloat(r, 3));
    PutUtf16(out, s);
  }
  return out;
}

Bytes Conversions() {
  Bytes out;
  gCString s;
  // Every byte of the 8-bit range through Windows-1252 and back out as UTF-8 and 8-bit text.
  std::string all;
  // Starts at 1 because the text is passed on as a C string, which a zero byte would end at once.
  // The string holds 255 characters.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  Must(s.AssignAnsi(all.c_str()));
  PutUtf16(out, s);
  PutBytes(out, s.ToAnsi());
  PutBytes(out, s.ToUtf8());
  // The second text has characters of two, three and four UTF-8 bytes; the last of them, U+1F3A8,
  // needs the two UTF-16 units D83C DFA8. FF and FE can't occur in valid UTF-8, so the third text
  // takes the decoder's path for bad input, and the fourth is empty.
  const char* utf8[] = {"Kolvane", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8",
                        "bad \xFF\xFE bytes", ""};
  for (const char* u : utf8) {
    Must(s.AssignUtf8(u));
    PutUtf16(out, s);
    PutBytes(out, s.ToUtf8());
    PutBytes(out, s.ToAnsi());
  }
  return out;
}

// Copies from the start of the buffer for its full size, wherever the stream's position stands.
// The result is a copy of its own, so it may outlive the stream.
Bytes StreamBytes(gCMemFile& m) {
  const unsigned char* d = m.GetData();
  return Bytes(d, d + m.GetSize());
}

gCString Text(const char* utf8) {
  gCString s;
  Must(s.AssignUtf8(utf8));
  return s;
}

// Typed values and text lines as the stream writes them.
Bytes StreamValues() {
  // The values follow each other in one stream, so a field written with a different width would
  // shift everything behind it. Negative numbers show the sign handling, and 0x0123456789ABCDEF
  // has eight different bytes, so a swapped order is visible.
  gCMemFile m;
  Must(m.WriteBOM());
  Must(m.WriteInt8(-5));
  Must(m.WriteUInt16(0xBEEF));
  Must(m.WriteInt32(-123456789));
  Must(m.WriteUInt64(0x0123456789ABCDEFull));
  Must(m.WriteInt64(-2));
  Must(m.WriteFloat(0.1f));
  Must(m.WriteDouble(1.0 / 3.0));
  IRect r{-3, 7, 1920, 1080};
  Must(m.WriteIRect(&r));
  FRect fr{0.5f, -0.25f, 100.125f, 1e-3f};
  Must(m.WriteFRect(&fr));
  IPoint p{-1, 65536};
  Must(m.WriteIPoint(&p));
  Must(m.WriteFloat3(1.5f, -2.5f, 3.25f));
  Must(m.WriteString(Text("line \xE2\x82\xAC one"), 1));
  Must(m.WriteString(Text("no end"), 0));
  Must(m.WriteAnsiText(Text("caf\xC3\xA9"), 1));
  return StreamBytes(m);
}

// Tagged records: plain values, a size-patched container holding children, strings.
Bytes Records() {
  gCMemFile m;
  Must(WriteChunkInt32(&m, 0x68727462u, -7));
  Must(WriteChunkUInt32(&m, 0x31323334u, 0xFFFFFFFFu));
  Must(WriteChunkFloat32(&m, 0x666c7430u, 0.7f));
  // The braces make the 1 a 64-bit value before the shift. A plain int can't be shifted by 40, and
  // the result needs more than 32 bits, so a writer that cut it to 32 would store 0.
  Must(WriteChunkInt64(&m, 0x69363430u, int64_t{1} << 40));
  Must(WriteChunkString(&m, 0x6e616d65u, Text("Layer \xC3\xA9t\xC3\xA9")));
  // One patch for each open container. They are closed in the reverse order of opening: inner ends
  // before the five raw bytes are written, so that record lies in outer but not in inner, and
  // outer's size covers both.
  ChunkSizePatch outer, inner;
  Must(BeginChunk(&m, 0x6c61796fu, &outer));
  Must(WriteChunkInt32(&m, 0x6f706163u, 255));
  Must(BeginChunk(&m, 0x70747320u, &inner));
  IPoint pt{12, -34};
  Must(WriteChunkIPoint(&m, 0x70743031u, &pt));
  float v3[3] = {0.25f, 0.5f, 0.75f};
  Must(WriteChunkFloat3(&m, 0x72676230u, v3));
  Must(EndChunk(&m, inner));
  // Five bytes, so the payload's length is not a multiple of four.
  uint8_t raw[5] = {1, 2, 3, 4, 5};
  Must(WriteChunk(&m, 0x72617720u, raw, 5));
  Must(EndChunk(&m, outer));
  return StreamBytes(m);
}

// Path texts as the path classes build them, one UTF-16 line each.
Bytes Paths() {
  Bytes out;
  // Fixed folders stand in for those of the machine, so the path texts don't depend on where the
  // program is installed or who runs it. They are set before the first relative path is turned
  // into a full one.
  Must(CoreFolders().programFolder.Assign(Text("/opt/kolvane/")));
  Must(CoreFolders().supportFolder.Assign(Text("/home/user/.local/share/Kolvane/")));
  gCFRelative rel(Text("Resources:Languages:English:strings.bsf"), 0);
  gCString s;
  rel.GetFullPath(&s);
  PutUtf16(out, s);
  gCFRelative support(Text("Brushes:Oil:thick.kbp"), 1);
  support.GetFullPath(&s);
  PutUtf16(out, s);
  gCFPath path;
  // The file name has two dots, so the name, the extension and the replaced extension below all
  // depend on which dot is taken as the separator.
  Must(path.SetPath(Text("/home/user/Pictures/sunset.painting.ptg")));
  path.GetName(&s);
  PutUtf16(out, s);
  path.GetExtension(&s);
  PutUtf16(out, s);
  path.GetFolder(&s);
  PutUtf16(out, s);
  Must(path.SetExtension(Text("psd"), 1, 0));
  path.GetFullPath(&s);
  PutUtf16(out, s);
  return out;
}

// A small fixed image through the PNG and TIFF encoders (alpha 0 pixels keep their colour).
Bytes ImageFiles() {
  InstallImageCodecs();
  Must(EnumerateImageCodecs());
  CImage image(23, 11);
  uint8_t* first = nullptr;
  Must(image.LockAll(&first));
  auto* pixels = reinterpret_cast<uint32_t*>(first);
  // The image is filled as one run of 23 * 11 pixels, which relies on rows lying without gaps. The
  // colour sum stays below 2^24 (at most 252 * 0x010305 + 250), so it can't spill into alpha.
  // Pixel 8 gets alpha 1 * 0x2A and colour 0x081828 + 64, together 0x2A081868; each i divisible by
  // 7 gets alpha 0.
  for (uint32_t i = 0; i < 23 * 11; ++i)
    pixels[i] = ((i % 7) * 0x2A000000u) | (i * 0x00010305u + (i * i) % 251);
  Bytes out;
  for (const char* type : {"PNG", "TIFF"}) {
    gCMemFile m;
    if (SaveImageAs(&m, &image, Text(type), {85, 300, 150}) != 0) return {};
    const Bytes file = StreamBytes(m);
    out.insert(out.end(), file.begin(), file.end());
  }
  return out;
}

// A line of text as the renderer draws it: FreeType's coverage into a mask with the glyph cache,
// then blended in colour over a backdrop without it, with an underline and full justification.
Bytes DrawnLines() {
  Bytes out;
  // Drawing here needs the font engine, the resource pools and the font source to be in place;
  // TextLine sets them up around its call of this function.
  CTextRenderer renderer;
  renderer.SetFontName(Text("DejaVu Sans"));
  renderer.pixelSize = 15;
  CImage8 mask(1, 1);
  uint8_t* first = nullptr;
  if (renderer.DrawTextBlock(Text("Kolvane draws \xC3\xA9\xE2\x82\xAC text, 1.5 px"), &mask, 1) !=
          0 ||
      mask.LockAll(&first) != 0 || !first) {
    return {};
  }
  for (int32_t y = 0; y < mask.GetHeight(); ++y) {
    // The row start is found with the locked stride, but just GetWidth() bytes are taken. Any
    // bytes between the width and the stride are not part of the picture and could differ from run
    // to run.
    const uint8_t* row = first + y * mask.GetLockedStride();
    out.insert(out.end(), row, row + mask.GetWidth());
  }
  CImage colour(160, 40);
  if (colour.LockAll(&first) != 0 || !first) return {};
  auto* pixels = reinterpret_cast<uint32_t*>(first);
  // The lowest byte runs from 0x60 to 0x60 + 159 = 0xFF across a row, so it just fits and doesn't
  // carry into the next channel. With a backdrop that changes by column, the blend meets a
  // different value at each x.
  for (int32_t i = 0; i < 160 * 40; ++i) pixels[i] = 0xFF204060u + uint32_t(i % 160);
  renderer.pixelSize = 40;  // too large for the glyph cache
  renderer.underline = 1;
  renderer.justification = CTextRenderer::kFull;
  renderer.colour = 0xB0F0E0D0u;
  // Starts left of the image and between pixels, so clipping and the handling of fractional
  // positions both show in the result.
  const float at[2] = {-3.25f, 1.5f};
  if (renderer.DrawString(Text("Wet paint"), &colour, at, 150) != 0) return {};
  for (int32_t i = 0; i < 160 * 40; ++i) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(pixels[i] >> shift));
  }
  return out;
}

void PutU32(Bytes& out, uint32_t v) {
  // Shifts give the low byte first on any host: 0xFF4080C0 is stored as C0 80 40 FF.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutF32(Bytes& out, float v) {
  // Stores the float's exact bits, with no conversion to text. A difference in the last bit shows,
  // and so does the sign of a zero. memcpy is the defined way to read the bits; a pointer cast
  // would break the aliasing rules.
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}

// Paint colours as the engine computes them, floats and tables included: the gamma tables, a
// grid of mixes in both regimes, and the blend modes (the HSL and Lab ones among them).
Bytes PaintColours() {
  Bytes out;
  const GammaTables& g = GetGammaTables();
  for (uint16_t v : g.ToLinear) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  out.insert(out.end(), g.FromLinear, g.FromLinear + 4096);
  const uint32_t levels[] = {0x00u, 0x01u, 0x33u, 0x80u, 0xC4u, 0xFEu, 0xFFu};
  const uint32_t alphas[] = {0x00u, 0x01u, 0x40u, 0x80u, 0xFEu, 0xFFu};
  // The three loops below give 7 * 7 * 7 = 343 colours, the blue level changing fastest. The steps
  // 3, 5 and 11 used later share no factor with 7, so a thinned walk over the list still meets all
  // seven levels of blue.
  std::vector<uint32_t> colours;
  for (uint32_t r : levels)
    for (uint32_t gr : levels)
      for (uint32_t b : levels) colours.push_back(r << 16 | gr << 8 | b);
  // One regime takes 115 first colours, 69 second ones, 2 alphas and 6 alphas, which makes 95220
  // pairs. Each pair stores five 32-bit words, so the two regimes give 3808800 bytes.
  for (uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    for (size_t i = 0; i < colours.size(); i += 3)
      for (size_t j = 0; j < colours.size(); j += 5)
        for (uint32_t aa : {0x80u, 0xFFu})
          for (uint32_t ab : alphas) {
            const uint32_t a = aa << 24 | colours[i], b = ab << 24 | colours[j];
            PutU32(out, MixPaintColours(a, b));
            // The weight runs from 0 to 255 / 301, about 0.85, so it covers zero but stays below
            // 1. Most of these quotients have no exact float form, which brings rounding into the
            // mix.
            PutU32(out, MixColoursWeighted(a, b, static_cast<float>(ab) / 301.0f));
            // The three mixes work on the same cell, one after the other. A rounding difference in
            // the first is carried through the other two into the words stored below.
            PaintCell cell{a, 300, 0x81, 20};
            MixColourIntoPaintCell(&cell, b, 0x80, 100);
            MixPaintCellsWithAlpha(&cell, PaintCell{b, 40, 0x20, 7}, 0.3f);
            MixPaintCells(&cell, PaintCell{b, 20, 0x41, 9}, 0.6f);
            PutU32(out, cell.colour);
            // Packs the remaining fields into one word: amount in the low 16 bits, then surface,
            // then metallic. A cell with 300, 0x81 and 20 gives 0x1481012C. Each field is widened
            // to 32 unsigned bits first, so the shift by 24 can't reach a sign bit.
            PutU32(out, uint32_t{cell.amount} | uint32_t{cell.surface} << 16 |
                            uint32_t{cell.metallic} << 24);
            PutU32(out, MixCompositeTowards(a, b, colours[(i + j) % colours.size()] | 0xFF000000u,
                                            0.4f));
          }
  }
  // The switch outlives this loop, so it goes back to 0 before the blend modes below and the items
  // that main builds after this one.
  SetRealBlending(0);
  PaintBlendPass pass;
  pass.gamma = &g;
  for (uint32_t mode = 0; mode < kLayerBlendModeCount; ++mode) {
    const PaintBlendFunction fn = GetPaintBlendFunction(mode, 2, &pass);
    for (size_t i = 0; i < colours.size(); i += 3)
      for (size_t j = 0; j < colours.size(); j += 11)
        for (uint32_t ad : {0x80u, 0xFFu})
          for (uint32_t as : {0x40u, 0xC0u, 0xFFu}) {
            const uint32_t d = ad << 24 | colours[i], s = as << 24 | colours[j];
            // The seed comes from the indices, so a dissolve gives the same result on each run. As
            // j stays below 977, no two colour pairs share a seed: i = 3 and j = 11 give 2942. The
            // six alpha combinations of a pair do share it.
            pass.dissolveSeed = static_cast<uint32_t>(i * 977 + j);
            uint32_t result;
            // The value is read through the pointer that fn returns, not from result directly;
            // result has no value of its own before the call.
            PutU32(out, *fn(&result, &d, &s, &pass));
          }
  }
  return out;
}

// Stores a map as eight bytes a cell, row by row, whatever way the map keeps its cells.
void PutCells(Bytes& out, CPaintCellMap* map) {
  CPaintCellNav nav(map, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
      // Span sets n to the length of the run that starts at x, and the loop moves on by n. A null
      // run stands for cells that hold nothing; they are stored as default cells, so the output
      // has the same length for a sparse map as for a full one. The filling loops pass true
      // instead and write to the run directly.
      const PaintCell* run = nav.Span(x, y, &n, false);
      for (int32_t i = 0; i < n; ++i) {
        const PaintCell c = run ? run[i] : PaintCell{};
        PutU32(out, c.colour);
        PutU32(out, uint32_t{c.amount} | uint32_t{c.surface} << 16 | uint32_t{c.metallic} << 24);
      }
    }
}

// Paint cells turned, scaled and distorted (the sine and cosine, and the quads' floats, must
// round alike in both builds), scaled copies, and the stored planes of a masked layer.
Bytes PaintCells() {
  Bytes out;
  CPaintCellMap source(150, 110);
  {
    CPaintCellNav nav(&source, nullptr);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
        PaintCell* run = nav.Span(x, y, &n, true);
        for (int32_t i = 0; i < n; ++i) {
          // The generator steps once for each cell, flat ones too, and wraps at 32 bits. A cell's
          // value therefore depends on its place in the row order and not on how the rows are
          // divided into runs.
          seed = seed * 1664525u + 1013904223u;
          // Blocks of 16 by 12 cells, every third one flat along a row or column: the cell at (20,
          // 30) has 1 + 2 = 3 and is flat, the one at (0, 12) has 1 and is noise. The flat blocks
          // give areas of equal neighbours and hard edges beside the noise.
          const bool flat = ((x + i) / 16 + y / 12) % 3 == 0;
          run[i] = flat ? PaintCell{0xFF4080C0u, 300, 0x41, 40}
                        : PaintCell{seed | 0x01000000u, static_cast<uint16_t>(seed >> 8),
                                    static_cast<uint8_t>(seed >> 3), static_cast<uint8_t>(seed)};
        }
      }
  }
  // A slight turn with even shrinking and a fractional shift, a stronger turn with uneven scales
  // and a flip, and a perspective quad with some corners between cells.
  CellTransform turns[3];
  turns[0].angle = 0.1f;
  turns[0].scaleX = turns[0].scaleY = 0.8f;
  turns[0].offsetX = 3.3f;
  turns[1].angle = 0.37f;
  turns[1].scaleX = 0.3f;
  turns[1].scaleY = 0.45f;
  turns[1].flipY = 1;
  turns[2].distortion = kCellDistortionPerspective;
  turns[2].corners[0] = {10.5f, 5};
  turns[2].corners[1] = {140, 20.25f};
  turns[2].corners[2] = {120, 100};
  turns[2].corners[3] = {3, 90};
  turns[2].source = {0, 0, 150, 110};
  for (const CellTransform& t : turns) {
    CPaintCellMap target(150, 110);
    CPaintCellNav dst(&target, nullptr), src(&source, nullptr);
    Must(TransformCells(&dst, &src, t, nullptr));
    PutCells(out, &target);
  }
  // Going from 150 x 110 to 97 x 203 shrinks the width and stretches the height, so one call goes
  // through both directions, once for each value of the linear flag.
  for (uint32_t linear : {0u, 1u}) {
    CPaintCellMap target(97, 203);
    CPaintCellNav dst(&target, nullptr), src(&source, nullptr);
    Must(ScaleCells(&dst, &src, linear));
    PutCells(out, &target);
  }
  CImage16 maskImage(150, 110);
  {
    CImNav16 all(&maskImage);
    // The sum reaches 149 * 431 + 109 * 97 = 74792 and is cut to 16 bits, here 9256. The mask thus
    // has a steep jump besides its even slope.
    for (int32_t y = 0; y < 110; ++y)
      for (int32_t x = 0; x < 150; ++x)
        all.Row(y)[x] = static_cast<uint16_t>((x * 431 + y * 97) & 0xFFFF);
  }
  // The mask is seen through a window of 130 x 90, smaller than the 150 x 110 cells, so the planes
  // are also written with a mask that doesn't match the map's size.
  const IRect maskRect{20, 10, 150, 100};
  CImNav16 mask(&maskImage, &maskRect);
  gCMemFile planes;
  for (CImNav16* m : {static_cast<CImNav16*>(nullptr), &mask})
    for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
      uint32_t compressed = 0;
      // The estimate decides how the plane is written: a compressed value other than 0 passes 0 to
      // WritePlane, and 0 passes 1. Both calls must get the same mask and plane, or the choice
      // would rest on different data.
      source.EstimatePlaneSize(m, plane, &compressed);
      Must(source.WritePlane(&planes, m, plane, compressed ? 0u : 1u));
    }
  out.insert(out.end(), planes.GetData(), planes.GetData() + planes.GetSize());
  return out;
}

// One painted layer through each adjustment: noise in its four modes, the colour operation
// (its float arithmetic, HSL included) and the blur, opaque and translucent.
Bytes AdjustedCells() {
  Bytes out;
  CPaintCellMap source(150, 110);
  CImage render(150, 110);
  {
    CPaintCellNav nav(&source, nullptr);
    CImNav pixels(&render);
    uint32_t seed = 777;
    for (int32_t y = 0; y < 110; ++y)
      for (int32_t x = 0, n = 0; x < 150; x += n) {
        PaintCell* run = nav.Span(x, y, &n, true);
        for (int32_t i = 0; i < n; ++i) {
          seed = seed * 1664525u + 1013904223u;
          // The left 75 columns are opaque; the right half takes its alpha from the top byte of
          // the seed, so it runs over the whole range, 0 included.
          const uint32_t alpha = x + i < 75 ? 0xFFu : (seed >> 24);
          run[i] = PaintCell{(alpha << 24) | (seed & 0xFFFFFFu), static_cast<uint16_t>(seed >> 5),
                             0x21, 7};
          // The blur below gets this image beside the cells, so the two have to hold the same
          // colours.
          pixels.Row(y)[x + i] = run[i].colour;
        }
      }
  }
  const IRect all{0, 0, 150, 110};
  const NoiseSettings noises[4] = {
      {0.6f, 0, 0, 99}, {1.3f, 0, 1, 99}, {2.2f, 1, 0, 99}, {4.0f, 1, 1, 99}};
  for (const NoiseSettings& noise : noises) {
    CPaintCellMap target(150, 110);
    Must(ApplyNoiseToCells(&target, &source, all, noise));
    PutCells(out, &target);
  }
  const ColourAdjustSettings colours[3] = {{0.45f, -0.3f, 0.6f, 0.27f, 0, 0, 0},
                                           {-0.7f, 0.55f, -0.4f, -0.8f, 0, 1, 0.3f},
                                           {0.9f, 0.2f, 0.0f, 0.0f, 0, 0, 0}};
  for (const ColourAdjustSettings& colour : colours) {
    CPaintCellMap target(150, 110);
    Must(ApplyColourAdjustToCells(&target, &source, all, colour, nullptr, 0));
    PutCells(out, &target);
  }
  for (uint32_t keep : {0u, 1u}) {
    // A new work image and target for each pass, so nothing left by the first blur can reach the
    // second.
    CImage work(150, 110);
    CPaintCellMap target(150, 110);
    Must(ApplyBlurToCells(&target, &source, &render, &work, all, {9.0f, 0, keep}));
    PutCells(out, &target);
  }
  return out;
}

// A paint layer's stored forms (whole, masked, settings, raster copy) and what the layer code
// computes in floating point: the grain's paint depth and a composited row of every mode.
Bytes LayerRecords() {
  Bytes out;
  CLayer layer;
  Must(layer.SetSize(160, 90));
  {
    CPaintCellNav nav(&layer.Cells(), nullptr);
    uint32_t seed = 777;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
        PaintCell* run = nav.Span(x, y, &n, true);
        for (int32_t i = 0; i < n; ++i) {
          seed = seed * 1664525u + 1013904223u;
          // Or-ing with 0xFD leaves one bit of the alpha free, so it is 0xFD or 0xFF: nearly
          // opaque, but not evenly so. The amount is the top 12 bits of the seed, from 0 to 4095.
          run[i] = PaintCell{seed | 0xFD000000u, static_cast<uint16_t>(seed >> 20),
                             static_cast<uint8_t>(seed >> 3), static_cast<uint8_t>(seed >> 11)};
        }
      }
  }
  CImage8 grain(23, 17);
  {
    CImNav8 nav(&grain);
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 23; ++x)
        nav.Row(y)[x] = static_cast<uint8_t>((x * 37 + y * 91) & 255);
  }
  Must(layer.SetPaperImage(&grain));
  layer.SetPaperDepth(-0.3f);
  layer.SetPaperScale(0.37f);
  layer.SetPaperOffset({-12.25f, 40000.5f});
  layer.SetOpacity(0.7f);
  Must(layer.SetName(gCString(u"Layer")));
  CImage16 mask(160, 90);
  {
    CImNav16 nav(&mask);
    // Inside the block of columns 31 to 119 and rows from 6 on, the value is x * 300 + y, at most
    // 119 * 300 + 89 = 35789, which fits 16 bits. Elsewhere the mask has its highest value.
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 160; ++x)
        nav.Row(y)[x] = x > 30 && x < 120 && y > 5 ? static_cast<uint16_t>(x * 300 + y) : 0xFFFF;
  }
  gCMemFile stored;
  // The forms go into one stream one behind the other: without the mask, with it, then the layer's
  // own record.
  Must(layer.WriteFile(&stored, 0, nullptr, nullptr));
  Must(layer.WriteFile(&stored, 0, &mask, nullptr));
  Must(layer.Write(&stored));
  CLayer text;
  text.SetType(kLayerText);
  Must(text.SetSize(40, 30));
  Must(text.WriteRasterCopy(&stored, 0, nullptr));
  out.insert(out.end(), stored.GetData(), stored.GetData() + stored.GetSize());
  // Done after the stored forms are written, because it works on the layer's own cells. The
  // composited rows further down are made from the changed cells.
  Must(layer.ApplyPaintDepth(60));
  PutCells(out, &layer.Cells());
  for (uint32_t mode = 0; mode < kLayerBlendModeCount; ++mode) {
    layer.SetBlendMode(mode);
    // Each mode gets a fresh row, since the call composites into it and would otherwise build on
    // the previous mode's result. The colour part stays below 2^24 (159 * 0x010203), so the alpha
    // is 0x80 throughout.
    std::vector<uint32_t> row(160);
    for (uint32_t i = 0; i < row.size(); ++i) row[i] = 0x80000000u | (i * 0x010203u);
    CompositeLayerRow(&layer, 3, 45, 160, row.data(), 0.9f, &GetGammaTables());
    for (uint32_t p : row) PutU32(out, p);
  }
  return out;
}

// One paint layer with the picture traced into it at a free scale, and its cells.
void BuildTracedLayer(CLayerManager& manager, CImage& picture, Bytes& out) {
  // The new layer is read back at index 0 and cast without a check, so the manager must come in
  // with no layers of its own.
  Must(manager.AddLayer(1, 0, 0, 0, 0));
  const IPoint offset{-3, 2};
  Must(manager.PaintTracingImage(&picture, 3, 4.3f, &offset));
  PutCells(out, &static_cast<CLayer*>(manager.GetLayer(0))->Cells());
}

// Gives the layer manager a fixed canvas of 97 x 61. The undo calls report success and record
// nothing, so edits go ahead without an undo history.
class IdentityCanvas : public LayerCanvasView {
 public:
  int32_t GetCanvasWidth() const override { return 97; }
  int32_t GetCanvasHeight() const override { return 61; }
  uint32_t GetCanvasKind() const override { return 1; }
  gCStatus UndoBeginTileRecord(uint32_t) override { return kStatusOk; }
  gCStatus UndoSaveTilesInRect(CLayer*, const IRect&) override { return kStatusOk; }
  gCStatus UndoFlushRecord() override { return kStatusOk; }
};

// The layer manager's container with a nested canvas image, written, read back at a load
// scale and written again; the pair record; a traced image's cells; and the grain and canvas
// image values a scaling resize computes.
Bytes ManagerRecords() {
  // Declared before the two managers that are given its address, so it is destroyed after them.
  IdentityCanvas canvas;
  CLayerManager manager;
  manager.SetCanvas(&canvas);
  CImage8 grain(19, 13);
  {
    CImNav8 nav(&grain);
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 19; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 41 + y * 7);
  }
  CImage picture(9, 7);
  {
    CImNav nav(&picture);
    // Alpha is 0 in the first column and rises by 28 to 224 in the last, while the colour depends
    // on the row alone. The largest colour, 6 * 0x1F2F3F = 0xBB1B7A, leaves the alpha byte alone.
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x)
        nav.Row(y)[x] = (static_cast<uint32_t>(x * 28) << 24) | static_cast<uint32_t>(y * 0x1F2F3F);
  }
  CanvasImageRecord canvasImage{&picture, 0.1f, 3.25f, -17.5f, 0.3f};
  PaperSettings paper;
  paper.grainImage = &grain;
  paper.canvasImage = &canvasImage;
  paper.colour = 0x44556677u;
  paper.opacity = 77;
  paper.scale = 0.61f;
  paper.depth = 0.33f;
  paper.shine = 0.12f;
  paper.reflect = 0.9f;
  paper.name = Text("Torchon");
  Must(manager.AccessPaperSettings(&paper, 1));
  gCMemFile stored;
  Must(manager.Write(&stored));
  CLayerManager back;
  back.SetCanvas(&canvas);
  // Reading has to start at the first record, which the write has left behind the position. The
  // seek to the end after the read then makes the second write append, so both copies are kept for
  // comparison.
  Must(stored.Rewind());
  LayerReadContext context;
  context.loadScale = 1.37f;
  Must(back.Read(&stored, &context));
  Must(stored.SeekToEnd());
  Must(back.Write(&stored));
  Must(WriteLayerPairRecord(&stored, LayerPairRecord{7, 0, 0xFFFFFFFEu, 0}));
  Must(WriteCanvasImageRecord(canvasImage, &stored, 0));
  Bytes out(stored.GetData(), stored.GetData() + stored.GetSize());

  BuildTracedLayer(back, picture, out);
  // The sides change places, from 97 x 61 to 61 x 97: one shrinks while the other grows. The
  // traced layer is built before this, so there are cells to resize as well as grain and canvas
  // image values.
  const CellResizeRequest request{61, 97, 1, {0, 0}, 1};
  const IPoint old{97, 61};
  Must(back.ResizeLayers(&request, &old));
  PutF32(out, back.GetPaperScale());
  PutF32(out, back.GetCanvasImage().scaleSlider);
  PutF32(out, back.GetPaperOffset().x);
  PutF32(out, back.GetPaperOffset().y);
  return out;
}

// The canvas view turned, flipped and zoomed: the turned sampler's sines, divisions and 16.16
// steps must round alike in both builds, and so must the smoothed and averaged ones.
Bytes CanvasViews() {
  Bytes out;
  CWidget parent;
  CWidget view;
  (void)parent.SetSize(120, 90, 0);
  (void)view.SetSize(120, 90, 0);
  // Both widgets are locals. The view is taken out of the parent again at the end, before either
  // is destroyed.
  Must(parent.AddChild(&view, 0));
  {
    // The inner block ends the canvas's life while the view it is attached to still exists.
    CCanvas canvas;
    Must(canvas.Init());
    CProjectInfo painting;
    painting.width = 61;
    painting.height = 47;
    Must(canvas.SetUp(&painting));
    Must(canvas.AttachView(&view));
    CImNav display(canvas.GetDisplayImage());
    // Writes a pattern straight into the display image. x * 4, y * 5 and (x ^ y) * 3 reach 240,
    // 230 and 189, so each fits its byte, and alpha is cut to 8 bits. No symmetry in it could hide
    // a wrong flip or turn.
    for (int32_t y = 0; y < 47; ++y)
      for (int32_t x = 0; x < 61; ++x)
        display.Row(y)[x] = (((x * 37 + y * 11) & 0xFF) << 24) |
                            static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 |
                            static_cast<uint32_t>((x ^ y) * 3);
    display.Release();
    struct View {
      float zoom, turns;
      uint32_t flipH, flipV;
    } views[] = {{1.3f, 0.1f, 1, 0}, {0.3f, 0.7f, 0, 1}, {1.7f, 0.0f, 1, 1}, {2.5f, 0.37f, 0, 0}};
    // The zooms lie above and below 1, and one view has no rotation, so the samplers for
    // enlarging, shrinking and unturned pictures get their share.
    for (const View& v : views) {
      canvas.SetFlipHorizontal(v.flipH);
      canvas.SetFlipVertical(v.flipV);
      canvas.SetZoom(v.zoom);
      canvas.SetRotation(v.turns);
      // The view's settings are complete before the updater is told of the change; the render that
      // follows must not use anything computed for the previous view.
      canvas.GetUpdater().SetShadowRebuild();
      canvas.GetUpdater().OnViewChanged(0);
      CImage image(120, 90);
      Must(canvas.GetUpdater().RenderDirty(IRect{0, 0, 120, 90}, &image));
      CImNav pixels(&image);
      for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 120; ++x) PutU32(out, pixels.Row(y)[x]);
    }
  }
  (void)parent.RemoveChild(&view, 0);
  return out;
}

// The drawing above with the font engine, a font pool and a font source of the one file.
Bytes TextLine() {
  if (InitFontEngine() != 0) return {};
  SetTextGamma(1.0f);
  // The pools and the set are locals reached through a global pointer, so that pointer has to be
  // cleared before this function returns.
  CResourcePool pools[kResourcePoolCount];
  AppResourceSet set;
  set.pools = pools;
  SetAppResources(&set);
  gCArray<gCString> paths;
  // Uses one given font file, so the fonts installed on the machine don't affect the result. If
  // the path can't be added or the source can't be made, source stays null and the clean-up below
  // still runs.
  SystemFontSource* source = paths.Add(Text(KOLVANE_DEJAVU_SANS)) == 0
                                 ? SystemFontSource::CreateFromFiles(paths)
                                 : nullptr;
  SetSystemFontSource(source);
  const Bytes out = source ? DrawnLines() : Bytes{};
  // The order matters: the pools are emptied while the font source and engine still exist, then
  // the global pointers are cleared, then the source is deleted, and the engine goes last.
  for (CResourcePool& pool : pools) pool.RemoveAll();
  SetAppResources(nullptr);
  SetSystemFontSource(nullptr);
  delete source;
  ShutdownFontEngine();
  return out;
}

// A painting rendered in bands, with the canvas lighting on (lights, light map, sparkles and
// their glow) or off: the display pixels, little-endian.
Bytes RenderedPainting(uint32_t lighting) {
  CCanvas canvas;
  // lightMap is declared before the renderer, which is given its address, so it is still there
  // when the renderer is destroyed.
  CImage8 grain, lightMap;
  Must(renderpaintings::MakeScene(canvas, 80, 60, grain, renderpaintings::Options{}));
  CKV3Renderer renderer;
  Must(renderer.InstallDefaultLights());
  renderpaintings::MakeLightMap(lightMap);
  renderer.SetLightMap(&lightMap);
  // The scene, lights and light map are the same for both values, so the two files made from this
  // function differ by the lighting switch alone.
  renderer.SetLighting(lighting);
  CImage image;
  Must(renderer.RenderTiles(&image, &canvas, 1, 0, -1, nullptr, 0));
  CImNav nav(&image);
  Bytes out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(nav.Row(y)[x] >> shift));
  return out;
}

// A lit, shadowed, recoloured sticker of every slot drawn on eight workers' bands, then its
// sheet record (with the preview PNG it builds): the pixels little-endian, then the bytes.
Bytes StickerDrawing() {
  InstallImageCodecs();
  Must(EnumerateImageCodecs());
  CStickerSheet sheet;
  // Calls value with the pixel's distance from the centre of a 48 x 48 image: pixels 23 and 24
  // give -0.5 and 0.5, so the shape is symmetrical. A 32-bit image takes the whole value, any
  // other its low byte.
  auto paint = [](CImageBase* image, auto value) {
    CImNavBase nav(image, nullptr);
    for (int32_t y = 0; y < image->GetHeight(); ++y)
      for (int32_t x = 0; x < image->GetWidth(); ++x) {
        const uint32_t v = value(x - 23.5, y - 23.5);
        if (image->GetBitsPerPixel() == 32)
          reinterpret_cast<uint32_t*>(nav.RowBytes(y))[x] = v;
        else
          nav.RowBytes(y)[x] = static_cast<uint8_t>(v);
      }
  };
  auto disc = [](double x, double y) -> uint32_t {
    return x * x + y * y < 22.0 * 22.0 ? 0xFFC08030u : 0u;
  };
  // A height that is 0 from radius 22 outwards and rises by 32 a pixel inwards until it is held at
  // 255, near radius 14. At radius 20 it is 2 * 32 = 64.
  auto bevel = [](double x, double y) -> uint32_t {
    return static_cast<uint32_t>(std::clamp((22.0 - std::sqrt(x * x + y * y)) * 32.0, 0.0, 255.0));
  };
  auto full = [](double x, double y) -> uint32_t {
    return x * x + y * y < 22.0 * 22.0 ? 255u : 0u;
  };
  // Fills slots 0 to 3 and 4 to 7 with the same four shapes. The images are new for each group and
  // are painted before they are handed to the sheet; this function doesn't delete them.
  for (const int32_t base : {0, 4}) {
    CImageBase* images[4] = {new CImage(48, 48), new CImage8(48, 48), new CImage8(48, 48),
                             new CImage8(48, 48)};
    paint(images[0], disc);
    paint(images[1], bevel);
    paint(images[2], full);
    paint(images[3], full);
    for (int32_t i = 0; i < 4; ++i) Must(sheet.SetStickerImage(0, base + i, images[i]));
  }
  sheet.SetStickerSize({48, 48});
  sheet.SetSheetSize({48, 48});
  sheet.SetGrid({1, 1});
  uint8_t id[16];
  // A fixed id, 0, 11, 22 and so on up to 165, so the stored record is the same on each run.
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(i * 11);
  sheet.SetId(id);
  CImage8 lightMap;
  renderpaintings::MakeLightMap(lightMap);
  CKV3Renderer renderer;
  Must(renderer.InstallDefaultLights());
  renderer.SetLightMap(&lightMap);
  // The renderer is a local set as a global, so the setting is cleared again before the return.
  SetStickerRenderer(&renderer);
  WorkerJob::SetThreading(1);
  // The bands may finish in any order, so the pixels must not depend on it. The count goes back to
  // 1 straight after the drawing.
  WorkerJob::SetWorkerCount(8);
  PlacedSticker placed;
  placed.sheet = &sheet;
  placed.position = {40.25f, 31.5f};
  placed.rotation = 0.13f;
  placed.scale = 1.3f;
  placed.hueShift = 0.1f;
  placed.opacity = 0.9f;
  placed.shadowBlur = 2.5f;
  Must(DrawStickerImage(&placed, 0));
  WorkerJob::SetWorkerCount(1);
  Bytes out;
  // The pixels are read after DrawStickerImage, which makes placed.image. The navigator is
  // released before the sheet is written.
  CImNav nav(placed.image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(nav.Row(y)[x] >> shift));
  nav.Release();
  gCMemFile file;
  Must(sheet.Write(&file, false));
  out.insert(out.end(), file.GetData(), file.GetData() + file.GetSize());
  SetStickerRenderer(nullptr);
  renderer.SetLightMap(nullptr);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // The initialisers run from top to bottom, so the bytes of all items are in memory before the
  // first file is opened. Some builders change settings shared by the whole program, such as
  // folders, codecs and worker counts, so the order of the entries is part of the result.
  struct Item {
    const char* name;
    Bytes bytes;
  } items[] = {
      {"numbers.bin", NumberTexts()},
      {"conversions.bin", Conversions()},
      {"stream-values.bin", StreamValues()},
      {"records.bin", Records()},
      {"paths.bin", Paths()},
      {"image-files.bin", ImageFiles()},
      {"text-line.bin", TextLine()},
      {"paint-colours.bin", PaintColours()},
      {"paint-cells.bin", PaintCells()},
      {"adjusted-cells.bin", AdjustedCells()},
      {"layer-records.bin", LayerRecords()},
      {"manager-records.bin", ManagerRecords()},
      {"render-lit.bin", RenderedPainting(1)},
      {"render-flat.bin", RenderedPainting(0)},
      {"canvas-views.bin", CanvasViews()},
      {"stickers.bin", StickerDrawing()},
  };
  // Stops at the first file that can't be written and leaves the earlier ones in place. The exit
  // code is then 1, as after a failed step, while a wrong command line gives 2.
  for (const Item& item : items) {
    if (!WriteFile(dir, item.name, item.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), item.name);
      return 1;
    }
  }
  return 0;
}
