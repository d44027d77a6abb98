/*
 * Drives the copy, cut, paste and clear messages through a scene with an in-memory clipboard, and
 * checks both the bytes offered and the layers that result. A copy offers the picture in common
 * formats and, last, the layer's own serialisation in a private format. A paste prefers the
 * private bytes, falls back to an image, inserts a layer above the current one and starts a
 * placement transform. That transform has to be finished before the pasted cells can be compared
 * in canvas positions. The private format's id is global, so tests that use it hold a
 * ScopedLayerFormat for their whole length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LayerCommandTestSupport.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/ClipboardImage.h"

namespace {

// The private format registered for a test, off again afterwards.
class ScopedLayerFormat {
 public:
  // The id lives outside the object, so it must be set before the first copy or paste of a test
  // and is put back to 0 for whichever test runs next.
  ScopedLayerFormat() {
    SetLayerClipboardFormat(plat::RegisterClipboardFormat(kLayerClipboardFormatName));
  }
  ~ScopedLayerFormat() { SetLayerClipboardFormat(0); }
  // A copy's destructor would reset the id to 0 while the first object is still in use.
  ScopedLayerFormat(const ScopedLayerFormat&) = delete;
  ScopedLayerFormat& operator=(const ScopedLayerFormat&) = delete;
};

// Finds the first item of a format. The pointer leads into the clipboard's own list, so it must
// not be used after another copy or Set; null means the format was not offered.
const plat::ClipboardItem* Item(const plat::MemoryClipboard& c, uint32_t format) {
  for (const plat::ClipboardItem& item : c.Items())
    if (item.format == format) return &item;
  return nullptr;
}

// Reads four bytes, lowest first: 7C 00 00 00 gives 124. There is no bounds check, so at + 3 must
// lie inside the vector.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Every cell of a layer, for comparing two layers whole.
std::vector<PaintCell> CellsOf(CLayer* layer) {
  // Cells are appended row by row, so cell (x, y) sits at y * width + x. Where the layer stores no
  // cell, zeros stand in for it, which makes an absent cell equal to one that is stored but blank.
  std::vector<PaintCell> out;
  CPaintCellNav nav(&layer->Cells(), nullptr);
  for (int32_t y = 0; y < layer->GetHeight(); ++y)
    for (int32_t x = 0; x < layer->GetWidth(); ++x) {
      nav.MoveTo(x, y);
      const PaintCell* c = nav.Step(false);
      out.push_back(c ? *c : PaintCell{0, 0, 0, 0});
    }
  return out;
}

bool SameCells(const std::vector<PaintCell>& a, const std::vector<PaintCell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].colour != b[i].colour || a[i].amount != b[i].amount || a[i].surface != b[i].surface ||
        a[i].metallic != b[i].metallic)
      return false;
  return true;
}

void PaintVaried(CommandScene& s, int32_t layer) {
  CPaintCellNav nav(&s.Layer(layer)->Cells(), nullptr);
  // Paints x 5 to 13 and y 3 to 10 with values that depend on the position, so a shift by one cell
  // shows up in a comparison. Cell (5, 3) gets colour 0xFF410015, amount 45, surface 6 and
  // metallic 5.
  for (int32_t y = 3; y < 11; ++y)
    for (int32_t x = 5; x < 14; ++x) {
      nav.MoveTo(x, y);
      // With true, a cell to write comes back even where the layer had none; reading with false
      // can give null.
      PaintCell* c = nav.Step(true);
      *c = {0xFF000000u | static_cast<uint32_t>(x * 13) << 16 | static_cast<uint32_t>(y * 7),
            static_cast<uint16_t>(40 + x), static_cast<uint8_t>(2 * y), static_cast<uint8_t>(x)};
    }
}

// Fills the whole mask, so an earlier selection is gone afterwards. The mask is inverted: 0 is
// fully selected and 0xFFFF not selected at all. The right and bottom edges of the rectangle are
// exclusive.
void Select(CCanvas& canvas, const IRect& r, uint16_t inside) {
  CImage16* mask = canvas.GetSelectionMask();
  ASSERT_NE(mask, nullptr);
  CImNav16 nav(mask);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      nav.Row(y)[x] =
          x >= r.left && x < r.right && y >= r.top && y < r.bottom ? inside : uint16_t{0xFFFF};
  // The mask alone has no effect until the selection is switched on.
  canvas.SetSelectionOn(1);
}

TEST(LayerClipboard, CopyThenPasteRecreatesTheLayerWhereItWas) {
  ScopedLayerFormat format;
  CommandScene s(32, 24, 64, 48, 2);
  PaintVaried(s, 1);
  EXPECT_EQ(s.Layer(1)->SetName(gCString(u"Sky")), kStatusOk);
  s.Layers().SetCurrentIndex(1);
  ASSERT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  // The private bytes are the layer's own serialisation, as any build writes it.
  gCMemFile own;
  ASSERT_EQ(s.Layer(1)->WriteFile(&own, 1, nullptr, nullptr), kStatusOk);
  const plat::ClipboardItem* privateItem = Item(s.clipboard, GetLayerClipboardFormat());
  ASSERT_NE(privateItem, nullptr);
  EXPECT_EQ(privateItem->bytes, BytesOf(own));
  ASSERT_FALSE(s.clipboard.Items().empty());
  // The order on the clipboard counts: the bitmap leads and the private format closes the list.
  EXPECT_EQ(s.clipboard.Items().front().format, plat::kClipboardBitmap);
  EXPECT_EQ(s.clipboard.Items().back().format, GetLayerClipboardFormat());

  // The copied layer 1 is current, so the paste goes in at index 2 and becomes current itself. The
  // command recorded below and the live transform must both name that index.
  ASSERT_EQ(s.Send(kMsgPasteLayer, 0), 0);
  ASSERT_EQ(s.Layers().GetLayerCount(), 3);
  EXPECT_EQ(s.Layers().GetCurrentIndex(), 2);
  EXPECT_EQ(s.Layer(2)->GetName(), gCString(u"Sky 1")) << "a clash gets a number";
  ASSERT_EQ(s.commands.commands.size(), 1u);
  EXPECT_EQ(s.commands.commands[0].first, kCommandTransformSpecificLayer);
  EXPECT_EQ(s.commands.commands[0].second, 2);
  EXPECT_EQ(s.Live().layerIndex, 2);
  EXPECT_EQ(s.Live().wholeLayer, 1u);
  // Confirming the placement puts every cell back where it was copied from.
  ASSERT_EQ(s.Send(kMsgFinishTransform, 1), 0);
  EXPECT_TRUE(SameCells(CellsOf(s.Layer(2)), CellsOf(s.Layer(1))));
}

TEST(LayerClipboard, TheBitmapHeaderIsExactAndItsRowsGoBottomUp) {
  ScopedLayerFormat format;
  CommandScene s(8, 6, 16, 12, 2);
  s.Paint(1, {0, 5, 8, 6}, 0xFF0000FFu);  // the bottom row blue, the rest paper
  ASSERT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  const plat::ClipboardItem* bitmap = Item(s.clipboard, plat::kClipboardBitmap);
  ASSERT_NE(bitmap, nullptr);
  const std::vector<uint8_t>& b = bitmap->bytes;
  // 14 bytes of file header, 124 of bitmap header and 8 x 6 pixels of 4 bytes, 192 in all, make
  // 330.
  ASSERT_EQ(b.size(), 14u + 124u + 8u * 6u * 4u);
  const size_t h = 14;
  struct Field {
    size_t at;
    uint32_t value;
  };
  // Offsets count from the start of the bitmap header, which lies 14 bytes into the data. The
  // height is stored as a positive 6, which in this format means that the rows run from the bottom
  // up.
  const Field fields[] = {{0, 124},          {4, 8},           {8, 6},           {16, 3},
                          {20, 8 * 6 * 4},   {40, 0x00FF0000}, {44, 0x0000FF00}, {48, 0x000000FF},
                          {52, 0xFF000000u}, {56, 0x57696E20}, {108, 4}};
  for (const Field& f : fields) EXPECT_EQ(LE32(b, h + f.at), f.value) << "offset " << f.at;
  // Planes and bits are two-byte fields side by side; reading four bytes at 12 would run them
  // together.
  EXPECT_EQ(b[h + 12] | b[h + 13] << 8, 1) << "planes";
  EXPECT_EQ(b[h + 14] | b[h + 15] << 8, 32) << "bits";
  for (size_t at : {24u, 28u, 32u, 36u, 60u, 100u, 112u, 116u, 120u})
    EXPECT_EQ(LE32(b, h + at), 0u) << "offset " << at;
  const size_t pixels = h + 124;
  // The top byte is masked off, so only the colour is compared. The next row starts 8 x 4 = 32
  // bytes further on and must already be paper.
  EXPECT_EQ(LE32(b, pixels) & 0x00FFFFFFu, 0x0000FFu) << "the image's bottom row comes first";
  EXPECT_NE(LE32(b, pixels + 8 * 4) & 0x00FFFFFFu, 0x0000FFu);
}

// The varied paint's part inside (0, 0, 9, 7) copied and pasted back as a layer of its own.
void PasteSelectedPart(CommandScene& s) {
  // The paint covers (5, 3) to (14, 11), so its overlap with the selection is (5, 3) to (9, 7),
  // the numbers the callers expect.
  PaintVaried(s, 1);
  Select(s.Canvas(), {0, 0, 9, 7}, 0);
  s.Layers().SetCurrentIndex(1);
  ASSERT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  // Switched off between the two messages, so the selection acts on the copy alone. A failed
  // ASSERT leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  s.Canvas().SetSelectionOn(0);
  ASSERT_EQ(s.Send(kMsgPasteLayer, 0), 0);
}

TEST(LayerClipboard, ASelectionCopiesOnlyItsPart) {
  ScopedLayerFormat format;
  CommandScene s(32, 24, 64, 48, 2);
  ASSERT_NO_FATAL_FAILURE(PasteSelectedPart(s));
  // Until the transform is confirmed the layer's cells need not lie at their canvas positions, so
  // the bounds are read afterwards.
  ASSERT_EQ(s.Send(kMsgFinishTransform, 1), 0);
  const IRect b = s.Layer(2)->GetContentBounds(nullptr);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 3);
  EXPECT_EQ(b.right, 9);
  EXPECT_EQ(b.bottom, 7);
}

// A selection's part pasted is a layer of its own size shown where it was copied from: the
// transform starts with its frame around those pixels, and the first state of the overlay moves
// nothing.
TEST(LayerClipboard, APastedSelectionsFrameLiesAroundItsPixels) {
  ScopedLayerFormat format;
  CommandScene s(32, 24, 64, 48, 2);
  ASSERT_NO_FATAL_FAILURE(PasteSelectedPart(s));
  ASSERT_EQ(s.Live().layerIndex, 2);
  const FPoint pasted{s.Live().offsetX, s.Live().offsetY};
  // Without an offset the checks below would prove nothing, because a frame that ignored it would
  // pass as well.
  ASSERT_TRUE(pasted.x != 0.0f || pasted.y != 0.0f) << "the part is shown moved";
  ASSERT_EQ(s.Layer(2)->BeginTransform(), kStatusOk);
  ASSERT_EQ(s.overlay.starts, 1);
  const XFormParams& frame = s.overlay.started;
  // The frame's place on the canvas is its rectangle plus its offset, so only the sums are fixed
  // here, not how the two share the distance.
  EXPECT_EQ(frame.rect.left + frame.offset.x, 5.0f);
  EXPECT_EQ(frame.rect.top + frame.offset.y, 3.0f);
  EXPECT_EQ(frame.rect.right + frame.offset.x, 9.0f);
  EXPECT_EQ(frame.rect.bottom + frame.offset.y, 7.0f);
  // Starting the transform must leave the live offset alone, or the pasted part would jump when
  // the overlay appears.
  EXPECT_EQ(s.Live().offsetX, pasted.x);
  EXPECT_EQ(s.Live().offsetY, pasted.y);
  ASSERT_EQ(s.Send(kMsgFinishTransform, 1), 0);
  const IRect b = s.Layer(2)->GetContentBounds(nullptr);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 3);
}

// The desktop's other programs read and write PNG, which needs the image codecs.
void InstallClipboardCodecs() {
  InstallImageCodecs();
  // Tests in one process share the encoder list, so the enumeration runs only while that list is
  // still empty.
  if (EncoderTypes().Count() == 0) {
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
}

// A copy offers the painting's picture as PNG beside the bitmap and the TIFF.
TEST(LayerClipboard, ACopyOffersThePictureAsPngToo) {
  ASSERT_NO_FATAL_FAILURE(InstallClipboardCodecs());
  const ClipboardImageCodecs codecs = DefaultClipboardImageCodecs();
  ScopedLayerFormat format;
  CommandScene s(8, 6, 16, 12, 2);
  s.Paint(1, {0, 5, 8, 6}, 0xFF0000FFu);
  ASSERT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  const plat::ClipboardItem* png = Item(s.clipboard, plat::PngClipboardFormat());
  const plat::ClipboardItem* bitmap = Item(s.clipboard, plat::kClipboardBitmap);
  ASSERT_NE(png, nullptr) << "a copy offers PNG";
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(Item(s.clipboard, plat::kClipboardTiff), nullptr);
  CImage fromPng, fromBitmap;
  {
    // The stream reads through the block, so the block is declared first and is destroyed last. It
    // takes a writable pointer, hence the cast.
    gCOSMemBlock block(const_cast<uint8_t*>(png->bytes.data()), png->bytes.size());
    gCMemFile stream(&block);
    ASSERT_EQ(codecs.load(&stream, &fromPng), kStatusOk);
  }
  // This reader answers 0 on success. Both pictures are then compared with all four channels, so
  // PNG and bitmap have to agree on alpha too.
  ASSERT_EQ(ReadClipboardBitmap(bitmap->bytes.data(), bitmap->bytes.size(), &fromBitmap), 0u);
  ASSERT_EQ(fromPng.GetWidth(), fromBitmap.GetWidth());
  ASSERT_EQ(fromPng.GetHeight(), fromBitmap.GetHeight());
  CImNav a(&fromPng), b(&fromBitmap);
  for (int32_t y = 0; y < fromPng.GetHeight(); ++y)
    for (int32_t x = 0; x < fromPng.GetWidth(); ++x)
      EXPECT_EQ(a.Row(y)[x], b.Row(y)[x]) << x << ", " << y;
}

// A clipboard that holds nothing but a PNG can be pasted, as a layer of the picture's size.
TEST(LayerClipboard, APngAloneCanBePastedAsALayer) {
  ASSERT_NO_FATAL_FAILURE(InstallClipboardCodecs());
  ScopedLayerFormat format;
  CommandScene s(8, 6, 16, 12, 2);
  // 6 x 4 differs from the 8 x 6 canvas, so a layer of that size can only have got it from the
  // picture. The caller owns the image and deletes it once it is encoded.
  CImage* picture = SolidImage(6, 4, 0xFF123456u);
  const std::vector<uint8_t> theirs =
      EncodeClipboardImage(DefaultClipboardImageCodecs().savePng, picture);
  delete picture;
  ASSERT_FALSE(theirs.empty());
  ASSERT_TRUE(s.clipboard.Set({plat::ClipboardItem{plat::PngClipboardFormat(), theirs}}));
  // The answer comes back through the pointer, while the message's own result stays 0.
  int32_t can = 0;
  EXPECT_EQ(s.SendPtr(kMsgCanPaste, &can, 0), 0);
  EXPECT_EQ(can, 1) << "Paste is offered for a PNG alone";
  ASSERT_EQ(s.Send(kMsgPasteLayer, 0), 0);
  ASSERT_EQ(s.Layers().GetLayerCount(), 3) << "the picture became a layer";
  int32_t sized = 0;
  // Searches the whole list, so the test does not depend on where the layer was inserted.
  for (int32_t i = 0; i < 3; ++i)
    if (s.Layer(i)->GetWidth() == 6 && s.Layer(i)->GetHeight() == 4) ++sized;
  EXPECT_EQ(sized, 1) << "of the picture's size";
}

TEST(LayerClipboard, NothingToCopyLeavesTheClipboard) {
  ScopedLayerFormat format;
  CommandScene s(16, 16, 32, 32, 2);
  // A foreign item put there first, to show that a copy with nothing to offer does not empty the
  // clipboard.
  ASSERT_TRUE(s.clipboard.Set({plat::ClipboardItem{plat::kClipboardText, {'h', 0, 0, 0}}}));
  EXPECT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  EXPECT_EQ(s.ui.Count(kMsgNothingToCopy), 1);
  ASSERT_EQ(s.clipboard.Items().size(), 1u);
  EXPECT_EQ(s.clipboard.Items()[0].format, plat::kClipboardText);
  // With paint outside the selection there is nothing either.
  s.Paint(1, {10, 10, 12, 12}, 0xFF00FF00u);
  // The paint begins at (10, 10) and the selection ends at (4, 4), so they share no cell. The
  // notice count of 2 includes the one from the first attempt.
  Select(s.Canvas(), {0, 0, 4, 4}, 0);
  EXPECT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  EXPECT_EQ(s.ui.Count(kMsgNothingToCopy), 2);
  EXPECT_EQ(s.clipboard.Items().size(), 1u);
}

TEST(LayerClipboard, AClipboardThatCannotBeTakenGivesItsStatus) {
  ScopedLayerFormat format;
  CommandScene s(16, 16, 32, 32, 2);
  s.Paint(1, {2, 2, 6, 6}, 0xFF00FF00u);
  // This copy succeeds and leaves a layer to paste, so the failures below can only come from the
  // clipboard itself.
  ASSERT_EQ(s.Send(kMsgCopyLayer, 1), 0);
  s.clipboard.failing = true;
  EXPECT_EQ(s.Send(kMsgCopyLayer, 1), kStatusCreateFailed);
  EXPECT_EQ(s.Send(kMsgPasteLayer, 0), kStatusCreateFailed);
  // The failed paste must stop before it inserts anything.
  EXPECT_EQ(s.Layers().GetLayerCount(), 2);
}

TEST(LayerClipboard, DamagedLayerBytesFallBackToTheImageOrSaySo) {
  ScopedLayerFormat format;
  CommandScene s(16, 16, 32, 32, 2);
  PaintVaried(s, 1);
  gCMemFile own;
  ASSERT_EQ(s.Layer(1)->WriteFile(&own, 1, nullptr, nullptr), kStatusOk);
  // A container starts with a four-byte tag followed by an eight-byte size, so offset 4 holds the
  // outermost size. Writing 2 to the power 40 there claims about a million million bytes, which a
  // reader must not try to take at its word.
  std::vector<uint8_t> damaged = BytesOf(own);
  // The container claims far more than the bytes hold.
  PutI64(damaged, 4, int64_t{1} << 40);
  CImage* picture = SolidImage(6, 4, 0xFF123456u);
  plat::ClipboardItem bitmap{plat::kClipboardBitmap, {}};
  ASSERT_EQ(WriteClipboardBitmap(picture, bitmap.bytes), kStatusOk);
  delete picture;
  // Both items are offered, so the paste meets the damaged private bytes and still has an image to
  // turn to.
  ASSERT_TRUE(s.clipboard.Set({bitmap, plat::ClipboardItem{GetLayerClipboardFormat(), damaged}}));
  ASSERT_EQ(s.Send(kMsgPasteLayer, 0), 0);
  ASSERT_EQ(s.Layers().GetLayerCount(), 3) << "the image became the layer";
  // No current index was set here, so the current layer is 0 and the new one takes index 1, moving
  // the painted layer up to 2.
  EXPECT_EQ(s.Layer(1)->GetWidth(), 6) << "above the current layer";
  EXPECT_EQ(s.Layer(1)->GetHeight(), 4);

  // Without an image the damage is what the paste answers, and the list stays.
  for (const std::vector<uint8_t>& bad :
       {damaged, std::vector<uint8_t>(damaged.begin(), damaged.begin() + 40),
        std::vector<uint8_t>(10, 0xFF)}) {
    // Three kinds of damage without an image beside them: the false size, a cut after 40 bytes,
    // and 10 bytes that form no container.
    ASSERT_TRUE(s.clipboard.Set({plat::ClipboardItem{GetLayerClipboardFormat(), bad}}));
    const int64_t answer = s.Send(kMsgPasteLayer, 0);
    EXPECT_NE(answer, 0) << bad.size();
    // kStatusHandled would hide the failure just as 0 would, so both are ruled out.
    EXPECT_NE(answer, static_cast<int64_t>(kStatusHandled)) << bad.size();
    EXPECT_EQ(s.Layers().GetLayerCount(), 3) << bad.size();
  }
}

TEST(LayerClipboard, AnOffsetFarOffOrNoNumberPlacesThePasteCentred) {
  ScopedLayerFormat format;
  CommandScene s(16, 16, 32, 32, 2);
  s.Paint(1, {1, 1, 4, 4}, 0xFF00FF00u);
  gCMemFile own;
  ASSERT_EQ(s.Layer(1)->WriteFile(&own, 1, nullptr, nullptr), kStatusOk);
  const std::vector<uint8_t> bytes = BytesOf(own);
  size_t at = 0;
  // Looks for the tag, then an eight-byte size of 8, then two floats: 4 + 8 + 8 = 20 bytes have to
  // fit. The floats start 12 bytes after the tag, so 0 can stand for not found.
  for (size_t i = 0; i + 20 <= bytes.size(); ++i)
    if (LE32(bytes, i) == kLayerContentOffsetTag && I64At(bytes, i + 4) == 8) at = i + 12;
  ASSERT_NE(at, 0u);
  // 1e30 and -3e9 lie outside the range of a 32-bit integer, and a NaN fails every ordered
  // comparison, so a plain "too far" test would let it through.
  for (float far : {1.0e30f, -3.0e9f, std::numeric_limits<float>::quiet_NaN()}) {
    std::vector<uint8_t> patched = bytes;
    uint32_t bits;
    // The float's bit pattern is copied unchanged, since PutU32 would otherwise receive a
    // converted number.
    std::memcpy(&bits, &far, 4);
    PutU32(patched, at, bits);
    PutU32(patched, at + 4, bits);
    ASSERT_TRUE(s.clipboard.Set({plat::ClipboardItem{GetLayerClipboardFormat(), patched}}));
    ASSERT_EQ(s.Send(kMsgPasteLayer, 0), 0) << far;
    const CLayer* pasted = s.Layer(s.Layers().GetCurrentIndex());
    // Centred means offset 0, plus half a pixel on an axis where the layer's size is odd and the
    // canvas, at 16, is even.
    const float hx = (pasted->GetWidth() & 1) ? 0.5f : 0.0f;
    const float hy = (pasted->GetHeight() & 1) ? 0.5f : 0.0f;
    EXPECT_EQ(s.Live().offsetX, hx) << far;
    EXPECT_EQ(s.Live().offsetY, hy) << far;
  }
}

// Where the placement's content offset is stored in a layer's private bytes.
size_t ContentOffsetAt(const std::vector<uint8_t>& bytes) {
  // Returns the first match, or 0 if there is none; a real match is at least 12. Callers have to
  // rule out 0 before they write there.
  for (size_t i = 0; i + 20 <= bytes.size(); ++i)
    if (LE32(bytes, i) == kLayerContentOffsetTag && I64At(bytes, i + 4) == 8) return i + 12;
  return 0;
}

// The live offset a paste starts its placement from, for the copied layer with its content
// offset set to `o`.
FPoint PastedOffset(CommandScene& s, std::vector<uint8_t> bytes, size_t at, FPoint o) {
  // The bytes arrive by value, so patching them leaves the caller's copy intact for the next case.
  // Each call adds a layer to the scene and leaves its placement unfinished.
  uint32_t bits[2];
  std::memcpy(&bits[0], &o.x, 4);
  std::memcpy(&bits[1], &o.y, 4);
  PutU32(bytes, at, bits[0]);
  PutU32(bytes, at + 4, bits[1]);
  EXPECT_TRUE(s.clipboard.Set({plat::ClipboardItem{GetLayerClipboardFormat(), bytes}}));
  EXPECT_EQ(s.Send(kMsgPasteLayer, 0), 0);
  return {s.Live().offsetX, s.Live().offsetY};
}

// x8 = w x 128 + (cw / 2 + o.x) x 256, y8 likewise: a half pixel is added on the axis whose
// low eight bits are not zero; an offset past the canvas's integer half on either axis keeps
// only the half pixels.
TEST(LayerClipboard, APasteAddsHalfPixelsPerAxisAndCentresPastHalfTheCanvas) {
  struct Case {
    int32_t side;  // the square canvas, and the layer copied from it
    FPoint o, offset;
  };
  // Take -8.75 on side 16: x8 = 2048 + (8 - 8.75) x 256 = 1856, whose low bits are 64, so half a
  // pixel is added. That gives -8.25, past the half of 8, so the offset is dropped and 0.5
  // remains. With -8.5 the sum is exactly -8 and is kept.
  const Case cases[] = {
      {16, {0.0f, 0.0f}, {0.0f, 0.0f}},
      {16, {3.0f, -2.0f}, {3.0f, -2.0f}},
      {16, {0.0f, 0.5f}, {0.0f, 1.0f}},  // y8 = 2048 + 8.5 x 256: low bits 128
      {16, {0.5f, 0.0f}, {1.0f, 0.0f}},
      {16, {0.25f, 0.75f}, {0.75f, 1.25f}},  // low bits 64 and 192
      {16, {0.0f, 8.0f}, {0.0f, 8.0f}},      // at half the canvas: kept
      {16, {0.0f, 8.25f}, {0.0f, 0.5f}},     // 8.75 past it: only the half pixel
      {16, {-8.5f, 0.0f}, {-8.0f, 0.0f}},    // -8 after the half pixel: kept
      {16, {-8.75f, 0.0f}, {0.5f, 0.0f}},
      // 15 x 128 + 7.5 x 256 has no low bits: only the offset's fraction counts; the integer
      // half of 15 is 7, so 7.25 already lies past it.
      {15, {0.0f, 7.0f}, {0.0f, 7.0f}},
      {15, {6.75f, 0.0f}, {0.5f, 0.0f}},
      {15, {0.0f, 0.5f}, {0.0f, 1.0f}},
  };
  ScopedLayerFormat format;
  // One scene per canvas size; its cases share the scene, and each paste sets the live offset
  // anew.
  for (const int32_t side : {16, 15}) {
    CommandScene s(side, side, 32, 32, 2);
    s.Paint(1, {1, 1, 4, 4}, 0xFF00FF00u);
    gCMemFile own;
    ASSERT_EQ(s.Layer(1)->WriteFile(&own, 1, nullptr, nullptr), kStatusOk);
    const std::vector<uint8_t> bytes = BytesOf(own);
    const size_t at = ContentOffsetAt(bytes);
    ASSERT_NE(at, 0u);
    for (const Case& c : cases) {
      if (c.side != side) continue;
      const FPoint got = PastedOffset(s, bytes, at, c.o);
      // Exact comparison works because these values are multiples of a quarter, which a float
      // holds without rounding.
      EXPECT_EQ(got.x, c.offset.x) << side << ": " << c.o.x << ", " << c.o.y;
      EXPECT_EQ(got.y, c.offset.y) << side << ": " << c.o.x << ", " << c.o.y;
    }
  }
}

// Private bytes of 16 or fewer are too few to hold a layer: 5 without reading them, so the
// painting is not even marked modified; one byte more is read, and fails as a read.
TEST(LayerClipboard, SixteenPrivateBytesAreTooFewToRead) {
  ScopedLayerFormat format;
  CommandScene s(16, 16, 32, 32, 2);
  PaintVaried(s, 1);
  gCMemFile own;
  ASSERT_EQ(s.Layer(1)->WriteFile(&own, 1, nullptr, nullptr), kStatusOk);
  const std::vector<uint8_t> bytes = BytesOf(own);
  // The sizes sit on both sides of the limit: 4 and 16 are refused at once, 17 and 24 are read and
  // run out of data.
  for (const size_t size : {size_t{4}, size_t{16}, size_t{17}, size_t{24}}) {
    // Emptied in each round, so the count of modified notices below belongs to this size alone.
    s.engine.sent.clear();
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    ASSERT_TRUE(s.clipboard.Set({plat::ClipboardItem{GetLayerClipboardFormat(), cut}}));
    const int64_t answer = s.Send(kMsgPasteLayer, 0);
    const bool read = size > 16;
    // Compares two truths: kStatusNoMemory must come back for the short sizes and must not for the
    // longer ones.
    EXPECT_EQ(answer == int64_t{kStatusNoMemory}, !read) << size << ": " << answer;
    // The notice goes out before the read, so it is sent even though that read then fails.
    EXPECT_EQ(s.engine.Count(kMsgPaintingModified), read ? 1 : 0) << size;
    EXPECT_NE(answer, 0) << size;
    EXPECT_EQ(s.Layers().GetLayerCount(), 2) << size;
  }
}

TEST(LayerClipboard, ClearingKeepsWhatTheSelectionOnlyHalfCovers) {
  CommandScene s(16, 16, 32, 32, 2);
  s.Paint(1, {0, 0, 12, 12}, 0xFF2080C0u);
  // Columns 0 to 3 are fully selected, 4 to 7 become half selected below, and 8 to 11 keep paint
  // outside the selection.
  Select(s.Canvas(), {0, 0, 4, 12}, 0);
  {
    // Columns 4 to 7 half selected.
    CImNav16 nav(s.Canvas().GetSelectionMask());
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 4; x < 8; ++x) nav.Row(y)[x] = 0x8000;
  }
  ASSERT_EQ(s.Send(kMsgClearSelected, 1), 0);
  std::vector<PaintCell> cells = CellsOf(s.Layer(1));
  // Row 0 of a layer 16 cells wide, with one sample from each of the three zones: columns 1, 5 and
  // 9.
  const PaintCell full = cells[0 * 16 + 1], half = cells[0 * 16 + 5], kept = cells[0 * 16 + 9];
  EXPECT_EQ(full.colour >> 24, 0u) << "fully selected: empty";
  EXPECT_GT(half.colour >> 24, 0u) << "half selected keeps some paint";
  EXPECT_LT(half.colour >> 24, 0xFFu);
  EXPECT_EQ(kept.colour, 0xFF2080C0u) << "not selected: as it was";
  EXPECT_TRUE(s.journal.Has("tiles 0 1"));
  EXPECT_EQ(s.journal.savedTiles.size(), 1u) << "the one tile, once";
  // One notice for the whole clear, not one per cell.
  EXPECT_EQ(s.engine.Count(kMsgLayerChangedNotice), 1);
}

TEST(LayerClipboard, ClearingStickersTakesOnlyThoseSelectedMoreThanHalf) {
  CommandScene s(24, 24, 48, 48, 1);
  ASSERT_EQ(s.Layers().InsertLayer(1, kLayerSticker), kStatusOk);
  s.content.stickers = {{2, 2}, {10, 10}, {20, 20}};
  // Selects nothing, yet switches the selection on; the two mask values set below then decide for
  // their stickers.
  Select(s.Canvas(), {0, 0, 24, 24}, 0xFFFF);
  {
    CImNav16 nav(s.Canvas().GetSelectionMask());
    // Lower values are more selected, so 0x7F00 is just over half and the sticker at (2, 2) goes.
    // 0x8000 is not, so the one at (10, 10) stays, like the one at (20, 20) under 0xFFFF.
    nav.Row(2)[2] = 0x7F00;
    nav.Row(10)[10] = 0x8000;
  }
  ASSERT_EQ(s.Send(kMsgClearSelected, 1), 0);
  ASSERT_EQ(s.content.taken.size(), 1u);
  EXPECT_EQ(s.content.taken[0], 0);
  EXPECT_EQ(s.content.stickers.size(), 2u);
  EXPECT_EQ(s.content.redrawnRects, 1);
  EXPECT_TRUE(s.journal.Has("tiles 28 0"));
}

TEST(LayerClipboard, CutCopiesThenClearsAndWithoutASelectionClearsTheLayer) {
  ScopedLayerFormat format;
  CommandScene s(16, 16, 32, 32, 2);
  s.Paint(1, {2, 2, 6, 6}, 0xFF00FF00u);
  ASSERT_EQ(s.Send(kMsgCutLayer, 1), 0);
  // The clipboard holds the layer although the layer is empty by now, so the copy was made before
  // the clear.
  EXPECT_NE(Item(s.clipboard, GetLayerClipboardFormat()), nullptr);
  EXPECT_TRUE(s.Layer(1)->IsEmpty());
  int32_t can = 0;
  EXPECT_EQ(s.SendPtr(kMsgCanPaste, &can, 0), 0);
  EXPECT_EQ(can, 1);
  s.clipboard.Set({});
  // The variable still holds 1 from the earlier question, so a 0 here shows that the handler
  // writes its answer in the negative case too.
  EXPECT_EQ(s.SendPtr(kMsgCanPaste, &can, 0), 0);
  EXPECT_EQ(can, 0);
}

}  // namespace
