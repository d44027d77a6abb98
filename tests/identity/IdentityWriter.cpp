// Writes a fixed set of stored bytes with the framework's own writers into a folder. Both
// builds (64- and 32-bit) run it and their folders must match byte for byte: nothing we store
// may depend on the size of long, pointers or wchar_t, or on how a build rounds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both builds' bytes are compared: a step that fails must stop the writer, never write less.
void Must(gCStatus status) {
  if (status == kStatusOk) return;
  std::fprintf(stderr, "a writing step failed with status %u\n", static_cast<unsigned>(status));
  std::exit(1);
}

bool WriteFile(const std::string& dir, const char* name, const Bytes& bytes) {
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void PutUtf16(Bytes& out, const gCString& s) {
  for (int64_t i = 0; i < s.GetLength(); ++i) {
    char16_t c = s.CharAt(i);
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0x0D);
  out.push_back(0);
  out.push_back(0x0A);
  out.push_back(0);
}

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
  const int32_t ints[] = {0, 1, -1, 2147483647, -2147483647 - 1, 1000000, -42};
  for (int32_t i : ints) PutUtf16(out, gCString::FromInt(i));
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
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  Must(s.AssignAnsi(all.c_str()));
  PutUtf16(out, s);
  PutBytes(out, s.ToAnsi());
  PutBytes(out, s.ToUtf8());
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
  Must(WriteChunkInt64(&m, 0x69363430u, int64_t{1} << 40));
  Must(WriteChunkString(&m, 0x6e616d65u, Text("Layer \xC3\xA9t\xC3\xA9")));
  ChunkSizePatch outer, inner;
  Must(BeginChunk(&m, 0x6c61796fu, &outer));
  Must(WriteChunkInt32(&m, 0x6f706163u, 255));
  Must(BeginChunk(&m, 0x70747320u, &inner));
  IPoint pt{12, -34};
  Must(WriteChunkIPoint(&m, 0x70743031u, &pt));
  float v3[3] = {0.25f, 0.5f, 0.75f};
  Must(WriteChunkFloat3(&m, 0x72676230u, v3));
  Must(EndChunk(&m, inner));
  uint8_t raw[5] = {1, 2, 3, 4, 5};
  Must(WriteChunk(&m, 0x72617720u, raw, 5));
  Must(EndChunk(&m, outer));
  return StreamBytes(m);
}

// Path texts as the path classes build them, one UTF-16 line each.
Bytes Paths() {
  Bytes out;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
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
  };
  for (const Item& item : items) {
    if (!WriteFile(dir, item.name, item.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), item.name);
      return 1;
    }
  }
  return 0;
}
