/*
 * Serves the program's clipboard items to other programs and fetches theirs through GTK's
 * selection mechanism. Set moves the items into a heap Offer and announces one or more targets for
 * each item it can name; the bytes travel later, when a requester makes GTK call ProvideItem with
 * the item's index. IsOffered and Get work the other way, asking the current owner and waiting for
 * its reply. TargetFor gives both directions the same target names, while UTF-16 text takes its
 * own path through UTF-8.
 */
#include "platform/gtk/GtkClipboard.h"

#include <gtk/gtk.h>

#include <string>

namespace plat {
namespace {

// An empty result means the format has no target, and callers then skip or refuse it.
// kClipboardText has no case because callers branch off before asking. The ids compared after the
// switch come from function calls, so they can't be case labels.
std::string TargetFor(uint32_t format) {
  switch (format) {
    case kClipboardText8:
      return "STRING";
    case kClipboardTiff:
      return "image/tiff";
    case kClipboardBitmap:
      return "image/bmp";
    default:
      break;
  }
  if (format == PngClipboardFormat()) return "image/png";
  if (format == RegisterClipboardFormat("Rich Text Format")) return "text/rtf";
  return ClipboardFormatName(format);
}

// What we offer, kept until another owner takes the clipboard.
struct Offer {
  // Must not be reordered once announced: GTK hands back an item's index as the info number.
  std::vector<ClipboardItem> items;
  std::string utf8;  // the UTF-16 text item, converted once
};

void ProvideItem(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const Offer* offer = static_cast<const Offer*>(data);
  if (info >= offer->items.size()) return;
  const ClipboardItem& item = offer->items[info];
  if (item.format == kClipboardText) {
    gtk_selection_data_set_text(selection, offer->utf8.c_str(),
                                static_cast<gint>(offer->utf8.size()));
    return;
  }
  // The 8 is the unit size in bits, so the data passes as plain bytes without byte swapping.
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, item.bytes.data(),
                         static_cast<gint>(item.bytes.size()));
}

// GTK calls this when the offer is replaced or cleared, which ends its ownership of the Offer.
void ForgetOffer(GtkClipboard*, gpointer data) { delete static_cast<Offer*>(data); }

// UTF-16LE units up to the first zero unit.
std::string Utf16ToUtf8(const std::vector<uint8_t>& bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first: 0x41, 0x00 gives U+0041. An odd byte at the end is ignored by the loop
    // bound.
    const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) break;
    units.push_back(unit);
  }
  glong written = 0;
  gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(units.data()),
                                static_cast<glong>(units.size()), nullptr, &written, nullptr);
  if (utf8 == nullptr) return {};  // unpaired surrogates: nothing sensible to offer
  std::string out(utf8, static_cast<size_t>(written));
  g_free(utf8);
  return out;
}

class GtkClipboardImpl final : public Clipboard {
 public:
  explicit GtkClipboardImpl(GtkClipboard* clipboard) : clipboard_(clipboard) {}

  bool Set(std::vector<ClipboardItem> items) override {
    auto* offer = new Offer{std::move(items), {}};
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    for (guint i = 0; i < offer->items.size(); ++i) {
      const ClipboardItem& item = offer->items[i];
      if (item.format == kClipboardText) {
        offer->utf8 = Utf16ToUtf8(item.bytes);
        // All text targets share the index i, so whichever one is requested leads ProvideItem to
        // the converted string.
        gtk_target_list_add_text_targets(list, i);
        continue;
      }
      const std::string target = TargetFor(item.format);
      if (!target.empty()) gtk_target_list_add(list, gdk_atom_intern(target.c_str(), FALSE), 0, i);
    }
    gint count = 0;
    GtkTargetEntry* table = gtk_target_table_new_from_list(list, &count);
    // On success GTK holds the offer until ForgetOffer; on failure it ignores both callbacks, so
    // the offer is deleted here.
    const bool ok = gtk_clipboard_set_with_data(clipboard_, table, static_cast<guint>(count),
                                                &ProvideItem, &ForgetOffer, offer) != FALSE;
    if (!ok) delete offer;
    gtk_target_table_free(table, count);
    gtk_target_list_unref(list);
    return ok;
  }

  bool IsOffered(uint32_t format) override {
    GdkAtom* targets = nullptr;
    gint count = 0;
    // GTK runs the main loop while it waits, so timers and other events can be handled inside this
    // call.
    if (!gtk_clipboard_wait_for_targets(clipboard_, &targets, &count)) return false;
    bool found = false;
    if (format == kClipboardText) {
      found = gtk_targets_include_text(targets, count) != FALSE;
    } else {
      const std::string target = TargetFor(format);
      const GdkAtom wanted = target.empty() ? GDK_NONE : gdk_atom_intern(target.c_str(), FALSE);
      for (gint i = 0; i < count && !found; ++i) found = wanted != GDK_NONE && targets[i] == wanted;
    }
    g_free(targets);
    return found;
  }

  // Leaves `out` untouched whenever it returns false.
  bool Get(uint32_t format, std::vector<uint8_t>& out) override {
    if (format == kClipboardText) return GetText(out);
    const std::string target = TargetFor(format);
    if (target.empty()) return false;
    GtkSelectionData* data =
        gtk_clipboard_wait_for_contents(clipboard_, gdk_atom_intern(target.c_str(), FALSE));
    if (data == nullptr) return false;
    const gint length = gtk_selection_data_get_length(data);
    const guchar* bytes = gtk_selection_data_get_data(data);
    // A negative length is GTK's sign of a failed transfer; zero is a valid, empty item.
    const bool ok = length >= 0 && (bytes != nullptr || length == 0);
    if (ok) out.assign(bytes, bytes + length);
    gtk_selection_data_free(data);
    return ok;
  }

 private:
  bool GetText(std::vector<uint8_t>& out) {
    gchar* text = gtk_clipboard_wait_for_text(clipboard_);
    if (text == nullptr) return false;
    // g_utf8_to_utf16 fails on malformed input, so bad bytes are replaced first.
    gchar* valid = g_utf8_make_valid(text, -1);
    g_free(text);
    glong count = 0;
    gunichar2* units = g_utf8_to_utf16(valid, -1, nullptr, &count, nullptr);
    g_free(valid);
    if (units == nullptr) return false;
    out.clear();
    for (glong i = 0; i < count; ++i) {
      out.push_back(static_cast<uint8_t>(units[i]));
      out.push_back(static_cast<uint8_t>(units[i] >> 8));
    }
    // A closing zero unit follows the text: "A" comes out as 41 00 00 00.
    out.push_back(0);
    out.push_back(0);
    g_free(units);
    return true;
  }

  GtkClipboard* clipboard_;
};

}  // namespace

std::unique_ptr<Clipboard> CreateGtkClipboard() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  return std::make_unique<GtkClipboardImpl>(
      gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
}

}  // namespace plat
