/*
 * Loads a label from its data block. LoadDataBlock suspends rendering and starts the read,
 * ReadDataChunk passes each value of the label's own chunks to a setter or keeps it in the holder,
 * and LoadTextList finishes with the list, the layout and one render. The closing step has to
 * follow the chunks, because it uses the list name and entry they leave in the holder. Failures
 * are reported under the chunk's text and returned to stop the load.
 */
#include <cmath>
#include <iterator>
#include <limits>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/classes/CTxWidget.h"

namespace {

using P = WidgetChunkPayload;

// ReadDataChunk handles the tags listed here and passes others to the mask widget. A new row needs
// its own case there, since the default branch belongs to 'txwr'.
constexpr WidgetChunkSpec kTxWidgetChunks[] = {
    {WidgetTag("font"), P::kText, u"TxWidget font."},
    {WidgetTag("fsiz"), P::kFloat, u"TxWidget fsiz."},
    {WidgetTag("fpsz"), P::kFloat, u"TxWidget fpsz."},
    {WidgetTag("fbld"), P::kI32, u"TxWidget fbld."},
    {WidgetTag("fita"), P::kI32, u"TxWidget fita."},
    {WidgetTag("fudl"), P::kI32, u"TxWidget fudl."},
    {WidgetTag("fjst"), P::kText, u"TxWidget fjst."},
    {WidgetTag("text"), P::kText, u"TxWidget text."},
    // Read field by field below: its two words report apart.
    {WidgetTag("tex+"), P::kEffectRecord, nullptr},
    {WidgetTag("txls"), P::kText, u"TxWidget txls."},
    {WidgetTag("txlx"), P::kI32, u"TxWidget txlx."},
    {WidgetTag("txsz"), P::kI32, u"TxWidget txsz."},
    {WidgetTag("txwr"), P::kI32, u"TxWidget txwr."},
};

void ReportText(gCStatus code, const char16_t* text) { ReportError(code, gCString(text)); }

// The setter's status, reported under the chunk's text when it failed.
gCStatus Checked(gCStatus status, const char16_t* text) {
  // The report carries the general read code, while the caller still gets the setter's own status.
  if (status != 0) ReportText(kStatusResourceRead, text);
  return status;
}

int32_t JustificationOf(const gCString& name) {
  // Both spellings of centre are accepted; an empty or unknown name falls back to left.
  if (name == gCString(u"right")) return CTextRenderer::kRight;
  if (name == gCString(u"centre") || name == gCString(u"center")) return CTextRenderer::kCentre;
  return CTextRenderer::kLeft;
}

}  // namespace

const WidgetChunkTable kTxWidgetChunkTable = {
    kTxWidgetChunks, static_cast<int32_t>(std::size(kTxWidgetChunks)), &kMaskWidgetChunkTable};

const WidgetBlockTexts kTxWidgetBlockTexts = {
    u"Error reading widget data block size.", u"Error setting widget memfile size",
    u"Error reading widget data block.",      u"Error rewinding widget data block.",
    u"Error reading widget data chunk type.", u"Error parsing widget data chunk type.",
    u"Error constructing widget hierarchy.",
};

// Works in double, which holds both int32 limits exactly, and clamps before the cast, as casting a
// value out of range is undefined. 12.5 gives 13, -2.5 gives -3 and 3e9 gives 2147483647. A NaN
// fails both comparisons, so the caller has to rule it out first, as ReadDataChunk does.
int32_t RoundedPixelSize(float value) {
  const double rounded = std::round(static_cast<double>(value));
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(rounded);
}

// The payload is two words, the ID and then the entry. When either read fails, the caller's text
// is left untouched.
gCStatus ReadTextReference(gCMemFile& block, gCString& text) {
  uint32_t id = 0;
  uint32_t entry = 0;
  if (const gCStatus status = block.ReadUInt32(&id)) {
    ReportText(kStatusResourceRead, u"TxWidget tex+ - ID.");
    return status;
  }
  if (const gCStatus status = block.ReadUInt32(&entry)) {
    ReportText(kStatusResourceRead, u"TxWidget tex+ - Entry.");
    return status;
  }
  // Set before the lookup, so a run without an application object still shows the placeholder. The
  // lookup's outcome is not checked: a string that cannot be found does not fail the load.
  text = gCString(kMissingStringText);
  if (const CAppBase* app = GetApp()) app->GetString(text, id, entry);
  return kStatusOk;
}

CTxWidget* CTxWidget::Create(uint32_t id, gCStream* file, ResourceIndex* index) {
  return CreateLoadedById<CTxWidget>(id, file, index);
}

CTxWidget* CTxWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CTxWidget>(name, file, index);
}

gCStatus CTxWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kTxWidgetChunkTable, tag);
  if (spec == nullptr) return CMaskWidget::ReadDataChunk(tag, block, holder);
  // The holder must be a CTxWidgetDataHolder, like the one LoadDataBlock makes; a derived class
  // that brings its own has to extend that type.
  auto& data = static_cast<CTxWidgetDataHolder&>(holder);
  // Handled ahead of ReadChunkValue, which reads by the table's payload kind, while this chunk's
  // two words are read and reported one by one.
  if (tag == WidgetTag("tex+")) {
    gCString text;
    if (const gCStatus status = ReadTextReference(block, text)) return status;
    return Checked(SetText(text, 0, 0), u"TxWidget tex+ - Failed to set text.");
  }
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  // Strict test for the style and sizing chunks: a word of 1 switches them on, while 0, 2 or
  // another value switches them off.
  const auto flag = [&value](uint32_t wanted) { return value.word == wanted ? 1u : 0u; };
  switch (tag) {
    case WidgetTag("font"):
      return Checked(SetFontName(value.text, 0, 0), spec->failText);
    case WidgetTag("fsiz"):
    case WidgetTag("fpsz"):
      // A size that is not a number cannot be rounded or stored.
      if (!std::isfinite(value.real)) {
        ReportText(kStatusBadParameter, spec->failText);
        return kStatusBadParameter;
      }
      // A pixel size is rounded, so 12.5 becomes 13, while a point size keeps its fraction. If a
      // block has both chunks, the later one wins, because each setter clears the other size.
      return Checked(tag == WidgetTag("fsiz") ? SetPixelSize(RoundedPixelSize(value.real), 0, 0)
                                              : SetPointSize(value.real, 0, 0),
                     spec->failText);
    case WidgetTag("fbld"):
      return Checked(SetBold(flag(1), 0, 0), spec->failText);
    case WidgetTag("fita"):
      return Checked(SetItalic(flag(1), 0, 0), spec->failText);
    case WidgetTag("fudl"):
      return Checked(SetUnderline(flag(1), 0, 0), spec->failText);
    case WidgetTag("fjst"):
      (void)SetJustification(JustificationOf(value.text), 0, 0);  // only stored while loading
      return kStatusOk;
    case WidgetTag("text"):
      return Checked(SetText(value.text, 0, 0), spec->failText);
    case WidgetTag("txls"):
      // Kept for LoadTextList, so the name and the entry index may come in either order.
      data.textListName = value.text;
      return kStatusOk;
    case WidgetTag("txlx"):
      data.textListIndex = static_cast<int32_t>(value.word);
      return kStatusOk;
    case WidgetTag("txsz"):
      SetSizeToText(flag(1));
      return kStatusOk;
    // This is 'txwr', where a nonzero word of whatever value turns wrapping on, unlike the strict
    // flags above.
    default:
      (void)SetWordWrap(value.word != 0 ? 1u : 0u, 1, 1);  // only stored while loading
      return kStatusOk;
  }
}

gCStatus CTxWidget::LoadTextList(CTxWidgetDataHolder& holder, gCStream* stream) {
  // Without a list name the text from a 'text' or 'tex+' chunk stays; with one, the chosen entry
  // replaces it.
  if (!holder.textListName.IsEmpty()) {
    CTextList* list =
        CTextList::CreateFromResourceByName(holder.textListName, stream, nullptr, nullptr);
    // Carrying on without the list would show the wrong text; the load fails as a missing
    // picture does.
    if (list == nullptr) {
      ReportText(kStatusCreateFailed, u"TxWidget text list failed.");
      return kStatusResourceRead;
    }
    if (const gCStatus status = SetTextList(list)) {
      // The label did not take the list, so it is freed here. Once SetTextList succeeds the list
      // is the label's, which is why the next failure does not delete it.
      delete list;
      return status;
    }
    // Rendering is still suspended, so this stores the text without drawing it. The index is 0
    // unless a 'txlx' chunk set it.
    if (const gCStatus status = SetTextFromList(holder.textListIndex, 0, 0)) {
      ReportText(kStatusCreateFailed, u"TxWidget text list entry index failed.");
      return status;
    }
  }
  // The layout's own render would be drawn over at once: the label renders once, after it.
  if (const gCStatus status = UpdateLayout(0)) return status;
  // Must be cleared before the call below, which would otherwise return at once and leave the
  // label blank.
  suspended_ = 0;
  return RenderText(1, 0);
}

gCStatus CTxWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CTxWidgetDataHolder holder;
  // Set before the first chunk is read; otherwise each setter would render the whole text with the
  // settings only partly loaded.
  suspended_ = 1;
  const gCStatus status =
      ReadDataBlockAs(*this, stream, recordEnd, holder, kTxWidgetBlockTexts,
                      [](CWidget& widget, CWidgetDataHolder& h, gCStream* file) {
                        // Both casts hold because the widget passed in is this label and the
                        // holder is the local one above.
                        return static_cast<CTxWidget&>(widget).LoadTextList(
                            static_cast<CTxWidgetDataHolder&>(h), file);
                      });
  // A failed load never leaves a label that renders nothing.
  suspended_ = 0;
  return status;
}
