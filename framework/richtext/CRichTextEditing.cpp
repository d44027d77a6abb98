// The editing operations of the rich-text document: range formatting, text insertion and
// deletion, inserting another document, and resolving faces against the installed families.
#include <cstring>
#include <utility>

#include "framework/richtext/CRichText.h"
#include "framework/richtext/RichTextFontLookup.h"

namespace {

// CR as well as LF: the widgets insert CR for Enter, the reader writes LF.
bool IsLineBreak(char16_t unit) { return unit == 10 || unit == 13; }

struct FontMapping {
  uint32_t oldId;
  uint32_t newId;
};

bool SameFont(const RichTextFontEntry& a, const RichTextFontEntry& b) {
  return a.family == b.family && a.charset == b.charset && a.face == b.face;
}

// Appends `count` elements of `source` with their starts moved by `shift`.
template <typename T>
gCStatus AppendShifted(gCArray<T>& target, const T* source, int32_t count, int32_t shift) {
  for (int32_t i = 0; i < count; ++i) {
    T element = source[i];
    element.start += shift;
    const gCStatus status = target.Add(element);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

template <typename Apply>
gCStatus CRichText::FormatRange(int32_t first, int32_t last, Apply apply) {
  if (first < 0) first = 0;
  if (last < first) return kStatusBadParameter;
  if (last == INT32_MAX) last = INT32_MAX - 1;  // the tail starts at last + 1
  int32_t i = FindStyleRun(first);
  RichTextStyle current = i < 0 ? RichTextStyle() : styles_[i];
  if (i < 0 || current.start < first) {
    current.start = first;
    const gCStatus status = InsertStyleAt(current, i + 1);
    if (status != 0) return status;
    ++i;
  }
  // What the text after the range had, before the range changes.
  RichTextStyle tail = styles_[FindStyleRun(last)];
  int32_t next = i;
  for (; next < styles_.Count() && styles_[next].start <= last; ++next) apply(styles_[next]);
  // No tail past the end of the text: text typed there takes the run before it anyway.
  const bool textFollows = last < text_.GetLength() - 1;
  if (textFollows && (next == styles_.Count() || styles_[next].start > last + 1)) {
    tail.start = last + 1;
    const gCStatus status = InsertStyleAt(tail, next);
    if (status != 0) return status;
  }
  const gCStatus status = RemoveUnusedFonts();
  if (status != 0) return status;
  return Normalise();
}

gCStatus CRichText::SetStyleFlag(uint32_t which, uint32_t on, int32_t first, int32_t last) {
  const uint8_t value = on ? 1 : 0;
  return FormatRange(first, last, [which, value](RichTextStyle& run) {
    switch (which) {
      case 0:
        run.bold = run.italic = run.underline = static_cast<uint8_t>(1 - value);
        break;
      case 1:
        run.bold = value;
        break;
      case 2:
        run.italic = value;
        break;
      case 3:
        run.underline = value;
        break;
      default:
        break;
    }
  });
}

gCStatus CRichText::SetColour(uint32_t colour, int32_t first, int32_t last) {
  return FormatRange(first, last, [colour](RichTextStyle& run) { run.colour = colour; });
}

gCStatus CRichText::SetSize(float size, int32_t first, int32_t last) {
  return FormatRange(first, last, [size](RichTextStyle& run) { run.size = size; });
}

gCStatus CRichText::SetCustomByte(uint32_t index, uint8_t value, int32_t first, int32_t last) {
  return FormatRange(first, last,
                     [index, value](RichTextStyle& run) { run.custom[index & 3] = value; });
}

gCStatus CRichText::SetFontFace(const gCString& face, int32_t first, int32_t last) {
  if (first < 0) first = 0;
  if (last < first) return kStatusBadParameter;
  // Runs name fonts by id: with ids equal to indices the new entry's id cannot be one that a
  // run already names.
  gCStatus status = RenumberFonts();
  if (status != 0) return status;
  int32_t found = -1;
  for (int32_t k = 0; k < fonts_.Count() && found < 0; ++k) {
    if (fonts_[k].face == face) found = k;
  }
  if (found < 0) {
    RichTextFontEntry entry;
    entry.id = static_cast<uint32_t>(fonts_.Count());
    status = entry.face.Assign(face);
    if (status == 0) status = fonts_.Add(entry);
    if (status != 0) return status;
    found = fonts_.Count() - 1;
  }
  const uint32_t id = fonts_[found].id;
  return FormatRange(first, last, [id](RichTextStyle& run) { run.font = id; });
}

gCStatus CRichText::SetParagraphAlignment(uint32_t alignment, int32_t first, int32_t last) {
  const int64_t length = text_.GetLength();
  if (length == 0) {
    RichTextParagraph* record = GetParagraph(0);
    if (record == nullptr) return kStatusNoMemory;
    record->alignment = alignment;
  } else {
    const int32_t lastChar = static_cast<int32_t>(length - 1);
    auto clamp = [lastChar](int32_t v) { return v < 0 ? 0 : (v > lastChar ? lastChar : v); };
    int32_t low = clamp(first);
    int32_t high = clamp(last);
    if (low > high) std::swap(low, high);
    const char16_t* text = text_.Text();
    int32_t p = low;
    while (p > 0 && !IsLineBreak(text[p])) --p;
    int32_t q = high;
    if (q < lastChar) {
      // The break that opens the next paragraph; the one at p opens this paragraph.
      int32_t j = q > p ? q : p + 1;
      while (j <= lastChar && !IsLineBreak(text[j])) ++j;
      q = (j <= lastChar && j != lastChar) ? j - 1 : lastChar;
    }
    int32_t i = FindParagraph(p);
    if (i < 0 || paragraphs_[i].start < p) {
      RichTextParagraph copy = i < 0 ? RichTextParagraph() : paragraphs_[i];
      copy.start = p;
      const gCStatus status = InsertParagraphAt(copy, i + 1);
      if (status != 0) return status;
      ++i;
    }
    RichTextParagraph tail = paragraphs_[FindParagraph(q)];
    int32_t next = i;
    for (; next < paragraphs_.Count() && paragraphs_[next].start <= q; ++next) {
      paragraphs_[next].alignment = alignment;
    }
    if (q != lastChar && (next == paragraphs_.Count() || paragraphs_[next].start > q + 1)) {
      tail.start = q + 1;
      const gCStatus status = InsertParagraphAt(tail, next);
      if (status != 0) return status;
    }
  }
  const gCStatus status = RemoveUnusedFonts();
  if (status != 0) return status;
  return Normalise();
}

void CRichText::ShiftForInsertion(int32_t position, int32_t count) {
  // The first run stays where it is, so text inserted at 0 takes its style.
  for (int32_t i = 1; i < styles_.Count(); ++i) {
    if (styles_[i].start >= position) styles_[i].start += count;
  }
  // A record moves with the line break it starts at; the first paragraph's stays at 0.
  for (RichTextParagraph& record : paragraphs_) {
    if (record.start >= position && record.start > 0) record.start += count;
  }
}

gCStatus CRichText::InsertText(const gCString& text, int32_t position) {
  const int64_t count = text.GetLength();
  if (count == 0) return 0;
  const int64_t length = text_.GetLength();
  if (length + count > INT32_MAX) return kStatusNoMemory;
  if (position < 0) position = 0;
  if (position > length) position = static_cast<int32_t>(length);
  const gCStatus status = text_.Insert(text, position);
  if (status != 0) return status;
  ShiftForInsertion(position, static_cast<int32_t>(count));
  return 0;
}

gCStatus CRichText::InsertChar(char16_t unit, int32_t position) {
  const int64_t length = text_.GetLength();
  if (length + 1 > INT32_MAX) return kStatusNoMemory;
  if (position < 0) position = 0;
  if (position > length) position = static_cast<int32_t>(length);
  const gCStatus status = text_.InsertChar(unit, position);
  if (status != 0) return status;
  ShiftForInsertion(position, 1);
  return 0;
}

gCStatus CRichText::DeleteRange(int32_t first, int32_t last) {
  const int64_t length = text_.GetLength();
  if (length == 0) return 0;
  if (first > last) std::swap(first, last);
  const int32_t lastChar = static_cast<int32_t>(length - 1);
  if (last > lastChar) last = lastChar;
  if (last < 0) last = 0;
  if (first > last) first = last;
  if (first < 0) first = 0;
  if (first == 0 && last == lastChar) {
    Clear();
    return 0;
  }
  const int32_t count = last - first + 1;

  // Runs starting inside the range go, but for the one that carries on after it.
  int32_t inside = 0;
  int32_t end = styles_.Count();  // one past the last run starting inside
  for (int32_t k = styles_.Count() - 1; k >= 0; --k) {
    RichTextStyle& run = styles_[k];
    if (run.start > last) {
      run.start -= count;
      end = k;
    } else if (run.start >= first) {
      ++inside;
    } else {
      break;
    }
  }
  if (inside > 0) {
    const int32_t top = end - 1;
    const bool carriesOn = end == styles_.Count() || styles_[end].start > first;
    if (carriesOn) {
      styles_[top].start = first;
      styles_.RemoveAt(end - inside, inside - 1);
    } else {
      styles_.RemoveAt(end - inside, inside);
    }
  }

  // A record whose line break is deleted goes; the first paragraph's record stays at 0.
  int32_t kept = 0;
  RichTextParagraph* records = paragraphs_.Data();
  const int32_t recordCount = paragraphs_.Count();
  for (int32_t k = 0; k < recordCount; ++k) {
    RichTextParagraph record = records[k];
    if (record.start >= first && record.start <= last && record.start > 0) continue;
    if (record.start > last) record.start -= count;
    records[kept++] = record;
  }
  paragraphs_.RemoveAt(kept, recordCount - kept);

  text_.Delete(first, count);
  const gCStatus status = RemoveUnusedFonts();
  if (status != 0) return status;
  return Normalise();
}

gCStatus CRichText::InsertRichText(const CRichText& other, int32_t position) {
  const int64_t length = text_.GetLength();
  const int64_t otherLength = other.text_.GetLength();
  if (length + otherLength > INT32_MAX) return kStatusNoMemory;
  if (position < 0) position = 0;
  if (position > length) position = static_cast<int32_t>(length);
  const int32_t insertedLength = static_cast<int32_t>(otherLength);

  // Text without runs has the default style; once the inserted runs are in, it would be read
  // with the first of them instead.
  if (length > 0 && styles_.Count() == 0 && styles_.Add(RichTextStyle()) != 0)
    return kStatusNoMemory;
  // Runs name fonts by id; with ids equal to indices an appended entry's index is its id.
  gCStatus status = RenumberFonts();
  if (status != 0) return status;
  RichTextFontEntry fallback;
  status = fallback.face.Assign(other.defaultFace_);
  if (status != 0) return status;
  const RichTextFontEntry* otherFonts = other.fonts_.Count() > 0 ? other.fonts_.Data() : &fallback;
  const int32_t otherFontCount = other.fonts_.Count() > 0 ? other.fonts_.Count() : 1;
  gCArray<FontMapping> mapping;
  for (int32_t k = 0; k < otherFontCount; ++k) {
    const RichTextFontEntry& entry = otherFonts[k];
    int32_t found = -1;
    for (int32_t j = 0; j < fonts_.Count() && found < 0; ++j) {
      if (SameFont(fonts_[j], entry)) found = j;
    }
    if (found < 0) {
      RichTextFontEntry copy;
      status = gCArrayCopyElement(copy, entry);
      copy.id = static_cast<uint32_t>(fonts_.Count());
      if (status == 0) status = fonts_.Add(copy);
      if (status != 0) return status;
      found = fonts_.Count() - 1;
    }
    status = mapping.Add(FontMapping{entry.id, static_cast<uint32_t>(found)});
    if (status != 0) return status;
  }

  // The new run and record lists are built aside, so a failure leaves both as they were.
  const int32_t runCount = styles_.Count();
  int32_t s = 0;
  while (s < runCount && styles_[s].start < position) ++s;
  gCArray<RichTextStyle> runs;
  status = AppendShifted(runs, styles_.Data(), s, 0);
  for (int32_t k = 0; k < other.styles_.Count() && status == 0; ++k) {
    RichTextStyle run = other.styles_[k];
    run.start += position;
    for (const FontMapping& pair : mapping) {
      if (pair.oldId == run.font) {
        run.font = pair.newId;
        break;
      }
    }
    status = runs.Add(run);
  }
  // The text after the inserted document keeps the run that was in force there.
  const bool textFollows = s == runCount ? position < length : styles_[s].start != position;
  if (status == 0 && s > 0 && textFollows) {
    RichTextStyle carried = styles_[s - 1];
    carried.start = position + insertedLength;
    status = runs.Add(carried);
  }
  if (status == 0) status = AppendShifted(runs, styles_.Data() + s, runCount - s, insertedLength);

  const int32_t recordCount = paragraphs_.Count();
  int32_t p = 0;
  while (p < recordCount && paragraphs_[p].start < position) ++p;
  gCArray<RichTextParagraph> records;
  if (status == 0) status = AppendShifted(records, paragraphs_.Data(), p, 0);
  if (status == 0) {
    status = AppendShifted(records, other.paragraphs_.Data(), other.paragraphs_.Count(), position);
  }
  if (status == 0) {
    status = AppendShifted(records, paragraphs_.Data() + p, recordCount - p, insertedLength);
  }
  if (status == 0) status = text_.Insert(other.text_, position);
  if (status != 0) {
    (void)RemoveUnusedFonts();  // the fonts appended above; the first failure is the answer
    return status;
  }
  styles_ = std::move(runs);
  paragraphs_ = std::move(records);
  status = RemoveUnusedFonts();
  if (status != 0) return status;
  return Normalise();
}

gCStatus CRichText::ResolveFonts(const IRichTextFontLookup* lookup) {
  if (lookup == nullptr || fonts_.Count() == 0 || styles_.Count() == 0) return 0;
  for (RichTextFontEntry& entry : fonts_) {
    uint32_t bold = 0;
    uint32_t italic = 0;
    const int32_t family = lookup->FindFamily(entry.face, bold, italic);
    if (family < 0) {
      if (entry.face.Assign(defaultFace_) != 0) return kStatusNoMemory;
      continue;
    }
    if (entry.face.Assign(lookup->GetFamilyName(family)) != 0) return kStatusNoMemory;
    if (!bold && !italic) continue;
    for (RichTextStyle& run : styles_) {
      if (run.font != entry.id) continue;
      if (bold) run.bold = 1;
      if (italic) run.italic = 1;
    }
  }
  return 0;
}
