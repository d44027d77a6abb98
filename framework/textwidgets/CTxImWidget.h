#pragma once
#include <cstdint>

#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"

class CText;
class CTextList;

inline constexpr WidgetTypeTag kTxImWidgetTypeTag = WidgetTag("tiwg");

// The chunks a text-and-image widget reads besides those of the image widget.
extern const WidgetChunkTable kTxImWidgetChunkTable;

// An image widget that carries one text label on top of its picture, so that callers treat
// the pair as one widget: the label's text, font and style operations are forwarded to it.
// Strict setters return the label's failure before any layout; loose setters let the label
// redraw itself and report nothing. The label is the only child the widget ever has.
class CTxImWidget : public CImWidget {
 public:
  CTxImWidget();
  ~CTxImWidget() override;

  // What a block collects before the picture, list and text list are applied.
  class CTxImWidgetDataHolder : public CImWidgetDataHolder {
   public:
    int32_t textListIndex = 0;
    gCString textListName;
  };
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);
  // The label is built in; children named by a block are not.
  gCStatus AddChild(CWidget* child, uint32_t redraw) override;
  gCStatus BuildChildren(CWidgetDataHolder& holder, gCStream* stream) override;

  virtual CText* GetTextObject() const { return label_.GetTextObject(); }
  virtual gCString& GetText(gCString& out) const;
  virtual gCStatus SetTextFromList(int32_t index, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetTextObject(CText* text, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetText(const gCString& text, uint32_t relayout, uint32_t redraw);
  virtual void SetFit(uint32_t flag) { label_.SetSizeToText(flag); }
  virtual uint32_t GetFit() const { return label_.GetSizeToText(); }
  virtual gCStatus SetTextList(CTextList* list) { return label_.SetTextList(list); }
  // The next entry of the label's list, wrapping; kStatusBadParameter with fewer than two.
  virtual gCStatus NextListEntry(uint32_t relayout, uint32_t redraw);
  // The colour is the label's: the picture keeps its own pixels.
  uint32_t& GetColour(uint32_t& out) const override { return label_.GetColour(out); }
  gCStatus SetColour(const uint32_t& colour, uint32_t redraw) override;
  virtual const gCString& GetFontName() const { return label_.GetFontName(); }
  virtual gCStatus SetFontName(const gCString& name, uint32_t relayout, uint32_t redraw);
  virtual int32_t GetPixelSize() const { return label_.GetPixelSize(); }
  virtual gCStatus SetPixelSize(int32_t size, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetPointSize(float size, uint32_t relayout, uint32_t redraw);
  virtual int32_t GetJustification() const { return label_.GetJustification(); }
  virtual gCStatus SetJustification(int32_t mode, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetStyle(uint32_t bold, uint32_t italic, uint32_t underline, uint32_t relayout,
                            uint32_t redraw);
  virtual gCStatus SetBold(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetItalic(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetUnderline(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual float GetAdvanceScale() const { return label_.GetLetterSpacing(); }
  virtual gCStatus SetAdvanceScale(float factor, uint32_t relayout, uint32_t redraw) {
    return label_.SetLetterSpacing(factor, relayout, redraw);
  }
  virtual float GetLineSpacing() const { return label_.GetLineSpacing(); }
  virtual gCStatus SetLineSpacing(float factor, uint32_t relayout, uint32_t redraw) {
    return label_.SetLineSpacing(factor, relayout, redraw);
  }
  virtual float GetWidthScale() const { return label_.GetWidthScale(); }
  virtual gCStatus SetWidthScale(float factor, uint32_t relayout, uint32_t redraw) {
    return label_.SetWidthScale(factor, relayout, redraw);
  }

  CTxWidget& Label() { return label_; }
  const CTxWidget& Label() const { return label_; }

 protected:
  explicit CTxImWidget(WidgetTypeTag typeTag);
  // The steps after the chunks: picture or list, then the text list. Subclasses that read
  // more hook in here.
  virtual gCStatus ApplyHolder(CTxImWidgetDataHolder& holder, gCStream* stream);
  // The picture or the image list the holder names, from the same file.
  gCStatus LoadPictures(CTxImWidgetDataHolder& holder, gCStream* stream);
  // Reads a block into the holder through ReadChunk, then ApplyHolder.
  gCStatus LoadWith(CTxImWidgetDataHolder& holder, gCStream* stream, uint64_t recordEnd);
  // The most derived class's chunk reader.
  virtual gCStatus ReadChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
    return ReadDataChunk(tag, block, holder);
  }
  // The widget's step after a label setter that succeeded: layout or a redraw.
  gCStatus Relayout(uint32_t relayout, uint32_t redraw);

 private:
  void Build();
  gCStatus Strict(gCStatus labelStatus, uint32_t relayout, uint32_t redraw);
  gCStatus Loose(gCStatus labelStatus, uint32_t relayout, uint32_t redraw);

  CTxWidget label_;
};
