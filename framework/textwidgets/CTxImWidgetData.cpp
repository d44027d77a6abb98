/*
 * Loads a text-and-image widget from its data block. Chunks are either applied to the label at
 * once, through the widget's setters with layout and redraw off, or kept in the holder until the
 * block has been read. ApplyHolder then loads the pictures and, last, the text list with its
 * chosen entry. Subclasses step in through the virtual ReadChunk and ApplyHolder, which LoadWith
 * calls for them.
 */
#include <cmath>
#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxImWidget.h"
#include "framework/widgets/PictureLoading.h"
#include "framework/widgets/WidgetDataBlock.h"

namespace {

using P = WidgetChunkPayload;

// A row gives the tag, the kind of payload to read and the text reported when its setter fails. A
// new row needs its own case in ReadDataChunk, or it lands in the default branch and is taken for
// the name of the text list.
constexpr WidgetChunkSpec kTxImWidgetChunks[] = {
    {WidgetTag("fudl"), P::kI32, u"TxWidget fudl."},
    {WidgetTag("font"), P::kText, u"TxWidget font."},
    {WidgetTag("fita"), P::kI32, u"TxWidget fita."},
    {WidgetTag("fbld"), P::kI32, u"TxWidget fbld."},
    {WidgetTag("fjst"), P::kText, u"TxWidget fjst."},
    {WidgetTag("fpsz"), P::kFloat, u"TxWidget fpsz."},
    {WidgetTag("fsiz"), P::kFloat, u"TxWidget fsiz."},
    // Read field by field below: its two words report apart.
    {WidgetTag("tex+"), P::kEffectRecord, nullptr},
    {WidgetTag("text"), P::kText, u"TxWidget text."},
    {WidgetTag("txlx"), P::kI32, u"TxWidget txlx."},
    {WidgetTag("txsz"), P::kI32, u"TxWidget txsz."},
    {WidgetTag("txls"), P::kText, u"TxWidget txls."},
};

void Report(gCStatus code, const char16_t* text) { ReportError(code, gCString(text)); }

// The setter's status, reported under the chunk's text when it failed.
gCStatus Checked(gCStatus status, const char16_t* text) {
  // The report carries a general read error, while the caller gets the setter's own status back.
  if (status != 0) Report(kStatusResourceRead, text);
  return status;
}

}  // namespace

const WidgetChunkTable kTxImWidgetChunkTable = {
    kTxImWidgetChunks, static_cast<int32_t>(std::size(kTxImWidgetChunks)), &kImWidgetChunkTable};

// Handles the tags of this class's table and passes the others to the image widget. The holder
// must be a CTxImWidgetDataHolder or derived from it, as the cast below does not check.
gCStatus CTxImWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kTxImWidgetChunkTable, tag);
  if (spec == nullptr) return CImWidget::ReadDataChunk(tag, block, holder);
  auto& data = static_cast<CTxImWidgetDataHolder&>(holder);
  if (tag == WidgetTag("tex+")) {
    gCString text;
    if (const gCStatus status = ReadTextReference(block, text)) return status;
    return Checked(SetText(text, 0, 0), u"TxWidget tex+ - Failed to set text.");
  }
  if (tag == WidgetTag("fsiz") || tag == WidgetTag("fpsz")) {
    float size = 0.0f;
    // A short float ends the block; the container reports that.
    if (const gCStatus status = block.ReadFloat(&size)) return status;
    // Not a number: neither rounded nor stored, as no renderer could size a face by it.
    if (!std::isfinite(size)) {
      Report(kStatusResourceRead, spec->failText);
      return kStatusBadParameter;
    }
    // One tag gives a size in whole pixels and is rounded first, the other a size in points that
    // keeps its fraction.
    return Checked(tag == WidgetTag("fsiz") ? SetPixelSize(RoundedPixelSize(size), 0, 0)
                                            : SetPointSize(size, 0, 0),
                   spec->failText);
  }
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  // Exactly 1 means on; 0, 2 and -1 all mean off.
  const uint32_t on = value.word == 1 ? 1u : 0u;
  switch (tag) {
    case WidgetTag("fudl"):
      return Checked(SetUnderline(on, 0, 0), spec->failText);
    case WidgetTag("font"):
      return Checked(SetFontName(value.text, 0, 0), spec->failText);
    case WidgetTag("fita"):
      return Checked(SetItalic(on, 0, 0), spec->failText);
    case WidgetTag("fbld"):
      return Checked(SetBold(on, 0, 0), spec->failText);
    case WidgetTag("fjst"): {
      // "centre" keeps the label centred; any other word puts it at the left edge.
      WidgetLayout* layout = label_.GetLayout();
      // This sets the label's place within the widget; the label's own justification mode is not
      // touched.
      if (value.text == u"centre") {
        layout->centreX = 1;
      } else {
        layout->centreX = 0;
        // An offset set earlier would keep the label away from the edge.
        layout->x = 0.0f;
      }
      return kStatusOk;
    }
    case WidgetTag("text"):
      return Checked(SetText(value.text, 0, 0), spec->failText);
    case WidgetTag("txlx"):
      // The index is only noted here, since the list it points into is not created until
      // ApplyHolder. The two chunks can therefore come in either order.
      data.textListIndex = static_cast<int32_t>(value.word);
      return kStatusOk;
    case WidgetTag("txsz"):
      SetFit(on);
      return kStatusOk;
    default:  // 'txls'
      return data.textListName.Assign(value.text);
  }
}

gCStatus CTxImWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CTxImWidgetDataHolder holder;
  return LoadWith(holder, stream, recordEnd);
}

gCStatus CTxImWidget::LoadWith(CTxImWidgetDataHolder& holder, gCStream* stream,
                               uint64_t recordEnd) {
  // The two callbacks capture nothing and reach the object through their arguments, so the casts
  // rely on getting this same widget and holder back. Going through the virtual methods lets a
  // subclass with a larger holder reuse this loader.
  return ReadWidgetDataBlock(
      *this, stream, recordEnd, holder,
      [](CWidget& widget, uint32_t tag, gCMemFile& block, CWidgetDataHolder& h) {
        return static_cast<CTxImWidget&>(widget).ReadChunk(tag, block, h);
      },
      kTxWidgetBlockTexts,
      [](CWidget& widget, CWidgetDataHolder& h, gCStream* file) {
        return static_cast<CTxImWidget&>(widget).ApplyHolder(static_cast<CTxImWidgetDataHolder&>(h),
                                                             file);
      });
}

gCStatus CTxImWidget::LoadPictures(CTxImWidgetDataHolder& holder, gCStream* stream) {
  static constexpr pictureloading::Texts kTexts = {u"TxImWidget image list load failed!",
                                                   u"TxImWidget assign image list failed.",
                                                   u"TxImWidget change image idx failed.",
                                                   u"TxImWidget image load failed!",
                                                   u"ImWidget image load.",
                                                   u"TxImWidget assign image failed."};
  // The picture stays as loaded: this widget never keeps it compressed.
  holder.compress = 0;
  if (const gCStatus status =
          pictureloading::Load<CImage, gCImageList>(*this, holder, stream, kTexts)) {
    return status;
  }
  // The size follows the picture only when the block named a picture or a list and asked for it.
  // Otherwise the widget keeps the size it has.
  const bool named = !holder.imageName.IsEmpty() || !holder.listName.IsEmpty();
  return named && holder.sizeToImage != 0 ? SizeToImage(0) : kStatusOk;
}

// A picture that fails to load ends the load before the text list is tried. A text list that
// cannot be created is reported but tolerated, whereas one the label refuses, or an index it
// rejects, fails the load.
gCStatus CTxImWidget::ApplyHolder(CTxImWidgetDataHolder& holder, gCStream* stream) {
  if (const gCStatus status = LoadPictures(holder, stream)) return status;
  if (holder.textListName.IsEmpty()) return kStatusOk;
  CTextList* list =
      CTextList::CreateFromResourceByName(holder.textListName, stream, nullptr, nullptr);
  if (list == nullptr) {
    // The widget still shows its picture and whatever text the block gave it.
    Report(kStatusCreateFailed, u"TxImWidget text list failed.");
    return kStatusOk;
  }
  if (const gCStatus status = SetTextList(list)) {
    // A refused list still belongs to this function. Once the label has accepted it, it must not
    // be deleted here, not even when the entry index below turns out to be bad.
    delete list;
    Report(kStatusCreateFailed, u"TxImWidget text list failed.");
    return status;
  }
  if (const gCStatus status = SetTextFromList(holder.textListIndex, 0, 0)) {
    Report(kStatusCreateFailed, u"TxImWidget text list entry index failed.");
    return status;
  }
  return kStatusOk;
}
