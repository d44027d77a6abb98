/*
 * Checks the exact text lines that stencil, layer, tracing image, clone source and text layer
 * events leave in a recording. Each test starts recording with WriteScriptHeader, makes the record
 * calls, some on the manager and some through the global recorder interfaces, and compares the
 * event lines read back with a full list. Because whole lists are compared, a call that should
 * write nothing is caught if it adds a line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/gCMemFile.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace stencilrecords {

// The wait is zero throughout, since these tests do not advance the clock between events.
const std::u16string kHead = u"Wait: 0.000s\tEvType: Command\tCommandID: ";
// A stencil that no manager lists has no index: the unsigned -1.
const std::u16string kNoIndex = u"4294967295";

TEST(ScriptStencilRecordsTest, StencilLines) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  CFrisketWidget ruler;
  ruler.SetKind(FrisketKind::kRuler);
  ruler.SetMode(1);
  ruler.SetLocation(FPoint{40, 12.5f});
  ruler.SetRulerLength(300);
  gCMemFile bytes;
  // Binary data is written as one character for each byte, at 0x2500 plus its value. These three
  // bytes therefore appear as 0x2501, 0x2502 and 0x25FF, and the last shows that bytes above 0x7F
  // are taken as unsigned.
  ASSERT_EQ(bytes.WriteBytes("\x01\x02\xFF", 3), kStatusOk);
  // Outside recording the engine's calls write nothing.
  m.RecordFrisketXForm(&ruler);
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  m.RecordFrisketLoaded(&ruler, &bytes);  // a ruler carries no image
  // The same stencil and bytes are recorded again under another kind, so the image block that
  // appears is due to the kind alone.
  ruler.SetKind(FrisketKind::kBitmap);
  m.RecordFrisketLoaded(&ruler, &bytes);
  ruler.SetKind(FrisketKind::kNone);
  m.RecordFrisketLoaded(&ruler, &bytes);  // no stencil: nothing
  ruler.SetKind(FrisketKind::kRuler);
  m.RecordShowFrisket(&ruler, 0);
  // This call takes a bare index, which is written as given, with no stencil to look up.
  m.RecordDeleteFrisket(7);
  m.RecordFrisketXForm(&ruler);
  const auto lines = fx.RecordedEventLines();
  // Shared by both loaded lines. The pin was not set separately and comes out equal to the
  // location.
  const std::u16string loaded = u"\tMode: 1 ()\tLoc: (40, 12.5)\tScale: 1\tRot: 0\tPin: (40, 12.5)";
  const std::vector<std::u16string> expected = {
      kHead + u"FrisketLoaded\tIdx: " + kNoIndex + u"\tType: 1 (Ruler)" + loaded,
      kHead + u"FrisketLoaded\tIdx: " + kNoIndex + u"\tType: 0 (Bitmap)" + loaded +
          u"\tFrisket Image: {",
      std::u16string(u"\t\t\t\t") + char16_t(0x2501) + char16_t(0x2502) + char16_t(0x25FF),
      u"    }    // End of frisket image binary data.",
      kHead + u"ShowFrisket\tIdx: " + kNoIndex + u"\tVisible: NO",
      kHead + u"DeleteFrisket\tIdx: 7",
      kHead + u"FrisketXForm\tIdx: " + kNoIndex +
          u"\tMode: 1 ()\tLoc: (40, 12.5)\tScale: 1\tRot: 0\tAspect: 1\tMirH: NO\tMirV: NO"
          u"\tInvert: NO\tLen: 300\tUnitA: 0\tUnitB: 1\tPin: (40, 12.5)",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ScriptStencilRecordsTest, LayerFilesAndTracingImage) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  gCMemFile image;
  ASSERT_EQ(image.WriteBytes("PNG!", 4), kStatusOk);
  // Quotes inside a name are written unescaped in event lines, unlike those in the author data of
  // a saved script.
  ASSERT_EQ(m.RecordImportLayer(-1, &image, gCString(u"leaf \"green\"")), kStatusOk);
  ASSERT_EQ(m.RecordExportLayer(2, gCString(u"/tmp/a \"b\".png"), 1), kStatusOk);
  // The stream has been recorded once already, yet the same four bytes are expected again:
  // recording takes the data from its beginning, wherever the position stands.
  ASSERT_EQ(m.RecordLoadTraceImage(&image), kStatusOk);
  // A null image is refused before anything is written, so no line for it is in the list.
  EXPECT_EQ(m.RecordLoadTraceImage(nullptr), kStatusBadParameter);
  const std::u16string data = std::u16string(u"\t\t\t\t") + char16_t(0x2500 + 'P') +
                              char16_t(0x2500 + 'N') + char16_t(0x2500 + 'G') +
                              char16_t(0x2500 + '!');
  const std::vector<std::u16string> expected = {
      kHead + u"ImportLayer\tIdx: -1\tName: \"leaf \"green\"\"\tImage: {",
      data,
      u"    }    // End of layer image binary data.",
      kHead + u"ExportLayer\tIdx: 2\tChannels: YES\tPath: \"/tmp/a \"b\".png\"",
      kHead + u"LoadTraceImage\tTracing Image: {",
      data,
      u"    }    // End of tracing image binary data.",
  };
  EXPECT_EQ(fx.RecordedEventLines(), expected);
}

TEST(ScriptStencilRecordsTest, CloneSourceAndTextLayers) {
  RecordingFixture fx;
  CScriptManager& m = *fx.manager;
  // Calls made through this global interface have to reach the fixture's manager, whose file is
  // read at the end.
  ToolScriptSink* sink = GetToolScriptSink();
  // Before recording starts the call succeeds but leaves no line.
  ASSERT_EQ(sink->RecordCloneSourceChange(nullptr, IPoint{1, 2}, IPoint{3, 4}, nullptr, nullptr),
            kStatusOk);
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  // The large negative destination gets no special form in the text, and with null pointers the
  // reference is written as -1.
  ASSERT_EQ(sink->RecordCloneSourceChange(nullptr, IPoint{10, -20}, IPoint{-1000000, -1000000},
                                          nullptr, nullptr),
            kStatusOk);
  // The RTF of a text layer goes in as its 16-bit characters, less the last (its terminator).
  std::u16string rtf = u"{\\rtf1 Hi}\r\n";
  // The string's own terminator is not part of its range, so one is added for the loop to copy.
  // The text then has 13 characters, or 26 bytes, and the recorder drops the last character.
  rtf.push_back(u'\0');
  std::string bytes;
  // Each character is split low byte first, so '{' becomes 0x7B, 0x00.
  for (const char16_t unit : rtf) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  CanvasScriptRecorder* canvas = GetCanvasScriptRecorder();
  canvas->RecordTextLayer(2, FPoint{5.5f, 6}, 0.25f, reinterpret_cast<const uint8_t*>(bytes.data()),
                          bytes.size());
  // Without a canvas the added text layer is the first.
  canvas->RecordTextLayerAutoAdded();
  // The text's own line break ends its line, which puts the closing line of the block on a line by
  // itself.
  const std::vector<std::u16string> expected = {
      kHead + u"CloneSourceChange\tSrcLoc: (10, -20)\tDstLoc: (-1000000, -1000000)\tRefID: -1",
      kHead + u"TextLayer\tIdx: 2\tLoc: (5.5, 6)\tRot: 0.25\tText: {",
      u"{\\rtf1 Hi}",
      u"    }    // End of text layer text.",
      kHead + u"TextLayerAutoAdded\tIdx: 0",
  };
  EXPECT_EQ(fx.RecordedEventLines(), expected);
}

}  // namespace stencilrecords
}  // namespace kvrec
