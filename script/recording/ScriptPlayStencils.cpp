// The stencil commands played back, through the stencil manager the interface host reaches.
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

// Stencils of modes 1 and 2 draw through the backdrop's work image, which must cover the
// recorded painting as it lands on the playing one.
gCStatus EnsureStencilWorkImage(const CScriptManager& manager, uint32_t mode) {
  // Other modes need no work image, so they succeed here without asking the host.
  if (mode != 1 && mode != 2) return kStatusOk;
  // The size is the recorded one times the playback scale of each axis, plus one pixel before
  // rounding. A painting recorded 1000 wide and played at 1.5 comes to 1500, and 1501 is asked
  // for.
  const float width = static_cast<float>(manager.header.paintingWidth) * manager.playbackScaleX;
  const float height = static_cast<float>(manager.header.paintingHeight) * manager.playbackScaleY;
  return GetScriptInterfaceHost()->EnsureBackdropWorkImage(scriptplay::RoundToInt32(width + 1.0f),
                                                           scriptplay::RoundToInt32(height + 1.0f));
}

// The pin is scaled as a distance and not mapped as a point, so the canvas offset and rotation do
// not enter into it. With a factor of 2, (30, 10) becomes (60, 20). A failed read returns before
// the scaling.
gCStatus ScaledPin(scriptplay::CommandFields& fields, float factor, FPoint* pin) {
  const gCStatus status = fields.RealPair(u"Pin:", &pin->x, &pin->y);
  if (status != kStatusOk) return status;
  pin->x *= factor;
  pin->y *= factor;
  return kStatusOk;
}

}  // namespace

// The fields are gathered in a local record, and the manager's pending stencil is replaced only
// when all of them have been read. The stencil is then added at once if the command has no image,
// or left pending while the image block that follows is read.
gCStatus PlayFrisketLoaded(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  ScriptPendingFrisket stencil;
  const float factor = scriptplay::SizeFactor(manager);
  gCStatus status = fields.Int(u"Idx:", &stencil.index);
  if (status == kStatusOk) status = fields.UInt(u"Type:", &stencil.type);
  if (status == kStatusOk) status = fields.UInt(u"Mode:", &stencil.mode);
  if (status == kStatusOk) status = fields.MappedPoint(u"Loc:", &stencil.location);
  // The factor is applied only to a scale that the line gives; without the label the scale stays
  // at 1. With a factor of 2, a recorded 0.5 becomes 1.0.
  if (status == kStatusOk && fields.Has(u"Scale:")) {
    status = fields.Real(u"Scale:", &stencil.scale);
    stencil.scale *= factor;
  }
  if (status == kStatusOk && fields.Has(u"Rot:")) {
    status = fields.Real(u"Rot:", &stencil.rotation);
    stencil.rotation += manager.scriptState.transform.rotation;
  }
  if (status == kStatusOk && fields.Has(u"Pin:")) status = ScaledPin(fields, factor, &stencil.pin);
  if (status != kStatusOk) return status;
  manager.pendingFrisket = stencil;
  // The work image has to be there before a stencil that draws through it is added, so a failure
  // here ends the command first.
  status = EnsureStencilWorkImage(manager, stencil.mode);
  if (status != kStatusOk) return status;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  if (!fields.Has(u"Frisket Image:")) {
    if (!host->HasFrisketManager()) return kStatusBadParameter;
    // The null stands for the image that the command did not bring.
    return host->AddFrisketFromScript(stencil, nullptr);
  }
  if (!fields.OpensBlock(u"Frisket Image:")) return kStatusBadParameter;
  return scriptplay::OpenDataBlock(manager, u"Frisket Image");
}

gCStatus PlayShowFrisket(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0;
  // Visible is the starting value, so a command that names a stencil but gives no flag shows it.
  uint32_t visible = 1;
  bool given = false;
  const gCStatus status = fields.ShownIndex(&index, &visible, &given);
  if (status != kStatusOk || !given) return status;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  CFrisketWidget* stencil = host->HasFrisketManager() ? host->FrisketAt(index) : nullptr;
  // An index with no stencil behind it, or no stencil manager at all, is passed over so that the
  // script goes on.
  if (!stencil) return kStatusOk;
  (void)scriptplay::ToEngine(scriptplay::msg::kFrisketBeforeChange, 0, scriptplay::Param(stencil));
  // The notice above goes out first, while the stencil still has its old visibility; keep that
  // order.
  host->ShowFrisket(stencil, visible);
  return kStatusOk;
}

gCStatus PlayDeleteFrisket(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // This test must come before the read. The index starts at 0xFFFFFFFF, and without the test a
  // command lacking "Idx:" would be taken for one that gives that value and would send the removal
  // message below.
  if (!fields.Has(u"Idx:")) return kStatusOk;
  uint32_t index = 0xFFFFFFFFu;
  const gCStatus status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  // For this value the message carries 0 in place of a stencil pointer, and no stencil is looked
  // up.
  if (index == 0xFFFFFFFFu) {
    (void)scriptplay::ToEngine(scriptplay::msg::kRemoveFrisket, 0, 0);
    return kStatusOk;
  }
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  CFrisketWidget* stencil = host->HasFrisketManager() ? host->FrisketAt(index) : nullptr;
  if (stencil)
    (void)scriptplay::ToEngine(scriptplay::msg::kRemoveFrisket, 0, scriptplay::Param(stencil));
  return kStatusOk;
}

// The whole transform is collected before anything changes, so a field that fails leaves the
// stencil as it was. Fields that the line does not give keep the starting values of the record,
// not the present values of the stencil.
gCStatus PlayFrisketXForm(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  ScriptFrisketTransform t;
  uint32_t index = 0xFFFFFFFFu;
  const float factor = scriptplay::SizeFactor(manager);
  gCStatus status = fields.UInt(u"Idx:", &index);
  if (status == kStatusOk) status = fields.UInt(u"Mode:", &t.mode);
  if (status == kStatusOk) status = fields.MappedPoint(u"Loc:", &t.location);
  if (status == kStatusOk && fields.Has(u"Scale:")) {
    status = fields.Real(u"Scale:", &t.scale);
    t.scale *= factor;
  }
  if (status == kStatusOk) status = fields.Real(u"Rot:", &t.rotation);
  if (status == kStatusOk) status = fields.Real(u"Aspect:", &t.aspect);
  if (status == kStatusOk) status = fields.Flag(u"MirH:", &t.mirrorH);
  if (status == kStatusOk) status = fields.Flag(u"MirV:", &t.mirrorV);
  if (status == kStatusOk) status = fields.Flag(u"Invert:", &t.invert);
  if (status == kStatusOk) status = fields.Real(u"Len:", &t.length);
  if (status == kStatusOk) status = fields.UInt(u"UnitA:", &t.unitA);
  if (status == kStatusOk) status = fields.UInt(u"UnitB:", &t.unitB);
  if (status == kStatusOk && fields.Has(u"Pin:")) status = ScaledPin(fields, factor, &t.pin);
  if (status != kStatusOk) return status;
  // The mode that the command sets decides about the work image, not the mode the stencil has now.
  status = EnsureStencilWorkImage(manager, t.mode);
  if (status != kStatusOk) return status;
  // A command without an index is an error, while an index that finds no stencil is passed over
  // just below.
  if (index == 0xFFFFFFFFu) return kStatusBadParameter;
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  CFrisketWidget* stencil = host->HasFrisketManager() ? host->FrisketAt(index) : nullptr;
  if (!stencil) return kStatusOk;
  (void)scriptplay::ToEngine(scriptplay::msg::kNotice, 0, 0);
  host->SetFrisketTransform(stencil, t);
  return kStatusOk;
}
