/*
 * Plays script commands as text through the named-command table and checks what each player makes
 * of them. PlayStand puts PlayEngine and PlayHost in place of the fixture's fakes, and both turn
 * what reaches them into short strings that a test compares in order. Play finds the entry by name
 * and runs its reader on the manager. A command that opens a brace mostly just stores pending
 * state, which a later data or points block completes, while TextLayer reads its block at once
 * from the open script. Two tests near the end work on freshly recorded lines and on reals that
 * overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/stickers/stickers/CStickerManager.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/base/TextureFillDef.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/ScriptNamedCommands.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace playreaders {

std::string S(const gCString& text) { return Text8(text); }
// Message parameters carry pointers as integers. This turns one back into a reference to the
// sender's own object, so a write through it reaches the sender. T has to be the type the sender
// passed; nothing here checks it.
template <typename T>
T& At(uint64_t param) {
  return *reinterpret_cast<T*>(static_cast<uintptr_t>(param));
}

// The engine as the players speak to it: the canvas, a current tool and a selection tool when
// set, the paper it answers, and every other message written down with what its record held.
class PlayEngine final : public gCCmdTarget {
 public:
  // The queries at the top answer through b and return without leaving a line. Everything else
  // falls through to the switch, adds one line to heard and answers 0. Message 0xFF001006 serves
  // both ways: with flag 0 it asks for the paper, with another flag it sets it and is written
  // down.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == 0xFF001135u) {
      At<CCanvas*>(b) = canvas;
      return canvas ? 1 : 0;
    }
    if (id == 0xFF001101u) {
      At<CToolBase*>(b) = tool;
      return 0;
    }
    // Just tool id 4922 is answered with the selection tool. Another id gets null, as does 4922
    // while selection is unset, and the selection players then do nothing.
    if (id == 0xFF001105u) {
      At<FindToolRequest>(b).tool = At<FindToolRequest>(b).toolId == 4922 ? selection : nullptr;
      return 0;
    }
    // The paper is filled in even when paperAnswer is a failure, so a test can tell that a player
    // stops on the status and not on missing data.
    if (id == 0xFF001006u && flag == 0) {
      At<PaperSettings>(b) = paper;
      return paperAnswer;
    }
    // Lines begin with the id less 0xFF000000, in decimal: 0xFF001184 is written as "4484:".
    // Messages without a case of their own add just b, so what they carry in a does not show.
    std::string line = std::to_string(id - 0xFF000000u) + ":";
    switch (id) {
      case 0xFF001006u: {
        const PaperSettings& p = At<PaperSettings>(b);
        line += "paper " + std::to_string(static_cast<int64_t>(a)) + " c" +
                std::to_string(p.colour) + " o" + std::to_string(p.opacity) + " s" + Real(p.scale) +
                " d" + Real(p.depth) + " sh" + Real(p.shine) + " r" + Real(p.reflect) +
                (p.grainImage ? " grain" : " nograin");
        break;
      }
      case 0xFF00101Du:
        line += "name " + std::to_string(At<LayerProp>(b).index) + " " + S(*At<LayerProp>(b).text);
        break;
      case 0xFF00107Cu: {
        const CanvasResizeRequest& r = At<CanvasResizeRequest>(b);
        line += "resize " + std::to_string(r.width) + "x" + std::to_string(r.height) + " off " +
                std::to_string(r.offset.x) + "," + std::to_string(r.offset.y) + " mode " +
                std::to_string(r.mode);
        break;
      }
      case 0xFF0010F5u: {
        const StickerAddRequest& r = At<StickerAddRequest>(b);
        line += "sticker " + std::to_string(r.sticker) + " at " + Real(r.x) + "," + Real(r.y) +
                " scale " + Real(r.scale) + " id";
        // The sixteen id bytes are written in decimal, so a sheet id beginning 0011 reads "0 17".
        for (uint8_t byte : r.id) line += " " + std::to_string(byte);
        break;
      }
      case 0xFF0010F8u:
        // b points at two 32-bit integers in a row, the layer index and then the sticker index.
        line +=
            "delete " + std::to_string(At<int32_t>(b)) + "," + std::to_string((&At<int32_t>(b))[1]);
        break;
      case 0xFF001004u:
        line += "current " + std::to_string(At<int32_t>(b));
        break;
      case 0xFF001190u: {
        const ToolModifierValue& v = At<ToolModifierValue>(b);
        // The property id comes out in decimal, so 0xB2D05E3C in a script reads 3000000060 in the
        // line.
        line += "effect " + std::to_string(v.toolId) + " " + std::to_string(v.list) + " " +
                std::to_string(v.propertyId) + " " + Real(v.amount);
        break;
      }
      case 0xFF001182u:
        line += "texture " + S(At<TextureFillDef>(b).name) +
                (At<TextureFillDef>(b).image ? " image" : " none");
        break;
      case 0xFF0010BAu:
        line += "reference " + std::to_string(At<ScriptPendingReference>(b).index) + " bytes " +
                std::to_string(At<ScriptPendingReference>(b).stream->GetLength());
        break;
      case 0xFF00002Fu:
        line += "tracing scale " + Real(At<float>(b));
        break;
      case 0xFF000031u:
        line += "tracing offset " + std::to_string(At<IPoint>(b).x) + "," +
                std::to_string(At<IPoint>(b).y);
        break;
      default:
        line += std::to_string(b);
        break;
    }
    heard.push_back(line);
    return 0;
  }
  // Six significant digits without trailing zeros: 4.0f gives "4" and 0.3f gives "0.3". Rounding
  // noise in the last bits of a float therefore does not upset the comparisons.
  static std::string Real(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  CCanvas* canvas = nullptr;
  CToolBase* tool = nullptr;
  CToolBase* selection = nullptr;
  PaperSettings paper;
  // The status given to a paper query; a value other than 0 makes PaperChange end with it.
  int64_t paperAnswer = 0;
  std::vector<std::string> heard;
};

// The interface's side the players reach, every call written down.
class PlayHost final : public TestScriptInterfaceHost {
 public:
  gCStatus RunImportFromPath(uint32_t command, const gCString& path) override {
    calls.push_back("ImportPath " + std::to_string(command) + " " + S(path));
    return kStatusOk;
  }
  gCStatus HandleStreamCommand(uint32_t command, gCStream* stream) override {
    calls.push_back("StreamCommand " + std::to_string(command) + " " +
                    std::to_string(stream->GetLength()));
    return kStatusOk;
  }
  uint32_t RunScriptCommand(uint32_t command, const ScriptParameter&) override {
    calls.push_back("Command " + std::to_string(command));
    return 0;
  }
  // The image is noted by its width and the resolution by its horizontal part, so a wrong height
  // or vertical resolution would not show in the line.
  gCStatus ImportImageAsLayer(CImage* image, const gCString& name, FPoint dpi) override {
    calls.push_back("ImportImage " + std::to_string(image->GetWidth()) + " " + S(name) + " " +
                    PlayEngine::Real(dpi.x));
    return kStatusOk;
  }
  gCStatus TransformSticker(CLayerBase*, uint32_t sticker,
                            const ScriptStickerTransform& t) override {
    calls.push_back("TransformSticker " + std::to_string(sticker) + " " +
                    PlayEngine::Real(t.scaleX) + " " + PlayEngine::Real(t.offset.x));
    return kStatusOk;
  }
  gCStatus SelectQuad(CToolBase*, const FPoint c[4], uint32_t mode) override {
    std::string line = "Quad " + std::to_string(mode);
    for (int k = 0; k < 4; ++k)
      line += " " + PlayEngine::Real(c[k].x) + "," + PlayEngine::Real(c[k].y);
    calls.push_back(line);
    return kStatusOk;
  }
  gCStatus SelectEllipse(CToolBase*, FPoint c, float r1, float r2, float rot,
                         uint32_t mode) override {
    calls.push_back("Ellipse " + std::to_string(mode) + " " + PlayEngine::Real(c.x) + "," +
                    PlayEngine::Real(c.y) + " " + PlayEngine::Real(r1) + " " +
                    PlayEngine::Real(r2) + " " + PlayEngine::Real(rot));
    return kStatusOk;
  }
  gCStatus SelectMagicWand(CToolBase*, FPoint p, uint32_t mode) override {
    calls.push_back("Wand " + std::to_string(mode) + " " + PlayEngine::Real(p.x) + "," +
                    PlayEngine::Real(p.y));
    return kStatusOk;
  }
  gCStatus OffsetSelectionMask(CCanvas*, FPoint offset) override {
    calls.push_back("Pan " + PlayEngine::Real(offset.x) + "," + PlayEngine::Real(offset.y));
    return kStatusOk;
  }
  // The text is copied by its size, without relying on a terminating zero, so a test can read it
  // after the player has released its buffer. The call line holds just the scale, place and
  // rotation.
  gCStatus SetTextLayerText(CLayerBase*, const uint8_t* rtf, uint64_t size, float scale,
                            FPoint location, float rotation) override {
    text.assign(reinterpret_cast<const char*>(rtf), static_cast<size_t>(size));
    calls.push_back("Text " + PlayEngine::Real(scale) + " " + PlayEngine::Real(location.x) + "," +
                    PlayEngine::Real(location.y) + " " + PlayEngine::Real(rotation));
    return kStatusOk;
  }
  bool HasReferenceManager() override { return references > 0; }
  // The pointer is the address of an int, not of a reference object. It serves as a non-null token
  // that the players may hand back; reading through it would be wrong.
  CKV2Reference* ReferencePaneAt(int32_t index) override {
    return index >= 0 && index < references ? reinterpret_cast<CKV2Reference*>(&panes[index])
                                            : nullptr;
  }
  void ShowReference(uint32_t index, uint32_t visible) override {
    calls.push_back("ShowReference " + std::to_string(index) + " " + std::to_string(visible));
  }
  gCStatus SetReferenceTransform(CKV2Reference*, FPoint, float scale, float, FPoint) override {
    calls.push_back("ReferenceTransform " + PlayEngine::Real(scale));
    return kStatusOk;
  }
  bool HasFrisketManager() override { return stencils >= 0; }
  // Indices below stencils share one token address, so the stencil calls cannot tell which stencil
  // was meant.
  CFrisketWidget* FrisketAt(uint32_t index) override {
    return static_cast<int32_t>(index) < stencils ? reinterpret_cast<CFrisketWidget*>(&panes[0])
                                                  : nullptr;
  }
  gCStatus AddFrisketFromScript(const ScriptPendingFrisket& f, gCStream* image) override {
    calls.push_back("AddFrisket " + std::to_string(f.index) + " rot " +
                    PlayEngine::Real(f.rotation) + " scale " + PlayEngine::Real(f.scale) +
                    (image ? " image " + std::to_string(image->GetLength()) : " none"));
    return kStatusOk;
  }
  void ShowFrisket(CFrisketWidget*, uint32_t visible) override {
    calls.push_back("ShowFrisket " + std::to_string(visible));
  }
  void SetFrisketTransform(CFrisketWidget*, const ScriptFrisketTransform& t) override {
    calls.push_back("FrisketTransform rot " + PlayEngine::Real(t.rotation) + " scale " +
                    PlayEngine::Real(t.scale) + " len " + PlayEngine::Real(t.length));
  }
  gCStatus EnsureBackdropWorkImage(int32_t width, int32_t height) override {
    calls.push_back("WorkImage " + std::to_string(width) + "x" + std::to_string(height));
    return kStatusOk;
  }

  std::string text;
  // The number of reference panes on offer. 0 also means that there is no reference manager.
  int32_t references = 0;
  // -1 means that there is no stencil manager; 0 would mean a manager that holds no stencil.
  int32_t stencils = -1;
  // Used for its addresses alone. ReferencePaneAt takes the address of panes[index], so references
  // must not go above 4.
  int panes[4] = {};
};

// A manager with the fakes, a standalone 128 x 128 painting of three paint layers, and the
// named-command table to play through.
class PlayStand {
 public:
  // The fakes are installed before the canvas is set up, so messages sent during the setup arrive
  // while engine.canvas is still null. heard is cleared last, which lets a test start from an
  // empty list.
  PlayStand() {
    SetScriptInterfaceHost(&host);
    SetEngineCommandTarget(&engine);
    CProjectInfo painting;
    painting.width = 128;
    painting.height = 128;
    EXPECT_EQ(canvas.Init(), kStatusOk);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    CLayerManager& layers = canvas.GetLayerManager();
    // Fills up to three layers instead of adding three, because the canvas may already have layers
    // after SetUp. Several tests rely on 2 being the last index.
    while (layers.GetLayerCount() < 3)
      EXPECT_EQ(layers.AddLayer(1, 0, kLayerPaint, layers.GetLayerCount(), 0), kStatusOk);
    engine.canvas = &canvas;
    engine.heard.clear();
  }
  // Puts the fixture's own targets back before the members go. The fixture is destroyed last, and
  // by then engine and host no longer exist.
  ~PlayStand() {
    SetEngineCommandTarget(&fx.engine);
    SetScriptInterfaceHost(&fx.host);
  }
  PlayStand(const PlayStand&) = delete;
  PlayStand& operator=(const PlayStand&) = delete;

  // Runs one command, given from its name onward without the "CommandID: " key. 0xDEAD marks a
  // name that is not in the table or has no reader, which keeps it apart from the statuses a
  // player returns.
  gCStatus Play(const std::u16string& text) {
    const gCString command(text.c_str());
    const ScriptNamedCommand* entry = FindScriptNamedCommand(command);
    if (!entry || !entry->read) return 0xDEAD;
    return entry->read(*fx.manager, command);
  }
  CScriptManager& M() { return *fx.manager; }
  // The ratio of the playing painting's size to the recorded one, set alike for both axes.
  void Factor(float f) {
    M().playbackScaleX = f;
    M().playbackScaleY = f;
  }
  // Writes one cell with amount 500, the mark that Painted looks for. A failed ASSERT here leaves
  // just this helper, not the calling test.
  void Paint(int32_t layer, int32_t x, int32_t y) {
    auto* paint = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(layer));
    ASSERT_NE(paint, nullptr);
    const IRect all{0, 0, 128, 128};
    CPaintCellNav nav(&paint->Cells(), &all);
    nav.MoveTo(x, y);
    PaintCell* cell = nav.Step(true);
    ASSERT_NE(cell, nullptr);
    cell->colour = 0xFF336699u;
    cell->amount = 500;
  }
  // False also when the layer is not a CLayer or has no cell there. The colour is not compared,
  // just the amount.
  bool Painted(int32_t layer, int32_t x, int32_t y) {
    auto* paint = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(layer));
    const PaintCell* cell = paint ? paint->Cells().PeekCell(x, y) : nullptr;
    return cell && cell->amount == 500;
  }
  // The lines the engine's recorder wrote for what the players made it do.
  std::vector<std::u16string> Rerecorded() { return fx.RecordedEventLines(); }

  // Declared first, so it is built before the fakes and the canvas and destroyed after them.
  RecordingFixture fx;
  PlayEngine engine;
  PlayHost host;
  CCanvas canvas;
};

// One played command with its status and the complete list of engine lines; an empty list means
// that nothing but silent queries reached the engine.
struct Case {
  std::u16string text;
  gCStatus status;
  std::vector<std::string> heard;
};

// heard is cleared before each case, so a case lists its own messages. Whatever else the stand
// holds, such as the paper or the size factor, carries over from one case to the next, and the
// host's calls are not looked at.
void RunCases(PlayStand& stand, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(S(gCString(c.text.c_str())));
    stand.engine.heard.clear();
    EXPECT_EQ(stand.Play(c.text), c.status);
    EXPECT_EQ(stand.engine.heard, c.heard);
  }
}

TEST(ScriptPlayReadersTest, EveryNamedCommandHasItsPlayer) {
  int32_t count = 0;
  const ScriptNamedCommand* table = ScriptNamedCommands(&count);
  ASSERT_EQ(count, 36);
  for (int32_t i = 0; i < count; ++i)
    EXPECT_NE(table[i].read, nullptr) << S(gCString(table[i].name));
  PlayStand stand;
  // Export is accepted but sends the engine nothing during playback.
  EXPECT_EQ(stand.Play(u"ExportLayer\tIdx: 0\tChannels: NO\tPath: \"/tmp/x.png\""), kStatusOk);
  EXPECT_TRUE(stand.engine.heard.empty());
  EXPECT_EQ(stand.Play(u"PaintingRotate180"), kStatusOk);
  EXPECT_EQ(stand.engine.heard, (std::vector<std::string>{"4484:0"}));
}

TEST(ScriptPlayReadersTest, LayerTransformsReachTheEngineAsRead) {
  PlayStand stand;
  // Recording is on because the results are read from what the engine's recorder writes back, not
  // from heard.
  ASSERT_EQ(stand.M().WriteScriptHeader(0), kStatusOk);
  // The engine's recorder writes back what each transform was handed: every layer, and the
  // last layer for an index past it.
  ASSERT_EQ(stand.Play(u"LayerXForm\tMode: 0 (Normal)\tIdx: 4294967295\tScale: (1, 1)\tRot: 0"
                       u"\tOff: (10, 0)"),
            kStatusOk);
  // The painting has three layers, so index 9 is brought down to 2.
  ASSERT_EQ(stand.Play(u"LayerXForm\tMode: 0\tIdx: 9\tOff: (0, 10)"), kStatusOk);
  // Clamped scales, modes outside 0..2, an offset through the playback transform, the quad and
  // source passed as written.
  stand.M().scriptState.transform.offsetX = 10.0f;
  // Mode 7 becomes 2, and the offset (100, 50) becomes (110, 50) through the transform's 10. The
  // recorded line for a quad has Src and Quad in place of Scale, so the clamping of the scale is
  // checked on the last command instead.
  ASSERT_EQ(stand.Play(u"LayerXForm\tMode: 7\tIdx: 0\tScale: (0, 5000)\tSrc: (0, 0, 128, 128)"
                       u"\tQuad: {(0, 0), (10, 0), (10, 10), (0, 10)}\tOff: (100, 50)"),
            kStatusOk);
  // Mode -1 also ends as 2, not as 0. The quad here has blanks around its braces, brackets and
  // commas, which the reader has to accept.
  ASSERT_EQ(stand.Play(u"LayerXForm\tMode: -1\tIdx: 1\tSrc: (0, 0, 128, 128)"
                       u"\tQuad: { ( 0 , 0 ) , (10, 0), (10, 10), (0, 10) }"),
            kStatusOk);
  // The scale is held to 0.001..1000 on each axis, so (0, 5000) becomes (0.001, 1000).
  ASSERT_EQ(stand.Play(u"LayerXForm\tMode: 0\tIdx: 2\tScale: (0, 5000)\tOff: (100, 50)"),
            kStatusOk);
  const auto lines = stand.Rerecorded();
  ASSERT_EQ(lines.size(), 5u);
  const std::u16string prefix = u"Wait: 0.000s\tEvType: Command\tCommandID: LayerXForm\t";
  EXPECT_EQ(lines[0], prefix +
                          u"Mode: 0 (Normal)\tIdx: -1\tScale: (1, 1)\tRot: 0\tOff: (10, 0)"
                          u"\tMirH: NO\tMirV: NO\tRas: NO");
  EXPECT_EQ(lines[1], prefix +
                          u"Mode: 0 (Normal)\tIdx: 2\tScale: (1, 1)\tRot: 0\tOff: (0, 10)"
                          u"\tMirH: NO\tMirV: NO\tRas: NO");
  EXPECT_EQ(lines[2], prefix +
                          u"Mode: 2 (Perspective)\tIdx: 0\tSrc: (0, 0, 128, 128)\tQuad: { (0, "
                          u"0), (10, 0), (10, 10), (0, 10) }\tOff: (110, 50)\tMirH: NO\tMirV: "
                          u"NO\tRas: NO");
  // The 24 characters cover the mode and the start of the next key. The rest of this line is not
  // compared.
  EXPECT_EQ(lines[3].substr(prefix.size(), 24), u"Mode: 2 (Perspective)\tId");
  EXPECT_EQ(lines[4], prefix +
                          u"Mode: 0 (Normal)\tIdx: 2\tScale: (0.001, 1000)\tRot: 0\tOff: (110, "
                          u"50)\tMirH: NO\tMirV: NO\tRas: NO");
}

TEST(ScriptPlayReadersTest, LayerTransformRefusalsChangeNothing) {
  PlayStand stand;
  ASSERT_EQ(stand.M().WriteScriptHeader(0), kStatusOk);
  stand.Paint(0, 20, 20);
  // Each text breaks the quad in one place: no closing brace, no opening brace, no comma between
  // two points, no comma inside a point.
  const std::vector<std::u16string> refused = {
      u"LayerXForm\tMode: 2\tIdx: 0\tQuad: {(0, 0), (10, 0), (10, 10), (0, 10)\tOff: (5, 0)",
      u"LayerXForm\tMode: 2\tIdx: 0\tQuad: (0, 0), (10, 0), (10, 10), (0, 10)}",
      u"LayerXForm\tMode: 2\tIdx: 0\tQuad: {(0, 0) (10, 0), (10, 10), (0, 10)}",
      u"LayerXForm\tMode: 2\tIdx: 0\tQuad: {(0, 0), (10 0), (10, 10), (0, 10)}",
  };
  for (const auto& text : refused) EXPECT_EQ(stand.Play(text), kStatusBadParameter);
  // The painted cell and the empty recording together show that the refusal came before the layer
  // was touched.
  EXPECT_TRUE(stand.Painted(0, 20, 20));
  EXPECT_TRUE(stand.Rerecorded().empty());
  // With no canvas to work on, both transforms give up with kStatusCancelled instead of a
  // parameter error.
  stand.engine.canvas = nullptr;
  EXPECT_EQ(stand.Play(u"LayerXForm\tIdx: 0\tOff: (5, 0)"), kStatusCancelled);
  EXPECT_EQ(stand.Play(u"CanvasXForm\tScale: 2"), kStatusCancelled);
}

TEST(ScriptPlayReadersTest, CanvasViewZoomAgainstTheSizeFactor) {
  struct ZoomCase {
    float factor;
    std::u16string text;
    float zoom;
    float rotation;
  };
  const ZoomCase cases[] = {
      {2.0f, u"CanvasXForm\tScale: 2\tRot: 0.25\tOff: (0, 0)", 1.0f, 0.25f},
      {0.5f, u"CanvasXForm\tScale: 2\tRot: 0\tOff: (0, 0)", 2.0f, 0.0f},
      {1.0f, u"CanvasXForm\tRot: 0.5", 1.0f, 0.5f},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.factor);
    PlayStand stand;
    stand.Factor(c.factor);
    // Starts from a zoom that no case expects. The last case has no Scale and must still end at 1,
    // so the default is really written.
    stand.canvas.SetZoom(3.0f);
    ASSERT_EQ(stand.Play(c.text), kStatusOk);
    EXPECT_FLOAT_EQ(stand.canvas.GetZoom(), c.zoom);
    EXPECT_FLOAT_EQ(stand.canvas.GetRotation(), c.rotation);
  }
}

TEST(ScriptPlayReadersTest, LayerNamesAdjustmentsAndPaper) {
  PlayStand stand;
  stand.engine.paper.colour = 0xFF010203u;
  stand.engine.paper.scale = 0.5f;
  // Keys that are missing keep what the paper query answered: the first change still has scale 0.5
  // and colour 0xFF010203, which is 4278256131. Opacity goes from 0..1 to 0..255 with rounding, so
  // 0.5 gives 128. Depth -3 is held at -1, shine 4 at 1 and reflect -1 at 0. Without Idx a layer
  // name goes to layer 0, but a paper change goes to -1.
  RunCases(stand,
           {
               {u"LayerName\tIdx: 1\tName: \"Sky \\\"high\\\"\"",
                kStatusOk,
                {"4125:name 1 Sky \"high\""}},
               {u"LayerName\tName: \"x\"", kStatusOk, {"4125:name 0 x"}},
               {u"PaperChange\tIdx: 0\tOpac: 0.5\tDepth: -3\tShine: 4\tReflect: -1",
                kStatusOk,
                {"4102:paper 0 c4278256131 o128 s0.5 d-1 sh1 r0 nograin"}},
               {u"PaperChange\tColour: 0x0FF102030\tOpac: 1\tScale: 0.25\tNoGrain: YES",
                kStatusOk,
                {"4102:paper -1 c4279246896 o255 s0.25 d0.5 sh0.3 r0 nograin"}},
               {u"PaperChange\tIdx: 0\tNoGrain: YES\tGrain Image: {", kStatusBadParameter, {}},
               {u"PaperChange\tIdx: 0\tGrain Image: x", kStatusBadParameter, {}},
           });
  // A refused paper query ends the command before anything is set.
  stand.engine.paperAnswer = 24;
  // The engine's status comes back unchanged as the command's own.
  RunCases(stand, {{u"PaperChange\tIdx: 0\tOpac: 0.5", 24, {}}});
  stand.engine.paperAnswer = 0;
  // The grain scale follows the playing painting's size.
  stand.Factor(2.0f);
  // 0.25 times the factor 2 gives the expected scale of 0.5; the other paper values are not
  // scaled.
  RunCases(stand, {{u"PaperChange\tIdx: 2\tScale: 0.25",
                    kStatusOk,
                    {"4102:paper 2 c4278256131 o255 s0.5 d0.5 sh0.3 r0 nograin"}}});
  // The adjustment dialogs get the record (index, id) and the whole text; their answer is not
  // looked at.
  struct AdjustmentDialogs final : gCCmdTarget {
    // a points at the record and b at the command text. The bytes are copied one by one, so the
    // check also fixes the order: the index 1 comes first, then the id 2, each as a little-endian
    // 32-bit integer. The returned 16 must not turn into the command's status.
    int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
      if (id != 0xFF00110Cu) return 0;
      const auto* record = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(a));
      for (int k = 0; k < 8; ++k) bytes.push_back(record[k]);
      line = S(At<gCString>(b));
      return 16;
    }
    std::vector<int> bytes;
    std::string line;
  } dialogs;
  SetUICommandTarget(&dialogs);
  EXPECT_EQ(stand.Play(u"LayerAdjustment\tID: 2\tIdx: 1\tBlur Radius: 4"), kStatusOk);
  // The dialogs are a local object, so the fixture's target goes back as soon as the command has
  // run.
  SetUICommandTarget(&stand.fx.ui);
  EXPECT_EQ(dialogs.bytes, (std::vector<int>{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(dialogs.line, "LayerAdjustment\tID: 2\tIdx: 1\tBlur Radius: 4");
}

TEST(ScriptPlayReadersTest, ToolPresetsResizesAndTurns) {
  PlayStand stand;
  // Tool ids also come in a second numbering: 3001000048 means 4901 and 3001000069 means 4923. The
  // two differ by 4853 and 4854, so no fixed offset turns one into the other. An unknown id is
  // refused before anything is sent, but a bad Tool Data is noticed after the tool message has
  // gone out. A turn without Clockwise counts as clockwise.
  RunCases(stand, {
                      {u"ToolPreset\tToolID: 4901 (Pencil)", kStatusOk, {"52:4901"}},
                      {u"ToolPreset\tToolID: 3001000048", kStatusOk, {"52:4901"}},
                      {u"ToolPreset\tToolID: 3001000069", kStatusOk, {"52:4923"}},
                      {u"ToolPreset\tToolID: 3001000200", kStatusBadParameter, {}},
                      {u"ToolPreset\tToolID: 4900\tTool Data: x", kStatusBadParameter, {"52:4900"}},
                      {u"PaintingRotate90", kStatusOk, {"4483:1"}},
                      {u"PaintingRotate90\tClockwise: NO", kStatusOk, {"4483:0"}},
                      {u"PaintingResize\tWidth: 101\tHeight: 50\tDPI: 72\tUnits: 0\tStretch: "
                       u"YES\tStretchType: 1"
                       u"\tOff: (-3, 4)",
                       kStatusOk,
                       {"4220:resize 101x50 off -3,4 mode 1"}},
                  });
  EXPECT_EQ(stand.Play(u"ToolPreset\tToolID: 4900 (Oil)\tTool Data: {"), kStatusOk);
  // Block 5 is the state in which the following lines are taken as binary data, and binaryKind
  // says what the data is for.
  EXPECT_EQ(stand.M().context.frame.current.blockId, 5);
  EXPECT_EQ(S(stand.M().binaryKind), "Tool Data");
  stand.Factor(1.5f);
  // Halves round away from zero: 101 x 1.5 = 151.5 gives 152 and -3 x 1.5 = -4.5 gives -5, while
  // 50 and 4 become 75 and 6 exactly.
  RunCases(stand, {{u"PaintingResize\tWidth: 101\tHeight: 50\tDPI: 72\tUnits: 0\tStretch: NO"
                    u"\tStretchType: 0\tOff: (-3, 4)",
                    kStatusOk,
                    {"4220:resize 152x75 off -5,6 mode 0"}}});
}

TEST(ScriptPlayReadersTest, ImportByPathFileNameOrTheDialog) {
  PlayStand stand;
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  CImage image;
  ASSERT_EQ(image.Resize(3, 2), kStatusOk);
  gCMemFile png;
  ASSERT_EQ(SaveImageAs(&png, &image, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  // Saving leaves the position at the end of the stream, so it is rewound before the bytes are
  // read back.
  ASSERT_EQ(png.Rewind(), kStatusOk);
  std::string bytes(static_cast<size_t>(png.GetLength()), '\0');
  ASSERT_EQ(png.ReadBytes(bytes.data(), bytes.size()), kStatusOk);
  WriteWhole(stand.fx.Path("here.png"), bytes);
  WriteWhole(stand.fx.Path("notimage.png"), "plain words");
  const std::filesystem::path before = std::filesystem::current_path();
  // The second way to find an import is its bare file name in the current folder, so the fixture's
  // folder is made current. This holds for the whole process until it is undone below.
  std::filesystem::current_path(stand.fx.folder.Path());
  const std::string here = stand.fx.Path("here.png");
  struct ImportCase {
    std::u16string text;
    gCStatus status;
    std::vector<std::string> calls;
  };
  // The cases go down the fallbacks. A path that exists is imported as it is. Otherwise a file of
  // the same name in the current folder is used, if it is an image, and handed over as a stream.
  // If that fails too, a plain command is run. An empty path with no image is refused.
  const std::vector<ImportCase> cases = {
      {u"ImportLayer\tIdx: 4294967295\tPath: \"" + std::u16string(here.begin(), here.end()) + u"\"",
       kStatusOk,
       {"ImportPath " + std::to_string(0xB2DFA1DFu) + " " + here}},
      {u"ImportLayer\tIdx: 1\tPath: \"/gone/away/here.png\"",
       kStatusOk,
       {"StreamCommand " + std::to_string(0xB2DFA1DEu) + " " + std::to_string(bytes.size())}},
      {u"ImportLayer\tIdx: 1\tPath: \"/gone/away/notimage.png\"",
       kStatusOk,
       {"Command " + std::to_string(0xB2DFA060u)}},
      {u"ImportLayer\tIdx: 4294967295\tPath: \"/gone/none.png\"",
       kStatusOk,
       {"Command " + std::to_string(0xB2DFA046u)}},
      {u"ImportLayer\tPath: \"\"", kStatusBadParameter, {}},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(S(gCString(c.text.c_str())));
    stand.host.calls.clear();
    EXPECT_EQ(stand.Play(c.text), c.status);
    EXPECT_EQ(stand.host.calls, c.calls);
  }
  // The checks in the loop are EXPECTs, which do not leave the test, so this is reached even after
  // a failed case.
  std::filesystem::current_path(before);
  // Without a path the image follows as a block; a layer index of -1 makes a new layer.
  EXPECT_EQ(stand.Play(u"ImportLayer\tIdx: -1\tName: \"Scan\"\tImage: {"), kStatusOk);
  EXPECT_EQ(S(stand.M().binaryKind), "Layer Import Image");
  EXPECT_EQ(stand.M().pendingImportIndex, -1);
  EXPECT_EQ(S(stand.M().pendingImportName), "Scan");
  // An Image key has to open a block with a brace; other text after it is refused.
  EXPECT_EQ(stand.Play(u"ImportLayer\tIdx: 0\tImage: x"), kStatusBadParameter);
}

TEST(ScriptPlayReadersTest, StickersAndTracing) {
  PlayStand stand;
  MessageLog ui;
  SetUICommandTarget(&ui);
  // The sheet id 00112233...eeff as the engine fake writes it, byte by byte in decimal.
  const std::string id = " id 0 17 34 51 68 85 102 119 136 153 170 187 204 221 238 255";
  // Both cases of hex digit are read, and the single scale is taken from the first number: (2, 5)
  // gives 2 and (5000, 1) is held at 1000. The id is refused when it is one digit short, has a
  // letter g, lacks its braces or is missing. A delete without indices passes on -1 for both.
  RunCases(
      stand,
      {
          {u"StickerAdded\tSheet ID: { 00112233445566778899aabbccddeeff }\tIdx: 3\tLoc: (5, 6)"
           u"\tScale: (2, 5)",
           kStatusOk,
           {"4148:5", "4341:sticker 3 at 5,6 scale 2" + id, "4408:1"}},
          {u"StickerAdded\tSheet ID: { 00112233445566778899AABBCCDDEEFF }\tScale: (5000, 1)",
           kStatusOk,
           {"4148:5", "4341:sticker 0 at 0,0 scale 1000" + id, "4408:1"}},
          {u"StickerAdded\tSheet ID: { 00112233445566778899aabbccddeef }", kStatusBadParameter, {}},
          {u"StickerAdded\tSheet ID: { 00112233445566778899aabbccddeegf }",
           kStatusBadParameter,
           {}},
          {u"StickerAdded\tSheet ID: 00112233445566778899aabbccddeeff", kStatusBadParameter, {}},
          {u"StickerAdded\tIdx: 3", kStatusBadParameter, {}},
          {u"StickerDelete\tLayerIdx: 2\tStickerIdx: 7", kStatusOk, {"4344:delete 2,7"}},
          {u"StickerDelete", kStatusOk, {"4344:delete -1,-1"}},
      });
  SetUICommandTarget(&stand.fx.ui);
  // One interface message for each of the two accepted stickers; the refused ones send none.
  EXPECT_EQ(ui.Count(0xFF00001Fu), 2);
  // A paint layer is current: the sticker transform is refused and nothing reaches the layer.
  stand.host.calls.clear();
  EXPECT_EQ(stand.Play(u"StickerXForm\tIdx: 0\tScale: (2, 2)\tOff: (1, 1)"), kStatusBadParameter);
  EXPECT_TRUE(stand.host.calls.empty());
  // Tracing has one scale, the mean of the two numbers: (1 + 3) / 2 = 2. The offset is rounded to
  // whole pixels with halves away from zero, so 10.5 gives 11 and -10.5 gives -11.
  RunCases(
      stand,
      {
          {u"TracingXForm\tScale: (1, 3)\tOff: (10.5, -10.5)",
           kStatusOk,
           {"4408:0", "47:tracing scale 2", "49:tracing offset 11,-11"}},
          {u"TracingXForm", kStatusOk, {"4408:0", "47:tracing scale 1", "49:tracing offset 0,0"}},
          {u"LoadTraceImage\tTracing Image: x", kStatusBadParameter, {}},
          {u"LoadTraceImage", kStatusOk, {}},
      });
  stand.Factor(2.0f);
  // The factor is applied before the rounding: 10.5 x 2 = 21. Rounding first would have given 22.
  RunCases(stand, {{u"TracingXForm\tScale: (1, 3)\tOff: (10.5, -10.5)",
                    kStatusOk,
                    {"4408:0", "47:tracing scale 4", "49:tracing offset 21,-21"}}});
  EXPECT_EQ(stand.Play(u"LoadTraceImage\tTracing Image: {"), kStatusOk);
  EXPECT_EQ(S(stand.M().binaryKind), "Tracing Image");
}

TEST(ScriptPlayReadersTest, ReferencesAndTheClonerSource) {
  PlayStand stand;
  stand.host.references = 2;
  struct HostCase {
    std::u16string text;
    std::vector<std::string> calls;
  };
  // An index past the two panes, or none at all, is passed over with kStatusOk. ShowReferenceImage
  // without Visible makes no call.
  const std::vector<HostCase> cases = {
      {u"ShowReferenceImage\tIdx: 1", {}},
      {u"ShowReferenceImage\tIdx: 1\tVisible: NO", {"ShowReference 1 0"}},
      {u"ReferenceImageXForm\tIdx: 2\tScale: 3", {}},
      {u"ReferenceImageXForm\tIdx: 1\tLoc: (1, 1)\tSize: (10, 10)\tScale: 3",
       {"ReferenceTransform 3"}},
      {u"ReferenceImageXForm\tScale: 3", {}},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(S(gCString(c.text.c_str())));
    stand.host.calls.clear();
    EXPECT_EQ(stand.Play(c.text), kStatusOk);
    EXPECT_EQ(stand.host.calls, c.calls);
  }
  // The cloner takes the source; another tool changes nothing.
  RegisterBrushTools();
  CToolBase* cloner = nullptr;
  // MakeTool finds a tool by its id among the registered ones, so the registration above has to
  // come first.
  ASSERT_EQ(MakeTool(4923, &cloner), kStatusOk);
  std::unique_ptr<CToolBase> owned(cloner);
  auto* brush = dynamic_cast<CCloneBrush*>(cloner);
  ASSERT_NE(brush, nullptr);
  // Kept to show that the command played with the pencil as current tool leaves the cloner's
  // source where it was.
  const IPoint unset = brush->GetSourcePoint();
  CToolBase* pencil = nullptr;
  ASSERT_EQ(MakeTool(4901, &pencil), kStatusOk);
  std::unique_ptr<CToolBase> ownedPencil(pencil);
  stand.engine.tool = pencil;
  EXPECT_EQ(stand.Play(u"CloneSourceChange\tSrcLoc: (4, 5)\tDstLoc: (10.5, -2.5)"), kStatusOk);
  EXPECT_EQ(brush->GetSourcePoint().x, unset.x);
  EXPECT_EQ(brush->GetSourcePoint().y, unset.y);
  stand.engine.tool = cloner;
  EXPECT_EQ(
      stand.Play(u"CloneSourceChange\tSrcLoc: (4, 5)\tDstLoc: (10.5, -2.5)\tRefID: 4294967295"),
      kStatusOk);
  EXPECT_EQ(brush->GetSourcePoint().x, 4);
  EXPECT_EQ(brush->GetSourcePoint().y, 5);
  // The destination is rounded with halves away from zero: 10.5 gives 11 and -2.5 gives -3.
  EXPECT_EQ(brush->GetDestinationPoint().x, 11);
  EXPECT_EQ(brush->GetDestinationPoint().y, -3);
  // The tools are destroyed before the stand, which was declared earlier, so the engine must let
  // go of the pointer here.
  stand.engine.tool = nullptr;
  stand.engine.heard.clear();
  EXPECT_EQ(stand.Play(u"DeleteReferenceImage\tIdx: 5"), kStatusOk);
  EXPECT_EQ(stand.engine.heard, (std::vector<std::string>{"4277:0"}));
  EXPECT_EQ(stand.Play(u"LoadReferenceImage\tIdx: 1\tReference Image: {"), kStatusOk);
  // The index waits in pendingReference until the image block arrives.
  EXPECT_EQ(stand.M().pendingReference.index, 1);
  EXPECT_EQ(S(stand.M().binaryKind), "Reference Image");
}

TEST(ScriptPlayReadersTest, StencilsUnderATransform) {
  PlayStand stand;
  stand.M().scriptState.transform.rotation = 0.25f;
  stand.M().header.paintingWidth = 100;
  stand.M().header.paintingHeight = 50;
  // Without a stencil manager a stencil without image cannot be made.
  EXPECT_EQ(stand.Play(u"FrisketLoaded\tIdx: 0\tRot: 0.5"), kStatusBadParameter);
  stand.host.stencils = 1;
  struct HostCase {
    std::u16string text;
    gCStatus status;
    std::vector<std::string> calls;
  };
  // FrisketLoaded adds the playback transform's rotation, 0.5 + 0.25 = 0.75, while FrisketXForm
  // passes on 0.5 as written and fills in scale 1 and length 200. Mode 1 first asks for a work
  // image one pixel larger each way than the header's 100 x 50. FrisketXForm without an index is
  // refused, but one past the last stencil is quietly ignored.
  const std::vector<HostCase> cases = {
      {u"FrisketLoaded\tIdx: 2\tType: 1\tRot: 0.5\tScale: 2",
       kStatusOk,
       {"AddFrisket 2 rot 0.75 scale 2 none"}},
      {u"FrisketLoaded\tIdx: 2\tMode: 1\tRot: 0.5",
       kStatusOk,
       {"WorkImage 101x51", "AddFrisket 2 rot 0.75 scale 1 none"}},
      {u"FrisketXForm\tIdx: 0\tRot: 0.5", kStatusOk, {"FrisketTransform rot 0.5 scale 1 len 200"}},
      {u"FrisketXForm\tRot: 0.5", kStatusBadParameter, {}},
      {u"FrisketXForm\tIdx: 3\tRot: 0.5", kStatusOk, {}},
      {u"ShowFrisket\tIdx: 0", kStatusOk, {}},
      {u"ShowFrisket\tIdx: 0\tVisible: NO", kStatusOk, {"ShowFrisket 0"}},
      {u"FrisketLoaded\tIdx: 2\tFrisket Image: x", kStatusBadParameter, {}},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(S(gCString(c.text.c_str())));
    stand.host.calls.clear();
    EXPECT_EQ(stand.Play(c.text), c.status);
    EXPECT_EQ(stand.host.calls, c.calls);
  }
  stand.engine.heard.clear();
  EXPECT_EQ(stand.Play(u"DeleteFrisket\tIdx: 4294967295"), kStatusOk);
  EXPECT_EQ(stand.Play(u"DeleteFrisket\tIdx: 7"), kStatusOk);
  // Of the two deletes just one leads to a message.
  EXPECT_EQ(stand.engine.heard, (std::vector<std::string>{"4253:0"}));
  EXPECT_EQ(stand.Play(u"FrisketLoaded\tIdx: 1\tRot: 0.5\tFrisket Image: {"), kStatusOk);
  // The stored rotation already contains the transform's quarter, so the block that completes the
  // stencil must not add it again.
  EXPECT_FLOAT_EQ(stand.M().pendingFrisket.rotation, 0.75f);
  EXPECT_EQ(S(stand.M().binaryKind), "Frisket Image");
}

TEST(ScriptPlayReadersTest, SelectionsUnderTheSizeFactor) {
  PlayStand stand;
  int tool = 0;
  // No selection tool: nothing is selected and nothing fails.
  EXPECT_EQ(stand.Play(u"SelectionQuad\tMode: 1"), kStatusOk);
  EXPECT_TRUE(stand.host.calls.empty());
  // The address of an int serves as a non-null tool. This works because PlayHost's selection calls
  // ignore the tool they are given.
  stand.engine.selection = reinterpret_cast<CToolBase*>(&tool);
  stand.M().scriptState.transform.offsetX = 3.0f;
  stand.M().scriptState.transform.offsetY = 4.0f;
  stand.Factor(2.0f);
  // Points that are missing count as (0, 0). The transform's offset comes before the factor: (0 +
  // 3) x 2 = 6 and (0 + 4) x 2 = 8.
  EXPECT_EQ(stand.Play(u"SelectionQuad\tMode: 1 (Add)"), kStatusOk);
  // The centre moves like a point, (1, 1) to (8, 10). The radii are lengths, so they take the
  // factor without the offset: 50 gives 100 and 20 gives 40. The rotation stays.
  EXPECT_EQ(stand.Play(u"SelectionEllipse\tMode: 0\tLoc: (1, 1)\tLongRad: 50\tShortRad: 20"
                       u"\tRot: 0.5"),
            kStatusOk);
  EXPECT_EQ(stand.Play(u"SelectionMagicWand\tMode: 2\tLoc: (1, 2)"), kStatusOk);
  stand.Factor(0.5f);
  // A pan is a distance, so the transform's offset stays out of it: (10, -4) at factor 0.5 gives
  // (5, -2).
  EXPECT_EQ(stand.Play(u"SelectionPan\tOff: (10, -4)"), kStatusOk);
  EXPECT_EQ(stand.host.calls,
            (std::vector<std::string>{"Quad 1 6,8 6,8 6,8 6,8", "Ellipse 0 8,10 100 40 0.5",
                                      "Wand 2 8,12", "Pan 5,-2"}));
  stand.engine.canvas = nullptr;
  EXPECT_EQ(stand.Play(u"SelectionPan\tOff: (10, -4)"), kStatusCancelled);
  // The polygon waits for its points block.
  EXPECT_EQ(stand.Play(u"SelectionPolygon\tMode: 1\tPointCount: 4"), kStatusOk);
  EXPECT_EQ(stand.M().pendingPolygonCount, 4u);
  EXPECT_EQ(stand.Play(u"SelectionPolygon\tMode: 1\tPointCount: 4\tPoints: x"),
            kStatusBadParameter);
  EXPECT_EQ(stand.Play(u"SelectionPolygon\tMode: 2\tPointCount: 3\tPoints: {"), kStatusOk);
  EXPECT_EQ(stand.M().pendingPolygonMode, 2u);
  // Block 7 is the state for point lists, as opposed to 5 for binary data; blockOperation tells
  // what the points are for.
  EXPECT_EQ(stand.M().context.frame.current.blockId, 7);
  EXPECT_EQ(S(stand.M().blockOperation), "Selection Polygon");
}

TEST(ScriptPlayReadersTest, GradientFillTextureAndToolEffects) {
  PlayStand stand;
  struct SmoothCase {
    std::u16string text;
    float smoothness;
  };
  // Smoothness is held to 0..1. The last case follows one that left 0.25 and still expects 1, so a
  // missing Smooth is reset and not inherited from the gradient before.
  const SmoothCase smooth[] = {{u"CurrentGradient\tName: \"g\"\tSmooth: 1.5", 1.0f},
                               {u"CurrentGradient\tSmooth: -1", 0.0f},
                               {u"CurrentGradient\tSmooth: 0.25", 0.25f},
                               {u"CurrentGradient\tName: \"g\"", 1.0f}};
  for (const SmoothCase& c : smooth) {
    EXPECT_EQ(stand.Play(c.text), kStatusOk);
    EXPECT_FLOAT_EQ(stand.M().pendingGradient.GetSmoothness(), c.smoothness);
  }
  EXPECT_EQ(stand.Play(u"CurrentGradient\tName: \"Dusk\"\tSmooth: 0.5\tColourPointCount: 2"
                       u"\tAlphaPointCount: 3\tPoints: {"),
            kStatusOk);
  EXPECT_EQ(S(stand.M().pendingGradient.GetName()), "Dusk");
  // The announced counts are kept beside the gradient while its points are still to come.
  EXPECT_EQ(stand.M().announcedColourPoints, 2u);
  EXPECT_EQ(stand.M().announcedAlphaPoints, 3u);
  EXPECT_EQ(S(stand.M().blockOperation), "Gradient");
  EXPECT_EQ(stand.M().context.frame.current.blockId, 7);
  // A tool effect needs both a tool and a property. With property 0 or without a tool it is
  // accepted but not sent. The words in brackets after a number, such as (Size), are not needed to
  // read it.
  RunCases(
      stand,
      {
          {u"CurrentGradient\tPoints: x", kStatusBadParameter, {}},
          {u"CurrentFillTexture\tName: \"Burlap\"", kStatusOk, {"4482:texture Burlap none"}},
          {u"CurrentFillTexture\tName: \"Burlap\"\tImage: x", kStatusBadParameter, {}},
          {u"ToolSettingEffect\tInput: 1 (Finger Wheel)\tToolID: 4901 (Pencil)\tToolProp: 0 (None)"
           u"\tEffect: 0.5",
           kStatusOk,
           {}},
          {u"ToolSettingEffect\tInput: 1\tToolProp: 3000000060", kStatusOk, {}},
          {u"ToolSettingEffect\tInput: 1 (Finger Wheel)\tToolID: 4901 (Pencil)"
           u"\tToolProp: 0x0B2D05E3C (Size)\tEffect: 0.5",
           kStatusOk,
           {"4496:effect 4901 1 3000000060 0.5"}},
      });
  EXPECT_EQ(stand.Play(u"CurrentFillTexture\tName: \"Burlap\"\tImage: {"), kStatusOk);
  EXPECT_EQ(S(stand.M().pendingFillTextureName), "Burlap");
  EXPECT_EQ(S(stand.M().binaryKind), "FillTexture Image");
}

TEST(ScriptPlayReadersTest, TextLayersAndTheirTextBlock) {
  PlayStand stand;
  CLayerManager& layers = stand.canvas.GetLayerManager();
  // With three layers index 3 is brought back to 2, the last one, before it is made current.
  RunCases(stand, {
                      {u"TextLayerAutoAdded\tIdx: 3", kStatusOk, {"4100:current 2", "4148:4"}},
                      {u"TextLayerAutoAdded\tIdx: 0", kStatusOk, {"4100:current 0", "4148:4"}},
                  });
  // The text block: three lines of balanced RTF after the command, escaped braces inside, closed
  // by the brace that starts the fourth, whose words stay for the parser.
  const std::vector<std::u16string> script = {
      u"{\\rtf1\\ansi {\\fonttbl\\f0 Sans;}",
      u"\\f0 a \\{ brace",
      u"and \\} another}",
      u"}    // End of text layer text.",
  };
  WriteWhole(stand.fx.Path("text.ksr"), ScriptBytes(script));
  const gCString path = PathOf(stand.fx.Path("text.ksr"));
  // TextLayer takes its text from the open script, not from the command handed to Play. Opening
  // and starting the playback puts the reader at the first line of the file.
  ASSERT_EQ(stand.M().OpenForPlayback(&path), kStatusOk);
  ASSERT_EQ(stand.M().StartPlayback(0), kStatusOk);
  // The player looks only at the layer's type; the text layer's own code is the host's.
  layers.GetLayer(2)->SetType(kLayerText);
  stand.Factor(2.0f);
  // Index 9 falls back to layer 2, the one just given the text type. The place (3, 4) becomes (6,
  // 8) at factor 2, and the factor itself is passed on as the text's scale.
  EXPECT_EQ(stand.Play(u"TextLayer\tIdx: 9\tLoc: (3, 4)\tRot: 0.5\tText: {"), kStatusOk);
  // The first line opens two braces and closes one. The escaped pair is not counted, so the brace
  // ending the third line brings the depth back to zero, and the next one closes the block without
  // joining the text. Lines are joined with a line feed.
  EXPECT_EQ(stand.host.text,
            "{\\rtf1\\ansi {\\fonttbl\\f0 Sans;}\n\\f0 a \\{ brace\nand \\} another}\n");
  EXPECT_EQ(
      std::u16string(stand.M().lineRest.Data(), static_cast<size_t>(stand.M().lineRest.Length())),
      u"    // End of text layer text.");
  EXPECT_EQ(stand.host.calls.back(), "Text 2 6,8 0.5");
  // A paint layer at the index, or a text that does not open a block, is refused.
  stand.host.calls.clear();
  EXPECT_EQ(stand.Play(u"TextLayer\tIdx: 1\tText: x"), kStatusBadParameter);
  EXPECT_TRUE(stand.host.calls.empty());
  // Without a Text key the command ends well even though layer 1 is a paint layer.
  EXPECT_EQ(stand.Play(u"TextLayer\tIdx: 1"), kStatusOk);
}

// The bytes of a data block as the recorder writes them, one character per byte.
void FeedBlock(CScriptManager& manager, const std::string& bytes) {
  std::u16string line;
  // A byte becomes the character 0x2500 plus its value, so 0x89 gives 0x2589. The cast to uint8_t
  // matters where char is signed: a byte from 0x80 up would otherwise be negative and land below
  // 0x2500.
  for (const char byte : bytes)
    line.push_back(static_cast<char16_t>(0x2500 + static_cast<uint8_t>(byte)));
  manager.SetCurrentLine(gCString(line.c_str()));
  // kStatusHandled says that the line was taken as data. It is only collected here; ReadBinaryData
  // delivers it.
  ASSERT_EQ(manager.ReadBinaryLine(), kStatusHandled);
}

// Encodes an image of the given size as PNG and returns the file's bytes. The codecs are set up
// here, so a caller needs no preparation of its own.
std::string PngBytes(int32_t width, int32_t height) {
  InstallImageCodecs();
  (void)EnumerateImageCodecs();
  CImage image;
  EXPECT_EQ(image.Resize(width, height), kStatusOk);
  gCMemFile png;
  EXPECT_EQ(SaveImageAs(&png, &image, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  EXPECT_EQ(png.Rewind(), kStatusOk);
  std::string bytes(static_cast<size_t>(png.GetLength()), '\0');
  EXPECT_EQ(png.ReadBytes(bytes.data(), bytes.size()), kStatusOk);
  return bytes;
}

TEST(ScriptPlayReadersTest, ImageBlocksReachTheirTargets) {
  PlayStand stand;
  stand.host.stencils = 1;
  const std::string png = PngBytes(5, 3);
  const std::string size = std::to_string(png.size());
  struct BlockCase {
    std::u16string text;
    std::vector<std::string> heard;
    std::vector<std::string> calls;
  };
  // An import to an existing index first makes that layer current and then passes on the raw
  // bytes. For index -1 the image is decoded, hence the width 5 in the call, and goes in as a new
  // layer at 72 dpi. The double blank in the last case is the empty name.
  const std::vector<BlockCase> cases = {
      {u"LoadReferenceImage\tIdx: 1\tReference Image: {", {"4282:reference 1 bytes " + size}, {}},
      {u"FrisketLoaded\tIdx: 2\tRot: 0\tFrisket Image: {",
       {},
       {"AddFrisket 2 rot 0 scale 1 image " + size}},
      {u"ImportLayer\tIdx: 1\tName: \"Scan\"\tImage: {",
       {"4100:current 1"},
       {"StreamCommand " + std::to_string(0xB2DFA1DEu) + " " + size}},
      {u"ImportLayer\tIdx: 4294967295\tName: \"Scan\"\tImage: {", {}, {"ImportImage 5 Scan 72"}},
      {u"ImportLayer\tIdx: 4294967295\tImage: {", {}, {"ImportImage 5  72"}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(S(gCString(c.text.c_str())));
    stand.engine.heard.clear();
    stand.host.calls.clear();
    // The order matters: the command sets the target and opens the block, FeedBlock fills the
    // buffer, and ReadBinaryData hands it to the target and empties it.
    ASSERT_EQ(stand.Play(c.text), kStatusOk);
    ASSERT_EQ(stand.M().context.frame.current.blockId, 5);
    FeedBlock(stand.M(), png);
    EXPECT_EQ(stand.M().ReadBinaryData(), kStatusOk);
    EXPECT_EQ(stand.engine.heard, c.heard);
    EXPECT_EQ(stand.host.calls, c.calls);
    EXPECT_EQ(stand.M().binaryData.GetSize(), 0u);
  }
  // A grain that is no image is refused, its bytes kept, and the paper left alone.
  ASSERT_EQ(stand.Play(u"PaperChange\tIdx: 0\tGrain Image: {"), kStatusOk);
  FeedBlock(stand.M(), "not an image");
  stand.engine.heard.clear();
  EXPECT_NE(stand.M().ReadBinaryData(), kStatusOk);
  EXPECT_TRUE(stand.engine.heard.empty());
  // The twelve bytes of "not an image" are still there, unlike after a delivered block.
  EXPECT_EQ(stand.M().binaryData.GetSize(), 12u);
  // Without a stencil manager the stencil's block is refused.
  stand.host.stencils = -1;
  ASSERT_EQ(stand.Play(u"FrisketLoaded\tIdx: 0\tFrisket Image: {"), kStatusOk);
  FeedBlock(stand.M(), png);
  EXPECT_EQ(stand.M().ReadBinaryData(), kStatusBadParameter);
}

TEST(ScriptPlayReadersTest, AutoAddedLayerBecomesTheTextLayer) {
  PlayStand stand;
  CLayerManager& layers = stand.canvas.GetLayerManager();
  // A complete piece of RTF on one line, then the brace that closes the block, so the text itself
  // gives no reason for a failure.
  const std::vector<std::u16string> script = {u"{\\rtf1 hi}", u"}"};
  WriteWhole(stand.fx.Path("auto.ksr"), ScriptBytes(script));
  const gCString path = PathOf(stand.fx.Path("auto.ksr"));
  ASSERT_EQ(stand.M().OpenForPlayback(&path), kStatusOk);
  ASSERT_EQ(stand.M().StartPlayback(0), kStatusOk);
  // Layer 1 is still a paint layer. The fresh mark makes TextLayer try to replace it with a text
  // layer.
  layers.GetLayer(1)->SetFresh(1);
  // Without the text layers' code the manager cannot make the replacement: the command fails
  // with the manager's status and the placeholder stays, nothing lost.
  CLayerBase* placeholder = layers.GetLayer(1);
  EXPECT_EQ(stand.Play(u"TextLayer\tIdx: 1\tText: {"), kStatusNoMemory);
  EXPECT_EQ(layers.GetLayerCount(), 3);
  // Compares addresses, so a new layer of the same kind in this place would fail too.
  EXPECT_EQ(layers.GetLayer(1), placeholder);
  EXPECT_TRUE(stand.host.calls.empty());
}

// The recorders' own lines, played back: each player hands on what its recorder wrote.
TEST(ScriptPlayReadersTest, RecordedLinesPlayBackAsWritten) {
  // No size factor or transform is set on this stand, so the numbers played should equal the
  // numbers recorded.
  PlayStand stand;
  int tool = 0;
  stand.engine.selection = reinterpret_cast<CToolBase*>(&tool);
  CScriptManager& m = stand.M();
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  const FPoint corners[4] = {{1.5f, 2.0f}, {60.0f, 2.0f}, {60.0f, 40.25f}, {1.5f, 40.25f}};
  m.RecordSelectionQuad(corners, 1);
  m.RecordSelectionEllipse({30.0f, 20.0f}, 12.5f, 4.0f, 0.3f, 2);
  m.RecordSelectionMagicWand({7.0f, 9.0f}, 0);
  m.RecordSelectionPan({-3.0f, 4.5f});
  StickerAddRequest sticker;
  sticker.sticker = 4;
  sticker.x = 33.0f;
  sticker.y = 44.0f;
  sticker.scale = 1.5f;
  const uint8_t sheet[16] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(m.RecordStickerAdded(sticker, sheet), kStatusOk);
  ASSERT_EQ(m.RecordStickerDelete(2, 5), kStatusOk);
  ASSERT_EQ(m.RecordToolSettingEffect(2, 4901, 3000000060u, 0.75f), kStatusOk);
  CanvasResizeRequest resize;
  resize.width = 90;
  resize.height = 70;
  resize.offset = {-4, 6};
  m.RecordPaintingResize(resize);
  m.RecordPaintingRotate90(0);
  m.RecordPaintingRotate90(1);
  // Four selections, two sticker commands, one tool effect and three painting changes make ten
  // lines. They are copied out before anything is played.
  const auto lines = stand.fx.RecordedEventLines();
  ASSERT_EQ(lines.size(), 10u);
  ASSERT_EQ(m.SetPaused(true), kStatusOk);
  MessageLog ui;
  SetUICommandTarget(&ui);
  stand.engine.heard.clear();
  for (const std::u16string& line : lines) {
    // The wait and the event type come before the command. The key "CommandID: " is 11 characters
    // long, and what follows it is the text that Play expects.
    const size_t key = line.find(u"CommandID: ");
    ASSERT_NE(key, std::u16string::npos);
    EXPECT_EQ(stand.Play(line.substr(key + 11)), kStatusOk) << S(gCString(line.c_str()));
  }
  SetUICommandTarget(&stand.fx.ui);
  EXPECT_EQ(stand.host.calls,
            (std::vector<std::string>{"Quad 1 1.5,2 60,2 60,40.25 1.5,40.25",
                                      "Ellipse 2 30,20 12.5 4 0.3", "Wand 0 7,9", "Pan -3,4.5"}));
  // The sheet id 0xDE, 0xAD, 0xBE, 0xEF comes back as 222 173 190 239. The turns come back
  // inverted: recorded with 0 and then 1, they reach the engine as 1 and then 0.
  EXPECT_EQ(stand.engine.heard,
            (std::vector<std::string>{
                "4148:5",
                "4341:sticker 4 at 33,44 scale 1.5 id 222 173 190 239 1 2 3 4 5 6 7 8 9 10 11 12",
                "4408:1", "4344:delete 2,5", "4496:effect 4901 2 3000000060 0.75",
                "4220:resize 90x70 off -4,6 mode 0", "4483:1", "4483:0"}));
}

// A recorded real that is no finite number refuses its command before anything is sent or
// changed; "1.0e50" overflows a 32-bit real.
TEST(ScriptPlayReadersTest, NonFiniteRealsRefuseEveryCommand) {
  PlayStand stand;
  ASSERT_EQ(stand.M().WriteScriptHeader(0), kStatusOk);
  // Stencils, references and a selection tool are all present. Without them some commands would
  // stop for that reason, and the check on the real would prove nothing.
  stand.host.stencils = 1;
  stand.host.references = 2;
  int tool = 0;
  stand.engine.selection = reinterpret_cast<CToolBase*>(&tool);
  stand.Paint(0, 20, 20);
  const std::u16string kInf = u"1.0e50";
  const std::u16string kNegInf = u"-1.0e50";
  // Each text has one overflowing number, in a different key or position, so a reader that leaves
  // a single field unchecked shows up.
  const std::vector<std::u16string> refused = {
      u"LayerXForm\tIdx: 0\tRot: " + kInf,
      u"LayerXForm\tIdx: 0\tScale: (1, " + kNegInf + u")",
      u"LayerXForm\tIdx: 0\tOff: (" + kInf + u", 0)",
      u"LayerXForm\tIdx: 0\tSrc: (0, 0, " + kInf + u", 1)",
      u"LayerXForm\tMode: 2\tIdx: 0\tQuad: {(0, 0), (" + kInf + u", 0), (1, 1), (0, 1)}",
      u"PaperChange\tIdx: 0\tOpac: " + kInf,
      u"PaperChange\tIdx: 0\tScale: " + kNegInf,
      u"CanvasXForm\tScale: " + kInf,
      u"CanvasXForm\tRot: " + kInf,
      u"CanvasXForm\tOff: (" + kInf + u", 0)",
      u"PaintingResize\tWidth: 10\tHeight: 10\tDPI: " + kInf,
      u"StickerAdded\tSheet ID: { 00112233445566778899aabbccddeeff }\tLoc: (" + kInf + u", 0)",
      u"StickerAdded\tSheet ID: { 00112233445566778899aabbccddeeff }\tRot: " + kInf,
      u"StickerXForm\tIdx: 0\tScale: (" + kInf + u", 1)",
      u"TracingXForm\tScale: (" + kInf + u", 1)",
      u"TracingXForm\tOff: (" + kInf + u", 1)",
      u"ReferenceImageXForm\tIdx: 1\tScale: " + kInf,
      u"CloneSourceChange\tSrcLoc: (" + kInf + u", 0)",
      u"FrisketLoaded\tIdx: 0\tScale: " + kInf,
      u"FrisketXForm\tIdx: 0\tLen: " + kInf,
      u"FrisketXForm\tIdx: 0\tPin: (" + kInf + u", 0)",
      u"SelectionQuad\tPtA: (" + kInf + u", 0)",
      u"SelectionEllipse\tLongRad: " + kInf,
      u"SelectionMagicWand\tLoc: (0, " + kInf + u")",
      u"SelectionPan\tOff: (" + kInf + u", 0)",
      u"TextLayer\tIdx: 0\tLoc: (" + kInf + u", 0)\tText: {",
      u"CurrentGradient\tSmooth: " + kInf,
      u"ToolSettingEffect\tToolID: 4901\tToolProp: 3000000060\tEffect: " + kInf,
  };
  MessageLog ui;
  SetUICommandTarget(&ui);
  for (const std::u16string& text : refused) {
    SCOPED_TRACE(S(gCString(text.c_str())));
    stand.engine.heard.clear();
    stand.host.calls.clear();
    // The zoom is read before each command, so a canvas transform that took effect before its
    // refusal would be noticed.
    const float zoom = stand.canvas.GetZoom();
    EXPECT_EQ(stand.Play(text), kStatusBadParameter);
    EXPECT_TRUE(stand.engine.heard.empty());
    EXPECT_TRUE(stand.host.calls.empty());
    EXPECT_EQ(stand.canvas.GetZoom(), zoom);
  }
  SetUICommandTarget(&stand.fx.ui);
  // The interface log is not cleared between the commands, so one look at the end covers the whole
  // list.
  EXPECT_TRUE(ui.messages.empty());
  // The layer transforms were aimed at layer 0, where this cell was painted. The empty recording
  // shows that no transform got as far as the engine's recorder.
  EXPECT_TRUE(stand.Painted(0, 20, 20));
  EXPECT_TRUE(stand.Rerecorded().empty());
}

}  // namespace playreaders
}  // namespace kvrec
