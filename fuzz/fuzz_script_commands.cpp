// Any bytes as the command text of one of the thirty-six named commands a recording holds, and
// the lines that follow it: the first byte picks the command, the bytes up to the first line
// feed are its fields, and the later lines are a data block when the command opened one, or
// the text block of a text layer. The players drive a 64 x 64 painting of three layers through
// an engine and an interface that answer as the program's do. No input may crash, leak or hang,
// and every record a player sends is read here, so AddressSanitizer sees a bad one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "ScriptManagerFuzz.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "script/recording/ScriptNamedCommands.h"

namespace {

template <typename T>
T* Record(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

// Answers the players' questions and reads every record they send.
class CommandsEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    if (b == 0) return 0;
    switch (id) {
      case 0xFF001135u:
        *Record<CCanvas*>(b) = canvas;
        return 1;
      case 0xFF001101u:
        *Record<CToolBase*>(b) = nullptr;
        return 0;
      case 0xFF001105u:
        Record<FindToolRequest>(b)->tool = &selection;
        return 0;
      case 0xFF001006u:
        if (flag == 0) *Record<PaperSettings>(b) = PaperSettings();
        sink += Record<PaperSettings>(b)->opacity;
        return 0;
      case 0xFF00101Du:
        sink += static_cast<uint32_t>(Record<LayerProp>(b)->text->GetLength());
        return 0;
      case 0xFF00107Cu:
        sink += static_cast<uint32_t>(Record<CanvasResizeRequest>(b)->width);
        return 0;
      case 0xFF001004u:
        sink += static_cast<uint32_t>(*Record<int32_t>(b));
        return 0;
      case 0xFF0010F8u:
        sink += static_cast<uint32_t>(Record<int32_t>(b)[1]);
        return 0;
      case 0xFF00002Fu:
        sink += static_cast<uint32_t>(*Record<float>(b) > 0.0f);
        return 0;
      default:
        return 0;
    }
  }
  CCanvas* canvas = nullptr;
  int selection = 0;
  uint32_t sink = 0;
};

// An interface with two reference panes and two stencils that reads what it is handed.
class CommandsHost final : public ScriptInterfaceHost {
 public:
  bool HasReferenceManager() override { return true; }
  CKV2Reference* ReferencePaneAt(int32_t index) override {
    return index >= 0 && index < 2 ? reinterpret_cast<CKV2Reference*>(&panes[index]) : nullptr;
  }
  bool HasFrisketManager() override { return true; }
  CFrisketWidget* FrisketAt(uint32_t index) override {
    return index < 2 ? reinterpret_cast<CFrisketWidget*>(&panes[index]) : nullptr;
  }
  gCStatus AddFrisketFromScript(const ScriptPendingFrisket& f, gCStream* image) override {
    sink +=
        static_cast<uint32_t>(f.index) + (image ? static_cast<uint32_t>(image->GetLength()) : 0);
    return kStatusOk;
  }
  gCStatus SetTextLayerText(CLayerBase*, const uint8_t* rtf, uint64_t size, float, FPoint,
                            float) override {
    for (uint64_t i = 0; i < size; ++i) sink += rtf[i];
    return kStatusOk;
  }
  gCStatus ImportImageAsLayer(CImage* image, const gCString& name, FPoint) override {
    sink += static_cast<uint32_t>(image->GetWidth() + name.GetLength());
    return kStatusOk;
  }
  gCStatus HandleStreamCommand(uint32_t, gCStream* stream) override {
    sink += static_cast<uint32_t>(stream->GetLength());
    return kStatusOk;
  }
  int panes[2] = {};
  uint32_t sink = 0;
};

// Bytes below 0x7F are themselves; 0x7F makes the next byte a data character (U+2500 + byte).
std::u16string Text(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x7F && i + 1 < size) {
      text.push_back(static_cast<char16_t>(0x2500 + data[++i]));
    } else {
      text.push_back(static_cast<char16_t>(data[i]));
    }
  }
  return text;
}

std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t at = 0;
  while (at <= text.size() && lines.size() < 64) {
    const size_t end = text.find(u'\n', at);
    lines.push_back(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
    if (end == std::u16string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::vector<uint8_t> Utf16File(const std::vector<std::u16string>& lines) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (const auto& line : lines) {
    for (const char16_t unit : line) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    for (const char16_t unit : {u'\r', u'\n'}) {
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(0);
    }
  }
  return bytes;
}

// A seed: the command's place in the table, then its recorded fields and the lines after it.
void Seed(const std::string& name, const std::u16string& line,
          const std::vector<std::u16string>& after) {
  const size_t key = line.find(u"CommandID: ");
  if (key == std::u16string::npos) return;
  const std::u16string text = line.substr(key + 11);
  const ScriptNamedCommand* entry = FindScriptNamedCommand(gCString(text.c_str()));
  int32_t count = 0;
  const ScriptNamedCommand* table = ScriptNamedCommands(&count);
  if (!entry) return;
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(entry - table)};
  auto put = [&bytes](const std::u16string& s) {
    for (const char16_t unit : s) {
      if (unit >= 0x2500 && unit <= 0x25FF) {
        bytes.push_back(0x7F);
        bytes.push_back(static_cast<uint8_t>(unit - 0x2500));
      } else {
        bytes.push_back(static_cast<uint8_t>(unit < 0x7F ? unit : u'?'));
      }
    }
  };
  put(text);
  for (const auto& next : after) {
    bytes.push_back('\n');
    put(next);
  }
  WriteFuzzSeed(name, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)scriptfuzz::Folder();
  InstallImageCodecs();
  (void)EnumerateImageCodecs();
  // Seeds: the recorders' own lines for a layer transform, a name, paper with a grain image,
  // a resize, a gradient and a sticker.
  CScriptManager manager;
  if (manager.WriteScriptHeader(0) != kStatusOk) return 0;
  CellTransform quad;
  quad.distortion = kCellDistortionPerspective;
  quad.corners[1] = {10.0f, 0.0f};
  quad.corners[2] = {10.0f, 10.0f};
  quad.corners[3] = {0.0f, 10.0f};
  (void)manager.RecordLayerXForm(1, quad);
  (void)manager.RecordLayerName(2, gCString(u"Sky"));
  PaperSettings paper;
  CImage8 grain;
  if (grain.Resize(4, 4) == kStatusOk) paper.grainImage = &grain;
  (void)manager.RecordPaperChange(0, paper, 1);
  CanvasResizeRequest resize;
  resize.width = 80;
  resize.height = 60;
  manager.RecordPaintingResize(resize);
  manager.RecordSelectionEllipse({10.0f, 20.0f}, 5.0f, 3.0f, 0.5f, 1);
  (void)manager.RecordToolSettingEffect(1, 4901, 3000000060u, 0.5f);
  if (gCStream* out = manager.GetOutputStream()) (void)out->Flush();
  const std::string path(manager.GetRecordingPath().ToUtf8().CStr());
  const std::vector<uint8_t> file = scriptfuzz::ReadFileBytes(path);
  std::u16string text;
  for (size_t i = 2; i + 1 < file.size(); i += 2)
    if (file[i] != '\r' || file[i + 1] != 0)
      text.push_back(static_cast<char16_t>(file[i] | file[i + 1] << 8));
  const std::vector<std::u16string> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(u"CommandID: ") == std::u16string::npos) continue;
    std::vector<std::u16string> after;
    for (size_t j = i + 1;
         j < lines.size() && lines[j].find(u"CommandID: ") == std::u16string::npos; ++j)
      after.push_back(lines[j]);
    Seed("command-" + std::to_string(i) + ".txt", lines[i], after);
  }
  Seed("text-layer.txt", u"CommandID: TextLayer\tIdx: 1\tLoc: (3, 4)\tRot: 0\tText: {",
       {u"{\\rtf1 a \\{ b}", u"}    // End of text layer text."});
  HeadlessMessageBoxes().Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  int32_t count = 0;
  const ScriptNamedCommand* table = ScriptNamedCommands(&count);
  const ScriptNamedCommand& entry = table[data[0] % count];
  const std::vector<std::u16string> lines = Lines(Text(data + 1, size - 1));
  const std::u16string command = std::u16string(entry.name) + lines[0];

  CommandsEngine engine;
  CommandsHost host;
  CCanvas canvas;
  CProjectInfo painting;
  painting.width = 64;
  painting.height = 64;
  if (canvas.Init() != kStatusOk || canvas.SetUp(&painting) != kStatusOk) return 0;
  CLayerManager& layers = canvas.GetLayerManager();
  while (layers.GetLayerCount() < 3)
    if (layers.AddLayer(1, 0, kLayerPaint, layers.GetLayerCount(), 0) != kStatusOk) return 0;
  layers.GetLayer(1)->SetType(kLayerText);
  engine.canvas = &canvas;
  SetEngineCommandTarget(&engine);
  SetScriptInterfaceHost(&host);
  {
    CScriptManager manager;
    // The text layer reads its block from the playing file; the other lines are fed here.
    const std::vector<std::u16string> after(lines.begin() + 1, lines.end());
    if (std::u16string(entry.name) == u"TextLayer") {
      const std::string file = scriptfuzz::Folder() + "/commands.ksr";
      const std::vector<uint8_t> bytes = Utf16File(after);
      if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
      gCString where;
      (void)where.AssignUtf8(file.c_str());
      if (manager.OpenForPlayback(&where) == kStatusOk) (void)manager.StartPlayback(0);
    }
    const gCStatus status = entry.read(manager, gCString(command.c_str()));
    if (status == kStatusOk && manager.context.frame.current.blockId == 5) {
      for (const std::u16string& line : after) {
        manager.SetCurrentLine(gCString(line.c_str()));
        manager.lineRest.TrimFront();
        if (manager.lineRest.Front() == u'}') {
          (void)manager.ReadBinaryData();
          break;
        }
        if (manager.ReadBinaryLine() != kStatusHandled) break;
      }
    }
    manager.FreeBlockData();
  }
  SetScriptInterfaceHost(nullptr);
  SetEngineCommandTarget(nullptr);
  HeadlessMessageBoxes().Clear();
  if (engine.sink == 0xFFFFFFFFu && host.sink == 0xFFFFFFFFu) std::abort();
  return 0;
}
