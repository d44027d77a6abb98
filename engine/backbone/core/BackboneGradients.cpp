/*
 * Connects the gradient and fill-texture managers with the engine on one side and the tools on the
 * other. BackboneGradientEngine carries a manager's requests outward: colours and script recording
 * go to the engine, folders, dialogs and temporary files to the engine host. BackboneFillSlots
 * carries the tools' requests inward, finding the concrete manager afresh on each call and passing
 * the work to it. When the engine holds some other implementation, the call falls back to the
 * ToolEngineHost version of the same method. Null pointers and sizes too large for a signed count
 * are refused here before a manager sees them.
 */
#include "engine/backbone/detail/BackboneGradients.h"

#include <limits>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"

namespace {

// The script manager's state while it records.
constexpr uint32_t kScriptRecording = 1;
// Open mode of the location's file dialog.
constexpr uint32_t kBackboneGradientsOpenDialog = 1;

// Holds no state but the engine pointer, so each request sees the colours and the recording state
// as they are at that moment.
class BackboneGradientEngine final : public GradientEngine {
 public:
  explicit BackboneGradientEngine(CDWXBackbone* engine) : engine_(engine) {}

  GradientColours GetColours() override {
    // Index 0, 1 and 2 take red, green and blue. The rest of the colour state, such as the
    // metallic value, is not handed over.
    const ColourState& state = engine_->GetColourState();
    GradientColours colours;
    colours.first[0] = state.first.red;
    colours.first[1] = state.first.green;
    colours.first[2] = state.first.blue;
    colours.second[0] = state.second.red;
    colours.second[1] = state.second.green;
    colours.second[2] = state.second.blue;
    return colours;
  }
  int64_t ForwardToEngine(uint32_t id, uint64_t a, uint64_t b) override {
    return engine_->ForwardToEngine(id, a, b);
  }
  gCStatus GetLocationFolder(uint32_t location, gCFolderRef* out) override {
    return GetEngineHost()->GetLocationFolder(location, out);
  }
  gCStatus GetDefaultFolder(uint32_t location, gCFolderRef* out, uint32_t create) override {
    return GetEngineHost()->GetDefaultFolder(location, out, create);
  }
  gCStatus ShowOpenDialog(uint32_t location, gCFRef* out) override {
    // The mode is fixed here, so a manager chooses just the location and cannot ask for another
    // kind of dialog.
    return GetEngineHost()->ShowFileDialog(location, kBackboneGradientsOpenDialog, out, gCString());
  }
  std::unique_ptr<GradientLibrary> MakeLibrary() override {
    return GetEngineHost()->MakeGradientLibrary();
  }
  uint32_t IsScriptRecording() override {
    // Every state other than kScriptRecording reads as 0, so a manager need not know the script
    // manager's states.
    return engine_->GetScriptManager().GetState() == kScriptRecording ? 1u : 0u;
  }
  gCStatus RecordCurrentGradient(const CGradientDef& gradient) override {
    return engine_->GetScriptManager().RecordCurrentGradient(gradient);
  }
  gCStatus RecordCurrentFillTexture(const TextureFillDef& texture) override {
    return engine_->GetScriptManager().RecordCurrentFillTexture(texture);
  }
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) override {
    return GetEngineHost()->MakeTempFileName(out, prefix);
  }

 private:
  // Borrowed, not owned: the engine must outlive this object, which uses the pointer without a
  // null check.
  CDWXBackbone* engine_;
};

// Record sizes the managers take as signed.
bool FitsSigned(uint64_t size) {
  // The read methods cast the size to int64_t after this test. A size of 2^63 would come out of
  // that cast negative, so it is refused first; 2^63 - 1 still passes.
  return size <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
}

}  // namespace

// The caller owns the adapter and must keep it no longer than the engine it points to.
std::unique_ptr<GradientEngine> MakeBackboneGradientEngine(CDWXBackbone* engine) {
  return std::make_unique<BackboneGradientEngine>(engine);
}

// The adapter goes in by reference, so it stays the caller's to own.
std::unique_ptr<EngineGradients> MakeBackboneGradients(GradientEngine& engine) {
  return std::make_unique<CGradientManager>(engine);
}

std::unique_ptr<EngineTextureFill> MakeBackboneTextureFill(GradientEngine& engine) {
  return std::make_unique<CTextureFillManager>(engine);
}

CGradientManager* BackboneFillSlots::Gradients() {
  // The cast gives null when the engine's gradients are of another class. Callers must test for
  // that, and they use it as the sign to take the base class's behaviour.
  return dynamic_cast<CGradientManager*>(&owner_->GetGradients());
}

CTextureFillManager* BackboneFillSlots::Texture() {
  // Null for a texture object of another class, with the same fallback in the callers as for
  // Gradients().
  return dynamic_cast<CTextureFillManager*>(&owner_->GetTextureFill());
}

// The fill tool's address as an integer, the form the announcements take. It is looked up at each
// call rather than kept, so it follows the tool list.
uint64_t BackboneFillSlots::FillTool() {
  return reinterpret_cast<uint64_t>(owner_->FindTool(kToolFill, 0));
}

void BackboneFillSlots::ResetFillGradient() {
  CGradientManager* gradients = Gradients();
  if (!gradients) return ToolEngineHost::ResetFillGradient();
  // A reset that cannot copy keeps the gradient as it was; a script line that cannot be
  // written is the recorder's to report.
  (void)gradients->SetCurrentGradient(CGradientDef());
}

float BackboneFillSlots::GetFillGradientValue() {
  CGradientManager* gradients = Gradients();
  // The value the tools see here is the current gradient's smoothness; SetFillGradientValue writes
  // the same property.
  return gradients ? gradients->GetCurrentGradient().GetSmoothness()
                   : ToolEngineHost::GetFillGradientValue();
}

void BackboneFillSlots::SetFillGradientValue(float value) {
  CGradientManager* gradients = Gradients();
  if (!gradients) return ToolEngineHost::SetFillGradientValue(value);
  // The value must be in place before the announcement, or those who read the gradient on hearing
  // it would get the old smoothness.
  gradients->GetCurrentGradient().SetSmoothness(value);
  gradients->AnnounceCurrentGradient(FillTool());
}

void BackboneFillSlots::AnnounceFillGradient() {
  CGradientManager* gradients = Gradients();
  if (!gradients) return ToolEngineHost::AnnounceFillGradient();
  // Changes nothing in the gradient; it repeats the notice that SetFillGradientValue sends after a
  // change.
  gradients->AnnounceCurrentGradient(FillTool());
}

gCStatus BackboneFillSlots::WriteFillGradient(gCStream* stream) {
  CGradientManager* gradients = Gradients();
  if (!gradients) return ToolEngineHost::WriteFillGradient(stream);
  // The stream is tested after the manager, so with another implementation a null stream is left
  // to the base class to judge.
  return stream ? gradients->WriteCurrentGradient(stream) : kStatusBadParameter;
}

gCStatus BackboneFillSlots::WriteFillTexture(gCStream* stream) {
  CTextureFillManager* texture = Texture();
  if (!texture) return ToolEngineHost::WriteFillTexture(stream);
  // Writes the texture now held, in the record form; ReadFillTexture is the way back in.
  return stream ? texture->WriteRecord(texture->GetTexture(), stream) : kStatusBadParameter;
}

gCStatus BackboneFillSlots::ReadFillGradient(gCStream* stream, uint64_t size) {
  CGradientManager* gradients = Gradients();
  if (!gradients) return ToolEngineHost::ReadFillGradient(stream, size);
  // Both tests come before the manager is called, so a refused record leaves the stream unread and
  // the current gradient untouched.
  if (!stream || !FitsSigned(size)) return kStatusBadParameter;
  return gradients->ReadCurrentGradient(stream, static_cast<int64_t>(size));
}

gCStatus BackboneFillSlots::ReadFillTexture(gCStream* stream, uint64_t size) {
  CTextureFillManager* texture = Texture();
  if (!texture) return ToolEngineHost::ReadFillTexture(stream, size);
  if (!stream || !FitsSigned(size)) return kStatusBadParameter;
  return texture->ReadCurrentTexture(stream, static_cast<int64_t>(size));
}

bool BackboneFillSlots::GetFillGradientColour(float position, uint32_t reverse, float* rgba) {
  CGradientManager* gradients = Gradients();
  if (!gradients) return ToolEngineHost::GetFillGradientColour(position, reverse, rgba);
  // False here means that nothing was written to the buffer. The position is passed on as given,
  // with no range test.
  if (!rgba) return false;
  gradients->GetCurrentColourAt(rgba, position, reverse);
  return true;
}

CImageBase* BackboneFillSlots::GetFillTexture() {
  CTextureFillManager* texture = Texture();
  // A borrowed pointer: the texture keeps the image, so callers must not delete it or hold it past
  // a change of texture.
  return texture ? texture->GetTexture().image.get() : ToolEngineHost::GetFillTexture();
}

const CGaussianPyramid* BackboneFillSlots::GetFillTexturePyramid() {
  CTextureFillManager* texture = Texture();
  if (!texture) return ToolEngineHost::GetFillTexturePyramid();
  // Levels without an image are those of a texture no longer held.
  return texture->GetTexture().image ? &texture->GetPyramid() : nullptr;
}

gCStatus BackboneFillSlots::SetFillTexture(TextureFillDef* def, gCStream* file) {
  CTextureFillManager* texture = Texture();
  if (!texture) return ToolEngineHost::SetFillTexture(def, file);
  // Just the definition is required here; the file stream goes on to the manager unchecked, null
  // included.
  return def ? texture->SetTexture(def, file) : kStatusBadParameter;
}

gCStatus BackboneFillSlots::TakeFillTexture(CToolBase* sender, TextureFillDef* def) {
  CTextureFillManager* texture = Texture();
  if (!texture) return ToolEngineHost::TakeFillTexture(sender, def);
  // The sending tool travels as an integer, as in FillTool(), but here it is the caller's own tool
  // and not the fill tool.
  return def ? texture->TakeTexture(def, reinterpret_cast<uint64_t>(sender)) : kStatusBadParameter;
}
