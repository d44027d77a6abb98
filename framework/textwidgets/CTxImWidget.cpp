#include "framework/textwidgets/CTxImWidget.h"

CTxImWidget::CTxImWidget() : CImWidget(kTxImWidgetTypeTag) { Build(); }

CTxImWidget::CTxImWidget(WidgetTypeTag typeTag) : CImWidget(typeTag) { Build(); }

void CTxImWidget::Build() {
  WidgetLayout* layout = label_.GetLayout();
  layout->centreX = 1;
  layout->centreY = 1;
  label_.SetSizeToText(1);
  label_.SetVisible(1, 0);
  // Only a full child list refuses it; the widget then shows its picture without text.
  (void)CWidget::AddChild(&label_, 0);
}

CTxImWidget::~CTxImWidget() {
  // The label is a member: the child list must not delete it.
  (void)CWidget::RemoveChild(&label_, 0);  // unlinking a child cannot fail
}

gCStatus CTxImWidget::AddChild(CWidget*, uint32_t) { return kStatusOk; }

gCStatus CTxImWidget::BuildChildren(CWidgetDataHolder&, gCStream*) { return kStatusOk; }

gCString& CTxImWidget::GetText(gCString& out) const {
  label_.GetText(out);
  return out;
}

gCStatus CTxImWidget::Relayout(uint32_t relayout, uint32_t redraw) {
  if (relayout != 0) return UpdateLayout(redraw);
  if (redraw != 0) Update();
  return kStatusOk;
}

gCStatus CTxImWidget::Strict(gCStatus labelStatus, uint32_t relayout, uint32_t redraw) {
  if (labelStatus != 0) return labelStatus;
  return Relayout(relayout, redraw);
}

gCStatus CTxImWidget::Loose(gCStatus labelStatus, uint32_t relayout, uint32_t redraw) {
  // The label has already drawn itself; a failed style leaves it as it was.
  (void)labelStatus;
  (void)Relayout(relayout, redraw);  // the label shows the change either way
  return kStatusOk;
}

gCStatus CTxImWidget::SetTextFromList(int32_t index, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetTextFromList(index, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetTextObject(CText* text, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetTextObject(text, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetText(const gCString& text, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetText(text, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::NextListEntry(uint32_t relayout, uint32_t redraw) {
  // The label draws its first text into a mask of its own; this is the smallest it gets.
  if (label_.GetImage() == nullptr) {
    if (const gCStatus status = label_.SetSize(4, 4, 0)) return status;
  }
  return Strict(label_.ShowNextText(relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetColour(const uint32_t& colour, uint32_t redraw) {
  const uint32_t copy = colour;
  (void)label_.SetColour(copy, redraw);  // a label that cannot render keeps its old pixels
  return kStatusOk;
}

gCStatus CTxImWidget::SetFontName(const gCString& name, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetFontName(name, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetPixelSize(int32_t size, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetPixelSize(size, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetPointSize(float size, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetPointSize(size, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetJustification(int32_t mode, uint32_t relayout, uint32_t redraw) {
  return Strict(label_.SetJustification(mode, relayout, 0), relayout, redraw);
}

gCStatus CTxImWidget::SetStyle(uint32_t bold, uint32_t italic, uint32_t underline,
                               uint32_t relayout, uint32_t redraw) {
  (void)label_.SetBold(bold, 1, 1);  // loose: each style shows on its own
  (void)label_.SetItalic(italic, 1, 1);
  return Loose(label_.SetUnderline(underline, 1, 1), relayout, redraw);
}

gCStatus CTxImWidget::SetBold(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  return Loose(label_.SetBold(flag, 1, 1), relayout, redraw);
}

gCStatus CTxImWidget::SetItalic(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  return Loose(label_.SetItalic(flag, 1, 1), relayout, redraw);
}

gCStatus CTxImWidget::SetUnderline(uint32_t flag, uint32_t relayout, uint32_t redraw) {
  return Loose(label_.SetUnderline(flag, 1, 1), relayout, redraw);
}
