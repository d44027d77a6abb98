#include "framework/image/psd/PsdTextLayer.h"

#include <cmath>

#include "framework/core/CMemBlockT.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/psd/PsdDescriptor.h"
#include "framework/image/psd/detail/PsdBytes.h"

namespace {

constexpr uint16_t kOldFormVersion = 6;
constexpr uint16_t kTextVersion = 50;
constexpr uint32_t kDescriptorVersion = 16;
constexpr uint32_t kPsdTextLayerClassText = PsdKey("TxLr");
constexpr uint32_t kClassWarp = PsdKey("warp");
// The writer's 2π is the single-precision value; the reader divides by the same.
constexpr float kTwoPi = 6.2831855f;

// Smallest sizes of the older form's repeated records, for bounding their counts by the block.
constexpr uint64_t kMinFaceBytes = 15;
constexpr uint64_t kMinStyleBytes = 26;
constexpr uint64_t kMinLineBytes = 8;
constexpr uint64_t kStyleTailBytes = 18;

constexpr uint8_t kFacePresent = 0x80;
constexpr uint8_t kFaceBold = 1;
constexpr uint8_t kFaceItalic = 2;
constexpr uint8_t kFaceUnderline = 4;

uint32_t PsdTextLayerToByte(float fraction) {
  const float scaled = std::floor(fraction * 255.0f + 0.5f);
  if (!(scaled > 0.0f)) return 0;
  return scaled > 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

uint32_t Rgb(uint32_t alpha, float r, float g, float b) {
  return alpha << 24 | PsdTextLayerToByte(r) << 16 | PsdTextLayerToByte(g) << 8 |
         PsdTextLayerToByte(b);
}

// The older form's one colour for every style run, from a colour space and four 16-bit
// components.
uint32_t ColourFromSpace(uint16_t space, const uint16_t c[4]) {
  const float f0 = c[0] / 65535.0f, f1 = c[1] / 65535.0f, f2 = c[2] / 65535.0f;
  float r = 0, g = 0, b = 0;
  switch (space) {
    case 0:
      return static_cast<uint32_t>(c[0] / 256) << 16 | static_cast<uint32_t>(c[1] / 256) << 8 |
             static_cast<uint32_t>(c[2] / 256);
    case 1:
      HsvToRgb(f0, f1, f2, r, g, b);
      return Rgb(0, r, g, b);
    case 2: {
      const uint32_t k = c[3] / 256u;
      const auto ink = [k](uint16_t v) {
        const uint32_t sum = v / 256u + k;
        return 255u - (sum < 255u ? sum : 255u);
      };
      return 0xFF000000u | ink(c[0]) << 16 | ink(c[1]) << 8 | ink(c[2]);
    }
    case 3:
      LabToRgb(f0, f1, f2, r, g, b);
      return Rgb(0, r, g, b);
    case 4: {
      const uint32_t grey = c[0] / 256u;
      return 0xFF000000u | grey * 0x010101u;
    }
    case 5:
      if (c[1] == 0) return PsdTextLayerToByte(f2) * 0x010101u;
      HslToRgb(f0, f2, f1, r, g, b);
      return Rgb(0, r, g, b);
    case 6:
      XyzToRgb(f0, f1, f2, r, g, b);
      return Rgb(0, r, g, b);
    default:
      return 0;
  }
}

gCStatus ReadPascal(gCStream* stream, char* text, uint8_t* length) {
  gCStatus status = stream->ReadUInt8(length);
  if (status == 0 && *length) status = stream->ReadBytes(text, *length);
  return status;
}

// Faces give font records and the style flags their style names imply, kept by mark.
gCStatus ReadFaces(gCStream* stream, CRichText* text, uint8_t* faceFlags) {
  uint16_t count = 0;
  gCStatus status = stream->ReadUInt16BE(&count);
  if (status) return status;
  if (count * kMinFaceBytes > PsdRemaining(stream)) return kStatusInvalidFile;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t mark = 0, script = 0;
    uint32_t fontType = 0, axes = 0;
    char fontName[256], family[256], style[256];
    uint8_t fontLength = 0, familyLength = 0, styleLength = 0;
    if ((status = stream->ReadUInt16BE(&mark)) != 0 ||
        (status = stream->ReadUInt32BE(&fontType)) != 0 ||
        (status = ReadPascal(stream, fontName, &fontLength)) != 0 ||
        (status = ReadPascal(stream, family, &familyLength)) != 0 ||
        (status = ReadPascal(stream, style, &styleLength)) != 0 ||
        (status = stream->ReadUInt16BE(&script)) != 0 ||
        (status = stream->ReadUInt32BE(&axes)) != 0 ||
        (status = PsdSkip(stream, static_cast<uint64_t>(axes) * 4)) != 0)
      return status;
    gCString styleName;
    if ((status = styleName.AssignAnsiN(style, styleLength)) != 0) return status;
    styleName.MakeLower();
    uint8_t flags = kFacePresent;
    if (PsdTextContains(styleName, u"bold") || PsdTextContains(styleName, u"black") ||
        PsdTextContains(styleName, u"heavy"))
      flags |= kFaceBold;
    if (PsdTextContains(styleName, u"oblique") || PsdTextContains(styleName, u"italic"))
      flags |= kFaceItalic;
    if (PsdTextContains(styleName, u"under")) flags |= kFaceUnderline;
    if (!(faceFlags[mark] & kFacePresent)) faceFlags[mark] = flags;
    RichTextFontEntry entry;
    entry.id = mark;
    if ((status = entry.face.AssignAnsiN(family, familyLength)) != 0 ||
        (status = text->AddFont(entry)) != 0)
      return status;
  }
  return 0;
}

// The styles, found later by mark (the first style with a mark wins).
gCStatus ReadStyles(gCStream* stream, const uint8_t* faceFlags, CMemBlockT<RichTextStyle>* styles,
                    int32_t* styleByMark) {
  uint16_t count = 0;
  gCStatus status = stream->ReadUInt16BE(&count);
  if (status) return status;
  if (count * kMinStyleBytes > PsdRemaining(stream)) return kStatusInvalidFile;
  if (count && !styles->SetSize(count, 0)) return kStatusNoMemory;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t mark = 0, face = 0;
    uint32_t size = 0;
    if ((status = stream->ReadUInt16BE(&mark)) != 0 ||
        (status = stream->ReadUInt16BE(&face)) != 0 ||
        (status = stream->ReadUInt32BE(&size)) != 0 ||
        (status = PsdSkip(stream, kStyleTailBytes)) != 0)
      return status;
    RichTextStyle run;
    run.font = face;
    run.size = static_cast<float>(size / 65536.0);
    if (faceFlags[face] & kFacePresent) {
      run.bold = (faceFlags[face] & kFaceBold) ? 1 : 0;
      run.italic = (faceFlags[face] & kFaceItalic) ? 1 : 0;
      run.underline = (faceFlags[face] & kFaceUnderline) ? 1 : 0;
    }
    styles->GetData()[i] = run;
    if (styleByMark[mark] < 0) styleByMark[mark] = static_cast<int32_t>(i);
  }
  return 0;
}

// Text is gathered apart and added once: growing the document's text a code unit at a time
// would copy it over and over.
gCStatus AppendUnit(gCString* text, char16_t unit) {
  const int64_t length = text->GetLength();
  if (length + 1 >= text->GetCapacity()) {
    const int64_t want =
        text->GetCapacity() * 2 > length + 1 ? text->GetCapacity() * 2 : length + 1;
    if (text->Reserve(want) != 0) return kStatusNoMemory;
  }
  text->Buffer()[length] = unit;
  text->SetLength(length + 1);
  return 0;
}

gCStatus ReadLines(gCStream* stream, CRichText* text, const CMemBlockT<RichTextStyle>& styles,
                   const int32_t* styleByMark) {
  uint16_t type = 0, lineCount = 0;
  uint32_t head[6];  // scaling, characters, placements, selection
  gCStatus status = stream->ReadUInt16BE(&type);
  for (uint32_t& value : head)
    if (status == 0) status = stream->ReadUInt32BE(&value);
  if (status == 0) status = stream->ReadUInt16BE(&lineCount);
  if (status) return status;
  if (lineCount * kMinLineBytes > PsdRemaining(stream)) return kStatusInvalidFile;
  gCString gathered;
  CMemBlock characters;
  int32_t read = 0;
  for (uint32_t line = 0; line < lineCount; ++line) {
    uint32_t count = 0;
    uint16_t orientation = 0, alignment = 0;
    if ((status = stream->ReadUInt32BE(&count)) != 0 ||
        (status = stream->ReadUInt16BE(&orientation)) != 0 ||
        (status = stream->ReadUInt16BE(&alignment)) != 0)
      return status;
    const uint64_t bytes = static_cast<uint64_t>(count) * 4;
    if (bytes > PsdRemaining(stream)) return kStatusInvalidFile;
    RichTextParagraph paragraph;
    paragraph.alignment = alignment == 0xFFFF ? 2u : (alignment == 1 ? 1u : 0u);
    paragraph.start = read;
    if ((status = text->AppendParagraph(paragraph, 1)) != 0) return status;
    if (count == 0) continue;
    if (characters.GetSize() < bytes && !characters.SetSize(bytes, 0)) return kStatusNoMemory;
    if ((status = stream->ReadBytes(characters.GetData(), bytes)) != 0) return status;
    const uint8_t* in = characters.GetData();
    uint16_t previousMark = 0;
    for (uint32_t i = 0; i < count; ++i, in += 4) {
      const char16_t unit = static_cast<char16_t>(in[0] << 8 | in[1]);
      const uint16_t mark = static_cast<uint16_t>(in[2] << 8 | in[3]);
      if ((i == 0 || mark != previousMark) && styleByMark[mark] >= 0) {
        RichTextStyle run = styles.GetData()[styleByMark[mark]];
        run.start = static_cast<int32_t>(gathered.GetLength());
        if ((status = text->AppendStyleRun(run, 1)) != 0) return status;
      }
      previousMark = mark;
      if ((status = AppendUnit(&gathered, unit)) != 0) return status;
      ++read;
    }
  }
  return text->AppendText(gathered);
}

gCStatus ReadOldForm(gCStream* stream, CRichText* text) {
  CMemBlock faceFlags;
  CMemBlockT<int32_t> styleByMark;
  CMemBlockT<RichTextStyle> styles;
  if (!faceFlags.SetSize(65536, 1) || !styleByMark.SetSize(65536, 0)) return kStatusNoMemory;
  for (uint32_t i = 0; i < 65536; ++i) styleByMark.GetData()[i] = -1;
  gCStatus status = ReadFaces(stream, text, faceFlags.GetData());
  if (status == 0) status = ReadStyles(stream, faceFlags.GetData(), &styles, styleByMark.GetData());
  if (status == 0) status = ReadLines(stream, text, styles, styleByMark.GetData());
  uint16_t space = 0;
  uint16_t components[4] = {0, 0, 0, 0};
  uint8_t antiAlias = 0;
  if (status == 0) status = stream->ReadUInt16BE(&space);
  for (uint16_t& c : components)
    if (status == 0) status = stream->ReadUInt16BE(&c);
  if (status == 0) status = stream->ReadUInt8(&antiAlias);
  if (status) return status;
  const uint32_t colour = ColourFromSpace(space, components);
  for (int32_t i = 0; i < text->StyleCount(); ++i) text->GetStyle(i)->colour = colour;
  status = text->PruneFonts();
  return status ? status : text->TidyRuns();
}

gCStatus ReadCurrentForm(gCStream* stream, gCPsdIO::CLayerRecord* layer, bool* quiet) {
  uint32_t version = 0;
  uint16_t warpVersion = 0;
  gCStatus status = stream->ReadUInt32BE(&version);
  if (status == 0 && version == kDescriptorVersion) {
    status = ReadPsdDescriptor(stream, layer, kPsdTextLayerClassText);
    if (status == 0) status = stream->ReadUInt16BE(&warpVersion);
    if (status == 0 && warpVersion == 1) {
      status = stream->ReadUInt32BE(&version);
      if (status == 0 && version == kDescriptorVersion)
        return ReadPsdDescriptor(stream, layer, kClassWarp);
    }
  }
  // A version this reader does not know ends the block quietly.
  *quiet = status == 0;
  return status;
}

int64_t CountLines(const gCString& text) {
  int64_t lines = 1;
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.Text()[i];
    if (c == u'\r' || c == u'\n') ++lines;
  }
  return lines;
}

uint16_t StoredAlignment(CRichText* text, int32_t lineStart) {
  if (text->ParagraphCount() == 0) return 0;
  const int32_t index = text->FindParagraph(lineStart);
  const uint32_t alignment = text->GetParagraph(index < 0 ? 0 : index)->alignment;
  return alignment == 2 ? 0xFFFF : (alignment == 1 ? 1 : 0);
}

uint32_t StoredSize(float size) {
  const double scaled = std::floor(static_cast<double>(size) * 65536.0 + 0.5);
  if (!(scaled > 0.0)) return 0;
  return scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
}

gCStatus WriteFaces(gCStream* stream, CRichText* text, uint16_t runs) {
  gCStatus status = PsdWriteU16(stream, runs);
  for (uint16_t i = 0; i < runs && status == 0; ++i) {
    const RichTextStyle run = *text->GetStyle(i);
    const RichTextFontEntry* font = text->GetFontRecord(run.font);
    gCString face(font ? font->face.Text() : u"Arial");
    gCString style;
    if (run.bold) style = style.Concat(gCString(u"Bold"));
    if (run.italic) style = style.Concat(gCString(u"Oblique"));
    if (run.underline) style = style.Concat(gCString(u"Underline"));
    const gCString name = style.IsEmpty() ? face : face.Concat(gCString(u"-")).Concat(style);
    const gCByteString nameBytes = name.ToAnsi();
    const gCByteString faceBytes = face.ToAnsi();
    const gCByteString styleBytes = style.ToAnsi();
    if (nameBytes.Failed() || faceBytes.Failed() || styleBytes.Failed()) return kStatusNoMemory;
    if ((status = PsdWriteU16(stream, static_cast<uint16_t>(i + 1))) != 0 ||
        (status = PsdWriteU32(stream, 0)) != 0 ||
        (status = PsdWritePascal(stream, nameBytes.CStr(), nameBytes.Size())) != 0 ||
        (status = PsdWritePascal(stream, faceBytes.CStr(), faceBytes.Size())) != 0 ||
        (status = PsdWritePascal(stream, styleBytes.CStr(), styleBytes.Size())) != 0 ||
        (status = PsdWriteU16(stream, 0)) != 0)
      return status;
    status = PsdWriteU32(stream, 0);
  }
  return status;
}

gCStatus WriteStyles(gCStream* stream, CRichText* text, uint16_t runs) {
  static const uint8_t kTail[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  gCStatus status = PsdWriteU16(stream, runs);
  for (uint16_t i = 0; i < runs && status == 0; ++i) {
    if ((status = PsdWriteU16(stream, static_cast<uint16_t>(i + 1))) != 0 ||
        (status = PsdWriteU16(stream, static_cast<uint16_t>(i + 1))) != 0 ||
        (status = PsdWriteU32(stream, StoredSize(text->GetStyle(i)->size))) != 0)
      return status;
    status = stream->WriteBytes(kTail, sizeof(kTail));
  }
  return status;
}

gCStatus WriteLines(gCStream* stream, CRichText* text, uint16_t runs, uint16_t lineCount) {
  const gCString& string = text->GetString();
  const int64_t length = string.GetLength();
  gCStatus status = PsdWriteU16(stream, lineCount);
  int32_t run = -1;  // the run in force, found walking forward
  int64_t lineStart = 0;
  for (uint32_t line = 0; line < lineCount && status == 0; ++line) {
    int64_t lineEnd = lineStart;
    while (lineEnd < length && string.Text()[lineEnd] != u'\r' && string.Text()[lineEnd] != u'\n')
      ++lineEnd;
    if (lineEnd < length) ++lineEnd;  // the break belongs to its line
    if ((status = PsdWriteU32(stream, static_cast<uint32_t>(lineEnd - lineStart))) != 0 ||
        (status = PsdWriteU16(stream, 0)) != 0 ||
        (status = PsdWriteU16(stream, StoredAlignment(text, static_cast<int32_t>(lineStart)))) != 0)
      return status;
    for (int64_t i = lineStart; i < lineEnd; ++i) {
      while (run + 1 < runs && text->GetStyle(run + 1)->start <= i) ++run;
      const char16_t unit = string.Text()[i] == u'\n' ? u'\r' : string.Text()[i];
      const uint16_t mark = runs == 0 ? 0 : static_cast<uint16_t>((run < 0 ? 0 : run) + 1);
      if ((status = PsdWriteU16(stream, unit)) != 0 || (status = PsdWriteU16(stream, mark)) != 0)
        return status;
    }
    lineStart = lineEnd;
  }
  return status;
}

}  // namespace

PsdTextLayerData::~PsdTextLayerData() { delete rawBlock; }

gCStatus ReadPsdTextLayer(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t key) {
  if (!stream || !layer) return kStatusBadParameter;
  uint16_t version = 0;
  gCStatus status = stream->ReadUInt16BE(&version);
  if (status || version != 1) return status;
  double m[6];  // xx, xy, yx, yy, tx, ty
  for (double& value : m)
    if ((status = stream->ReadDoubleBE(&value)) != 0) return status;
  double scale = std::sqrt(m[0] * m[0] + m[2] * m[2]);
  // A transform that is not finite would make every size NaN: it is ignored.
  if (!std::isfinite(m[0]) || !std::isfinite(m[1]) || !std::isfinite(m[2]) ||
      !std::isfinite(m[3]) || !std::isfinite(scale)) {
    m[0] = m[3] = 1;
    m[1] = m[2] = 0;
    scale = 1;
  }
  for (int i = 4; i < 6; ++i)
    if (!std::isfinite(m[i])) m[i] = 0;
  const bool scaled = scale > 0 && scale != 1;
  if (scaled)
    for (int i = 0; i < 4; ++i) {
      // -1 to 1: a rotation past a quarter turn has a negative cosine.
      const double value = m[i] / scale;
      m[i] = value < -1 ? -1 : (value > 1 ? 1 : value);
    }
  uint16_t formVersion = 0;
  if ((status = stream->ReadUInt16BE(&formVersion)) != 0) return status;
  if (!layer->textData && !(layer->textData = new PsdTextLayerData)) return kStatusNoMemory;
  PsdTextLayerData* data = layer->textData;
  data->text.Clear();
  bool quiet = false;
  if (key == kPsdKeyOldTextLayer) {
    if (formVersion != kOldFormVersion) return 0;
    status = ReadOldForm(stream, &data->text);
  } else {
    if (formVersion != kTextVersion) return 0;
    status = ReadCurrentForm(stream, layer, &quiet);
  }
  if (status || quiet) return status;
  data->x = static_cast<float>(m[4]);
  data->y = static_cast<float>(m[5]);
  float rotation = static_cast<float>(std::acos(m[0]) / kTwoPi);
  if (m[1] > 0) rotation = 1 - rotation;
  data->rotation = rotation;
  if (scaled) return data->text.ScaleFontSizes(static_cast<float>(scale));
  return 0;
}

gCStatus WritePsdTypeToolInfo(gCStream* stream, CRichText* text) {
  if (!stream || !text) return kStatusBadParameter;
  const int32_t runCount = text->StyleCount();
  const int64_t lineCount = CountLines(text->GetString());
  // The form counts runs and lines in 16 bits.
  if (runCount > 0xFFFF || lineCount > 0xFFFF || text->GetTextLength() > 0xFFFFFFFFll)
    return kStatusNotWritten;
  const uint16_t runs = static_cast<uint16_t>(runCount);
  static const uint8_t kScaling[4] = {0, 0, 0xFF, 0xFF};
  gCStatus status = PsdWriteU16(stream, kOldFormVersion);
  if (status == 0) status = WriteFaces(stream, text, runs);
  if (status == 0) status = WriteStyles(stream, text, runs);
  if (status == 0) status = PsdWriteU16(stream, 0);  // type
  if (status == 0) status = stream->WriteBytes(kScaling, sizeof(kScaling));
  if (status == 0) status = PsdWriteU32(stream, static_cast<uint32_t>(text->GetTextLength()));
  for (int i = 0; i < 4 && status == 0; ++i) status = PsdWriteU32(stream, 0);
  if (status == 0) status = WriteLines(stream, text, runs, static_cast<uint16_t>(lineCount));
  if (status) return status;
  const uint32_t colour = runs ? text->GetStyle(0)->colour : 0;
  if ((status = PsdWriteU16(stream, 0)) != 0 ||
      (status = PsdWriteU16(stream, static_cast<uint16_t>((colour >> 16 & 0xFF) * 257))) != 0 ||
      (status = PsdWriteU16(stream, static_cast<uint16_t>((colour >> 8 & 0xFF) * 257))) != 0 ||
      (status = PsdWriteU16(stream, static_cast<uint16_t>((colour & 0xFF) * 257))) != 0 ||
      (status = PsdWriteU16(stream, 0)) != 0)
    return status;
  return PsdWriteU8(stream, 1);
}

gCStatus WritePsdTextLayerBlock(gCStream* stream, gCPsdIO::CLayerRecord* layer) {
  if (!stream || !layer || !layer->textData) return 0;
  const PsdTextLayerData& data = *layer->textData;
  CRichText copy;
  gCStatus status = copy.Assign(data.text);
  if (status) return status;
  gCMemFile info;
  if (!info.GetData()) return kStatusNoMemory;
  if ((status = WritePsdTypeToolInfo(&info, &copy)) != 0) return status;
  if (info.GetSize() <= 0) return 0;
  const double angle = static_cast<double>(kTwoPi) * data.rotation;
  const double values[6] = {std::cos(angle), -std::sin(angle), std::sin(angle),
                            std::cos(angle), data.x,           data.y};
  if ((status = PsdWriteU32(stream, kPsdBlockSignature)) != 0 ||
      (status = PsdWriteU32(stream, kPsdKeyOldTextLayer)) != 0)
    return status;
  const uint64_t lengthAt = PsdPosition(stream);
  if ((status = PsdWriteU32(stream, 0)) != 0 || (status = PsdWriteU16(stream, 1)) != 0)
    return status;
  for (const double value : values)
    if ((status = PsdWriteF64(stream, value)) != 0) return status;
  if ((status = stream->WriteBytes(info.GetData(), static_cast<uint64_t>(info.GetSize()))) != 0)
    return status;
  return PsdPatchU32(stream, lengthAt, static_cast<uint32_t>(PsdPosition(stream) - lengthAt - 4));
}
