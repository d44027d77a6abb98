#pragma once
#include <cstdint>

#include "framework/fonts/CTextRenderer.h"
#include "framework/widgets/classes/CMaskWidget.h"

class CText;
class CTextList;
class gCMemFile;
struct WidgetBlockTexts;

inline constexpr WidgetTypeTag kTxWidgetTypeTag = WidgetTag("txwg");

// The chunks a label reads besides those of the mask widget.
extern const WidgetChunkTable kTxWidgetChunkTable;

// Shared with the widgets that carry a label and read its chunks: the block reports, a 'tex+'
// chunk's text (the part of the string-table text it names; failed reads reported as the
// label's), and a 'fsiz' value as a pixel size (half away from zero, saturated).
extern const WidgetBlockTexts kTxWidgetBlockTexts;
gCStatus ReadTextReference(gCMemFile& block, gCString& text);
int32_t RoundedPixelSize(float value);

// A text label: the embedded renderer draws the text's coverage into the mask, which the mask
// widget paints in the label's colour. Every setter renders the whole text again (nothing while
// a data block loads); the text object and list become the label's unless pooled.
class CTxWidget : public CMaskWidget {
 public:
  CTxWidget();
  ~CTxWidget() override;

  static CTxWidget* Create(uint32_t id, gCStream* file, ResourceIndex* index);
  static CTxWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  // Adds the text list's name and entry to the mask widget's fields.
  class CTxWidgetDataHolder : public CMaskWidgetDataHolder {
   public:
    gCString textListName;
    int32_t textListIndex = 0;
  };
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  gCStatus PrepareImage() override;
  gCStatus SetColour(const uint32_t& colour, uint32_t redraw) override;
  // A label's mask is its text: the picture operations do nothing.
  gCStatus ShowFrame(int32_t, uint32_t, uint32_t) override { return kStatusOk; }
  gCStatus SetImage(CImage8*, uint32_t, uint32_t) override { return kStatusOk; }
  gCStatus SetImageList(gCImageList8*) override { return kStatusOk; }
  gCStatus NextFrame(uint32_t, uint32_t) override { return kStatusOk; }

  virtual CText* GetTextObject() const { return text_; }
  virtual void GetText(gCString& out) const;
  // kStatusBadParameter without a list or for an index not below its count; a negative index
  // gives the empty text and leaves the list's entry alone.
  virtual gCStatus SetTextFromList(int32_t index, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetTextObject(CText* text, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetText(const gCString& text, uint32_t relayout, uint32_t redraw);
  virtual void SetSizeToText(uint32_t flag) { sizeToText_ = flag; }
  virtual uint32_t GetSizeToText() const { return sizeToText_; }
  // For measuring texts in the label's font.
  virtual CTextRenderer& GetTextRenderer() { return renderer_; }
  // kStatusBadParameter for a null list; renders nothing.
  virtual gCStatus SetTextList(CTextList* list);
  CTextList* GetTextList() const { return list_; }
  // kStatusBadParameter without a list or with fewer than two entries; wraps to the first.
  virtual gCStatus ShowNextText(uint32_t relayout, uint32_t redraw);
  virtual int32_t GetTextListIndex() const;
  virtual const gCString& GetFontName() const { return renderer_.faceName; }
  virtual gCStatus SetFontName(const gCString& name, uint32_t relayout, uint32_t redraw);
  // The pixel and point sizes exclude each other: setting one clears the other.
  virtual int32_t GetPixelSize() const { return static_cast<int32_t>(renderer_.pixelSize); }
  virtual gCStatus SetPixelSize(int32_t size, uint32_t relayout, uint32_t redraw);
  virtual float GetPointSize() const { return renderer_.pointSize; }
  virtual gCStatus SetPointSize(float size, uint32_t relayout, uint32_t redraw);
  virtual int32_t GetJustification() const { return static_cast<int32_t>(renderer_.justification); }
  virtual gCStatus SetJustification(int32_t mode, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetStyle(uint32_t bold, uint32_t italic, uint32_t underline, uint32_t relayout,
                            uint32_t redraw);
  virtual gCStatus SetBold(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetItalic(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual gCStatus SetUnderline(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual uint32_t GetBold() const { return renderer_.bold; }
  virtual uint32_t GetItalic() const { return renderer_.italic; }
  virtual uint32_t GetUnderline() const { return renderer_.underline; }
  virtual gCStatus SetWordWrap(uint32_t flag, uint32_t relayout, uint32_t redraw);
  virtual uint32_t GetWordWrap() const { return renderer_.wordWrap; }
  // 0 upright, 1 reads upward, 2 upside down, 3 reads downward; other values draw nothing.
  virtual gCStatus SetOrientation(int32_t orientation, uint32_t relayout, uint32_t redraw);
  virtual int32_t GetOrientation() const { return orientation_; }
  virtual float GetLetterSpacing() const { return renderer_.advanceScale; }
  virtual gCStatus SetLetterSpacing(float factor, uint32_t relayout, uint32_t redraw);
  virtual float GetLineSpacing() const { return renderer_.lineSpacing; }
  virtual gCStatus SetLineSpacing(float factor, uint32_t relayout, uint32_t redraw);
  virtual float GetWidthScale() const { return renderer_.widthScale; }
  virtual gCStatus SetWidthScale(float factor, uint32_t relayout, uint32_t redraw);
  // Draws the text into the mask; relayout sizes the widget to it when size to text is on.
  virtual gCStatus RenderText(uint32_t relayout, uint32_t redraw);

  bool IsRenderingSuspended() const { return suspended_ != 0; }

 private:
  gCStatus RenderRotated(CImage8* mask);
  gCStatus ApplyTextSize(uint32_t relayout, uint32_t redraw);
  gCStatus LoadTextList(CTxWidgetDataHolder& holder, gCStream* stream);

  CTextRenderer renderer_;
  CText* text_ = nullptr;
  CTextList* list_ = nullptr;
  uint32_t sizeToText_ = 1;
  int32_t orientation_ = 0;
  uint32_t suspended_ = 0;
};
