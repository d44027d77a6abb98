/*
 * Converts widget trees between JSON and the binary payloads of manifest blocks, and checks that
 * the widgets of a whole manifest fit together. Parsing flattens a tree into a list of blocks,
 * parent before children, and Encode turns each into bytes. Decoding reads those bytes back into
 * the same chunk form, which both the checks and the JSON dump work from. The chunk tables decide
 * in both directions what payload a tag carries, so a tag they do not list is refused.
 */
#include "tools/respack/WidgetSource.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "framework/core/gCString.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/WidgetFactory.h"
#include "tools/respack/SourceText.h"

namespace {

using Json = nlohmann::ordered_json;

// PutText ends a text with this unit and a NUL, and Reader::Text insists on it and strips it, so
// the two must change together.
constexpr char16_t kDroppedUnit = 0x000D;

std::string Utf8(const std::u16string& text) {
  gCString s;
  (void)s.AssignN(text.data(), static_cast<int64_t>(text.size()));  // fails only without memory
  return s.ToUtf8().CStr();
}

// A NUL makes the result false even though the output has been filled by then, so callers must go
// by the result.
bool ToUtf16(const std::string& utf8, std::u16string* out) {
  gCString s;
  if (s.AssignUtf8(utf8.c_str(), static_cast<int64_t>(utf8.size())) != 0) return false;
  out->assign(s.Text(), static_cast<size_t>(s.GetLength()));
  return utf8.find('\0') == std::string::npos;
}

// The first character ends up in the highest byte: "abcd" gives 0x61626364. Only printable ASCII
// is taken, so a tag can be shown as text.
bool ParseFourCC(const std::string& text, uint32_t* tag) {
  if (text.size() != 4) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    value = value << 8 | static_cast<unsigned char>(c);
  }
  *tag = value;
  return true;
}

// ---- Bytes ----

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01. A tag therefore appears with its
  // characters reversed in the bytes.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// "Hi" becomes 48 00 69 00 0D 00 00 00: the units low byte first, then the two closing units. An
// empty text still takes four bytes.
void PutText(std::vector<unsigned char>& out, const std::u16string& text) {
  for (char16_t u : text) {
    out.push_back(static_cast<unsigned char>(u & 0xFF));
    out.push_back(static_cast<unsigned char>(u >> 8));
  }
  // The unit the readers drop, then the end.
  for (char16_t u : {kDroppedUnit, char16_t{0}}) {
    out.push_back(static_cast<unsigned char>(u & 0xFF));
    out.push_back(static_cast<unsigned char>(u >> 8));
  }
}

// The block's kind and its chunk tags must be known to the tables, since both lookups are used
// without a check. TreeParser refuses unknown ones before a block gets here.
std::vector<unsigned char> Encode(const WidgetSourceBlock& block) {
  std::vector<unsigned char> chunks;
  for (const WidgetSourceChunk& chunk : block.chunks) {
    PutU32(chunks, chunk.tag);
    const WidgetChunkSpec* spec = FindChunk(FindWidgetKind(block.kind)->chunks, chunk.tag);
    switch (spec->payload) {
      case WidgetChunkPayload::kU32:
      case WidgetChunkPayload::kI32:
      case WidgetChunkPayload::kFloat:
        // Signed numbers and floats are already held as their bits in the word, so the three types
        // share one write.
        PutU32(chunks, chunk.word);
        break;
      case WidgetChunkPayload::kText:
        PutText(chunks, chunk.text);
        break;
      case WidgetChunkPayload::kHierarchy:
        // The child count comes first, because the list has no end mark; each child is then its
        // name and its kind.
        PutU32(chunks, static_cast<uint32_t>(chunk.children.size()));
        for (const auto& [name, kind] : chunk.children) {
          PutText(chunks, name);
          PutU32(chunks, kind);
        }
        break;
      case WidgetChunkPayload::kEffectRecord:
        for (uint32_t word : chunk.effect) PutU32(chunks, word);
        break;
    }
  }
  std::vector<unsigned char> payload;
  // The size counts the chunks only, not its own four bytes. DecodeWidgetBlock holds the payload
  // to exactly this.
  PutU32(payload, static_cast<uint32_t>(chunks.size()));
  payload.insert(payload.end(), chunks.begin(), chunks.end());
  return payload;
}

// A cursor over a block's payload. It keeps a reference to the bytes, so the vector must outlive
// it, and the payload must have at least four bytes, because reading starts behind the size word.
class Reader {
 public:
  Reader(const std::vector<unsigned char>& bytes, size_t end) : bytes_(bytes), end_(end) {}
  bool U32(uint32_t* v) {
    // The position never passes the end, so the unsigned difference is the number of bytes left
    // and cannot wrap.
    if (end_ - at_ < 4) return false;
    *v = 0;
    // The bytes are stored lowest first, so they are gathered from the last one down.
    for (int i = 3; i >= 0; --i) *v = *v << 8 | bytes_[at_ + static_cast<size_t>(i)];
    at_ += 4;
    return true;
  }
  // Units up to a NUL; false when the block ends first or the dropped unit is not ours.
  bool Text(std::u16string* text) {
    text->clear();
    for (;;) {
      if (end_ - at_ < 2) return false;
      const char16_t u = static_cast<char16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
      at_ += 2;
      if (u == 0) break;
      text->push_back(u);
    }
    // A text that ends without the extra unit could not be packed back into the same bytes,
    // because PutText would add it.
    if (text->empty() || text->back() != kDroppedUnit) return false;
    text->pop_back();
    return true;
  }
  bool AtEnd() const { return at_ == end_; }

 private:
  const std::vector<unsigned char>& bytes_;
  size_t end_;
  // Starts after the block size, which DecodeWidgetBlock reads by itself.
  size_t at_ = 4;
};

// ---- JSON to chunks ----

class TreeParser {
 public:
  TreeParser(const std::string& name, std::vector<WidgetSourceBlock>* out)
      : name_(name), out_(out) {}

  bool Widget(const Json& json, const std::string& where, std::string* error) {
    error_ = error;
    if (!json.is_object()) return Fail(where, "a widget is an object");
    // Unknown keys are refused, so a misspelt key is reported as itself and not passed over.
    for (const auto& [key, value] : json.items()) {
      if (key != "kind" && key != "id" && key != "name" && key != "chunks") {
        return Fail(where, "unknown key '" + key + "'");
      }
    }
    WidgetSourceBlock block;
    // The test for presence comes first, because operator[] on a const JSON object may not be
    // given a missing key.
    if (!json.contains("kind") || !json["kind"].is_string() ||
        !ParseFourCC(json["kind"].get<std::string>(), &block.kind) || !IsWidgetKind(block.kind)) {
      return Fail(where, "'kind' must be a widget kind the factory builds");
    }
    if (!json.contains("id") || !U32Value(json["id"], &block.id)) {
      return Fail(where, "'id' must be a u32");
    }
    gCString name;
    if (!json.contains("name") || !json["name"].is_string() ||
        !ToUtf16(json["name"].get<std::string>(), &block.name) ||
        name.AssignN(block.name.data(), static_cast<int64_t>(block.name.size())) != 0 ||
        block.name.empty() || !IsStorableFieldText(name)) {
      return Fail(where, "'name' must be a text that can be stored, not empty");
    }
    // From here on the error path names the widget, so a fault deep in a tree reads like a chain
    // of names.
    const std::string here = where + " '" + Utf8(block.name) + "'";
    // The place is taken before the chunks are read, so a parent precedes its children in the
    // list: a root gets slot 0 and its first inline child slot 1. An index is kept, not a
    // reference, because the children's blocks may make the vector move.
    const size_t slot = out_->size();
    out_->push_back(WidgetSourceBlock{});
    if (!json.contains("chunks") || !json["chunks"].is_array()) {
      return Fail(here, "'chunks' must be a list");
    }
    const WidgetChunkTable* table = FindWidgetKind(block.kind)->chunks;
    for (const Json& chunk : json["chunks"]) {
      WidgetSourceChunk parsed;
      if (!Chunk(chunk, table, here, &parsed)) return false;
      block.chunks.push_back(std::move(parsed));
    }
    // The readers fail on an empty block: it has no first tag.
    if (block.chunks.empty()) return Fail(here, "a widget needs at least one chunk");
    (*out_)[slot] = std::move(block);
    return true;
  }

 private:
  bool Fail(const std::string& where, const std::string& what) {
    *error_ = name_ + ": " + where + ": " + what;
    return false;
  }

  static bool U32Value(const Json& v, uint32_t* out) {
    // The JSON parser stores whole numbers without a sign as unsigned, so -1 and 1.0 do not pass
    // here. JSON has no hex numbers, so hex is taken as a string such as "0x10".
    if (v.is_number_unsigned()) {
      const uint64_t n = v.get<uint64_t>();
      if (n > 0xFFFFFFFFu) return false;
      *out = static_cast<uint32_t>(n);
      return true;
    }
    if (v.is_string()) return ParseU32(v.get<std::string>(), out);
    return false;
  }
  // The word keeps the signed value's bits: -1 is held as 0xFFFFFFFF.
  static bool I32Value(const Json& v, uint32_t* out) {
    if (!v.is_number_integer()) return false;
    const int64_t n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return false;
    *out = static_cast<uint32_t>(static_cast<int32_t>(n));
    return true;
  }
  static bool F32Value(const Json& v, uint32_t* out) {
    if (v.is_number()) {
      const double d = v.get<double>();
      // The bound is the largest finite float. A double beyond it has no defined conversion to
      // float, so it is refused before the cast.
      if (!std::isfinite(d) || std::fabs(d) > 3.4028234663852886e38) return false;
      *out = std::bit_cast<uint32_t>(static_cast<float>(d));
      return true;
    }
    if (!v.is_string()) return false;
    const std::string text = v.get<std::string>();
    // Exact bits, for values a JSON number cannot carry: "f32:0x7FC00000" is a NaN. The length is
    // 4 for "f32:", 2 for "0x" and 8 digits, and the part passed on keeps its "0x" so that it is
    // parsed as hex.
    if (text.size() != 14 || text.compare(0, 6, "f32:0x") != 0) return false;
    return ParseU32(text.substr(4), out);
  }

  bool Chunk(const Json& json, const WidgetChunkTable* table, const std::string& where,
             WidgetSourceChunk* chunk) {
    if (!json.is_object() || !json.contains("tag") || !json["tag"].is_string() ||
        !ParseFourCC(json["tag"].get<std::string>(), &chunk->tag)) {
      return Fail(where, "a chunk is an object with a four-character 'tag'");
    }
    const std::string tagText = json["tag"].get<std::string>();
    // The tag decides the payload's type, so the JSON key is checked against the table and is not
    // free to choose.
    const WidgetChunkSpec* spec = FindChunk(table, chunk->tag);
    if (spec == nullptr)
      return Fail(where, "the kind's readers do not know the chunk '" + tagText + "'");
    const char* key = nullptr;
    switch (spec->payload) {
      case WidgetChunkPayload::kU32:
        key = "u32";
        break;
      case WidgetChunkPayload::kI32:
        key = "i32";
        break;
      case WidgetChunkPayload::kFloat:
        key = "f32";
        break;
      case WidgetChunkPayload::kText:
        key = "text";
        break;
      case WidgetChunkPayload::kHierarchy:
        key = "children";
        break;
      case WidgetChunkPayload::kEffectRecord:
        key = "effect";
        break;
    }
    // Two members, the tag and the expected key, leave no room for a second payload.
    if (json.size() != 2 || !json.contains(key)) {
      return Fail(where, "chunk '" + tagText + "' takes one '" + key + "' payload");
    }
    const Json& value = json[key];
    bool ok = true;
    switch (spec->payload) {
      case WidgetChunkPayload::kU32:
        ok = U32Value(value, &chunk->word);
        break;
      case WidgetChunkPayload::kI32:
        ok = I32Value(value, &chunk->word);
        break;
      case WidgetChunkPayload::kFloat:
        ok = F32Value(value, &chunk->word);
        break;
      case WidgetChunkPayload::kText:
        // The readers end a text at its first NUL.
        if (value.is_string() && value.get<std::string>().find('\0') != std::string::npos) {
          return Fail(where, "chunk '" + tagText + "' holds a NUL");
        }
        ok = value.is_string() && ToUtf16(value.get<std::string>(), &chunk->text);
        break;
      case WidgetChunkPayload::kHierarchy:
        // Children and Effect word their own errors, so their result is returned directly and does
        // not pass through the general message below.
        return Children(value, where, chunk);
      case WidgetChunkPayload::kEffectRecord:
        return Effect(value, where, chunk);
    }
    if (!ok) return Fail(where, "chunk '" + tagText + "' has a payload of the wrong type");
    return true;
  }

  bool Children(const Json& list, const std::string& where, WidgetSourceChunk* chunk) {
    if (!list.is_array()) return Fail(where, "'children' must be a list");
    for (const Json& child : list) {
      // A child with "ref" only points to a block by name and kind and adds no block. Whether that
      // block exists is left to CheckWidgetBlocks, which sees the whole manifest.
      if (child.is_object() && child.contains("ref")) {
        uint32_t kind = 0;
        std::u16string name;
        if (child.size() != 2 || !child["ref"].is_string() ||
            !ToUtf16(child["ref"].get<std::string>(), &name) || !child.contains("kind") ||
            !child["kind"].is_string() || !ParseFourCC(child["kind"].get<std::string>(), &kind)) {
          return Fail(where, "a reference is { \"ref\": name, \"kind\": kind }");
        }
        chunk->children.emplace_back(std::move(name), kind);
        continue;
      }
      // Widget takes the child's slot before it adds any deeper blocks, so the child sits at this
      // index however many descendants follow it.
      const size_t first = out_->size();
      if (!Widget(child, where + " >", error_)) return false;
      chunk->children.emplace_back((*out_)[first].name, (*out_)[first].kind);
    }
    return true;
  }

  bool Effect(const Json& json, const std::string& where, WidgetSourceChunk* chunk) {
    const WidgetEffectRecordLayout* layout = FindEffectRecordLayout(chunk->tag);
    if (layout == nullptr || !json.is_object()) return Fail(where, "an effect is an object");
    // With the counts equal and each field of the layout looked up below, an extra or misspelt key
    // cannot go unnoticed.
    if (json.size() != static_cast<size_t>(layout->count)) {
      return Fail(where, "an effect record names every field of its kind, and only those");
    }
    // The words are stored in the layout's order, whatever order the JSON keys have, since the
    // binary record has no field names.
    for (int32_t i = 0; i < layout->count; ++i) {
      const EffectFieldSpec& field = layout->fields[i];
      if (!json.contains(field.name))
        return Fail(where, std::string("effect field '") + field.name + "' missing");
      const Json& v = json[field.name];
      uint32_t word = 0;
      bool ok = true;
      switch (field.type) {
        case EffectFieldType::kU32:
          ok = U32Value(v, &word);
          break;
        case EffectFieldType::kI32:
          ok = I32Value(v, &word);
          break;
        case EffectFieldType::kFloat:
          ok = F32Value(v, &word);
          break;
        case EffectFieldType::kPointList:
          if (!v.is_array()) return Fail(where, "'points' must be a list");
          // A point list takes a varying number of words: its count, then a colour and a location
          // per point. Two points add five words.
          chunk->effect.push_back(static_cast<uint32_t>(v.size()));
          for (const Json& point : v) {
            uint32_t colour = 0;
            uint32_t location = 0;
            if (!point.is_object() || point.size() != 2 || !point.contains("colour") ||
                !point.contains("location") || !U32Value(point["colour"], &colour) ||
                !F32Value(point["location"], &location)) {
              return Fail(where, "a point is { \"colour\": u32, \"location\": f32 }");
            }
            chunk->effect.push_back(colour);
            chunk->effect.push_back(location);
          }
          // The list has added its own words, so the single push at the loop's end must be
          // skipped.
          continue;
      }
      if (!ok)
        return Fail(where, std::string("effect field '") + field.name + "' has the wrong type");
      chunk->effect.push_back(word);
    }
    return true;
  }

  std::string name_;
  std::vector<WidgetSourceBlock>* out_;
  // Set at each entry to Widget. Children passes the same pointer down, so a nested call leaves it
  // unchanged.
  std::string* error_ = nullptr;
};

// ---- Checks ----

std::string BlockName(const WidgetSourceBlock& block) {
  return TagText(block.kind) + " '" + Utf8(block.name) + "'";
}

// "index|type|value" as the reader takes it, and the index the reader accepts.
bool ValidUserData(const std::u16string& text) {
  // In "3|int|42" the bars are at 1 and 5, which gives the index "3", the type "int" and the value
  // "42". Further bars would fall into the value and fail its number check.
  const size_t bar = text.find(u'|');
  if (bar == std::u16string::npos) return false;
  const size_t bar2 = text.find(u'|', bar + 1);
  if (bar2 == std::u16string::npos) return false;
  gCString index;
  gCString value;
  if (index.AssignN(text.data(), static_cast<int64_t>(bar)) != 0 ||
      value.AssignN(text.data() + bar2 + 1, static_cast<int64_t>(text.size() - bar2 - 1)) != 0) {
    return false;
  }
  // Decimal, or hexadecimal after an "x", as the reader converts it.
  const std::u16string digits = text.substr(0, bar);
  // Both "x5" and "0x5" count as hex, and the digits start after the 'x': at 1 in the first and at
  // 2 in the second.
  const bool hex = !digits.empty() && (digits[0] == u'x' || digits.rfind(u"0x", 0) == 0);
  const size_t first = hex ? digits.find(u'x') + 1 : 0;
  // Refuses an empty index and an 'x' with nothing behind it.
  if (first >= digits.size()) return false;
  for (size_t i = first; i < digits.size(); ++i) {
    const char16_t c = digits[i];
    const bool digit = c >= u'0' && c <= u'9';
    const bool letter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!digit && !(hex && letter)) return false;
  }
  if (index.ToInt() < 0 || index.ToInt() > 7) return false;
  const std::u16string type = text.substr(bar + 1, bar2 - bar - 1);
  if (type == u"int") return value.IsNumber();
  if (type != u"real") return false;
  const std::string ascii = value.ToAnsi().CStr();
  char* end = nullptr;
  (void)std::strtod(ascii.c_str(), &end);
  // The conversion has to use up the whole text, so "1.5a" is refused. The test for empty is
  // needed because there the end equals the start as well.
  return !ascii.empty() && end == ascii.c_str() + ascii.size();
}

// The first geometry field of an effect record (a radius, angle or centre) that is not a
// finite number, which the reader refuses; null when there is none.
const char* NonFiniteGeometry(const WidgetSourceChunk& chunk) {
  const WidgetEffectRecordLayout* layout = FindEffectRecordLayout(chunk.tag);
  if (layout == nullptr) return nullptr;
  // Field numbers and word positions part ways after a point list, so the position is tracked
  // separately.
  size_t at = 0;
  for (int32_t i = 0; i < layout->count && at < chunk.effect.size(); ++i) {
    const EffectFieldSpec& field = layout->fields[i];
    const uint32_t word = chunk.effect[at++];
    if (field.type == EffectFieldType::kPointList) {
      // Steps over the pairs: a list whose count of 2 stands at word 5 ends at word 9, and the
      // next field is word 10.
      at += 2 * static_cast<size_t>(word);
      continue;
    }
    const std::string name = field.name;
    const bool geometry =
        name == "radius" || name == "angle" || name == "centreX" || name == "centreY";
    // The words are raw bits, so the float is recovered without changing them before the test.
    if (geometry && !std::isfinite(std::bit_cast<float>(word))) return field.name;
  }
  return nullptr;
}

// Radii and widths of the widget classes, which their readers refuse when not finite.
bool IsLengthChunk(uint32_t tag) {
  return tag == WidgetTag("rrad") || tag == WidgetTag("rbwd") || tag == WidgetTag("rtbh") ||
         tag == WidgetTag("swrd");
}

// Checks one decoded widget by itself and against the names of the whole manifest. The map must
// already hold all blocks, widgets or not, because images and gradients are looked up in it too.
// The first fault ends the check.
bool CheckChunks(const WidgetSourceBlock& block,
                 const std::multimap<std::u16string, uint32_t>& names, std::string* error) {
  // Several blocks may share a name under different tags, so the entries of that name are searched
  // for the wanted tag.
  const auto has = [&](const std::u16string& name, uint32_t tag) {
    auto [first, last] = names.equal_range(name);
    for (auto it = first; it != last; ++it) {
      if (it->second == tag) return true;
    }
    return false;
  };
  const auto fail = [&](const std::string& what) {
    *error = BlockName(block) + ": " + what;
    return false;
  };
  // Names given by this block's 'curs' chunks, kept for the second loop.
  std::set<std::u16string> cursors;
  for (const WidgetSourceChunk& chunk : block.chunks) {
    const std::string tag = TagText(chunk.tag);
    if (chunk.text.find(u'\0') != std::u16string::npos)
      return fail("chunk '" + tag + "' holds a NUL");
    // The first word of the record is taken as its index, so 0 to 3 pass.
    if (FindEffectRecordLayout(chunk.tag) != nullptr && !chunk.effect.empty() &&
        chunk.effect[0] > 3) {
      return fail("effect '" + tag + "' has an index above 3");
    }
    if (const char* field = NonFiniteGeometry(chunk)) {
      return fail("effect '" + tag + "' field '" + field + "' is not a finite number");
    }
    if (IsLengthChunk(chunk.tag) && !std::isfinite(std::bit_cast<float>(chunk.word))) {
      return fail("chunk '" + tag + "' is not a finite number");
    }
    if (chunk.tag == WidgetTag("usrd") && !ValidUserData(chunk.text)) {
      return fail("'usrd' is not index|real or int|value with an index 0 to 7");
    }
    for (const auto& [name, kind] : chunk.children) {
      // A child must be present as a block of the very kind its parent states; a block with the
      // right name but another kind does not count.
      if (!IsWidgetKind(kind) || !has(name, kind)) {
        return fail("child '" + Utf8(name) + "' names no " + TagText(kind) + " block");
      }
    }
    const bool backdrop = block.kind == kBackdropTypeTag;
    if (chunk.tag == WidgetTag("imag") && !has(chunk.text, kResourceImage)) {
      return fail("image '" + Utf8(chunk.text) + "' is missing");
    }
    if (chunk.tag == WidgetTag("imls") && !has(chunk.text, kImageListTypeTag)) {
      return fail("image list '" + Utf8(chunk.text) + "' is missing");
    }
    // This tag and 'curs' are looked up only in a backdrop; in other kinds of block they pass
    // without this check.
    if (backdrop && chunk.tag == WidgetTag("grad") && !has(chunk.text, kResourceGradient)) {
      return fail("gradient '" + Utf8(chunk.text) + "' is missing");
    }
    if (backdrop && chunk.tag == WidgetTag("curs")) {
      const size_t bar = chunk.text.find(u'|');
      // A missing bar carries over as a missing comma, so one test covers both. "arrow|4,7" has
      // its bar at 5 and its comma at 7, and the name is the part before the bar.
      const size_t comma = bar == std::u16string::npos ? bar : chunk.text.find(u',', bar);
      if (comma == std::u16string::npos) return fail("'curs' is not name|x,y");
      const std::u16string name = chunk.text.substr(0, bar);
      bool widget = false;
      auto [first, last] = names.equal_range(name);
      // A cursor may be a widget of any kind, unlike a child, which has to match its stated kind.
      for (auto it = first; it != last; ++it) widget = widget || IsWidgetKind(it->second);
      if (!widget) return fail("cursor widget '" + Utf8(name) + "' is missing");
      cursors.insert(name);
    }
  }
  // A second pass, because a 'dcur' chunk may stand before the 'curs' chunk that it names.
  for (const WidgetSourceChunk& chunk : block.chunks) {
    if (block.kind == kBackdropTypeTag && chunk.tag == WidgetTag("dcur") &&
        !cursors.count(chunk.text)) {
      return fail("default cursor '" + Utf8(chunk.text) + "' is not one of its cursors");
    }
  }
  return true;
}

// Depth of the deepest chain below (and including) a block; -1 with `error` on a cycle or a
// tree deeper than the readers allow.
int32_t TreeDepth(size_t at, const std::vector<WidgetSourceBlock>& blocks,
                  const std::map<std::pair<std::u16string, uint32_t>, size_t>& byName,
                  std::vector<int>& state, std::vector<int32_t>& depth, std::string* error) {
  // State 0 is not visited, 1 is on the current path and 2 is finished. A finished block answers
  // from the stored depth, so a child shared by several parents is worked out once.
  if (state[at] == 2) return depth[at];
  // Meeting a block that is still on the path means that one of its descendants leads back to it.
  if (state[at] == 1) {
    *error = BlockName(blocks[at]) + ": the tree contains itself";
    return -1;
  }
  state[at] = 1;
  int32_t deepest = 0;
  for (const WidgetSourceChunk& chunk : blocks[at].chunks) {
    for (const auto& child : chunk.children) {
      auto it = byName.find(child);
      // A child without a block adds no depth. CheckWidgetBlocks has already refused such children
      // through CheckChunks before it measures depths.
      if (it == byName.end()) continue;
      const int32_t d = TreeDepth(it->second, blocks, byName, state, depth, error);
      // The deeper call has set the error, so it is passed up unchanged.
      if (d < 0) return -1;
      if (d > deepest) deepest = d;
    }
  }
  state[at] = 2;
  // A widget without children has depth 1, and a parent is one more than its deepest child.
  depth[at] = deepest + 1;
  if (depth[at] > kMaxWidgetTreeDepth) {
    *error = BlockName(blocks[at]) + ": the tree nests deeper than " +
             std::to_string(kMaxWidgetTreeDepth) + " levels";
    return -1;
  }
  return depth[at];
}

// ---- Chunks to JSON ----

Json F32Json(uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  // NaN, infinities and negative zero leave as bits: negative zero becomes "f32:0x80000000".
  if (std::isfinite(f) && !(f == 0.0f && std::signbit(f))) {
    char text[32];
    // Gives the shortest digits that identify the float, so 0.1f is dumped as 0.1 and not as
    // 0.10000000149011612.
    const auto r = std::to_chars(text, text + sizeof text, f);
    const std::string shortest(text, r.ptr);
    const double d = std::strtod(shortest.c_str(), nullptr);
    // F32Value reads a double and narrows it, so the same path is tried here. If it does not end
    // on the same bits, the hex form is used instead.
    if (std::bit_cast<uint32_t>(static_cast<float>(d)) == bits) return d;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "f32:0x%08X", bits);
  return std::string(hex);
}

Json WordJson(uint32_t word, EffectFieldType type) {
  switch (type) {
    case EffectFieldType::kI32:
      return static_cast<int32_t>(word);
    case EffectFieldType::kFloat:
      return F32Json(word);
    // Covers the unsigned type. Point lists are handled by the caller and do not reach this.
    default:
      return word;
  }
}

}  // namespace

bool IsWidgetKind(uint32_t tag) { return FindWidgetKind(tag) != nullptr; }

bool ParseWidgetSource(const std::string& name, const std::string& text,
                       std::vector<ManifestBlock>* blocks, std::string* error) {
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value to be
  // tested.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    *error = name + ": not JSON";
    return false;
  }
  // Blocks are collected here first, so a source that fails leaves the caller's list untouched. On
  // success they are appended to what the list already holds.
  std::vector<WidgetSourceBlock> parsed;
  TreeParser parser(name, &parsed);
  if (!parser.Widget(json, "tree", error)) return false;
  for (const WidgetSourceBlock& block : parsed) {
    ManifestBlock out;
    out.tag = block.kind;
    out.id = block.id;
    (void)out.name.AssignN(block.name.data(),
                           static_cast<int64_t>(block.name.size()));  // checked storable
    out.payload = Encode(block);
    blocks->push_back(std::move(out));
  }
  return true;
}

bool DecodeWidgetBlock(const ManifestBlock& block, WidgetSourceBlock* out, std::string* error) {
  *out = WidgetSourceBlock{};
  out->kind = block.tag;
  out->id = block.id;
  // The kind and name are filled in before the first check, because the error text is built from
  // them. A failed decode leaves the output partly filled.
  out->name.assign(block.name.Text(), static_cast<size_t>(block.name.GetLength()));
  const auto fail = [&](const std::string& what) {
    *error = BlockName(*out) + ": " + what;
    return false;
  };
  const WidgetKind* kind = FindWidgetKind(block.tag);
  if (kind == nullptr) return fail("not a widget kind the factory builds");
  const std::vector<unsigned char>& bytes = block.payload;
  uint32_t size = 0;
  if (bytes.size() < 4) return fail("no block size");
  for (int i = 3; i >= 0; --i) size = size << 8 | bytes[static_cast<size_t>(i)];
  // A payload of 12 bytes must state 8. With the sizes equal, the end of the vector is also the
  // end of the chunks.
  if (size != bytes.size() - 4) return fail("the block size does not match the record");
  Reader reader(bytes, bytes.size());
  // There is no chunk count, so chunks are read until the bytes are used up. A tag missing from
  // the table cannot be skipped, since its length would be unknown.
  while (!reader.AtEnd()) {
    WidgetSourceChunk chunk;
    if (!reader.U32(&chunk.tag)) return fail("a chunk tag is cut short");
    const WidgetChunkSpec* spec = FindChunk(kind->chunks, chunk.tag);
    if (spec == nullptr)
      return fail("the readers do not know the chunk '" + TagText(chunk.tag) + "'");
    bool ok = true;
    switch (spec->payload) {
      case WidgetChunkPayload::kU32:
      case WidgetChunkPayload::kI32:
      case WidgetChunkPayload::kFloat:
        ok = reader.U32(&chunk.word);
        break;
      case WidgetChunkPayload::kText:
        ok = reader.Text(&chunk.text);
        break;
      case WidgetChunkPayload::kHierarchy: {
        uint32_t count = 0;
        ok = reader.U32(&count);
        // The count comes from the data, so the loop also ends at the first failed read, and no
        // memory is set aside from the count alone.
        for (uint32_t i = 0; ok && i < count; ++i) {
          std::u16string name;
          uint32_t childKind = 0;
          ok = reader.Text(&name) && reader.U32(&childKind);
          if (ok) chunk.children.emplace_back(std::move(name), childKind);
        }
        break;
      }
      case WidgetChunkPayload::kEffectRecord: {
        const WidgetEffectRecordLayout* layout = FindEffectRecordLayout(chunk.tag);
        for (int32_t i = 0; ok && layout != nullptr && i < layout->count; ++i) {
          uint32_t word = 0;
          ok = reader.U32(&word);
          chunk.effect.push_back(word);
          if (ok && layout->fields[i].type == EffectFieldType::kPointList) {
            for (uint32_t p = 0; ok && p < 2 * word; ++p) {
              uint32_t part = 0;
              ok = reader.U32(&part);
              chunk.effect.push_back(part);
            }
          }
        }
        break;
      }
    }
    if (!ok) return fail("chunk '" + TagText(chunk.tag) + "' is cut short or its text is not ours");
    out->chunks.push_back(std::move(chunk));
  }
  return true;
}

// Works in passes over the whole manifest: collect the names and decode the widgets, refuse shared
// widget names, check the references, then measure the trees. Names come first because a reference
// may point to a block that stands later in the list.
bool CheckWidgetBlocks(const std::vector<ManifestBlock>& blocks, std::string* error) {
  std::multimap<std::u16string, uint32_t> names;
  std::vector<WidgetSourceBlock> widgets;
  for (const ManifestBlock& block : blocks) {
    const std::u16string name(block.name.Text(), static_cast<size_t>(block.name.GetLength()));
    // Entered before the widget test, so that images, image lists and gradients can be found by
    // name as well.
    names.emplace(name, block.tag);
    if (!IsWidgetKind(block.tag)) continue;
    WidgetSourceBlock decoded;
    if (!DecodeWidgetBlock(block, &decoded, error)) return false;
    widgets.push_back(std::move(decoded));
  }
  std::map<std::pair<std::u16string, uint32_t>, size_t> byName;
  for (size_t i = 0; i < widgets.size(); ++i) {
    // Children and cursors are found by name alone: a widget's name belongs to it only.
    if (names.count(widgets[i].name) > 1) {
      *error = BlockName(widgets[i]) + ": another block has the same name";
      return false;
    }
    // The key has the same name and kind pair that a chunk stores for a child, so TreeDepth can
    // look a child up directly.
    byName[{widgets[i].name, widgets[i].kind}] = i;
  }
  for (const WidgetSourceBlock& widget : widgets) {
    if (!CheckChunks(widget, names, error)) return false;
  }
  // Shared by all the starts below, so a block finished from one start is not walked again from
  // another.
  std::vector<int> state(widgets.size(), 0);
  std::vector<int32_t> depth(widgets.size(), 0);
  // Every widget is a start, because a manifest may hold several trees, and widgets in a closed
  // ring have no root to start from.
  for (size_t i = 0; i < widgets.size(); ++i) {
    if (TreeDepth(i, widgets, byName, state, depth, error) < 0) return false;
  }
  return true;
}

// Gives one block as JSON that ParseWidgetSource can read. Children are written as references and
// not nested, because each of them is a block that gets dumped by itself.
bool DumpWidgetBlock(const ManifestBlock& block, std::string* json, std::string* error) {
  WidgetSourceBlock decoded;
  if (!DecodeWidgetBlock(block, &decoded, error)) return false;
  // This JSON type keeps keys in the order they are added, so the dump starts with the kind, id
  // and name.
  Json out;
  out["kind"] = TagText(decoded.kind);
  out["id"] = decoded.id;
  out["name"] = Utf8(decoded.name);
  // Made an array explicitly, because a JSON value with nothing added would be dumped as null and
  // not as an empty list.
  Json chunks = Json::array();
  const WidgetChunkTable* table = FindWidgetKind(decoded.kind)->chunks;
  for (const WidgetSourceChunk& chunk : decoded.chunks) {
    Json c;
    c["tag"] = TagText(chunk.tag);
    // The decode succeeded, so the kind and the tag are known and neither lookup can be null.
    switch (FindChunk(table, chunk.tag)->payload) {
      case WidgetChunkPayload::kU32:
        c["u32"] = chunk.word;
        break;
      case WidgetChunkPayload::kI32:
        // The cast brings the sign back: the word 0xFFFFFFFF is written as -1, which is the form
        // I32Value takes.
        c["i32"] = static_cast<int32_t>(chunk.word);
        break;
      case WidgetChunkPayload::kFloat:
        c["f32"] = F32Json(chunk.word);
        break;
      case WidgetChunkPayload::kText:
        c["text"] = Utf8(chunk.text);
        break;
      case WidgetChunkPayload::kHierarchy: {
        Json children = Json::array();
        for (const auto& [name, kind] : chunk.children) {
          // The same two keys that Children expects of a reference.
          children.push_back(Json{{"ref", Utf8(name)}, {"kind", TagText(kind)}});
        }
        c["children"] = std::move(children);
        break;
      }
      case WidgetChunkPayload::kEffectRecord: {
        const WidgetEffectRecordLayout* layout = FindEffectRecordLayout(chunk.tag);
        Json effect;
        size_t at = 0;
        for (int32_t i = 0; i < layout->count; ++i) {
          const EffectFieldSpec& field = layout->fields[i];
          const uint32_t word = chunk.effect[at++];
          if (field.type != EffectFieldType::kPointList) {
            effect[field.name] = WordJson(word, field.type);
            continue;
          }
          Json points = Json::array();
          for (uint32_t p = 0; p < word; ++p) {
            points.push_back(
                Json{{"colour", chunk.effect[at]}, {"location", F32Json(chunk.effect[at + 1])}});
            at += 2;
          }
          effect[field.name] = std::move(points);
        }
        c["effect"] = std::move(effect);
        break;
      }
    }
    chunks.push_back(std::move(c));
  }
  out["chunks"] = std::move(chunks);
  *json = out.dump(2) + "\n";
  return true;
}
