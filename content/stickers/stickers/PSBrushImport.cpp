// Photoshop brush files, versions 1, 2 and 6, read as far as the program needs them: the tips,
// their names and spacing. Every number is big-endian; everything else is skipped by length.
#include "content/stickers/stickers/PSBrushImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr gCStatus kPSBMalformed = kStatusInvalidFile;  // 17
constexpr uint32_t kPSBSignature = 0x3842494D;          // "8BIM"
constexpr uint32_t kPSBSampKey = 0x73616D70;            // "samp"
constexpr uint16_t kPSBComputed = 1;
constexpr uint16_t kPSBSampled = 2;
constexpr uint16_t kPSBV6Spacing = 25;

int64_t PSBLeft(gCStream* s) { return s->GetLength() - s->Tell(); }

// Turns a relative skip into an absolute seek. A negative count is refused, so a damaged length
// cannot move the reader backwards.
gCStatus PSBSkip(gCStream* s, int64_t count) {
  const int64_t at = s->Tell();
  if (at < 0 || count < 0) return kStatusReadWrite;
  return s->Seek(uint64_t(at + count));
}

struct PSBBounds {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  // Inverted bounds count as empty too, so Width and Height are positive whenever this is false.
  bool Empty() const { return !(left < right && top < bottom); }
  // Widened before subtracting, because the corners come straight from the file and their
  // difference may not fit 32 bits.
  int64_t Width() const { return int64_t(right) - left; }
  int64_t Height() const { return int64_t(bottom) - top; }
};

gCStatus PSBReadBounds(gCStream* s, PSBBounds* b) {
  gCStatus status = s->ReadInt32BE(&b->top);
  if (status == kStatusOk) status = s->ReadInt32BE(&b->left);
  if (status == kStatusOk) status = s->ReadInt32BE(&b->bottom);
  if (status == kStatusOk) status = s->ReadInt32BE(&b->right);
  return status;
}

// The sampled tip after the bounds: its depth, compression and pixels. `*tip` stays null for a
// brush that cannot be used (depth, size, or fewer bytes left than its pixels need).
gCStatus PSBReadSampledTip(gCStream* s, std::unique_ptr<CImage8>* tip) {
  PSBBounds b;
  gCStatus status = PSBReadBounds(s, &b);
  // Empty bounds return kStatusOk with a null tip; the callers then move on by the record's own
  // length.
  if (status != kStatusOk || b.Empty()) return status;
  uint16_t depth = 0;
  if ((status = s->ReadUInt16BE(&depth)) != kStatusOk) return status;
  // This limit must come before the narrowing to int32_t below and before any room is reserved.
  if (depth != 8 || b.Width() > kMaxPSBrushSide || b.Height() > kMaxPSBrushSide) return kStatusOk;
  const auto w = int32_t(b.Width()), h = int32_t(b.Height());
  uint8_t compression = 0;
  if ((status = s->ReadUInt8(&compression)) != kStatusOk) return status;
  // The pixels must be there before their room is asked for.
  const int64_t needs = compression == 0 ? int64_t(w) * h : int64_t(h) * 2;
  if (PSBLeft(s) < needs) return kStatusOk;
  std::unique_ptr<CImage8> image(new CImage8(w, h));
  if (!image || !image->IsAllocated()) return kStatusNoMemory;
  // A packed row may decode to fewer pixels than the width, and the decoder leaves the rest
  // untouched, so the image is cleared first.
  image->Clear();
  CImNav8 nav(image.get());
  if (compression != 0) {
    if ((status = DecodePackBitsRows(s, &nav)) != kStatusOk) return status;
  } else {
    std::vector<uint8_t> block;
    try {
      block.resize(size_t(w) * size_t(h));
    } catch (...) {
      return kStatusNoMemory;
    }
    if ((status = s->ReadBytes(block.data(), block.size())) != kStatusOk) return status;
    // Copied row by row through the navigator, so nothing assumes that the image's rows lie next
    // to each other in memory.
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(nav.Row(y), block.data() + size_t(y) * w, size_t(w));
  }
  *tip = std::move(image);
  return kStatusOk;
}

// A version 2 name: a u32 count of UTF-16 units, which must lie inside the brush's data.
gCStatus PSBReadName(gCStream* s, int64_t dataEnd, gCString* name) {
  uint32_t count = 0;
  gCStatus status = s->ReadUInt32BE(&count);
  if (status != kStatusOk) return status;
  // Checked in 64 bits before the loop, so a huge count is refused at once instead of reading on
  // into the next brush.
  if (int64_t(count) * 2 > dataEnd - s->Tell()) return kPSBMalformed;
  std::u16string text;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t unit = 0;
    if ((status = s->ReadUInt16BE(&unit)) != kStatusOk) return status;
    // Zero units are dropped wherever they stand, as the string built from c_str() below would
    // otherwise end at the first one.
    if (unit != 0) text.push_back(char16_t(unit));
  }
  *name = gCString(text.c_str());
  return kStatusOk;
}

}  // namespace

// Maps each pixel into the brush's rotated, squeezed frame and shades it by its distance from the
// centre: 255 in the hard core, a bell-shaped fall-off outside it, and 0 beyond the radius.
void DrawComputedPSTip(CImage8* tip, int32_t diameter, uint16_t roundness, int16_t angle,
                       uint16_t hardness) {
  if (!tip || !tip->IsAllocated()) return;
  CImNav8 nav(tip);
  const int32_t side = nav.GetWidth();
  const double r = diameter / 2.0, t = angle / 360.0 * 2.0 * M_PI;
  // The added 10 keeps squeeze above zero, since u is divided by it: roundness 100 gives 1.0 and
  // 45 gives 0.5, which halves the tip along the u axis. Hardness 100 gives about 0.91, which
  // leaves a narrow soft rim.
  const double hard = hardness / 110.0, squeeze = (roundness + 10) / 110.0;
  // The centre lies between pixels on an even side: side 12 gives 5.5.
  const double c = (side - 1) / 2.0, ct = std::cos(t), st = std::sin(t);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint8_t* row = nav.Row(y);
    for (int32_t x = 0; x < side; ++x) {
      const double dx = x - c, dy = y - c;
      const double u = (dx * ct - dy * st) / squeeze, v = dy * ct + dx * st;
      const double d2 = u * u + v * v;
      if (d2 > r * r) {
        row[x] = 0;
        continue;
      }
      const double q = r > 0 ? std::sqrt(d2) / r : 0.0;
      // From hardness 110 up, hard is at least 1 and the whole disc ends here, so the division by
      // 1 - hard below does not meet zero.
      if (q <= hard) {
        row[x] = 255;
        continue;
      }
      // k runs from 0 at the edge of the core to 3.5 at the rim, where the value has dropped to 1.
      // With hardness 0, a pixel halfway out has k = 1.75 and gets 55.
      const double k = (q - hard) / (1.0 - hard) * 3.5;
      const double value = std::round(std::exp(-0.5 * k * k) * 255.0);  // half away from zero
      row[x] = uint8_t(std::clamp(value, 0.0, 255.0));
    }
  }
}

gCStatus DecodePackBitsRows(gCStream* stream, CImNav8* target) {
  if (!stream || !target) return kStatusBadParameter;
  const int32_t width = target->GetWidth(), height = target->GetHeight();
  // The byte counts of all rows stand together ahead of the packed data, so the whole table is
  // read before the first row.
  std::vector<uint16_t> counts(size_t(std::max(height, 0)));
  for (uint16_t& count : counts) {
    const gCStatus status = stream->ReadUInt16BE(&count);
    if (status != kStatusOk) return status;
  }
  // Each row's bytes come in one read and are decoded from memory: a byte at a time through
  // the stream would cost a call per byte.
  std::vector<uint8_t> packed;
  try {
    // The largest value a 16-bit count can have, so one buffer serves every row.
    packed.resize(65535);
  } catch (...) {
    return kStatusNoMemory;
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = target->Row(y);
    const uint32_t total = counts[size_t(y)];
    uint64_t got = 0;
    // May deliver fewer bytes than asked for; got tells how many are valid, and the checks below
    // stop before reading past them.
    const gCStatus read = stream->ReadCounted(packed.data(), total, &got);
    if (read != kStatusOk) return read;
    const uint8_t* in = packed.data();
    int32_t x = 0;
    // `used` is also the place in the row's bytes; bytes the stream did not have fail the read
    // where a byte-wise read would have failed.
    for (uint32_t used = 0; used < total;) {
      if (used >= got) return kStatusReadWrite;
      // The control byte is signed: 0 to 127 means that many plus one literal bytes follow, -1 to
      // -127 repeats the next byte 1 - control times, and -128 does nothing. The bytes 02 0A 0B 0C
      // FE 07 decode to 0A 0B 0C 07 07 07.
      const auto control = static_cast<int8_t>(in[used++]);
      if (control >= 0) {
        // A literal run, cut at the row's own byte count.
        const uint32_t n = std::min<uint32_t>(uint32_t(control) + 1, total - used);
        if (used + n > got) return kStatusReadWrite;
        // Pixels beyond the width are dropped, but their bytes are still consumed and x still
        // advances, so the rest of the row stays in step.
        if (x < width) std::memcpy(row + x, in + used, size_t(std::min<int64_t>(n, width - x)));
        used += n;
        x += int32_t(n);
      } else if (control != -128 && used < total) {
        if (used >= got) return kStatusReadWrite;
        const uint8_t value = in[used++];
        const int32_t n = 1 - control;
        if (x < width) std::memset(row + x, value, size_t(std::min(n, width - x)));
        x += n;
      }
    }
  }
  return kStatusOk;
}

gCStatus ReadPSBrushesV1(gCStream* stream, PSBrushList* brushes, uint32_t version) {
  if (!stream || !brushes) return kStatusBadParameter;
  uint16_t count = 0;
  gCStatus status = stream->ReadUInt16BE(&count);
  if (status != kStatusOk) return status;
  if (count == 0) return kPSBMalformed;
  try {
    // Every record gets an entry, so a brush of another type or with an unusable tip stays in the
    // list with a null tip.
    brushes->resize(count);
  } catch (...) {
    return kStatusNoMemory;
  }
  gCProgress progress(count, gCString(), 0);
  for (uint16_t i = 0; i < count; ++i) {
    PSBrush& brush = (*brushes)[i];
    brush = PSBrush();  // nothing of an earlier file stays
    uint16_t type = 0;
    uint32_t size = 0;
    if ((status = stream->ReadUInt16BE(&type)) != kStatusOk ||
        (status = stream->ReadUInt32BE(&size)) != kStatusOk)
      return status;
    const int64_t start = stream->Tell();
    // The end comes from the declared size, so the seek at the bottom of the loop reaches the next
    // brush however much of this one was read.
    const int64_t end = start + int64_t(size);
    if (type == kPSBComputed || type == kPSBSampled) {
      if ((status = PSBSkip(stream, 4)) != kStatusOk ||
          (status = stream->ReadUInt16BE(&brush.spacing)) != kStatusOk)
        return status;
      if (version == 2 && (status = PSBReadName(stream, end, &brush.name)) != kStatusOk)
        return status;
    }
    if (type == kPSBSampled) {
      if ((status = PSBSkip(stream, 9)) != kStatusOk) return status;
      std::unique_ptr<CImage8> tip;
      if ((status = PSBReadSampledTip(stream, &tip)) != kStatusOk) return status;
      if (tip) brush.tip = std::move(tip);
    } else if (type == kPSBComputed) {
      uint16_t diameter = 0, roundness = 0, hardness = 0;
      int16_t angle = 0;
      if ((status = stream->ReadUInt16BE(&diameter)) != kStatusOk) return status;
      // Past the sampled tips' own limit a computed tip is as unusable as they are.
      if (diameter > 0 && diameter <= kMaxPSBrushSide) {
        if ((status = stream->ReadUInt16BE(&roundness)) != kStatusOk ||
            (status = stream->ReadInt16BE(&angle)) != kStatusOk ||
            (status = stream->ReadUInt16BE(&hardness)) != kStatusOk)
          return status;
        // Two pixels more than the diameter leave a margin: diameter 10 gives side 12, whose outer
        // pixels lie at least 5.5 from the centre. Up to roundness 100 that is outside the radius
        // of 5, so the border stays 0.
        std::unique_ptr<CImage8> tip(new CImage8(diameter + 2, diameter + 2));
        if (!tip || !tip->IsAllocated()) return kStatusNoMemory;
        DrawComputedPSTip(tip.get(), diameter, roundness, angle, hardness);
        brush.tip = std::move(tip);
      }
    }
    if ((status = stream->Seek(uint64_t(end))) != kStatusOk) return status;
    (void)progress.SetStep(1);
  }
  return kStatusOk;
}

// Walks the tagged sections up to the sample section, then reads its brushes one after another.
// Tips are appended, so entries already in the list stay, unlike in ReadPSBrushesV1.
gCStatus ReadPSBrushesV6(gCStream* stream, PSBrushList* brushes) {
  if (!stream || !brushes) return kStatusBadParameter;
  uint16_t sub = 0;
  gCStatus status = stream->ReadUInt16BE(&sub);
  if (status != kStatusOk) return status;
  if ((sub != 1 && sub != 2) || stream->IsEOF()) return kPSBMalformed;
  int64_t sampEnd = 0;
  for (;;) {
    uint32_t signature = 0, key = 0;
    int32_t length = 0;
    if ((status = stream->ReadUInt32BE(&signature)) != kStatusOk ||
        (status = stream->ReadUInt32BE(&key)) != kStatusOk ||
        (status = stream->ReadInt32BE(&length)) != kStatusOk)
      return status;
    // A length below 1 is refused, so each pass of this loop moves forward.
    if (signature != kPSBSignature || length < 1) return kPSBMalformed;
    if (key == kPSBSampKey) {
      // The section must lie wholly inside the stream, because sampEnd bounds the brush loop
      // below.
      if (length > PSBLeft(stream)) return kPSBMalformed;
      sampEnd = stream->Tell() + length;
      break;
    }
    if ((status = PSBSkip(stream, length)) != kStatusOk) return status;
  }
  const int64_t sampStart = stream->Tell();
  gCProgress progress(uint32_t(sampEnd - sampStart), gCString(), 0);
  while (stream->Tell() < sampEnd) {
    int32_t length = 0;
    if ((status = stream->ReadInt32BE(&length)) != kStatusOk) return status;
    // Both the bounds check and the step to the next brush count from here, just behind the length
    // field.
    const int64_t after = stream->Tell();
    // A length that does not move the reader on, or runs past the section, ends the read:
    // the next brush would start where this one did, or before it.
    if (length < 1 || after + length > sampEnd) return kPSBMalformed;
    uint8_t keyLength = 0;
    // The block skipped after the key depends on the sub-version: 10 bytes for 1, 264 for 2. The
    // tip's bounds follow it directly.
    if ((status = stream->ReadUInt8(&keyLength)) != kStatusOk ||
        (status = PSBSkip(stream, int64_t(keyLength) + (sub == 1 ? 10 : 264))) != kStatusOk)
      return status;
    std::unique_ptr<CImage8> tip;
    if ((status = PSBReadSampledTip(stream, &tip)) != kStatusOk) return status;
    // An unusable tip adds no entry here, so every brush appended by this reader has a tip.
    if (tip) {
      try {
        brushes->emplace_back();
      } catch (...) {
        return kStatusNoMemory;
      }
      // No spacing is read from these records, so each brush gets the same fixed value.
      brushes->back().spacing = kPSBV6Spacing;
      brushes->back().tip = std::move(tip);
    }
    // Brushes are padded to a multiple of four that the length does not include: 41 moves on by
    // 44, while 44 stays 44. After the last brush this may pass sampEnd by up to three bytes,
    // which simply ends the loop.
    const int64_t next = after + ((int64_t(length) + 3) & ~int64_t(3));
    if ((status = stream->Seek(uint64_t(next))) != kStatusOk) return status;
    (void)progress.SetStep(uint32_t(length) + 4);
  }
  return kStatusOk;
}

void NamePSBrushes(PSBrushList* brushes, const gCString& baseName) {
  if (!brushes) return;
  for (size_t i = 0; i < brushes->size(); ++i) {
    PSBrush& brush = (*brushes)[i];
    if (!brush.name.IsEmpty()) continue;
    // The number is the place in the whole list, counting brushes that already have names. Keeping
    // the last three characters pads it: the seventh brush goes from 0007 to 007, the twelfth from
    // 00012 to 012.
    const gCString number = gCString(u"000").Concat(gCString::FromUInt(uint32_t(i + 1)));
    brush.name = baseName.Concat(number.MidToEnd(number.GetLength() - 3));
  }
}
