/*
 * Holds the text tool's style (font, size, bold, italic, underline, alignment, colour, metallic)
 * and keeps it in step with the text being edited and with the engine's current colour and
 * metallic value. Changes from a panel enter through SetProperty, which stores them and tells the
 * text side. Changes from the text enter as messages, are compared with what the tool or engine
 * has, and go out to the engine as property, colour or metallic messages. While they do,
 * styleGuard_ is set so that the style is not echoed back to the text. Settings are stored as
 * tagged, sized chunks, and the reader announces the style once, after the last chunk.
 */
#include "engine/tools/utility/TextTool.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/CTextList.h"

namespace {

constexpr int64_t kMaxStoredNameUnits = 255;
// Must stay above kMaxStoredNameUnits: WriteOwnSettings subtracts the name's length from it to get
// the filler's size.
constexpr int64_t kNameFillerUnits = 260;
// A stored name is at most 255 units with CR LF and a 0; anything longer is damage, and the
// read stops there rather than allocate what a size field claims.
constexpr uint64_t kMaxNameBytes = 1024;

uintptr_t Ptr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The message id alone settles what T is. Zero data gives a null pointer, so callers test for it
// before they read.
template <typename T>
T* TextToolDataOf(uint64_t data) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(data));
}

// Can be null, and the list can be refilled by RefreshFontChoices, so it is fetched at each use
// and an index into it is not kept.
CRichTextFontList* EngineFonts() { return GetToolEngineHost()->GetFontList(); }

// Packed into the same 32-bit form as the style's colour, so the two can be compared as integers.
uint32_t EngineColour() {
  CColourValue colour;
  GetToolEngineHost()->GetCurrentColour(&colour);
  return PackColour(colour);
}

// Two empty names are equal whatever their storage.
bool SameName(const gCString& a, const gCString& b) {
  return (a.IsEmpty() && b.IsEmpty()) || a == b;
}

float TextToolFlag(uint32_t value) { return value != 0 ? 1.0f : 0.0f; }

// A chunk's u32 or float, or nothing when the payload is too short for it.
template <typename T>
gCStatus ReadFieldIfFits(gCStream* stream, uint64_t size, T* out) {
  if (size < sizeof(T)) return kStatusOk;
  T value{};
  gCStatus status = kStatusOk;
  // An 8-byte value is copied as raw bits, so a signed one such as -1 comes back unchanged.
  if constexpr (sizeof(T) == 8) {
    uint64_t raw = 0;
    status = stream->ReadUInt64(&raw);
    std::memcpy(&value, &raw, 8);
  } else if constexpr (std::is_same_v<T, float>) {
    status = stream->ReadFloat(&value);
  } else {
    status = stream->ReadUInt32(&value);
  }
  // Written only after a good read, so a failed one leaves the caller's field as it was.
  if (status == kStatusOk) *out = value;
  return status;
}

}  // namespace

CTextTool::CTextTool() {
  toolId_ = kToolText;
  autoClean_ = 0;
  SetDefaultStyle();
}

// Sets fields only and sends nothing, so the constructor can use it and each other caller decides
// when the style is announced.
void CTextTool::SetDefaultStyle() {
  style_.bold = style_.italic = style_.underline = 0;
  style_.size = 24.0f;
  style_.fontName = gCString(u"Calibri");  // fontconfig finds a substitute where it is missing
  style_.fontStyle = -1;
  // Black: SendEngineColour takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7,
  // all zero here.
  style_.colour = 0xFF000000u;
  style_.metallic = 0;
  style_.alignment = 0;
}

gCStatus CTextTool::ResetToDefaults() {
  const gCStatus status = CToolBase::ResetToDefaults();
  SetDefaultStyle();
  // Sent even when the base reset failed, because the style has changed by now; the base's error
  // still wins as the result.
  const int64_t sent = SendStyle(kMsgStyleWhole, &style_);
  if (status != kStatusOk) return status;
  return static_cast<gCStatus>(static_cast<uint32_t>(sent));
}

gCStatus CTextTool::ResetAndReadSettings(gCStream* stream, uint32_t applySize) {
  // The base reset without this tool's announcement: the record's own block announces the
  // style it reads.
  const gCStatus reset = CToolBase::ResetToDefaults();
  // The defaults go in before the read, since a field whose chunk is absent or too short is left
  // untouched by it.
  SetDefaultStyle();
  const gCStatus status = ReadSettings(stream, applySize);
  return status != kStatusOk ? status : reset;
}

// The value travels as an address, often that of a caller's local, so it is good only until this
// call returns.
int64_t CTextTool::SendStyle(uint32_t message, void* value) {
  return ForwardToEngine(message, Ptr(this), Ptr(value));
}

// The answer is written over the value passed in. Callers therefore load it with their own field
// first, which then serves as the fallback.
int64_t CTextTool::AskStyle(uint32_t message, void* value) {
  return ForwardToEngineNoFlag(message, Ptr(this), Ptr(value));
}

void CTextTool::SendPropertySet(uint32_t id, float value) {
  ToolPropertyValue property{id, value};
  // The engine hands it to the current tool as the panel would; a refusal leaves the style.
  (void)ForwardToEngine(kMsgPropertyNotify, Ptr(this), Ptr(&property));
}

void CTextTool::SendEngineColour(uint32_t colour) {
  // The top byte is dropped: 0xFFFF8000 gives 1.0, about 0.502 and 0.0.
  float rgb[3] = {static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
                  static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                  static_cast<float>(colour & 0xFFu) / 255.0f};
  (void)ForwardToEngine(kMsgEngineSetColour, Ptr(this), Ptr(rgb));  // the engine's own check
}

void CTextTool::SendEngineMetallic(float value) {
  (void)ForwardToEngine(kMsgEngineMetallic, Ptr(this), Ptr(&value));  // the engine's own check
}

// Compares names only, so of several faces sharing a name the first in the list wins. No list and
// no match both give -1.
int32_t CTextTool::FindFontByName(const gCString& name) {
  CRichTextFontList* fonts = EngineFonts();
  if (!fonts) return -1;
  for (int32_t i = 0; i < fonts->Count(); ++i)
    if ((*fonts)[i].name == name) return i;
  return -1;
}

gCStatus CTextTool::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (!list) return kStatusOk;
  const CToolProperty rows[] = {
      {kPropFont, kPropertyFont},
      {kPropFontSize, kPropertyFontSize},
      {kPropBold, kPropertyFlag},
      {kPropItalic, kPropertyFlag},
      {kPropUnderline, kPropertyFlag},
      {kPropAlignment, kPropertyChoice, 3, kAlignmentFirstList, kAlignmentSecondList}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// Unknown ids are ignored with kStatusOk. The new value is stored even when no message goes out,
// except for the font, which a silent clone does not take at all.
gCStatus CTextTool::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropBold:
    case kPropUnderline:
    case kPropItalic: {
      uint32_t v = value != 0.0f ? 1u : 0u;  // NaN compares unequal: counts as on
      const uint32_t message = id == kPropBold     ? kMsgStyleBold
                               : id == kPropItalic ? kMsgStyleItalic
                                                   : kMsgStyleUnderline;
      if (!IsQuiet()) (void)SendStyle(message, &v);  // the text side's answer changes nothing
      (id == kPropBold ? style_.bold : id == kPropItalic ? style_.italic : style_.underline) = v;
      break;
    }
    case kPropFont: {
      CRichTextFontList* fonts = EngineFonts();
      if (!fonts || fonts->Count() == 0 || IsSilentClone()) break;
      // The value is an index into the font list, rounded and then clamped while still a float, so
      // a huge value is never converted. With 10 fonts, 3.6 picks 4, -2 picks 0 and 50 picks 9.
      const int32_t last = fonts->Count() - 1;
      const float rounded = std::isnan(value) ? 0.0f : std::round(value);
      const int32_t i = rounded <= 0.0f                       ? 0
                        : rounded >= static_cast<float>(last) ? last
                                                              : static_cast<int32_t>(rounded);
      FontFaceEntry entry{(*fonts)[i].name, (*fonts)[i].value};
      style_.fontStyle = entry.style;
      style_.fontName = entry.name;
      if (styleGuard_ == 0) (void)SendStyle(kMsgStyleFont, &entry);
      break;
    }
    case kPropFontSize:
      // 2 becomes 4 and 5000 becomes 1000; the message below carries the clamped size.
      style_.size = ClampSetting(value, 4.0f, 1000.0f);
      if (!IsQuiet()) {
        float size = style_.size;
        (void)SendStyle(kMsgStyleSize, &size);
      }
      break;
    case kPropAlignment: {
      // Truncated; held to the int range so the conversion is always defined.
      const float t = std::isnan(value) ? 0.0f : std::trunc(value);
      // As a float, 2147483647.0f is 2147483648, so the upper test catches just the values an int
      // cannot hold. 1.9 gives 1; -1 is stored as 0xFFFFFFFF, and GetProperty casts it back to -1.
      const int32_t a = t <= -2147483648.0f  ? INT32_MIN
                        : t >= 2147483647.0f ? INT32_MAX
                                             : static_cast<int32_t>(t);
      style_.alignment = static_cast<uint32_t>(a);
      if (!IsQuiet()) {
        uint32_t alignment = style_.alignment;
        (void)SendStyle(kMsgStyleAlignment, &alignment);
      }
      break;
    }
    default:
      break;
  }
  return kStatusOk;
}

// Not a plain read: the text side is asked first and its answer replaces the field in style_
// before it is returned.
float CTextTool::GetProperty(uint32_t id) {
  switch (id) {
    case kPropBold:
    case kPropUnderline:
    case kPropItalic: {
      uint32_t& field = id == kPropBold     ? style_.bold
                        : id == kPropItalic ? style_.italic
                                            : style_.underline;
      uint32_t v = field;
      (void)AskStyle(id == kPropBold     ? kMsgStyleBold
                     : id == kPropItalic ? kMsgStyleItalic
                                         : kMsgStyleUnderline,
                     &v);  // unanswered, the value comes back as sent
      // Held to 0 or 1, so that later comparisons with a flag from the text do not see two
      // different "on" values.
      field = v != 0 ? 1u : 0u;
      return TextToolFlag(field);
    }
    case kPropFont: {
      CRichTextFontList* fonts = EngineFonts();
      if (!fonts || fonts->Count() == 0) return 0.0f;
      FontFaceEntry entry{style_.fontName, style_.fontStyle};
      (void)AskStyle(kMsgStyleFont, &entry);  // unanswered, the value comes back as sent
      style_.fontName = entry.name;
      style_.fontStyle = entry.style;
      // An exact match needs both name and style; the fallback below goes by name alone.
      for (int32_t i = 0; i < fonts->Count(); ++i) {
        if (SameName((*fonts)[i].name, entry.name) && (*fonts)[i].value == entry.style)
          return static_cast<float>(i);
      }
      // A face this machine lacks ("Calibri", the fresh tool's) is drawn in the family the
      // font configuration puts in its place: the tool takes that family, so that the panel
      // names the face the text is drawn in rather than the list's first.
      gCString drawn;
      SystemFontSource* source = GetSystemFontSource();
      const int32_t i = source != nullptr && source->MatchFamily(entry.name, &drawn) == kStatusOk
                            ? FindFontByName(drawn)
                            : -1;
      // The panel gets the first index, but style_ keeps the face it asked for.
      if (i < 0) return 0.0f;
      // Name and style are both taken from the list entry, so the exact search above can find this
      // face next time. The text side is not told.
      style_.fontName = (*fonts)[i].name;
      style_.fontStyle = (*fonts)[i].value;
      return static_cast<float>(i);
    }
    case kPropFontSize: {
      float size = style_.size;
      (void)AskStyle(kMsgStyleSize, &size);  // unanswered, the value comes back as sent
      style_.size = size;
      return size;
    }
    case kPropAlignment:
      (void)AskStyle(kMsgStyleAlignment, &style_.alignment);  // the answer lands in the field
      return static_cast<float>(static_cast<int32_t>(style_.alignment));
    default:
      return 0.0f;
  }
}

int64_t CTextTool::HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) {
  // SendEngineColour and SendEngineMetallic pass this tool as the sender, so a change it caused
  // itself is recognised here and not sent on to the text again.
  const bool fromOther = !ParamIsObject(sender, this);
  switch (id) {
    case kMsgEngineMetallic:
      if (fromOther && data != 0 && isSet != 0)
        (void)SendStyle(kMsgStyleMetallic, TextToolDataOf<float>(data));
      break;
    case kMsgEngineColourChanged:
      if (fromOther && data != 0) {
        // The engine reports a CColourValue, while the text style carries the packed form.
        uint32_t colour = PackColour(*TextToolDataOf<CColourValue>(data));
        (void)SendStyle(kMsgStyleColour, &colour);
      }
      break;
    case kMsgStyleAtCaret: {
      TextToolStyle* incoming = TextToolDataOf<TextToolStyle>(data);
      if (!incoming) break;
      // The same message works both ways: with isSet zero the caller's struct is filled, otherwise
      // it is read.
      if (isSet == 0) {
        // Colour and metallic belong to the engine, so the copies in style_ are refreshed before
        // the style is handed out. Metallic goes from 0..1 to a byte: 0.5 becomes 127.5 and rounds
        // to 128.
        style_.colour = EngineColour();
        style_.metallic = static_cast<uint8_t>(std::lround(
            ClampSetting(GetToolEngineHost()->GetMetallicValue(), 0.0f, 1.0f) * 255.0f));
        *incoming = style_;
        break;
      }
      // Stays set while the differences go through the engine, so SetProperty does not send the
      // font back to the text it came from. A return added before the reset below would leave it
      // set.
      styleGuard_ = 1;
      if (incoming->bold != style_.bold) SendPropertySet(kPropBold, TextToolFlag(incoming->bold));
      if (incoming->underline != style_.underline)
        SendPropertySet(kPropUnderline, TextToolFlag(incoming->underline));
      if (incoming->italic != style_.italic)
        SendPropertySet(kPropItalic, TextToolFlag(incoming->italic));
      if (incoming->size != style_.size) SendPropertySet(kPropFontSize, incoming->size);
      if (!SameName(incoming->fontName, style_.fontName)) {
        // A family missing from the list is skipped, and the tool keeps its font.
        const int32_t i = FindFontByName(incoming->fontName);
        if (i >= 0) SendPropertySet(kPropFont, static_cast<float>(i));
      }
      // Compared with the engine's live colour, not with style_.colour, which is only refreshed
      // when the style is asked for.
      if (incoming->colour != EngineColour()) SendEngineColour(incoming->colour);
      const float metallic = static_cast<float>(incoming->metallic) / 255.0f;
      if (metallic != GetToolEngineHost()->GetMetallicValue()) SendEngineMetallic(metallic);
      if (incoming->alignment != style_.alignment)
        SendPropertySet(kPropAlignment,
                        static_cast<float>(static_cast<int32_t>(incoming->alignment)));
      styleGuard_ = 0;
      break;
    }
    default:
      break;
  }
  return 0;
}

void CTextTool::OnTextStyleMessage(uint32_t message, uint64_t data) {
  const uint32_t current = GetToolEngineHost()->GetCurrentToolId();
  // The engine gives a property to the current tool, so with another tool active the change would
  // land there. This must come before the guard is set, as it returns early.
  if ((current != 0 && current != toolId_) || data == 0) return;
  styleGuard_ = 1;
  switch (message) {
    case kMsgStyleBold:
    case kMsgStyleUnderline:
    case kMsgStyleItalic: {
      const uint32_t v = *TextToolDataOf<uint32_t>(data) != 0 ? 1u : 0u;
      const uint32_t have = message == kMsgStyleBold     ? style_.bold
                            : message == kMsgStyleItalic ? style_.italic
                                                         : style_.underline;
      const uint32_t id = message == kMsgStyleBold     ? kPropBold
                          : message == kMsgStyleItalic ? kPropItalic
                                                       : kPropUnderline;
      if (v != have) SendPropertySet(id, TextToolFlag(v));
      break;
    }
    case kMsgStyleSize: {
      const float size = *TextToolDataOf<float>(data);
      if (size != style_.size) SendPropertySet(kPropFontSize, size);
      break;
    }
    case kMsgStyleAlignment: {
      const uint32_t alignment = *TextToolDataOf<uint32_t>(data);
      if (alignment != style_.alignment)
        SendPropertySet(kPropAlignment, static_cast<float>(static_cast<int32_t>(alignment)));
      break;
    }
    case kMsgStyleColour: {
      // Colour and metallic are checked against the host and sent by their own messages; the other
      // cases compare with style_ and go out as properties.
      const uint32_t colour = *TextToolDataOf<uint32_t>(data);
      if (colour != EngineColour()) SendEngineColour(colour);
      break;
    }
    case kMsgStyleMetallic: {
      const float metallic = *TextToolDataOf<float>(data);
      if (metallic != GetToolEngineHost()->GetMetallicValue()) SendEngineMetallic(metallic);
      break;
    }
    case kMsgStyleFont: {
      const FontFaceEntry* face = TextToolDataOf<FontFaceEntry>(data);
      if (!SameName(face->name, style_.fontName)) {
        const int32_t i = FindFontByName(face->name);
        if (i >= 0) SendPropertySet(kPropFont, static_cast<float>(i));
      }
      break;
    }
    default:
      break;
  }
  styleGuard_ = 0;
}

gCStatus CTextTool::WriteOwnSettings(gCStream* stream) {
  // Cut to 255 units so that the filler's length below cannot go negative.
  const gCString name = style_.fontName.GetLength() > kMaxStoredNameUnits
                            ? style_.fontName.Left(kMaxStoredNameUnits)
                            : style_.fontName;
  gCStatus status = WriteChunkUInt32(stream, kChunkBold, style_.bold);
  if (status == kStatusOk) status = WriteChunkUInt32(stream, kChunkUnderline, style_.underline);
  if (status == kStatusOk) status = WriteChunkUInt32(stream, kChunkItalic, style_.italic);
  if (status == kStatusOk) status = WriteChunkFloat32(stream, kChunkSize, style_.size);
  if (status == kStatusOk) status = WriteChunkString(stream, kChunkFontName, name);
  if (status == kStatusOk) {
    // Name and filler add up to 260 units: "Calibri" has 7, leaving 253 units or 506 bytes, and a
    // 255-unit name leaves 10 bytes. ReadStyleField ignores the filler's tag.
    const int64_t fillerBytes = (kNameFillerUnits - name.GetLength()) * 2;
    status = WriteChunkHeader(stream, kChunkFiller, fillerBytes);
    // Sized for an empty name, which needs the longest filler.
    static const uint8_t kZeros[kNameFillerUnits * 2] = {};
    if (status == kStatusOk)
      status = stream->WriteBytes(kZeros, static_cast<uint64_t>(fillerBytes));
  }
  if (status == kStatusOk)
    status = WriteChunkUInt64(stream, kChunkFontStyle, static_cast<uint64_t>(style_.fontStyle));
  if (status == kStatusOk) status = WriteChunkUInt32(stream, kChunkAlignment, style_.alignment);
  return status;
}

gCStatus CTextTool::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  const int64_t total = stream->GetLength();
  // The whole block must be in the stream before anything is read, so blockEnd is a position that
  // exists.
  if (start < 0 || total < start || static_cast<uint64_t>(total - start) < length)
    return kStatusReadWrite;
  const uint64_t blockEnd = static_cast<uint64_t>(start) + length;
  uint64_t at = static_cast<uint64_t>(start);
  while (at < blockEnd) {
    uint32_t tag = 0;
    uint64_t size = 0;
    gCStatus status = stream->ReadUInt32(&tag);
    if (status == kStatusOk) status = stream->ReadUInt64(&size);
    if (status != kStatusOk) return status;
    // A payload must lie within the block: one that runs on would read the next record's
    // bytes (or past the stream) as this style's.
    const uint64_t payloadAt = at + kChunkHeaderSize;
    // Written as a subtraction because payloadAt + size could wrap round for a huge size; the
    // first test keeps the subtraction itself from going below zero.
    if (payloadAt > blockEnd || size > blockEnd - payloadAt) {
      // The stream is left at the block's end even on damage. Fields read so far stay in style_,
      // but the style is not announced.
      const gCStatus seek = stream->Seek(blockEnd);
      return seek != kStatusOk ? seek : kStatusReadWrite;
    }
    (void)ReadStyleField(stream, tag, size);  // a damaged field leaves the default
    // The next chunk is found from the stated size, not from where the field reader stopped, so
    // unknown tags, short reads and overlong payloads all resume at the right place.
    at = payloadAt + size;
    status = stream->Seek(at);
    if (status != kStatusOk) return status;
  }
  const gCStatus seek = stream->Seek(blockEnd);
  if (seek != kStatusOk) return seek;
  // Sent once with every field in place, so the text side does not see a half-read style. Its
  // answer becomes the result of the read.
  return static_cast<gCStatus>(static_cast<uint32_t>(SendStyle(kMsgStyleWhole, &style_)));
}

// Need not consume the whole payload, because the caller seeks past it. Unknown tags count as
// success.
gCStatus CTextTool::ReadStyleField(gCStream* stream, uint32_t tag, uint64_t size) {
  switch (tag) {
    case kChunkBold:
      return ReadFieldIfFits(stream, size, &style_.bold);
    case kChunkUnderline:
      return ReadFieldIfFits(stream, size, &style_.underline);
    case kChunkItalic:
      return ReadFieldIfFits(stream, size, &style_.italic);
    case kChunkAlignment:
      return ReadFieldIfFits(stream, size, &style_.alignment);
    case kChunkFontStyle:
      return ReadFieldIfFits(stream, size, &style_.fontStyle);
    case kChunkSize: {
      float size32 = style_.size;
      if (size < 4) return kStatusOk;
      const gCStatus status = stream->ReadFloat(&size32);
      if (status != kStatusOk) return status;
      // The stored size follows the scale the painting is loaded at: 24 at a scale of 2 becomes
      // 48.
      const float scaled = size32 * GetToolEngineHost()->PaintingLoadScale();
      // A size no text can have becomes the property's floor; others stay as stored.
      style_.size = std::isfinite(scaled) && scaled > 0.0f ? scaled : 4.0f;
      return kStatusOk;
    }
    // Leaves the switch for the name reading below, the one field that needs a buffer.
    case kChunkFontName:
      break;
    default:
      return kStatusOk;
  }
  const uint64_t bytes = size < kMaxNameBytes ? size : kMaxNameBytes;
  uint8_t raw[kMaxNameBytes];
  const gCStatus status = stream->ReadBytes(raw, bytes);
  if (status != kStatusOk) return status;
  gCString name;
  gCStatus made = kStatusOk;
  if (stream->IsTextMode8()) {
    uint64_t n = 0;
    while (n < bytes && raw[n] != 0) ++n;
    made = name.AssignAnsiN(reinterpret_cast<const char*>(raw), static_cast<int64_t>(n));
  } else {
    // Holds 512 units, as many as the capped payload can give; an odd last byte is dropped.
    char16_t units[kMaxNameBytes / 2];
    uint64_t n = 0;
    for (; n < bytes / 2; ++n) {
      const uint16_t lo = raw[2 * n], hi = raw[2 * n + 1];
      // lo is the first byte of the pair. The bytes 0x43 0x00 give "C" in the usual order, and
      // 0x00 0x43 give it in a swapped stream.
      units[n] = static_cast<char16_t>(stream->IsTextSwapped() ? (lo << 8) | hi : (hi << 8) | lo);
      if (units[n] == 0) break;
    }
    made = name.AssignN(units, static_cast<int64_t>(n));
  }
  if (made != kStatusOk) return made;
  // Takes off the line end stored with the name, which would otherwise keep it from matching any
  // list entry.
  name.TrimRightSet(gCString(u"\t \n\r"));
  style_.fontName = name;
  return kStatusOk;
}

gCStatus CTextTool::RefreshFontChoices() {
  ToolEngineHost* host = GetToolEngineHost();
  gCStatus status = host->RefillFontList();
  if (status != kStatusOk) return status;
  CRichTextFontList* fonts = host->GetFontList();
  if (!fonts) return kStatusInvalidObject;
  CTextList* texts = host->GetTextList(kFontChoiceTexts);
  if (!texts) return kStatusNoMemory;
  // The counts are compared first, so the loop's index is valid in both lists. An unchanged list
  // is left alone, without clearing it or loading the images again.
  bool same = texts->Count() == fonts->Count();
  for (int32_t i = 0; same && i < fonts->Count(); ++i) {
    gCString text;
    texts->GetEntryText(&text, i);
    same = text == (*fonts)[i].name;
  }
  if (same) return kStatusOk;
  // Each entry's value is the base plus its font index, so the third font gets base + 2. If an add
  // fails the list stays short, and the next call sees the difference and rebuilds it.
  status = texts->Clear();
  for (int32_t i = 0; status == kStatusOk && i < fonts->Count(); ++i)
    status = texts->AddEntry((*fonts)[i].name, kFontChoiceValueBase + static_cast<uint32_t>(i));
  if (status != kStatusOk) return status;
  host->LoadImageList(kFontChoiceImages);
  return kStatusOk;
}
