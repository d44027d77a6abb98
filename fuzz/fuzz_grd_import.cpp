// Reads arbitrary bytes as a Photoshop gradient file. No input may crash, hang or allocate
// beyond what the bytes hold; every point read lies in 0..1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/gradients/PhotoshopGradients.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

struct Big {
  std::vector<uint8_t> bytes;
  Big& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Big& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  Big& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  Big& Code(const char* c) { return U8(c[0]).U8(c[1]).U8(c[2]).U8(c[3]); }
  Big& Key(const char* c) { return U32(0).Code(c); }
  Big& Text(const char* t) {
    U32(static_cast<uint32_t>(std::char_traits<char>::length(t)));
    for (; *t; ++t) U16(static_cast<uint8_t>(*t));
    return *this;
  }
  Big& Object(const char* c, uint32_t n) { return Code("Objc").Text("").Key(c).U32(n); }
  Big& Long(const char* k, uint32_t v) { return Key(k).Code("long").U32(v); }
};

// The gradients these layouts hold are written here by hand: nothing of ours writes the format.
void WriteSeeds() {
  Big v3;
  v3.Code("8BGR").U16(3).U16(1).U8(2).U8('A').U8('b').U16(1);
  v3.U32(0).U32(50).U16(1).U16(100).U16(200).U16(300).U16(0).U16(1);
  v3.U16(1).U32(4096).U32(50).U16(128).U32(0).U16(0);
  WriteFuzzSeed("v3", v3.bytes);
  Big v5;
  v5.Code("8BGR").U16(5).U32(16).Text("").Key("null").U32(1).Key("GrdL").Code("VlLs").U32(1);
  v5.Object("Grdn", 1).Key("Grad").Object("Grdn", 4);
  v5.Key("Nm  ").Code("TEXT").Text("Seed");
  v5.Key("GrdF").Code("enum").Key("GrdF").Key("CstS");
  v5.Key("Clrs").Code("VlLs").U32(1).Object("Clrt", 2);
  v5.Key("Clr ").Code("Objc").Text("").Key("Grsc").U32(1).Key("Gry ").Code("doub").U32(0).U32(0);
  v5.Long("Lctn", 2048);
  v5.Key("Trns").Code("VlLs").U32(1).Object("TrnS", 1).Key("Opct").Code("UntF").Code("#Prc");
  v5.U32(0x40490000u).U32(0);
  WriteFuzzSeed("v5", v5.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  uint32_t signature = 0;
  (void)in.ReadUInt32BE(&signature);
  gCArray<CGradientDef> read;
  (void)ReadPhotoshopGradients(&in, &read, signature);
  for (const CGradientDef& gradient : read) {
    for (const KVGradientPoint& p : gradient.ColourPoints())
      if (!(p.position >= 0.0f && p.position <= 1.0f && p.red >= 0.0f && p.red <= 1.0f))
        __builtin_trap();
    for (const KVAlphaPoint& p : gradient.AlphaPoints())
      if (!(p.alpha >= 0.0f && p.alpha <= 1.0f)) __builtin_trap();
  }
  return 0;
}
