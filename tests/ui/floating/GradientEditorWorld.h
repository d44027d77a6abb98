/*
 * Puts a gradient pane into surroundings a test can set up beforehand and question afterwards.
 * SetUp registers members of the world as engine, UI host, gradient host, message boxes and menus,
 * and what a pane sends them ends up in their lists and counters. OpenEditor and OpenImport make a
 * pane; the pointer, drag and slider helpers then act on an open editor through injected input or
 * direct calls. TearDown destroys the panes while those services are still registered.
 */
#pragma once
// The gradient editor's and the Photoshop gradient import pane's tests: the panes as the pane
// factory makes them over the program's packed trees and strings, an engine that keeps the
// current gradient and the two colours, a UI host that records the commands, the real menu
// manager, and a gradient host whose Photoshop reader is the engine's own.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PackedFloatingWorld.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/PhotoshopGradients.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/WidgetFactory.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/gradients/CKV4GradientPane.h"
#include "ui/floating/gradients/CKV4GradientPoint.h"
#include "ui/floating/gradients/CKV4PSGradientImportPane.h"
#include "ui/floating/gradients/GradientIds.h"
#include "ui/floating/gradients/GradientPaneMakers.h"
#include "ui/panes/PaneRegistry.h"

namespace gradedit {

namespace gi = gradient_ids;

// The gradient manager and the colours as the engine answers them.
class EditorEngine : public gCCmdTarget {
 public:
  // The id is logged before the switch, so messages without a case count too. The colour cases use
  // b as an address without a null test, so the sender must pass a valid one.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    switch (id) {
      case gi::kMsgCurrentGradient: {
        // b is the address of a gradient pointer, and flag gives the direction: 0 asks for the
        // current gradient, anything else hands one in to be copied.
        auto** slot = reinterpret_cast<CGradientDef**>(b);
        if (slot == nullptr) return 0;
        if (flag == 0) {
          // The asker gets the address of current itself, so a write through it would change the
          // engine's gradient. Without a current gradient the slot keeps its value and the answer
          // is still 0.
          if (hasCurrent) *slot = &current;
          return 0;
        }
        ++sets;
        return *slot != nullptr ? current.CopyFrom(**slot) : kStatusBadParameter;
      }
      case gi::kMsgFirstPacked:
        *reinterpret_cast<uint32_t*>(b) = first;
        return 0;
      case gi::kMsgSecondPacked:
        *reinterpret_cast<uint32_t*>(b) = second;
        return 0;
      case gi::kMsgFirstRgb:
      case gi::kMsgSecondRgb: {
        const auto* rgb = reinterpret_cast<const float*>(b);
        set.push_back({id, rgb[0], rgb[1], rgb[2]});
        (void)a;
        return 0;
      }
      default:
        return 0;
    }
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  struct SetColour {
    uint32_t id;
    float r, g, b;
  };
  CGradientDef current;
  bool hasCurrent = true;
  int sets = 0;
  uint32_t first = 0xFF102030u;
  uint32_t second = 0xFFF0E0D0u;
  std::vector<uint32_t> heard;
  std::vector<SetColour> set;
};

// The gradient collection pane as the editor recognises its sender.
class CollectionPane : public CKV3UIBaseObject {};

class EditorHost : public panetest::PaneHost {
 public:
  struct Command {
    uint32_t id;
    gCCmdTarget* sender;
    CColourValue colour;
    uint32_t value;
    CKV3ResourceCollection* collection;
    std::u16string extension;
  };
  // What parameters points at depends on the id, so it is read for the listed ids alone and the
  // other fields keep their defaults. Colour and extension are copied, so a test can read them
  // after the call; collection remains a borrowed pointer.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    Command c{id, sender, {}, 0, nullptr, {}};
    if ((id == gi::kCmdPreciseColour || id == gi::kCmdFloatingColour) && parameters != nullptr)
      c.colour = *static_cast<const CColourValue*>(parameters);
    if (id == gi::kCmdAddToCategory && parameters != nullptr) {
      const auto* setup = static_cast<const CKV4AddToCategorySetup*>(parameters);
      c.value = setup->value;
      c.collection = setup->collection;
      c.extension = setup->extension.Text();
    }
    commands.push_back(c);
    return 0;
  }
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                             CWidget* parent) override {
    if (id == gi::kCollectionPane) return collection;
    return PaneHost::GetPanel(id, owner, create, parent);
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Command& c : commands) n += c.id == id ? 1 : 0;
    return n;
  }
  std::vector<Command> commands;
  CKV3UIBaseObject* collection = nullptr;
};

class EditorGradients : public GradientControlHost {
 public:
  CKV3ResourceCollection* GetGradientLibrary() override { return library; }
  GradientColours GetColours() override { return colours; }
  void LoadGradientFile(gCCmdTarget* sender, uint32_t flag) override {
    loads.push_back({sender, flag});
  }
  // The engine's own reader over the file, as the gradient manager runs it.
  gCStatus ImportPhotoshopGradients(const gCFPath& path, gCArray<CGradientDef>* into) override {
    ++imports;
    gCFile file;
    gCStatus status = file.OpenExisting(&path, FileAccessMode::kRead);
    if (status != kStatusOk) return status;
    uint32_t signature = 0;
    // This read consumes the first four bytes, so the reader gets them as an argument and starts
    // at the byte after them.
    status = file.ReadUInt32BE(&signature);
    if (status == kStatusOk) status = ReadPhotoshopGradients(&file, into, signature);
    (void)file.Close();  // read only
    return status;
  }
  struct Load {
    gCCmdTarget* sender;
    uint32_t flag;
  };
  CKV3ResourceCollection* library = nullptr;
  GradientColours colours{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  std::vector<Load> loads;
  int imports = 0;
};

// Big-endian version 3 Photoshop gradient files, written here.
struct GrdFile {
  std::vector<uint8_t> bytes;
  // Keeps the low eight bits, so U16 and U32 can pass shifted values unmasked. U32(4096) becomes
  // U16(0) and U16(4096), which write 00 00 10 00.
  GrdFile& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  GrdFile& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  GrdFile& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  // count is written unchecked, so it has to match the number of Gradient calls that follow.
  explicit GrdFile(uint32_t count) { U8('8').U8('B').U8('G').U8('R').U16(3).U16(count); }
  // Two RGB stops (black to the colour) and two opaque alpha stops.
  GrdFile& Gradient(const std::string& name, uint16_t r, uint16_t g, uint16_t b) {
    // The length has one byte, so a name may have at most 255. A gradient takes 71 bytes plus its
    // name: 1 for the length, 2 + 40 for the colour stops, 2 + 20 for the alpha stops and 6 at the
    // end. With the 8 header bytes, a file with one gradient named "Red" has 82.
    U8(static_cast<uint32_t>(name.size()));
    for (char c : name) U8(static_cast<uint8_t>(c));
    U16(2);
    const uint16_t stops[2][3] = {{0, 0, 0}, {r, g, b}};
    for (int i = 0; i < 2; ++i) {
      U32(i == 0 ? 0u : 4096u).U32(50).U16(0);
      for (uint16_t c : stops[i]) U16(c);
      U16(0).U16(0);
    }
    U16(2);
    for (int i = 0; i < 2; ++i) U32(i == 0 ? 0u : 4096u).U32(50).U16(255);
    U32(0).U16(0);
    return *this;
  }
  // EXPECT is used because ASSERT needs a function returning void; the path is returned even if
  // writing failed.
  std::string Save(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    return path;
  }
};

// The colour source makes the point use red, green and blue and not an engine colour. midpoint
// keeps its default, which the opening test expects to be 0.5.
inline KVGradientPoint OwnColour(float position, float r, float g, float b) {
  KVGradientPoint point;
  point.position = position;
  point.colourSource = kGradientOwnColour;
  point.red = r;
  point.green = g;
  point.blue = b;
  return point;
}

inline KVAlphaPoint Opacity(float position, float alpha) {
  KVAlphaPoint point;
  point.position = position;
  point.alpha = alpha;
  return point;
}

class GradientEditorWorld : public floatingpacked::PackedFloatingWorld {
 public:
  // The Set calls pass addresses of this object's members, so the members must outlive the panes
  // that use them.
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    // The sliders' value fields are text edit widgets, whose kind the program registers.
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    ASSERT_EQ(RegisterGradientPaneMakers(), 0u);
    SetUiHost(&editorHost_);
    SetEngineCommandTarget(&editorEngine_);
    SetGradientControlHost(&gradients_);
    SetMessageBoxHost(&boxes_);
    GetUiDataManagers().SetMenus(&menus_);
    editorHost_.collection = &collection_;
  }
  // Panes go first, because closing one may still call the hosts and menus; the registrations
  // follow, and the base world comes down last.
  void TearDown() override {
    CloseEditor();
    importPane_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    SetMessageBoxHost(nullptr);
    SetGradientControlHost(nullptr);
    (void)RegisterPaneMaker(static_cast<PaneId>(gi::kPane), nullptr);
    (void)RegisterPaneMaker(static_cast<PaneId>(gradient_import_ids::kPane), nullptr);
    editorHost_.DeleteReleased();
    PackedFloatingWorld::TearDown();
  }
  // Does nothing without an editor. Close's status is ignored, as the test may have dismissed the
  // pane already.
  void CloseEditor() {
    if (editor_ != nullptr) {
      (void)editor_->Close(0, 0, 0);
      editor_.reset();
    }
  }
  // The editor on `source` (the current gradient without one), its window centred.
  CKV4GradientPane* OpenEditor(const CGradientDef* source = nullptr) {
    // Ends an earlier editor first. After a failed Open the result is null although editor_ still
    // holds the pane, so tests check the result before using editor_. A null source travels as 0.
    CloseEditor();
    PaneMaker maker = FindPaneMaker(static_cast<PaneId>(gi::kPane));
    EXPECT_NE(maker, nullptr);
    if (maker == nullptr) return nullptr;
    editor_.reset(dynamic_cast<CKV4GradientPane*>(maker(static_cast<PaneId>(gi::kPane))));
    EXPECT_NE(editor_, nullptr);
    if (editor_ == nullptr) return nullptr;
    // editor_ owns the pane, so closing must not delete it too; tests read its state after
    // Dismiss.
    editor_->destroyWhenClosed = 0;
    EXPECT_EQ(editor_->Create(&owner_, root_, 0), 0u);
    const gCStatus opened = editor_->Open(0, 1, reinterpret_cast<uint64_t>(source), &owner_);
    EXPECT_EQ(opened, 0u);
    if (opened != 0) return nullptr;
    if (CXFormWidget* t = editor_->GetTransformWidget()) (void)t->SetCentre({400.0f, 300.0f}, 1, 0);
    return editor_.get();
  }
  // The window point of a point of the widget.
  static IPoint Screen(const CWidget* widget, IPoint local) {
    widget->LocalToWindow(local);
    return local;
  }
  void PointAt(const CWidget* widget, IPoint local) {
    const IPoint at = Screen(widget, local);
    backend_.InjectPointerMove(at.x, at.y);
    Drain();
  }
  // A click on a bar at its point x, as the bar's button reports it.
  void ClickBar(int32_t kind, int32_t x) {
    // The change report carries no coordinates, so the pointer must stand at x before it is sent.
    // The direct call skips hit testing, so a marker at x does not take the click.
    CWidget* bar = editor_->GetBar(kind);
    PointAt(bar, {x, bar->GetHeight() / 2});
    (void)editor_->OnControlChanged(editor_->FindControl(bar->GetId()), 0);
  }
  // A press of the marker at its point, the pointer then visiting `path` (window points) one a
  // tick, and the release on the tick after.
  void DragMarker(CKV4GradientPoint* marker, IPoint local, std::vector<IPoint> path) {
    CWidget* widget = marker->GetWidget();
    PointAt(widget, local);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    const int start = app_->ticks;
    // The mouse-down handler follows the drag within its own call, so the moves have to come from
    // onTick. With two path points, start + 1 and start + 2 move the pointer and start + 3
    // releases the button. Later ticks repeat the release, so a handler still waiting can end.
    app_->onTick = [=, this](int tick) {
      const size_t i = static_cast<size_t>(tick - start);
      if (i >= 1 && i - 1 < path.size()) {
        backend_.InjectPointerMove(path[i - 1].x, path[i - 1].y);
      } else if (i >= 1 + path.size()) {
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    CWidget* handled = nullptr;
    if (marker->GetKind() == CKV4GradientPoint::kMidpoint)
      (void)CKV4GradientPoint::OnMidpointMouseDown(marker, widget, handled, local);
    else
      (void)CKV4GradientPoint::OnPointMouseDown(marker, widget, handled, local);
    EXPECT_EQ(handled, widget);
    app_->onTick = nullptr;
    // Releases once more in case the handler returned before the path was finished; otherwise the
    // button would stay down for the next step.
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
  }
  // index counts in position order and must lie within the list; the point's id leads to its
  // marker.
  CKV4GradientPoint* ColourMarkerAt(int32_t index) {
    return editor_->FindPointControl(editor_->GetWorkingGradient()->ColourPoints()[index].id);
  }
  CKV4GradientPoint* AlphaMarkerAt(int32_t index) {
    return editor_->FindPointControl(editor_->GetWorkingGradient()->AlphaPoints()[index].id);
  }
  float Slider(uint32_t id) {
    float value = -1.0f;
    if (CKV2Control* control = editor_->FindControl(id))
      (void)control->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&value), 0);
    return value;
  }
  // Reports a change to the pane without moving the slider itself. The sender is converted to its
  // gCCmdTarget base before it becomes an integer, so a receiver casting back to that type gets
  // the right address. A missing control ends this function, but not the calling test.
  void SlideTo(uint32_t id, float value) {
    CKV2Control* control = editor_->FindControl(id);
    ASSERT_NE(control, nullptr);
    (void)editor_->HandleMessage(control_msg::kValueChanged,
                                 reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(control)),
                                 reinterpret_cast<uintptr_t>(&value), 1);
  }
  // The frame a marker shows: the frame of its list whose mask it holds; -1 for none.
  static int32_t FrameOf(CKV4GradientPoint* marker) {
    CMaskWidget* widget = marker != nullptr ? marker->GetWidget() : nullptr;
    gCImageList8* list = widget != nullptr ? widget->GetImageList() : nullptr;
    const CImage8* shown = widget != nullptr ? widget->GetImage() : nullptr;
    if (list == nullptr || shown == nullptr) return -1;
    // The widget may show a copy of a frame, so if the addresses differ, size and pixels are
    // compared. Of several equal frames the lowest index is returned.
    for (int32_t k = 0; k < list->Images().Count(); ++k) {
      const CImage8* frame = list->Images()[k];
      if (frame == shown) return k;
      if (frame->GetWidth() != shown->GetWidth() || frame->GetHeight() != shown->GetHeight() ||
          frame->GetPixels() == nullptr || shown->GetPixels() == nullptr)
        continue;
      // Compared row by row over the width, because a stride may be larger and the bytes beyond
      // the width need not agree.
      bool same = true;
      for (int32_t y = 0; y < frame->GetHeight() && same; ++y)
        same = std::memcmp(frame->GetPixels() + y * frame->GetStride(),
                           shown->GetPixels() + y * shown->GetStride(),
                           static_cast<size_t>(frame->GetWidth())) == 0;
      if (same) return k;
    }
    return -1;
  }
  uint32_t SwatchOf(CKV4GradientPoint* marker) {
    uint32_t packed = 0;
    if (marker->GetSwatch() != nullptr) (void)marker->GetSwatch()->GetColour(packed);
    return packed;
  }
  // Gives 0 for a missing control or one without a colour widget, which matches neither of the
  // engine's default colours.
  uint32_t ColourOfControl(uint32_t id) {
    CKV2Control* control = editor_->FindControl(id);
    auto* swatch = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
    uint32_t packed = 0;
    if (swatch != nullptr) (void)swatch->GetColour(packed);
    return packed;
  }
  // The Photoshop gradient import pane on `file`, owned by `owner`.
  CKV4PSGradientImportPane* OpenImport(const std::string& file, uint32_t single,
                                       gCCmdTarget* owner) {
    importPane_.reset();
    PaneMaker maker = FindPaneMaker(static_cast<PaneId>(gradient_import_ids::kPane));
    EXPECT_NE(maker, nullptr);
    if (maker == nullptr) return nullptr;
    importPane_.reset(dynamic_cast<CKV4PSGradientImportPane*>(
        maker(static_cast<PaneId>(gradient_import_ids::kPane))));
    if (importPane_ == nullptr) return nullptr;
    importPane_->destroyWhenClosed = 0;
    EXPECT_EQ(importPane_->Create(owner, root_, 0), 0u);
    // setup is local to this function, so the pane must take what it needs from it during Open.
    CKV4PSGradientImportSetup setup;
    gCString text;
    EXPECT_EQ(text.AssignUtf8(file.c_str()), 0u);
    setup.file = gCFRef(text);
    setup.value = single;
    EXPECT_EQ(importPane_->Open(0, 1, reinterpret_cast<uint64_t>(&setup), owner), 0u);
    if (CXFormWidget* t = importPane_->GetTransformWidget())
      (void)t->SetCentre({400.0f, 300.0f}, 1, 0);
    return importPane_.get();
  }

  EditorEngine editorEngine_;
  EditorHost editorHost_;
  EditorGradients gradients_;
  gCHeadlessMessageBoxes boxes_;
  CKV3MenuManager menus_;
  CollectionPane collection_;
  ScopedTempFolder temp_;
  // Declared after the hosts, the panes are also destroyed before them.
  std::unique_ptr<CKV4GradientPane> editor_;
  std::unique_ptr<CKV4PSGradientImportPane> importPane_;
};

}  // namespace gradedit
