// Writes a fixed set of stored bytes with the framework's own writers into a folder. Both
// builds (64- and 32-bit) run it and their folders must match byte for byte: nothing we store
// may depend on the size of long, pointers or wchar_t, or on how a build rounds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/gCString.h"

namespace {

using Bytes = std::vector<uint8_t>;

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
  const float reals[] = {0.0f,   -0.0f,       1.0f,     0.1f,     1.0f / 3.0f, 123456.789f,
                         1e-7f,  3.4028235e38f, 1e20f,  -2.5e-12f, 0.7f,       65535.5f,
                         float(M_PI), float(std::sqrt(2.0))};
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
    s.FromFloat(r, 3);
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
  s.AssignAnsi(all.c_str());
  PutUtf16(out, s);
  PutBytes(out, s.ToAnsi());
  PutBytes(out, s.ToUtf8());
  const char* utf8[] = {"Kolvane", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8", "bad \xFF\xFE bytes",
                        ""};
  for (const char* u : utf8) {
    s.AssignUtf8(u);
    PutUtf16(out, s);
    PutBytes(out, s.ToUtf8());
    PutBytes(out, s.ToAnsi());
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
  };
  for (const Item& item : items) {
    if (!WriteFile(dir, item.name, item.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), item.name);
      return 1;
    }
  }
  return 0;
}
