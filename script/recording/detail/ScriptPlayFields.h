#pragma once
// The fields of one named command, read as its players need them: a key is found by its first
// occurrence anywhere in the command text, its value read from just after it, and a missing key
// leaves the caller's default. Every real is checked to be finite: a recorded NaN or infinity
// would reach zoom divisions and integer conversions, so it refuses the command (6) before the
// player changes anything.
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CCanvas;
class CScriptManager;

namespace scriptplay {

// The messages the players send (flag 1) or ask with (flag 0).
namespace msg {
inline constexpr uint32_t kRedraw = 0xFF001001;          // b: 1
inline constexpr uint32_t kCurrentLayer = 0xFF001004;    // b: int32_t*
inline constexpr uint32_t kPaper = 0xFF001006;           // a: layer index, b: PaperSettings*
inline constexpr uint32_t kLayerName = 0xFF00101D;       // b: LayerProp*
inline constexpr uint32_t kAddLayer = 0xFF001034;        // b: the layer type
inline constexpr uint32_t kSelectTool = 0xFF000034;      // b: the tool id
inline constexpr uint32_t kInterfaceSound = 0xFF00001F;  // to the UI; b: the sound
inline constexpr uint32_t kResize = 0xFF00107C;          // b: CanvasResizeRequest*
inline constexpr uint32_t kQuarterTurn = 0xFF001183;     // b: non-zero clockwise
inline constexpr uint32_t kHalfTurn = 0xFF001184;
inline constexpr uint32_t kAdjustmentLine = 0xFF00110C;       // a: {index, id}, b: gCString*
inline constexpr uint32_t kCurrentTool = 0xFF001101;          // ask; b: CToolBase**
inline constexpr uint32_t kFindTool = 0xFF001105;             // ask; b: FindToolRequest*
inline constexpr uint32_t kGetCanvas = 0xFF001135;            // ask; b: CCanvas**
inline constexpr uint32_t kNotice = 0xFF001138;               // a notice to the engine
inline constexpr uint32_t kAddSticker = 0xFF0010F5;           // b: StickerAddRequest*
inline constexpr uint32_t kDeleteSticker = 0xFF0010F8;        // b: StickerDeleteRequest*
inline constexpr uint32_t kReferenceStream = 0xFF0010BA;      // b: the pending reference
inline constexpr uint32_t kCloseReference = 0xFF0010B5;       // b: the pane, or none
inline constexpr uint32_t kRemoveFrisket = 0xFF00109D;        // b: the stencil, or none
inline constexpr uint32_t kFrisketBeforeChange = 0xFF001084;  // b: the stencil
inline constexpr uint32_t kFillTexture = 0xFF001182;          // b: TextureFillDef*
inline constexpr uint32_t kToolEffect = 0xFF001190;           // b: ToolModifierValue*
inline constexpr uint32_t kTracingScale = 0xFF00002F;         // b: float*
inline constexpr uint32_t kTracingOffset = 0xFF000031;        // b: IPoint*
}  // namespace msg

class CommandFields {
 public:
  CommandFields(CScriptManager& manager, const gCString& text) : manager_(manager), text_(text) {}

  // Where the key's value begins (just after the key), or -1 without the key.
  int64_t Find(const char16_t* key) const;
  bool Has(const char16_t* key) const { return Find(key) >= 0; }

  gCStatus Real(const char16_t* key, float* value);
  gCStatus Int(const char16_t* key, int32_t* value);
  gCStatus UInt(const char16_t* key, uint32_t* value);
  gCStatus Flag(const char16_t* key, uint32_t* value);
  gCStatus String(const char16_t* key, gCString* value);
  gCStatus RealPair(const char16_t* key, float* x, float* y);
  gCStatus UIntPair(const char16_t* key, uint32_t* x, uint32_t* y);
  gCStatus RealRect(const char16_t* key, float out[4]);
  // A real pair mapped onto the playing canvas; without the key the point stays unmapped.
  gCStatus MappedPoint(const char16_t* key, FPoint* point);
  // "Idx:" and "Visible:" of the show commands; *given is false when either key is missing (the
  // command then does nothing).
  gCStatus ShownIndex(uint32_t* index, uint32_t* visible, bool* given);
  // The value after the key, without leading blanks, begins with "{" (a block follows).
  bool OpensBlock(const char16_t* key) const;

  const gCString& Text() const { return text_; }
  CScriptManager& Manager() { return manager_; }

 private:
  CScriptManager& manager_;
  const gCString& text_;
};

// Half away from zero, saturating at the 32-bit limits; NaN gives 0.
int32_t RoundToInt32(float value);
// The playback size factor of the manager's transform and scale factors.
float SizeFactor(const CScriptManager& manager);
float Limit(float value, float low, float high);
// A string-table text; empty without the program or the string.
gCString AppString(uint32_t id);

uint64_t Param(const void* pointer);
// Through the two global targets: flag 1 sets or carries out, flag 0 asks; 0 without a target.
int64_t ToEngine(uint32_t id, uint64_t a, uint64_t b);
int64_t AskEngine(uint32_t id, uint64_t a, uint64_t b);
int64_t ToUI(uint32_t id, uint64_t a, uint64_t b);
// A message answer as a status (the low 32 bits).
inline gCStatus StatusOf(int64_t answer) { return gCStatus(static_cast<uint32_t>(answer)); }
// The engine's canvas, asked with 0xFF001135; null without one.
CCanvas* AskCanvas();

// Opens an unnamed block scope and starts the data block of `kind` (the bytes follow).
gCStatus OpenDataBlock(CScriptManager& manager, const char16_t* kind);

}  // namespace scriptplay
