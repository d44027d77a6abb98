// The rich-text clipboard: a copy offers RTF and UTF-16 text in one go; a paste takes RTF
// when it is there, else text.
#include <new>
#include <vector>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/RtfWriter.h"
#include "platform/Clipboard.h"

namespace {

// The number is registered on the first call and kept in a static, so copying, asking and pasting
// compare one and the same format value.
uint32_t RtfFormat() {
  static const uint32_t format = plat::RegisterClipboardFormat("Rich Text Format");
  return format;
}

// Pasted text ends its lines with CR alone (CR LF, then LF CR, become CR), and loses the tabs,
// blanks and breaks around it. In place: nothing to allocate.
void NormalisePastedText(gCString& text) {
  char16_t* units = text.Buffer();
  int64_t length = text.GetLength();
  if (units == nullptr) return;
  // Each pass joins one order of the pair: a, CR, LF, b has four units and leaves the first pass
  // as a, CR, b with a length of 3. The second pass then works on that shorter length.
  for (const char16_t second : {u'\n', u'\r'}) {
    const char16_t first = second == u'\n' ? u'\r' : u'\n';
    // kept never runs ahead of i, so a write cannot overwrite a unit that is still to be read.
    int64_t kept = 0;
    for (int64_t i = 0; i < length; ++i) {
      if (units[i] == first && i + 1 < length && units[i + 1] == second) {
        units[kept++] = u'\r';
        ++i;
      } else {
        units[kept++] = units[i];
      }
    }
    length = kept;
  }
  auto blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; };
  int64_t start = 0;
  while (start < length && blank(units[start])) ++start;
  while (length > start && blank(units[length - 1])) --length;
  // The units move down or stay put, so copying forwards in the same buffer is sound. When
  // everything is blank, start has reached length and the text ends up with length 0.
  for (int64_t i = start; i < length; ++i) units[i - start] = units[i];
  text.SetLength(length - start);
}

// The UTF-16LE units up to the first zero unit (or the end).
gCStatus TextFromUnits(const std::vector<uint8_t>& bytes, gCString& text) {
  // Both bytes of a unit must lie inside the vector, so an odd byte at the end is ignored: five
  // bytes give at most two units.
  int64_t length = 0;
  while (static_cast<size_t>(length) * 2 + 1 < bytes.size() &&
         (bytes[static_cast<size_t>(length) * 2] | bytes[static_cast<size_t>(length) * 2 + 1]) !=
             0) {
    ++length;
  }
  // No text is a success with an empty string, which InsertText later treats as nothing to do.
  if (length == 0) {
    text.Free();
    return 0;
  }
  if (text.Reserve(length) != 0) return kStatusNoMemory;
  for (int64_t i = 0; i < length; ++i) {
    const size_t at = static_cast<size_t>(i) * 2;
    // Built from single bytes, low one first, so the result depends neither on the byte order of
    // the machine nor on the alignment of the vector.
    text.Buffer()[i] = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
  }
  text.SetLength(length);
  return 0;
}

}  // namespace

// Asks for the same three formats that PasteFromClipboard looks for; a format added to one belongs
// in the other as well.
bool CRichText::CanPaste() {
  plat::Clipboard& clipboard = plat::ActiveClipboard();
  return clipboard.IsOffered(RtfFormat()) || clipboard.IsOffered(plat::kClipboardText) ||
         clipboard.IsOffered(plat::kClipboardText8);
}

// Both ends are inclusive and are pulled into the text: with ten units, 8 to 50 copies units 8 and
// 9, and 7 to 3 copies unit 3 alone. Empty text gives last = -1 and first = 0, so count is 0 and
// the clipboard stays untouched.
gCStatus CRichText::CopyToClipboard(int32_t first, int32_t last) const {
  const int64_t length = text_.GetLength();
  if (last > length - 1) last = static_cast<int32_t>(length - 1);
  if (first > last) first = last;
  if (first < 0) first = 0;
  const int64_t count = static_cast<int64_t>(last) - first + 1;
  if (count < 1) return 0;

  gCMemFile rtf;
  CRTFParser writer;
  const gCStatus status = WriteRichTextAsRtf(&writer, &rtf, this, first, last);
  if (status != 0) return status;
  // Both items are complete before Set is called, so running out of memory here leaves the
  // clipboard unchanged.
  std::vector<plat::ClipboardItem> items;
  try {
    items.resize(2);
    items[0].format = RtfFormat();
    items[0].bytes.assign(rtf.GetData(), rtf.GetData() + rtf.GetSize());
    items[1].format = plat::kClipboardText;
    // One unit more than the text: resize fills with zeros and the loop below writes only count
    // units, so the last one stays as the terminator.
    items[1].bytes.resize(static_cast<size_t>(count + 1) * 2);
  } catch (const std::bad_alloc&) {
    return kStatusCreateFailed;
  }
  std::vector<uint8_t>& units = items[1].bytes;
  for (int64_t i = 0; i < count; ++i) {
    const char16_t unit = text_.CharAt(first + i);
    units[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(unit);
    units[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(unit >> 8);
  }
  return plat::ActiveClipboard().Set(std::move(items)) ? kStatusOk : kStatusCreateFailed;
}

gCStatus CRichText::PasteFromClipboard(int32_t position) {
  plat::Clipboard& clipboard = plat::ActiveClipboard();
  uint32_t format = 0;
  // The order is the preference: the first format on offer wins, and 8-bit text is used only when
  // the other two are absent.
  for (uint32_t candidate : {RtfFormat(), plat::kClipboardText, plat::kClipboardText8}) {
    if (clipboard.IsOffered(candidate)) {
      format = candidate;
      break;
    }
  }
  if (format == 0) return kStatusHandled;
  std::vector<uint8_t> bytes;
  try {
    if (!clipboard.Get(format, bytes)) return kStatusCreateFailed;
  } catch (const std::bad_alloc&) {
    return kStatusCreateFailed;
  }
  if (format == RtfFormat()) {
    gCOSMemBlock block(bytes.data(), bytes.size());
    // bytes is declared further out and so outlives the block, the stream and the parse.
    gCMemFile stream(&block);
    stream.SetTextMode8(1);
    CRTFParser parser;
    return parser.ParseInto(&stream, this, 0, position < 0 ? 0 : position);
  }
  gCString text;
  gCStatus status = 0;
  if (format == plat::kClipboardText) {
    status = TextFromUnits(bytes, text);
  } else {
    // 8-bit text also ends at its first zero byte, or at the end of the data when there is none.
    size_t length = 0;
    while (length < bytes.size() && bytes[length] != 0) ++length;
    status =
        text.AssignAnsiN(reinterpret_cast<const char*>(bytes.data()), static_cast<int64_t>(length));
  }
  if (status != 0) return status;
  // Only plain text gets here; the RTF branch has already returned, so its breaks and blanks are
  // not trimmed.
  NormalisePastedText(text);
  return InsertText(text, position);
}
