#pragma once
// Writers of filter modules' property lists and of small ELF files that carry them in a ".pipl"
// section, for the plug-in tests and fuzz seeds. A list is {0 (u16), 0 (u32), count (i32),
// properties}; a property is {vendor, key, id, length, data padded to 4}; the section holds
// each list after its byte length (u32), padded to 4. Codes are u32 values stored little-endian.
//
// C sources of fixture modules include this too: KV_PIPL_FILTER lays out one such list, with
// its length, in the module's own ".pipl" section, from string literals.

#define KV_PIPL_CODE(a, b, c, d) \
  ((unsigned int)(a) << 24 | (unsigned int)(b) << 16 | (unsigned int)(c) << 8 | (unsigned int)(d))
#define KV_PIPL_PAD(text) ((4 - sizeof(text) % 4) % 4)
#define KV_PIPL_HEADER(key, length) \
  KV_PIPL_CODE('8', 'B', 'I', 'M'), key, 0u, (unsigned int)(length)

// The fields and values of a list's header and of the properties every fixture filter has:
// kind "8BFM", version 1, grayscale and RGB, a category and a name (length byte and text) and
// an entry point (NUL-ended). The layout is packed: the list's header of 10 bytes leaves every
// property off a 4-byte boundary, and the section pads the list to 4.
#define KV_PIPL_COMMON_FIELDS(category, name, entry)       \
  unsigned int size;                                       \
  unsigned short zero16;                                   \
  unsigned int zero32, count;                              \
  unsigned int kindHeader[4], kind;                        \
  unsigned int versHeader[4], vers;                        \
  unsigned int modeHeader[4];                              \
  unsigned char mode[4];                                   \
  unsigned int catgHeader[4];                              \
  unsigned char catgLength;                                \
  char catg[sizeof(category) - 1 + KV_PIPL_PAD(category)]; \
  unsigned int nameHeader[4];                              \
  unsigned char nameLength;                                \
  char name_[sizeof(name) - 1 + KV_PIPL_PAD(name)];        \
  unsigned int entryHeader[4];                             \
  char entry_[sizeof(entry) + KV_PIPL_PAD(entry)];
#define KV_PIPL_COMMON_VALUES(ident, properties, category, name, entry)                           \
  sizeof(ident) - 6, 0, 0, properties, {KV_PIPL_HEADER(KV_PIPL_CODE('k', 'i', 'n', 'd'), 4)},     \
      KV_PIPL_CODE('8', 'B', 'F', 'M'), {KV_PIPL_HEADER(KV_PIPL_CODE('v', 'e', 'r', 's'), 4)}, 1, \
      {KV_PIPL_HEADER(KV_PIPL_CODE('m', 'o', 'd', 'e'), 4)}, {0x50, 0, 0, 0},                     \
      {KV_PIPL_HEADER(KV_PIPL_CODE('c', 'a', 't', 'g'), sizeof(category))}, sizeof(category) - 1, \
      category, {KV_PIPL_HEADER(KV_PIPL_CODE('n', 'a', 'm', 'e'), sizeof(name))},                 \
      sizeof(name) - 1, name, {KV_PIPL_HEADER(KV_PIPL_CODE('8', '6', '6', '4'), sizeof(entry))},  \
      entry

// One filter with those six properties.
#define KV_PIPL_FILTER(ident, category, name, entry)                        \
  __attribute__((section(".pipl"), used,                                    \
                 aligned(4))) static const struct __attribute__((packed)) { \
    KV_PIPL_COMMON_FIELDS(category, name, entry)                            \
    unsigned char listPad[2];                                               \
  } ident = {KV_PIPL_COMMON_VALUES(ident, 6, category, name, entry), {0, 0}}

// The same filter with a case table ("fici", 28 bytes: input handling, output handling and two
// flag bytes for each of the cases 1 to 7) given as the trailing arguments.
#define KV_PIPL_FILTER_CASES(ident, category, name, entry, ...)             \
  __attribute__((section(".pipl"), used,                                    \
                 aligned(4))) static const struct __attribute__((packed)) { \
    KV_PIPL_COMMON_FIELDS(category, name, entry)                            \
    unsigned int ficiHeader[4];                                             \
    signed char fici[28];                                                   \
    unsigned char listPad[2];                                               \
  } ident = {KV_PIPL_COMMON_VALUES(ident, 7, category, name, entry),        \
             {KV_PIPL_HEADER(KV_PIPL_CODE('f', 'i', 'c', 'i'), 28)},        \
             {__VA_ARGS__},                                                 \
             {0, 0}}

#ifdef __cplusplus
#include <cstdint>
#include <string>
#include <vector>

namespace pipltest {

constexpr uint32_t Code(const char (&c)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8 | static_cast<uint8_t>(c[3]);
}

inline void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Put64(std::vector<uint8_t>* out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}
inline void Pad4(std::vector<uint8_t>* out) {
  while (out->size() % 4) out->push_back(0);
}

struct Property {
  uint32_t key;
  std::vector<uint8_t> data;
  uint32_t vendor = Code("8BIM");
  // When set, the length field says this instead of the data's size.
  int64_t statedLength = -1;
};

inline std::vector<uint8_t> CodeData(uint32_t code) {
  std::vector<uint8_t> d;
  Put32(&d, code);
  return d;
}
inline std::vector<uint8_t> U32Data(uint32_t v) { return CodeData(v); }
// A length byte and the text.
inline std::vector<uint8_t> PascalData(const std::string& text) {
  std::vector<uint8_t> d{static_cast<uint8_t>(text.size())};
  d.insert(d.end(), text.begin(), text.end());
  return d;
}
inline std::vector<uint8_t> CData(const std::string& text) {
  std::vector<uint8_t> d(text.begin(), text.end());
  d.push_back(0);
  return d;
}

// The usual filter: kind, version 1, grayscale and RGB modes, category, name and entry point.
inline std::vector<Property> FilterProperties(const std::string& category, const std::string& name,
                                              const std::string& entry = "PluginMain") {
  return {{Code("kind"), CodeData(Code("8BFM"))}, {Code("vers"), U32Data(1)},
          {Code("mode"), {0x50, 0, 0, 0}},        {Code("catg"), PascalData(category)},
          {Code("name"), PascalData(name)},       {Code("8664"), CData(entry)}};
}

inline std::vector<uint8_t> MakeList(const std::vector<Property>& properties,
                                     int64_t statedCount = -1) {
  std::vector<uint8_t> out;
  Put16(&out, 0);
  Put32(&out, 0);
  Put32(&out, static_cast<uint32_t>(statedCount >= 0 ? statedCount : int64_t(properties.size())));
  for (const Property& p : properties) {
    Put32(&out, p.vendor);
    Put32(&out, p.key);
    Put32(&out, 0);
    Put32(&out,
          static_cast<uint32_t>(p.statedLength >= 0 ? p.statedLength : int64_t(p.data.size())));
    out.insert(out.end(), p.data.begin(), p.data.end());
    // Padded from the data's start: the list's header leaves properties off a 4-byte boundary.
    out.resize(out.size() + (4 - p.data.size() % 4) % 4, 0);
  }
  return out;
}

inline std::vector<uint8_t> MakeSection(const std::vector<std::vector<uint8_t>>& lists) {
  std::vector<uint8_t> out;
  for (const auto& list : lists) {
    Put32(&out, static_cast<uint32_t>(list.size()));
    out.insert(out.end(), list.begin(), list.end());
    Pad4(&out);
  }
  return out;
}

struct ElfLayout {
  bool wide = sizeof(void*) == 8;
  uint16_t machine = sizeof(void*) == 8 ? 62 : 3;
  uint16_t type = 3;
  std::string sectionName = ".pipl";
  // Bytes of filler before the section, to make a module of a given size.
  size_t filler = 0;
};

// A shared object with the sections null, ".text" (the filler), the named one and the name table.
inline std::vector<uint8_t> MakeElf(const std::vector<uint8_t>& section,
                                    const ElfLayout& layout = {}) {
  const bool w = layout.wide;
  const uint32_t headerSize = w ? 64 : 52, entrySize = w ? 64 : 40;
  std::string names =
      std::string(1, '\0') + ".text" + '\0' + layout.sectionName + '\0' + ".shstrtab" + '\0';
  const uint32_t textName = 1, sectionName = 7,
                 namesName = static_cast<uint32_t>(8 + layout.sectionName.size());
  std::vector<uint8_t> out;
  out.insert(out.end(), {0x7f, 'E', 'L', 'F', uint8_t(w ? 2 : 1), 1, 1, 0});
  out.resize(16, 0);
  Put16(&out, layout.type);
  Put16(&out, layout.machine);
  Put32(&out, 1);
  const uint64_t textOffset = headerSize, sectionOffset = textOffset + layout.filler;
  const uint64_t namesOffset = sectionOffset + section.size();
  const uint64_t tableOffset = (namesOffset + names.size() + 7) & ~uint64_t{7};
  if (w) {
    Put64(&out, 0), Put64(&out, 0), Put64(&out, tableOffset);
  } else {
    Put32(&out, 0), Put32(&out, 0), Put32(&out, static_cast<uint32_t>(tableOffset));
  }
  Put32(&out, 0);
  Put16(&out, headerSize), Put16(&out, 0), Put16(&out, 0);
  Put16(&out, entrySize), Put16(&out, 4), Put16(&out, 3);
  out.resize(textOffset, 0);
  out.resize(sectionOffset, 0x90);
  out.insert(out.end(), section.begin(), section.end());
  out.insert(out.end(), names.begin(), names.end());
  out.resize(tableOffset, 0);
  auto entry = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    Put32(&out, name), Put32(&out, type);
    if (w) {
      Put64(&out, 0), Put64(&out, 0), Put64(&out, offset), Put64(&out, size);
      Put32(&out, 0), Put32(&out, 0), Put64(&out, 1), Put64(&out, 0);
    } else {
      Put32(&out, 0), Put32(&out, 0), Put32(&out, static_cast<uint32_t>(offset));
      Put32(&out, static_cast<uint32_t>(size));
      Put32(&out, 0), Put32(&out, 0), Put32(&out, 1), Put32(&out, 0);
    }
  };
  entry(0, 0, 0, 0);
  entry(textName, 1, textOffset, layout.filler);
  entry(sectionName, 1, sectionOffset, section.size());
  entry(namesName, 3, namesOffset, names.size());
  return out;
}

}  // namespace pipltest

#endif  // __cplusplus
