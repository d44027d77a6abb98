// Editing text layers on the canvas: the press protocol that makes a new text, press counting,
// drags that move, turn and scale through the held-press loop, the clipboard, the transform
// overlay's callback and undo after editing, with the real layer manager and undo journal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TextLayerTestSupport.h"
#include "engine/backbone/overlay/CXFormParams.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"

namespace texttest {
namespace {

using richtexttest::Plain;

// The engine as the text layer meets it: the layer manager's messages reach the layers (so the
// undo hook records into the real journal), the text tool answers the style query, and every
// message is noted.
class RelayEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    seen.push_back({id, a, b, flag});
    if (id == CTextTool::kMsgStyleAtCaret && flag == 0 && b) {
      auto* record = reinterpret_cast<TextStyleRecord*>(b);
      *record = style;
      return 0;
    }
    if (id == kMsgAddLayerForStroke || id == kMsgTextEditingBegan || id == kMsgCurrentLayer)
      return layers ? layers->HandleMessage(id, a, b, flag) : 0;
    return 0;
  }
  size_t Count(uint32_t id, int32_t flag = -1) const {
    size_t n = 0;
    for (const Seen& s : seen) n += s.id == id && (flag < 0 || s.flag == flag);
    return n;
  }
  struct Seen {
    uint32_t id;
    uint64_t a, b;
    int32_t flag;
  };
  std::vector<Seen> seen;
  CLayerManager* layers = nullptr;
  TextStyleRecord style;
};

class RecordingScripts final : public CanvasScriptRecorder {
 public:
  bool IsRecording() override { return true; }
  void RecordCanvasXForm(CCanvas*) override {}
  void RecordTextLayerAutoAdded() override { ++autoAdded; }
  void RecordTextLayer(int32_t index, FPoint location, float rotation, const uint8_t* rtf,
                       uint64_t size) override {
    indices.push_back(index);
    locations.push_back(location);
    rotations.push_back(rotation);
    // A 16-bit string record: one unit a byte of the RTF, then a zero unit.
    std::string narrow;
    bool wide = size >= 2 && size % 2 == 0 && rtf[size - 2] == 0 && rtf[size - 1] == 0;
    for (uint64_t i = 0; wide && i + 2 < size; i += 2) {
      wide = rtf[i + 1] == 0 && rtf[i] != 0;
      narrow.push_back(char(rtf[i]));
    }
    texts.push_back(wide ? narrow : std::string("not a 16-bit record"));
  }
  int32_t autoAdded = 0;
  std::vector<int32_t> indices;
  std::vector<FPoint> locations;
  std::vector<float> rotations;
  std::vector<std::string> texts;
};

class CapturingOverlay final : public LayerTransformOverlay {
 public:
  gCStatus HandleInput(const XFormParams& o, XFormClient c, void* t, int32_t) override {
    options = o;
    client = c;
    target = t;
    return c(t, 0, &options, kXFormBegin);
  }
  bool HideForViewChange() override { return false; }
  void ShowAfterViewChange() override {}
  bool IsOverlaySender(uint64_t) override { return false; }
  XFormParams options;
  XFormClient client = nullptr;
  void* target = nullptr;
};

class TextLayerEditing : public TextLayerWorld {
 protected:
  void SetUp() override {
    TextLayerWorld::SetUp();
    relay_.layers = &P().Layers();
    relay_.style.size = 30.0f;
    relay_.style.bold = 1;
    relay_.style.fontName = gCString(u"DejaVu Sans");
    relay_.style.colour = 0xFF104080u;
    SetEngineCommandTarget(&relay_);
    SetCanvasScriptRecorder(&scripts_);
  }
  void TearDown() override {
    SetCanvasScriptRecorder(nullptr);
    SetLayerTransformOverlay(nullptr);
    TextLayerWorld::TearDown();
  }
  void UseTool(uint32_t id) {
    tool_ = std::make_unique<seltest::IdTool>(id);
    engine_.tool = tool_.get();
  }
  // A press of the current tool at a view point, through the canvas as the view hands it on.
  gCStatus Press(IPoint view) {
    CWidget* handled = nullptr;
    return P().canvas.BeginStroke(tool_.get(), handled, view);
  }
  // The view point of a text-local point of the layer.
  static IPoint ViewOf(CTextLayer& layer, IPoint local) {
    layer.TextToView(local);
    return local;
  }
  static std::u16string TextOf(CTextLayer& layer) {
    return std::u16string(layer.Editor().GetTextBuffer());
  }
  static int32_t Caret(CTextLayer& layer) { return layer.Editor().GetCaretIndex(); }
  static int32_t Anchor(CTextLayer& layer) {
    return layer.Editor().PositionToIndex(layer.Editor().GetAnchorPosition());
  }
  int64_t Key(CTextLayer& layer, uint32_t code) {
    return layer.HandleMessage(0xFF0010DE, 0, code, 1);
  }
  // A drag from the press to each point in turn (view pixels), released after the last.
  uint32_t Drag(CTextLayer& layer, IPoint press, std::vector<IPoint> path) {
    size_t step = 0;
    App().primary = true;
    App().pointer = press;
    App().onTick = [&]() {
      if (step < path.size()) {
        App().pointer = path[step++];
      } else {
        App().primary = false;
      }
    };
    FPoint at{float(press.x), float(press.y)};
    CWidget* capture = nullptr;
    const uint32_t answer = layer.HandleTextToolClick(&P().view, &capture, at);
    App().onTick = nullptr;
    App().primary = false;
    EXPECT_EQ(capture, &P().view);
    return answer;
  }

  RelayEngine relay_;
  RecordingScripts scripts_;
  std::unique_ptr<seltest::IdTool> tool_;
};

TEST_F(TextLayerEditing, APressOnTheCanvasMakesANewTextInTheToolsStyle) {
  UseTool(kToolText);
  ASSERT_EQ(P().Layers().GetLayerCount(), 1);
  // A painted layer (no longer fresh) stays; the text goes on a new layer above it.
  P().Layers().GetLayer(0)->SetFresh(0);
  EXPECT_EQ(Press({60, 50}), kStatusHandled);
  ASSERT_EQ(P().Layers().GetLayerCount(), 2);
  auto* layer = dynamic_cast<CTextLayer*>(P().Layers().GetCurrentLayer());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Editor().editing, 1u);
  EXPECT_EQ(relay_.Count(CTextTool::kMsgStyleAtCaret, 0), 1u);
  EXPECT_EQ(scripts_.autoAdded, 1);
  EXPECT_EQ(relay_.Count(kMsgTextEditingBegan), 1u);
  // The first baseline of the insertion style lies on the press.
  EXPECT_GT(layer->lastBaseline, 10.0f);
  const FPoint origin = layer->TextToCanvas({0.0f, layer->lastBaseline});
  EXPECT_NEAR(origin.x, 60.0f, 1.0f);
  EXPECT_NEAR(origin.y, 50.0f, 1.0f);
  for (char16_t c : std::u16string(u"Hi")) EXPECT_EQ(Key(*layer, c), 2);
  EXPECT_EQ(TextOf(*layer), u"Hi");
  EXPECT_EQ(layer->Editor().GetBold(), 1u);
  EXPECT_FLOAT_EQ(layer->Editor().GetFontSize(), 30.0f);
  // Ctrl+Enter ends editing and records the text.
  App().control = true;
  EXPECT_EQ(Key(*layer, 13), 2);
  App().control = false;
  EXPECT_EQ(layer->Editor().editing, 0u);
  ASSERT_EQ(scripts_.indices.size(), 1u);
  EXPECT_EQ(scripts_.indices[0], 1);
  EXPECT_EQ(scripts_.texts[0].rfind("{\\rtf", 0), 0u) << scripts_.texts[0];
  EXPECT_NE(scripts_.texts[0].find("Hi"), std::string::npos);
}

TEST_F(TextLayerEditing, PressesCountWithinTheIntervalAndShiftExtends) {
  const CRichText doc = Plain(u"one two three");
  CTextLayer* layer = AddText(&doc);
  UseTool(kToolText);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  const IPoint size = layer->FrameSize();
  // A point inside "two": its x between the boundaries of columns 5 and 6.
  const auto& xs = layer->Editor().CaretBoundaries();
  (void)xs;
  ASSERT_EQ(layer->Editor().SetCaretIndex(5, 0), kStatusOk);
  const int32_t x5 = layer->Editor().CaretBoundaries()[5];
  const IPoint inTwo = ViewOf(*layer, {x5 + 1, size.y / 2});
  auto press = [&](IPoint at) {
    FPoint p{float(at.x), float(at.y)};
    CWidget* capture = nullptr;
    return layer->HandleTextToolClick(&P().view, &capture, p);
  };
  struct Step {
    uint64_t afterMs;
    int32_t anchor, caret;
  } steps[] = {
      {1000, 5, 5},  // single
      {100, 4, 7},   // double: the word
      {100, 0, 13},  // triple: the line
      {100, 0, 13},  // quadruple: everything
      {100, 5, 5},   // fifth: single again
      {300, 5, 5},   // beyond the interval: single
  };
  for (const Step& s : steps) {
    AdvanceMs(s.afterMs);
    EXPECT_EQ(press(inTwo), 2u);
    EXPECT_EQ(Anchor(*layer), s.anchor) << s.afterMs;
    EXPECT_EQ(Caret(*layer), s.caret) << s.afterMs;
  }
  // Shift keeps the anchor and extends to the press.
  AdvanceMs(1000);
  App().shift = true;
  const IPoint atStart = ViewOf(*layer, {0, size.y / 2});
  EXPECT_EQ(press(atStart), 2u);
  App().shift = false;
  EXPECT_EQ(Anchor(*layer), 5);
  EXPECT_EQ(Caret(*layer), 0);
}

TEST_F(TextLayerEditing, MoveTurnAndScaleDragsRecordOnceAndChangeTheFrame) {
  const CRichText doc = Plain(u"Drag", 20.0f);
  UseTool(kToolMove);
  {
    CTextLayer* layer = AddText(&doc);
    const IPoint press = ViewOf(*layer, {4, 4});
    const size_t hooks = relay_.Count(kMsgTextEditingBegan);
    EXPECT_EQ(Drag(*layer, press, {{press.x + 5, press.y}, {press.x + 30, press.y - 10}}), 2u);
    EXPECT_NEAR(layer->Editor().location.x, 30.0f, 1e-3f);
    EXPECT_NEAR(layer->Editor().location.y, -10.0f, 1e-3f);
    EXPECT_EQ(relay_.Count(kMsgTextEditingBegan), hooks + 1);
  }
  UseTool(kToolRotate);
  {
    CTextLayer* layer = AddText(&doc);
    const FPoint c = layer->FrameCentre();
    // A quarter circle around the centre, with Shift rounding to 1/24 turn.
    const IPoint press{int32_t(c.x) + 40, int32_t(c.y)};
    App().shift = true;
    EXPECT_EQ(Drag(*layer, press,
                   {{int32_t(c.x) + 28, int32_t(c.y) + 29}, {int32_t(c.x), int32_t(c.y) + 41}}),
              2u);
    App().shift = false;
    // From east of the centre to south of it: a quarter turn back (stored as computed).
    const float r = layer->Editor().rotation;
    EXPECT_NEAR(r - std::floor(r), 0.75f, 1e-5f);
    EXPECT_NEAR(r * 24.0f, std::round(r * 24.0f), 1e-4f);
  }
  UseTool(kToolZoom);
  {
    CTextLayer* layer = AddText(&doc);
    const IPoint press = ViewOf(*layer, {2, 2});
    EXPECT_EQ(Drag(*layer, press, {{press.x + 100, press.y}, {press.x + 200, press.y}}), 2u);
    EXPECT_FLOAT_EQ(layer->Editor().GetFontSize(), 40.0f);
    EXPECT_EQ(Drag(*layer, press, {{press.x - 400, press.y}}), 2u);
    // The smallest factor, on the sizes as the drag began.
    EXPECT_NEAR(layer->Editor().GetFontSize(), 40.0f * 0.001f, 1e-4f);
  }
  // A position lock refuses the drag.
  UseTool(kToolMove);
  CTextLayer* locked = AddText(&doc);
  locked->SetPositionLocked(1);
  const size_t notices = P().ui.Count(kMsgLayerLocked);
  (void)Drag(*locked, ViewOf(*locked, {2, 2}), {{50, 50}});
  EXPECT_EQ(locked->Editor().location, (FPoint{0, 0}));
  EXPECT_EQ(P().ui.Count(kMsgLayerLocked), notices + 1);
}

TEST_F(TextLayerEditing, CopyCutAndPasteGoThroughTheRichTextClipboard) {
  const CRichText doc = Plain(u"one two");
  CTextLayer* layer = AddText(&doc);
  EXPECT_EQ(layer->CopyText(), kStatusOk);  // not editing: nothing
  EXPECT_FALSE(CRichText::CanPaste());
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  ASSERT_EQ(layer->Editor().SetSelection(7, 4, 0), kStatusOk);
  EXPECT_EQ(layer->CopyText(), kStatusOk);
  EXPECT_TRUE(layer->Editor().CanPaste());
  ASSERT_EQ(layer->Editor().SetSelection(0, 0, 0), kStatusOk);
  EXPECT_EQ(layer->PasteText(), kStatusOk);
  EXPECT_EQ(TextOf(*layer), u"twoone two");
  ASSERT_EQ(layer->Editor().SetSelection(3, 0, 0), kStatusOk);
  EXPECT_EQ(layer->CutText(), kStatusOk);
  EXPECT_EQ(TextOf(*layer), u"one two");
  // Locked: cut only copies, paste changes nothing; both show the notice.
  layer->SetPaintLocked(1);
  const size_t notices = P().ui.Count(kMsgLayerLocked);
  ASSERT_EQ(layer->Editor().SetSelection(3, 0, 0), kStatusOk);
  (void)layer->CutText();
  EXPECT_EQ(TextOf(*layer), u"one two");
  (void)layer->PasteText();
  EXPECT_EQ(TextOf(*layer), u"one two");
  EXPECT_EQ(P().ui.Count(kMsgLayerLocked), notices + 2);
}

TEST_F(TextLayerEditing, TheOverlayTransformsTheFrameAndRecordsTheLayerOnce) {
  CapturingOverlay overlay;
  SetLayerTransformOverlay(&overlay);
  const CRichText doc = Plain(u"Overlay", 20.0f);
  CTextLayer* layer = AddText(&doc);
  layer->Editor().rotation = 0.2f;
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  const size_t hooks = relay_.Count(kMsgTextEditingBegan);
  const IPoint size = layer->FrameSize();
  ASSERT_EQ(layer->BeginTransform(), kStatusOk);
  EXPECT_EQ(overlay.options.flags, 0x87u);
  EXPECT_FLOAT_EQ(overlay.options.rect.left, -float(size.x) * 0.5f);
  EXPECT_FLOAT_EQ(overlay.options.rect.bottom, float(size.y) * 0.5f);
  EXPECT_FLOAT_EQ(overlay.options.rotation, -0.2f);
  // The overlay draws the box about its offset: the outline lies on the frame's corners.
  CXFormParams record;
  record.bounds = overlay.options.rect;
  record.pivotOffset = overlay.options.position;
  record.scaleX = overlay.options.scaleX;
  record.scaleY = overlay.options.scaleY;
  record.rotation = overlay.options.rotation;
  record.offset = overlay.options.offset;
  FPoint outline[4];
  XFormCanvasCorners(record, outline);
  const FPoint frame[4] = {
      {0.0f, 0.0f}, {float(size.x), 0.0f}, {float(size.x), float(size.y)}, {0.0f, float(size.y)}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const FPoint corner = layer->TextToCanvas(frame[k]);
    EXPECT_NEAR(outline[k].x, corner.x, 0.51f);  // the mapping takes whole halves
    EXPECT_NEAR(outline[k].y, corner.y, 0.51f);
  }
  EXPECT_EQ(layer->Editor().editing, 0u);  // stopped at the begin
  EXPECT_EQ(relay_.Count(kMsgTextEditingBegan), hooks);
  XFormParams moved = overlay.options;
  moved.offset.x += 15.0f;
  moved.scaleX = moved.scaleY = 2.0f;
  ASSERT_EQ(overlay.client(overlay.target, 1, &moved, 2), kStatusOk);
  moved.rotation = -0.3f;
  ASSERT_EQ(overlay.client(overlay.target, 1, &moved, 2), kStatusOk);
  EXPECT_EQ(relay_.Count(kMsgTextEditingBegan), hooks + 1);
  EXPECT_FLOAT_EQ(layer->Editor().location.x, 15.0f);
  EXPECT_FLOAT_EQ(layer->Editor().rotation, 0.3f);
  EXPECT_FLOAT_EQ(layer->Editor().GetFontSize(), 40.0f);
  ASSERT_EQ(overlay.client(overlay.target, 1, &moved, kXFormEnd), kStatusOk);
  EXPECT_EQ(layer->Editor().editing, 1u);  // restarted at the end
  ASSERT_EQ(overlay.client(overlay.target, 1, &moved, kXFormConfirm), kStatusOk);
  EXPECT_FALSE(scripts_.indices.empty());
  // A position lock refuses the transform.
  layer->SetPositionLocked(1);
  overlay.client = nullptr;
  (void)layer->BeginTransform();
  EXPECT_EQ(overlay.client, nullptr);
}

TEST_F(TextLayerEditing, CursorQueryToolChangeScriptStopAndCaretHeartbeat) {
  const CRichText doc = Plain(u"Cursor");
  CTextLayer* layer = AddText(&doc);
  const IPoint size = layer->FrameSize();
  uint32_t cursor = 99;
  auto ask = [&](IPoint local) {
    App().pointer = ViewOf(*layer, local);
    (void)layer->HandleMessage(0xFF0010DF, 0, reinterpret_cast<uint64_t>(&cursor), 0);
    return cursor;
  };
  EXPECT_EQ(ask({size.x / 2, size.y / 2}), 5u);  // the I-beam
  EXPECT_EQ(ask({-2, 0}), 5u);
  EXPECT_EQ(ask({-5, 0}), 0u);
  EXPECT_EQ(ask({size.x + 10, size.y / 2}), 0u);
  layer->SetVisible(0);
  EXPECT_EQ(ask({size.x / 2, size.y / 2}), 0u);
  layer->SetVisible(1);
  // Another tool, or the end of a recording, ends the editing; the text tool does not.
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  (void)layer->HandleMessage(kMsgTextLayerTool, 0, kToolText, 1);
  EXPECT_EQ(layer->Editor().editing, 1u);
  (void)layer->HandleMessage(kMsgTextLayerTool, 0, kToolMove, 1);
  EXPECT_EQ(layer->Editor().editing, 0u);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  (void)layer->HandleMessage(kMsgTextLayerScript, 0, 0, 1);
  EXPECT_EQ(layer->Editor().editing, 0u);
  // The caret shows for the first 250 ms after a restart, then blinks; the heartbeat looks
  // only every 16th time, and refreshes the caret on the view when it changed.
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  EXPECT_EQ(layer->Editor().CaretLevel(), 0);
  AdvanceMs(400);
  const size_t rects = P().view.rects.size();
  ASSERT_EQ(layer->Editor().OnHeartbeat(), kStatusOk);
  EXPECT_NE(layer->Editor().CaretLevel(), 0) << "out after 250 ms";
  EXPECT_GT(P().view.rects.size(), rects) << "and its place refreshed";
  AdvanceMs(500);  // 900 ms: shown again, seen only at the 16th beat
  for (int i = 0; i < 15; ++i) ASSERT_EQ(layer->Editor().OnHeartbeat(), kStatusOk);
  EXPECT_NE(layer->Editor().CaretLevel(), 0);
  ASSERT_EQ(layer->Editor().OnHeartbeat(), kStatusOk);
  EXPECT_EQ(layer->Editor().CaretLevel(), 0);
}

TEST_F(TextLayerEditing, UndoWhileEditingSwapsAndAfterEditingRestoresTheLayer) {
  const CRichText doc = Plain(u"before");
  CTextLayer* layer = AddText(&doc);
  ASSERT_EQ(P().Layers().SetCurrentLayer(P().Layers().IndexOf(layer)), kStatusOk);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);  // the undo hook records the layer's state
  ASSERT_EQ(layer->Editor().SetCaretIndex(6, 0), kStatusOk);
  for (char16_t c : std::u16string(u" after")) EXPECT_EQ(Key(*layer, c), 2);
  ASSERT_EQ(TextOf(*layer), u"before after");
  // While editing, undo exchanges the text with the snapshot and leaves the journal alone.
  P().journal.Step(1);
  EXPECT_EQ(TextOf(*layer), u"before");
  P().journal.Step(1);
  EXPECT_EQ(TextOf(*layer), u"before after");
  ASSERT_EQ(layer->SetEditing(0), kStatusOk);
  layer->Editor().location = {33.0f, 0.0f};
  // Once editing is over, undo reads back the state recorded when it began.
  P().journal.Step(1);
  auto* restored = dynamic_cast<CTextLayer*>(P().Layers().GetCurrentLayer());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(TextOf(*restored), u"before");
  EXPECT_EQ(restored->Editor().location.x, 0.0f);
}

// Escape puts a text back as its editing found it, but not over an undo: after an undo while
// editing it keeps what the undo put back, its face and bold with it, and on a text just made
// (found empty) it keeps what was typed.
TEST_F(TextLayerEditing, EscapeKeepsWhatAnUndoPutBackAndWhatANewTextHolds) {
  const CRichText doc = richtexttest::Doc(u"before", {{0, 16.0f, 1}}, {}, {u"DejaVu Serif"});
  CTextLayer* layer = AddText(&doc);
  ASSERT_EQ(P().Layers().SetCurrentLayer(P().Layers().IndexOf(layer)), kStatusOk);
  auto style = [layer](std::u16string& face, uint32_t& bold) {
    (void)layer->Editor().SelectAll(0);
    gCString name;
    (void)layer->Editor().GetFontFace(name);
    face = std::u16string(name.Text(), static_cast<size_t>(name.GetLength()));
    bold = layer->Editor().GetStyleFlag(1) == 1 ? 1 : 0;
    (void)layer->Editor().SetSelection(0, 0, 0);
  };
  struct Case {
    const char* what;
    int undos;  // while editing, each by the journal
    std::u16string text;
  };
  const Case cases[] = {{"no undo: put back as found", 0, u"before"},
                        {"undone: kept as the undo put it", 1, u"before"},
                        {"undone twice: kept as the second undo put it", 2, u"before after"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(layer->Editor().SetDocument(doc, 0), kStatusOk);
    ASSERT_EQ(layer->SetEditing(1), kStatusOk);
    ASSERT_EQ(layer->Editor().SetCaretIndex(6, 0), kStatusOk);
    for (char16_t ch : std::u16string(u" after")) EXPECT_EQ(Key(*layer, ch), 2);
    for (int i = 0; i < c.undos; ++i) P().journal.Step(1);
    EXPECT_EQ(Key(*layer, 27), 2);
    EXPECT_EQ(layer->Editor().editing, 0u);
    EXPECT_EQ(TextOf(*layer), c.undos == 0 ? u"before" : c.text);
    std::u16string face;
    uint32_t bold = 0;
    style(face, bold);
    EXPECT_EQ(face, u"DejaVu Serif");
    EXPECT_EQ(bold, 1u);
  }
  // A text made by a press of the text tool, typed and left with Escape, keeps its letters.
  UseTool(kToolText);
  ASSERT_EQ(Press({150, 90}), kStatusHandled);
  auto* made = dynamic_cast<CTextLayer*>(P().Layers().GetCurrentLayer());
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, layer);
  ASSERT_EQ(made->Editor().editing, 1u);
  for (char16_t ch : std::u16string(u"new")) EXPECT_EQ(Key(*made, ch), 2);
  EXPECT_EQ(Key(*made, 27), 2);
  EXPECT_EQ(made->Editor().editing, 0u);
  EXPECT_EQ(TextOf(*made), u"new");
  EXPECT_EQ(P().Layers().IndexOf(made), P().Layers().GetLayerCount() - 1) << "still a layer";
}

}  // namespace
}  // namespace texttest
