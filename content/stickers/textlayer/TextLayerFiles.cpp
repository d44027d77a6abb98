// Text layers of layered image files: a file's type data becomes the layer's text in place of
// the pixels the file brought (kept until the text is first edited), and a text layer gives
// its text and frame for the file it is written into.
#include "content/stickers/textlayer/CTextLayer.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/document/PsdPaintingExport.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/image/psd/PsdTextLayer.h"

namespace {

// Stands for the file's pixels, which stay in the cells until the first edit renders the
// text over every tile they cover.
class ImportedPixelsMark final : public gCBaseObject {};

class TextLayerFiles final : public TextLayerFileHost {
 public:
  gCStatus SetFromPsd(CLayerBase* layer, const PsdTextLayerData& data) override {
    auto* text = dynamic_cast<CTextLayer*>(layer);
    if (!text) return kStatusOk;
    ImportedText imported;
    gCStatus status = imported.text.Assign(data.text);
    if (status != kStatusOk) return status;
    imported.position = {data.x, data.y};
    imported.rotation = data.rotation;
    imported.image = new ImportedPixelsMark();
    // Faces this machine lacks become the document's default face.
    CRichTextFontList families;
    (void)families.EnumerateSystemFonts();
    return text->SetFromImport(&imported, &families);
  }
  gCStatus GetFrame(CLayerBase* layer, TextLayerFrame* frame) override {
    auto* text = dynamic_cast<CTextLayer*>(layer);
    if (!text || !frame || text->Editor().IsEmptyText()) return kStatusHandled;
    gCStatus status = frame->text.Assign(text->Editor().GetRichText());
    if (status != kStatusOk) return status;
    const IPoint size = text->FrameSize();
    frame->location = text->Editor().location;
    frame->frameWidth = float(size.x);
    frame->frameHeight = float(size.y);
    frame->verticalOffset = text->Editor().GetFirstBaseline();
    frame->rotation = text->Editor().rotation;
    return kStatusOk;
  }
};

}  // namespace

TextLayerFileHost* TheTextLayerFiles() {
  static TextLayerFiles files;
  return &files;
}
