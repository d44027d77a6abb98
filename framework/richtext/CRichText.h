#pragma once
#include <cstdint>
#include <cstring>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class IRichTextFontLookup;

// One style run: the character formatting from `start` up to the next run's start.
struct RichTextStyle {
  uint8_t bold = 0;
  uint8_t underline = 0;
  uint8_t italic = 0;
  // A font id; after renumbering, the index of the entry in the font table.
  uint32_t font = 0;
  float size = 16.0f;
  // 0xAARRGGBB.
  uint32_t colour = 0xFF000000u;
  // The custom values a, b, c, d; read as a little-endian u32 they are a second colour.
  uint8_t custom[4] = {0, 0, 0, 0};
  int32_t start = 0;

  // Every attribute but the start; sizes compare as floats, so a NaN size is never equal.
  // Inline: the reader and the writer ask it for every run.
  bool SameAttributes(const RichTextStyle& other) const {
    return bold == other.bold && underline == other.underline && italic == other.italic &&
           font == other.font && size == other.size && colour == other.colour &&
           std::memcmp(custom, other.custom, sizeof(custom)) == 0;
  }
};

// One paragraph record: from `start` (the line feed that opens it) up to the next record.
struct RichTextParagraph {
  int32_t leftIndent = 0;   // twips
  int32_t rightIndent = 0;  // twips
  int32_t firstIndent = 0;  // twips
  uint32_t alignment = 0;   // 0 left, 1 centred, 2 right, 3 justified
  int32_t start = 0;

  bool SameAttributes(const RichTextParagraph& other) const {
    return leftIndent == other.leftIndent && rightIndent == other.rightIndent &&
           firstIndent == other.firstIndent && alignment == other.alignment;
  }
};

// One entry of the font table.
struct RichTextFontEntry {
  uint32_t id = 0;
  uint32_t family = 0;   // 0 nil, 1 swiss, 2 roman, 3 modern, 4 script, 5 decorative
  uint32_t charset = 0;  // Windows character-set number
  gCString face;
};
// Arrays of entries copy the face through this, so a failed copy is reported as kStatusNoMemory.
gCStatus gCArrayCopyElement(RichTextFontEntry& target, const RichTextFontEntry& source);

// A record of the document's third array; carried and copied, not interpreted.
struct RichTextAuxRecord {
  uint64_t words[3] = {0, 0, 0};
};

// The rich-text document: UTF-16 text with style runs, paragraph records and a font table.
// Run and record starts are strictly ascending once normalised, so the one in force at a
// character is found by bisection.
class CRichText : public gCBaseObject {
 public:
  using CCharProp = RichTextStyle;
  static constexpr int kSettingsWords = 8;

  CRichText();
  // Deep copies; a copy that runs out of memory is left empty (use Assign for the status).
  CRichText(const CRichText& other);
  CRichText& operator=(const CRichText& other);
  virtual ~CRichText();

  // Empties this document, then copies everything of `other`. kStatusOk, or kStatusNoMemory with
  // this one empty.
  gCStatus Assign(const CRichText& other);
  // Empties runs, records, the third array, the font table, the settings and the text; the
  // default face stays.
  void Clear();

  virtual const char16_t* GetText() const { return text_.Text(); }
  const gCString& GetString() const { return text_; }
  int64_t GetTextLength() const { return text_.GetLength(); }
  const gCString& GetDefaultFace() const { return defaultFace_; }
  // The face of text without a font of its own; null or empty leaves none. kStatusNoMemory keeps
  // the old face.
  gCStatus SetDefaultFace(const char16_t* face);

  int32_t StyleCount() const { return styles_.Count(); }
  int32_t ParagraphCount() const { return paragraphs_.Count(); }
  int32_t FontCount() const { return fonts_.Count(); }
  gCArray<RichTextAuxRecord>& AuxRecords() { return aux_; }
  uint32_t& SettingsWord(int index) { return settings_[index & (kSettingsWords - 1)]; }
  uint32_t& ExtraValue() { return extraValue_; }

  // Indices are clamped at 0 from below. An empty list first gets its default element (which
  // may fail, giving null); null past the end.
  RichTextStyle* GetStyle(int32_t index);
  RichTextParagraph* GetParagraph(int32_t index);
  RichTextFontEntry* GetFont(int32_t index);
  RichTextFontEntry* GetFontRecord(uint32_t index) {
    return GetFont(index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
  }

  // The last run (record) whose start <= position; -1 before the first. An empty run list
  // first gets the default style; an empty record list answers -1.
  int32_t FindStyleRun(int32_t position);
  int32_t FindParagraph(int32_t position) const;

  // The runs and records are left as they are.
  gCStatus AppendText(const gCString& text);
  // One unit at the end of the text, which grows in steps of 16 units; when it cannot grow the
  // unit is dropped (kStatusNoMemory) and the text stays as it was.
  gCStatus AppendCodeUnit(char16_t unit);
  // A block of units at the end; the text's room at least doubles when it must grow, so a long
  // text read in blocks is copied only a few times. kStatusOk, or kStatusNoMemory with the text
  // unchanged.
  gCStatus AppendUnits(const char16_t* units, int64_t count);
  // Room for this many units of text, so a reader that knows roughly how much is coming
  // copies it once. kStatusOk, or kStatusNoMemory with nothing changed.
  gCStatus ReserveText(int64_t count) { return text_.Reserve(count); }

  // Read-only views that create nothing (the Get* accessors add a default element).
  const gCArray<RichTextStyle>& StyleRuns() const { return styles_; }
  const gCArray<RichTextParagraph>& ParagraphRecords() const { return paragraphs_; }
  const gCArray<RichTextFontEntry>& FontTable() const { return fonts_; }

  gCStatus AddStyle(const RichTextStyle& run) { return styles_.Add(run); }
  gCStatus AddParagraph(const RichTextParagraph& record) { return paragraphs_.Add(record); }
  // With `merge`, a run starting where the last one starts replaces it and a run equal to the
  // last one adds nothing; without it the run is always appended.
  gCStatus AppendStyleRun(const RichTextStyle& run, uint32_t merge);
  gCStatus AppendParagraph(const RichTextParagraph& record, uint32_t merge);
  gCStatus AddFont(const RichTextFontEntry& entry) { return fonts_.Add(entry); }
  // kStatusBadParameter when the start would break the ascending order at that index (or the index
  // is outside 0 .. count), kStatusNoMemory when memory runs out.
  gCStatus InsertStyleAt(const RichTextStyle& run, int32_t index);
  gCStatus InsertParagraphAt(const RichTextParagraph& record, int32_t index);

  // Drops runs equal to the one before them and runs sharing a start with the next one; the
  // same for paragraph records. Always kStatusOk.
  gCStatus Normalise();
  gCStatus TidyRuns() { return Normalise(); }
  // Makes every entry's id its index and every run's font a valid index. kStatusOk or
  // kStatusNoMemory.
  gCStatus RenumberFonts();
  // Removes the entries no run names, then renumbers. kStatusOk or kStatusNoMemory.
  gCStatus RemoveUnusedFonts();
  gCStatus PruneFonts() { return RemoveUnusedFonts(); }
  // Every size times `factor`, held to 0.01 .. 2000. Always kStatusOk.
  gCStatus ScaleFontSizes(float factor);

  // Range formatting: characters first .. last (inclusive) get the attribute, the text after
  // them keeps what it had. kStatusBadParameter when first > last or a run is out of order,
  // kStatusNoMemory out of memory.
  // `which` 1 bold, 2 italic, 3 underline := on; 0 sets all three to the opposite of on.
  gCStatus SetStyleFlag(uint32_t which, uint32_t on, int32_t first, int32_t last);
  gCStatus SetColour(uint32_t colour, int32_t first, int32_t last);
  gCStatus SetSize(float size, int32_t first, int32_t last);
  // `index` modulo 4 picks custom byte a .. d.
  gCStatus SetCustomByte(uint32_t index, uint8_t value, int32_t first, int32_t last);
  // A face not in the font table yet gets one new entry.
  gCStatus SetFontFace(const gCString& face, int32_t first, int32_t last);
  // Widens the range to whole paragraphs (a CR or an LF opens one) and aligns them.
  gCStatus SetParagraphAlignment(uint32_t alignment, int32_t first, int32_t last);

  // Text edits. Inserted text takes the run in force before it (the first run at 0); runs and
  // paragraph records after the position move with the text.
  gCStatus InsertText(const gCString& text, int32_t position);
  gCStatus InsertChar(char16_t unit, int32_t position);
  // The bounds may come in either order. Deleting the whole text clears the document; a
  // paragraph record whose line break is deleted goes with it.
  gCStatus DeleteRange(int32_t first, int32_t last);
  // Inserts a copy of `other` (text, runs, records, the fonts it needs) at the position.
  gCStatus InsertRichText(const CRichText& other, int32_t position);
  // Replaces each face by the installed family it names, or by the default face when none
  // matches; a style word found in the name turns bold or italic on for the runs of that font.
  // Nothing happens without a lookup.
  gCStatus ResolveFonts(const IRichTextFontLookup* lookup);

  // The system clipboard, as RTF and as plain text. Copy: kStatusCreateFailed when the clipboard
  // cannot be taken (it is then left as it was); an empty range leaves it alone. Paste:
  // kStatusHandled when nothing usable is offered, kStatusCreateFailed when it cannot be read.
  static bool CanPaste();
  gCStatus CopyToClipboard(int32_t first, int32_t last) const;
  gCStatus PasteFromClipboard(int32_t position);

 private:
  // The shared body of the character range formatting.
  template <typename Apply>
  gCStatus FormatRange(int32_t first, int32_t last, Apply apply);
  // Moves the runs (but the first) and records at or after the position by `count`.
  void ShiftForInsertion(int32_t position, int32_t count);

  gCArray<RichTextStyle> styles_;
  gCArray<RichTextParagraph> paragraphs_;
  gCArray<RichTextAuxRecord> aux_;
  gCArray<RichTextFontEntry> fonts_;
  uint32_t settings_[kSettingsWords] = {};
  uint32_t extraValue_ = 0;
  gCString text_;
  gCString defaultFace_;
};
