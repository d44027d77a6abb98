/*
 * Prints a single page through GTK's print operation. Run sets the operation up and blocks in it;
 * meanwhile GTK emits "draw-page", and OnDrawPage wraps the print context in a GtkPage and hands
 * it to the caller's drawer, whose images DrawImage paints with cairo. The session holds
 * references to the last settings and page set-up and feeds them into the next Run.
 */
#include "platform/gtk/GtkPrinting.h"

#include <gtk/gtk.h>

#include <cstring>

#include "platform/Dialogs.h"
#include "platform/SessionEnd.h"
#include "platform/gtk/GtkSessionEnd.h"

namespace plat {
namespace {

// Read at the start of each Run, so a change also affects sessions that already exist.
std::string gPrintToFile;

// Gives null for no owner, no lookup or an unknown window; the dialog then has no parent.
GtkWindow* OwnerWindow(WindowId owner) {
  const NativeWindowLookup lookup = GetNativeWindowLookup();
  void* native = owner != 0 && lookup != nullptr ? lookup(owner) : nullptr;
  return native != nullptr ? GTK_WINDOW(native) : nullptr;
}

class GtkPage final : public PrintCanvas {
 public:
  // The context is borrowed from GTK, so a page is of use only during the "draw-page" call it was
  // made for.
  explicit GtkPage(GtkPrintContext* context) : context_(context) {}

  // The operation measures in points, so an inch is 72 units whatever the printer's dots.
  PrintPage Page() const override {
    PrintPage page;
    page.dotsPerInchX = 72.0;
    page.dotsPerInchY = 72.0;
    // The cast cuts off fractions, so the reported size never exceeds the printable area: 559.3
    // points become 559.
    page.width = static_cast<int32_t>(gtk_print_context_get_width(context_));
    page.height = static_cast<int32_t>(gtk_print_context_get_height(context_));
    page.canStretch = true;
    return page;
  }

  bool DrawImage(const PixelView& view, int32_t x, int32_t y, int32_t width,
                 int32_t height) override {
    if (view.pixels == nullptr || view.width <= 0 || view.height <= 0 || width <= 0 ||
        height <= 0) {
      return false;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height);
    // Cairo reports failure through the status of the surface, not by a null pointer, and even a
    // failed surface has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return false;
    }
    // Cairo wants a flush before its pixels are touched directly and a dirty mark afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // RGB24 keeps each pixel as a native u32 with red in bits 16-23, as ours are.
    for (int row = 0; row < view.height; ++row) {
      // Copied row by row since the strides may differ: cairo's counts bytes, while the view's
      // counts elements of its pixel pointer.
      std::memcpy(data + static_cast<ptrdiff_t>(row) * stride,
                  view.pixels + static_cast<ptrdiff_t>(row) * view.stride,
                  static_cast<size_t>(view.width) * 4);
    }
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = gtk_print_context_get_cairo_context(context_);
    cairo_save(cr);
    // Moving comes before scaling, or x and y would be scaled too. A 200 by 100 image drawn at 10,
    // 20 with size 50 by 50 is scaled by 0.25 and 0.5, so its far corner lands at 60, 70.
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(width) / view.width,
                static_cast<double>(height) / view.height);
    cairo_set_source_surface(cr, surface, 0, 0);
    // The filter belongs to the source pattern, so it can only be set once the surface is the
    // source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, view.width, view.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
    return true;
  }

 private:
  GtkPrintContext* context_;
};

class GtkPrintSession final : public PrintSession {
 public:
  ~GtkPrintSession() override {
    if (settings_ != nullptr) g_object_unref(settings_);
    if (setup_ != nullptr) g_object_unref(setup_);
  }

  PrintOutcome Run(const PrintRequest& request, const PrintPageDrawer& draw) override {
    // Once the session's end was signalled no dialog comes up: the print is cancelled.
    if (SessionEndSignalled()) return PrintOutcome::Cancelled;
    GtkPrintOperation* operation = gtk_print_operation_new();
    if (settings_ != nullptr) gtk_print_operation_set_print_settings(operation, settings_);
    if (setup_ != nullptr) gtk_print_operation_set_default_page_setup(operation, setup_);
    gtk_print_operation_set_n_pages(operation, 1);
    gtk_print_operation_set_use_full_page(operation, FALSE);
    // DrawImage takes its coordinates in this unit, and the 72 dots per inch that Page reports
    // depend on it.
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    if (!request.documentName.empty()) {
      gtk_print_operation_set_job_name(operation, request.documentName.c_str());
    }
    // May live on the stack, and point at the caller's drawer, because the run below returns only
    // when the drawing is over.
    DrawContext drawContext{this, &draw};
    g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &drawContext);

    GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
    if (!gPrintToFile.empty()) {
      gtk_print_operation_set_export_filename(operation, gPrintToFile.c_str());
      action = GTK_PRINT_OPERATION_ACTION_EXPORT;
    }

    GError* error = nullptr;
    GtkPrintOperationResult result = GTK_PRINT_OPERATION_RESULT_ERROR;
    {
      const GtkSessionEndGuard guard;  // the print dialog runs a loop of its own
      result = gtk_print_operation_run(operation, action, OwnerWindow(request.owner), &error);
    }
    // Only the result decides the outcome; the error's text is not passed on. Anything but apply
    // or cancel counts as failed.
    if (error != nullptr) g_error_free(error);
    PrintOutcome outcome = PrintOutcome::Failed;
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
      // The printer and settings the user chose stay chosen for the next print.
      Keep(&settings_, gtk_print_operation_get_print_settings(operation));
      outcome = PrintOutcome::Printed;
    } else if (result == GTK_PRINT_OPERATION_RESULT_CANCEL) {
      outcome = PrintOutcome::Cancelled;
    }
    // The operation owns its settings, so it is released only after Keep has taken a reference of
    // its own.
    g_object_unref(operation);
    return outcome;
  }

 private:
  struct DrawContext {
    GtkPrintSession* session;
    const PrintPageDrawer* draw;
  };

  // Replaces a held reference. Null leaves the old value in place, and the new value is referenced
  // before the old one is let go.
  template <typename T>
  static void Keep(T** slot, T* value) {
    if (value == nullptr || value == *slot) return;
    g_object_ref(value);
    if (*slot != nullptr) g_object_unref(*slot);
    *slot = value;
  }

  static void OnDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint, gpointer data) {
    auto* drawContext = static_cast<DrawContext*>(data);
    // The set-up is taken here because the print context is at hand only while the page is drawn.
    Keep(&drawContext->session->setup_, gtk_print_context_get_page_setup(context));
    GtkPage page(context);
    // An empty drawer leaves the page blank.
    if (*drawContext->draw) (*drawContext->draw)(page);
  }

  GtkPrintSettings* settings_ = nullptr;
  GtkPageSetup* setup_ = nullptr;
};

}  // namespace

std::unique_ptr<PrintSession> CreateGtkPrintSession() {
  if (gdk_display_get_default() == nullptr) return nullptr;
  return std::make_unique<GtkPrintSession>();
}

void SetGtkPrintToFile(const std::string& pdfPath) { gPrintToFile = pdfPath; }

}  // namespace plat
