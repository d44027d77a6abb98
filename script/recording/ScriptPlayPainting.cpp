// The tool preset, layer import and whole-painting commands played back.
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

constexpr uint32_t kFileImportFromStream = 0xB2DFA1DF;
constexpr uint32_t kLayerImportFromStream = 0xB2DFA1DE;
constexpr uint32_t kImportImageToLayer = 0xB2DFA060;
constexpr uint32_t kFileImport = 0xB2DFA046;
constexpr uint32_t kNewImportedLayerName = 3000000530u;
constexpr uint32_t kAnyLayer = 0xFFFFFFFFu;

// The tool commands of the command table, in id order from 0xB2DFA06F, and their tools.
constexpr uint32_t kFirstToolCommand = 0xB2DFA06F;
// Row k belongs to the command kFirstToolCommand + k, so the order matters: an entry put in the
// middle would shift every command after it.
constexpr uint32_t kToolOfCommand[] = {
    4900, 4901, 4905, 4914, 4915, 4913, 4902, 4904, 4908, 4903, 4906, 4919,
    4920, 4921, 4918, 4916, 4917, 4910, 4911, 4912, 4922, 4909, 4923,
};

// Accepts two kinds of number. Up to 3000000000 it is taken as a tool id and returned as it is;
// above that it is a command id, so 0xB2DFA071 is row 2 and gives 4905. A command outside the
// table gives 0xFFFFFFFF.
uint32_t ToolIdOf(uint32_t id) {
  if (id <= 3000000000u) return id;
  const uint32_t row = id - kFirstToolCommand;
  // The subtraction is unsigned and wraps round for an id below the first command, so the lower
  // bound is tested on the id itself.
  if (id < kFirstToolCommand || row >= std::size(kToolOfCommand)) return 0xFFFFFFFFu;
  return kToolOfCommand[row];
}

// An existing file in a known image format, run through the import command of the index.
bool ImportFromPath(const gCString& path, uint32_t index, gCStatus* status) {
  // The result tells whether an import was attempted, and status what came of it. On false, status
  // is untouched and the caller can try another path; on true the search ends, even if the import
  // failed.
  gCFPath where(path);
  gCFile file;
  if (file.OpenExisting(&where, FileAccessMode::kRead) != kStatusOk) return false;
  // The format test is given the open file and may move its position, hence the rewind before the
  // stream is handed on.
  if (!IsKnownImageFormat(&file)) return false;
  (void)file.Rewind();
  // Without a particular layer the host gets the path; with one it gets the open stream, so file
  // has to stay open through that call.
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  *status = index == kAnyLayer ? host->RunImportFromPath(kFileImportFromStream, path)
                               : host->HandleStreamCommand(kLayerImportFromStream, &file);
  return true;
}

gCString FileNameAlone(const gCString& path) {
  int64_t start = 0;
  // Both separators count on every platform, so "art/old\a.png" gives "a.png". A path that ends in
  // a separator gives an empty name, which PlayImportLayer checks for.
  for (int64_t i = 0; i < path.GetLength(); ++i)
    if (path.CharAt(i) == u'/' || path.CharAt(i) == u'\\') start = i + 1;
  return path.MidToEnd(start);
}

}  // namespace

gCStatus PlayToolPreset(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // The tool is selected before the data block is opened. Either part may be missing from the
  // line, and a line with neither counts as played.
  if (fields.Has(u"ToolID:")) {
    int32_t id = 0;
    const gCStatus status = fields.Int(u"ToolID:", &id);
    if (status != kStatusOk) return status;
    // The command ids are too large for a signed 32-bit number, so they are negative in id; the
    // cast restores the value that the lookup expects.
    const uint32_t tool = ToolIdOf(static_cast<uint32_t>(id));
    // Catches the 0xFFFFFFFF of a failed lookup, along with any other number that has its top bit
    // set.
    if (static_cast<int32_t>(tool) < 0) return kStatusBadParameter;
    (void)scriptplay::ToEngine(scriptplay::msg::kSelectTool, 0, tool);
  }
  if (!fields.Has(u"Tool Data:")) return kStatusOk;
  if (!fields.OpensBlock(u"Tool Data:")) return kStatusBadParameter;
  return scriptplay::OpenDataBlock(manager, u"Tool Data");
}

gCStatus PlayExportLayer(CScriptManager& manager, const gCString& text) {
  // A recorded export wrote a file; playing it back writes none.
  (void)manager;
  (void)text;
  return kStatusOk;
}

// The line either names a file or carries the picture in an Image block, and Path wins when both
// are present. A file is tried by its recorded path, then by its bare name, and at last by asking
// the user.
gCStatus PlayImportLayer(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0;
  gCStatus status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  if (fields.Has(u"Path:")) {
    gCString path;
    status = fields.String(u"Path:", &path);
    if (status != kStatusOk) return status;
    if (path.IsEmpty()) return kStatusBadParameter;
    // A given layer is made current before any of the three attempts. The last of them depends on
    // this, since its command is sent with an empty parameter and no index.
    if (index != kAnyLayer) {
      auto layer = static_cast<int32_t>(index);
      (void)scriptplay::ToEngine(scriptplay::msg::kCurrentLayer, 0, scriptplay::Param(&layer));
    }
    if (ImportFromPath(path, index, &status)) return status;
    // The recorded folder need not exist where the script is played, so the name is tried without
    // it.
    const gCString alone = FileNameAlone(path);
    if (!alone.IsEmpty() && ImportFromPath(alone, index, &status)) return status;
    // Neither opens: the user picks the file.
    return static_cast<gCStatus>(GetScriptInterfaceHost()->RunScriptCommand(
        index == kAnyLayer ? kFileImport : kImportImageToLayer, ScriptParameter{}));
  }
  manager.pendingImportName = scriptplay::AppString(kNewImportedLayerName);
  // An absent Name leaves the string alone, so the application's own text from the line above
  // remains as the layer's name.
  status = fields.String(u"Name:", &manager.pendingImportName);
  if (status != kStatusOk) return status;
  if (!fields.Has(u"Image:")) return kStatusOk;
  if (!fields.OpensBlock(u"Image:")) return kStatusBadParameter;
  // Stored once the block is known to open. Index and name then wait in the manager for the image
  // data.
  manager.pendingImportIndex = static_cast<int32_t>(index);
  return scriptplay::OpenDataBlock(manager, u"Layer Import Image");
}

gCStatus PlayPaintingResize(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t width = 0, height = 0, units = 0, stretch = 0, stretchType = 0;
  float resolution = 72.0f;
  uint32_t offset[2] = {0, 0};
  gCStatus status = fields.UInt(u"Width:", &width);
  if (status == kStatusOk) status = fields.UInt(u"Height:", &height);
  if (status == kStatusOk) status = fields.Real(u"DPI:", &resolution);
  if (status == kStatusOk) status = fields.UInt(u"Units:", &units);
  if (status == kStatusOk) status = fields.Flag(u"Stretch:", &stretch);
  if (status == kStatusOk) status = fields.UIntPair(u"Off:", &offset[0], &offset[1]);
  if (status == kStatusOk) status = fields.UInt(u"StretchType:", &stretchType);
  if (status != kStatusOk) return status;
  CanvasResizeRequest request;
  // Sizes past the signed range stay the largest size, for the engine to refuse; the offsets are
  // recorded signed and read back through the unsigned pair.
  request.width = static_cast<int32_t>(width > 0x7FFFFFFFu ? 0x7FFFFFFFu : width);
  request.height = static_cast<int32_t>(height > 0x7FFFFFFFu ? 0x7FFFFFFFu : height);
  request.resolution = resolution;
  request.unit = units;
  request.mode = stretch;
  request.linear = stretchType;
  // A recorded -10 read as unsigned is 4294967286, and the cast turns it back into -10.
  request.offset = {static_cast<int32_t>(offset[0]), static_cast<int32_t>(offset[1])};
  // A stretching resize skips this step and sends its sizes and offset as recorded.
  if (stretch == 0) {
    // Sizes in cells of the recorded painting become cells of the playing one.
    const float factor = scriptplay::SizeFactor(manager);
    // With a factor of 0.5, a width of 801 becomes 400.5 and rounds away from zero to 401.
    // Negative offsets round the same way, so -801 becomes -401.
    auto scaled = [factor](int32_t v) {
      return scriptplay::RoundToInt32(static_cast<float>(static_cast<double>(v) * factor));
    };
    request.width = scaled(request.width);
    request.height = scaled(request.height);
    request.offset = {scaled(request.offset.x), scaled(request.offset.y)};
  }
  (void)scriptplay::ToEngine(scriptplay::msg::kResize, 0, scriptplay::Param(&request));
  return kStatusOk;
}

gCStatus PlayPaintingRotate90(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // A line without the field turns clockwise.
  uint32_t clockwise = 1;
  const gCStatus status = fields.Flag(u"Clockwise:", &clockwise);
  if (status != kStatusOk) return status;
  // The engine turns clockwise for a non-zero parameter (and records it so).
  (void)scriptplay::ToEngine(scriptplay::msg::kQuarterTurn, 0, clockwise != 0 ? 1 : 0);
  return kStatusOk;
}

// A half turn ends in the same place in either direction, so there is no field to read.
gCStatus PlayPaintingRotate180(CScriptManager& manager, const gCString& text) {
  (void)manager;
  (void)text;
  (void)scriptplay::ToEngine(scriptplay::msg::kHalfTurn, 0, 0);
  return kStatusOk;
}

gCStatus PlaySymmetryChange(CScriptManager& manager, const gCString& text) {
  (void)manager;
  // Casting a null target gives null, so a missing engine and one of another class both end in OK
  // without a change.
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  if (!engine) return kStatusOk;
  // The address is cast, not the reference, so another class gives null instead of an exception.
  // The whole command text is then handed over, and the symmetry manager reads its own fields.
  auto* symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry());
  return symmetry ? symmetry->ReadScriptCommand(text) : kStatusOk;
}
