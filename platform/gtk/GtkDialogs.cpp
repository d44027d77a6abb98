/*
 * Shows file, message and colour dialogs modally and turns GTK's responses into the program's
 * answer types; a second group of functions drives and inspects those dialogs from tests. Each
 * dialog is built, handed to WatchForTest, run by RunDialogUntilSessionEnd and destroyed before
 * its answer is returned. The observer pair is the state both halves share: an idle callback
 * passes it the live dialog, on which the test functions can then act. Once the session's end is
 * signalled, calls answer without showing anything.
 */
#include "platform/gtk/GtkDialogs.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/SessionEnd.h"
#include "platform/gtk/GtkSessionEnd.h"

namespace plat {
namespace {

// While this is null WatchForTest does nothing, so ordinary runs queue no callbacks.
DialogObserver gObserver = nullptr;
void* gObserverContext = nullptr;

// Allocated by WatchForTest and freed by TellObserver, which runs once for each.
struct PendingShow {
  ShownDialog kind;
  GtkWidget* dialog;
};

gboolean TellObserver(gpointer data) {
  auto* pending = static_cast<PendingShow*>(data);
  // Checked again because the observer may have been removed between the queueing and this idle
  // turn.
  if (gObserver != nullptr) gObserver(pending->kind, pending->dialog, gObserverContext);
  delete pending;
  return G_SOURCE_REMOVE;
}

// Hands a dialog to the test's observer once the loop that runs it is going.
void WatchForTest(GtkWidget* dialog, ShownDialog kind) {
  if (gObserver != nullptr) g_idle_add(&TellObserver, new PendingShow{kind, dialog});
}

// "*.psd" as "*.[pP][sS][dD]": GTK 3 matches patterns with case.
std::string CaseFreePattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) {
      out += c;
      continue;
    }
    // ASCII cases lie 32 apart: 'p' (112) pairs with 'P' (80). Digits, wildcards and the bytes of
    // non-ASCII characters were copied unchanged above.
    const char other = static_cast<char>(lower ? c - 32 : c + 32);
    out += '[';
    out += c;
    out += other;
    out += ']';
  }
  return out;
}

// The extension a filter entry names first ("*.PSD;*.PDD" gives psd); empty for "*.*" and the
// like.
std::string FirstExtension(const FileDialogFilter& filter) {
  for (const std::string& pattern : filter.patterns) {
    // Needs "*." and at least one character more, so a bare "*" or "*." is passed over.
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) continue;
    std::string ext = pattern.substr(2);
    // An extension that itself holds a wildcard can't be appended to a name; the next pattern gets
    // its chance.
    if (ext.find_first_of("*?[") != std::string::npos) continue;
    for (char& c : ext) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return ext;
  }
  return {};
}

// The window registered for the id comes first. Failing that, the active visible toplevel is
// taken, and otherwise the first visible one of normal type. The result may be null, which leaves
// the dialog without a parent.
GtkWindow* FindOwner(WindowId owner) {
  if (owner != 0 && GetNativeWindowLookup() != nullptr) {
    if (void* window = GetNativeWindowLookup()(owner)) return GTK_WINDOW(window);
  }
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    // The active window ends the search, even if an earlier normal window was already noted as the
    // fallback.
    if (gtk_window_is_active(window)) {
      found = window;
      break;
    }
    if (found == nullptr && gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL) {
      found = window;
    }
  }
  // Frees the list alone; the windows in it still belong to GTK.
  g_list_free(toplevels);
  return found;
}

// The position the dialog takes: centred over its owner, kept on the primary screen.
void CentreFileDialogHook(GtkWindow* dialog, GtkWindow* owner) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = display ? gdk_display_get_primary_monitor(display) : nullptr;
  // Some displays name no primary monitor; the first one serves instead, and without any the
  // dialog keeps GTK's placement.
  if (primary == nullptr && display != nullptr) primary = gdk_display_get_monitor(display, 0);
  if (primary == nullptr) return;
  GdkRectangle screen;
  gdk_monitor_get_geometry(primary, &screen);
  int width = 0, height = 0;
  gtk_window_get_size(dialog, &width, &height);
  Rect area;
  // Stays null without an owner, which tells CentreDialog that there is no window to centre over.
  const Rect* ownerArea = nullptr;
  if (owner != nullptr) {
    gtk_window_get_position(owner, &area.x, &area.y);
    gtk_window_get_size(owner, &area.width, &area.height);
    ownerArea = &area;
  }
  int x = 0, y = 0;
  CentreDialog(width, height, ownerArea, screen.width, screen.height, x, y);
  gtk_window_move(dialog, x, y);
}

// Anything but Yes, including closing the box or the session's end, counts as a refusal, so a file
// is never replaced by default. The question is modal to the chooser, which stays alive beneath
// it.
bool AskToReplace(GtkWindow* parent, const std::string& path) {
  if (SessionEndSignalled()) return false;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  GtkWidget* ask =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
                             "\"%s\" already exists.\nDo you want to replace it?", name.c_str());
  WatchForTest(ask, ShownDialog::ReplaceQuestion);
  const gint response = RunDialogUntilSessionEnd(GTK_DIALOG(ask));
  gtk_widget_destroy(ask);
  return response == GTK_RESPONSE_YES;
}

// Keeps no state between calls: everything a dialog needs comes from its request, and the widget
// doesn't outlive the call.
class GtkDialogs final : public Dialogs {
 public:
  // Once the session's end was signalled nothing is shown: each answers as closed.
  FileDialogAnswer Run(const FileDialogRequest& request) override {
    if (SessionEndSignalled()) return FileDialogAnswer{};
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = "_Open";
    if (request.kind == FileDialogKind::Save) {
      action = GTK_FILE_CHOOSER_ACTION_SAVE;
      accept = "_Save";
    } else if (request.kind == FileDialogKind::Folder) {
      action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
      accept = "_Select";
    }
    GtkWindow* owner = FindOwner(request.owner);
    GtkWidget* widget = gtk_file_chooser_dialog_new(
        request.title.empty() ? nullptr : request.title.c_str(), owner, action, "_Cancel",
        GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    // Keeps the choice to local files, since the answer is a path and not a URI.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);  // asked below, once named

    // Same order as request.filters, so a position here is also an index there. The chooser owns
    // the filters; these pointers are used just while it lives.
    std::vector<GtkFileFilter*> filters;
    for (const FileDialogFilter& entry : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, entry.name.c_str());
      for (const std::string& pattern : entry.patterns) {
        gtk_file_filter_add_pattern(filter, CaseFreePattern(pattern).c_str());
      }
      gtk_file_chooser_add_filter(chooser, filter);
      filters.push_back(filter);
    }
    // filterIndex counts from 1: 2 picks filters[1]. Zero or a number past the end leaves the
    // choice to GTK.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
      gtk_file_chooser_set_filter(chooser, filters[request.filterIndex - 1]);
    }
    if (!request.initialFolder.empty()) {
      gtk_file_chooser_set_current_folder(chooser, request.initialFolder.c_str());
    }
    if (!request.initialName.empty()) {
      // Splits a suggested path for saving: "/tmp/a.psd" gives folder "/tmp" and name "a.psd",
      // while "/a.psd" keeps "/" as its folder. A bare name is used just for saving, as the other
      // kinds can merely select something that exists.
      const size_t slash = request.initialName.rfind('/');
      if (slash == std::string::npos) {
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
          gtk_file_chooser_set_current_name(chooser, request.initialName.c_str());
        }
      } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        const std::string folder = request.initialName.substr(0, slash == 0 ? 1 : slash);
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        gtk_file_chooser_set_current_name(chooser, request.initialName.c_str() + slash + 1);
      } else {
        gtk_file_chooser_set_filename(chooser, request.initialName.c_str());
      }
    }
    gtk_widget_realize(widget);
    CentreFileDialogHook(GTK_WINDOW(widget), owner);

    FileDialogAnswer answer;
    // Each `continue` runs the same widget again, so the user returns to the chooser with its
    // state kept. Any response other than accept leaves the loop with `answer` still unchosen.
    for (;;) {
      // Queued anew for each round, so the observer also hears of a chooser that came back after a
      // refused choice.
      WatchForTest(widget, ShownDialog::Chooser);
      if (RunDialogUntilSessionEnd(GTK_DIALOG(widget)) != GTK_RESPONSE_ACCEPT) break;
      gchar* file = gtk_file_chooser_get_filename(chooser);
      if (file == nullptr) continue;  // not a local file: the user chooses again
      std::string path = file;
      g_free(file);
      GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
      // Remains 0 when the chooser has no filter or one that isn't in the list; otherwise it is
      // the 1-based position, as in the request.
      uint32_t index = 0;
      for (size_t i = 0; i < filters.size(); ++i) {
        if (filters[i] == current) index = static_cast<uint32_t>(i + 1);
      }
      // Completes the name before the existence check below, so the question concerns the file
      // that will really be written. The chosen filter's extension goes first, then the default,
      // then the fallback: "/tmp/a" under "*.PSD;*.PDD" becomes "/tmp/a.psd".
      if (action == GTK_FILE_CHOOSER_ACTION_SAVE && !PathHasExtension(path)) {
        std::string ext = index ? FirstExtension(request.filters[index - 1]) : std::string();
        if (ext.empty()) ext = request.defaultExtension;
        if (ext.empty()) ext = request.fallbackExtension;
        if (!ext.empty()) path += "." + ext;
      }
      // A name typed by hand may not exist; the chooser then simply comes back.
      if (action == GTK_FILE_CHOOSER_ACTION_OPEN && request.fileMustExist &&
          access(path.c_str(), F_OK) != 0) {
        continue;
      }
      // Declining the replacement leads back to the chooser instead of cancelling the whole
      // dialog.
      if (action == GTK_FILE_CHOOSER_ACTION_SAVE && request.overwritePrompt &&
          access(path.c_str(), F_OK) == 0 && !AskToReplace(GTK_WINDOW(widget), path)) {
        continue;
      }
      answer.chosen = true;
      answer.path = std::move(path);
      answer.filterIndex = index;
      break;
    }
    // Filters and chooser go with the widget, so the index and path had to be taken before this.
    // The pending events are then handled so the window can disappear before the caller goes on.
    gtk_widget_destroy(widget);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return answer;
  }

  // A Yes/No box gives No for every response but Yes, closing included; a box with a single button
  // always gives Ok.
  MessageAnswer ShowMessage(const MessageRequest& request) override {
    const bool question = request.buttons == MessageButtons::YesNo;
    if (SessionEndSignalled()) return question ? MessageAnswer::No : MessageAnswer::Ok;
    // Without an owner the box stands alone rather than above whatever happens to be active.
    GtkWindow* owner = request.owner != 0 ? FindOwner(request.owner) : nullptr;
    // Texts may carry file names with bytes that are not UTF-8; GTK shows only valid text.
    gchar* text = g_utf8_make_valid(request.text.c_str(), -1);
    gchar* caption = g_utf8_make_valid(request.caption.c_str(), -1);
    // The text goes in as an argument to "%s", so a percent sign in a file name isn't read as a
    // format.
    GtkWidget* box = gtk_message_dialog_new(
        owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    g_free(text);
    g_free(caption);
    WatchForTest(box, ShownDialog::Message);
    const gint response = RunDialogUntilSessionEnd(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (!question) return MessageAnswer::Ok;
    return response == GTK_RESPONSE_YES ? MessageAnswer::Yes : MessageAnswer::No;
  }

  // GTK's chooser keeps its own custom colours; ours are offered as a palette beside its own.
  ColourAnswer ChooseColour(const ColourRequest& request) override {
    if (SessionEndSignalled()) return ColourAnswer{false, request.initial, request.custom};
    GtkWindow* owner = request.owner != 0 ? FindOwner(request.owner) : nullptr;
    GtkWidget* widget = gtk_color_chooser_dialog_new(nullptr, owner);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    GtkColorChooser* chooser = GTK_COLOR_CHOOSER(widget);
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    // Takes 0xRRGGBB and ignores the top byte: 0x804000 becomes about 0.502, 0.251 and 0.
    auto rgba = [](uint32_t c) {
      return GdkRGBA{((c >> 16) & 255u) / 255.0, ((c >> 8) & 255u) / 255.0, (c & 255u) / 255.0,
                     1.0};
    };
    GdkRGBA custom[16];
    for (size_t i = 0; i < 16; ++i) custom[i] = rgba(request.custom[i]);
    // Eight colours to a line puts the 16 entries in two rows.
    gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_HORIZONTAL, 8, 16, custom);
    const GdkRGBA start = rgba(request.initial);
    gtk_color_chooser_set_rgba(chooser, &start);
    WatchForTest(widget, ShownDialog::ColourChooser);
    // On cancel the caller gets its initial colour back. The custom colours return unchanged in
    // either case, since GTK's own are not read.
    ColourAnswer answer{false, request.initial, request.custom};
    // The colour dialog's confirm button responds with OK, unlike the file chooser above, which
    // was given ACCEPT.
    if (RunDialogUntilSessionEnd(GTK_DIALOG(widget)) == GTK_RESPONSE_OK) {
      GdkRGBA chosen;
      gtk_color_chooser_get_rgba(chooser, &chosen);
      auto byte = [](double v) {
        // Clamps, then rounds, so a channel survives the trip: 128 / 255 * 255 + 0.5 is 128.5, cut
        // to 128.
        return static_cast<uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0 + 0.5);
      };
      answer.chosen = true;
      answer.colour = byte(chosen.red) << 16 | byte(chosen.green) << 8 | byte(chosen.blue);
    }
    gtk_widget_destroy(widget);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return answer;
  }
};

}  // namespace

// The context is kept as a bare pointer and must stay valid while the observer is set. Passing a
// null observer also silences notices already queued.
void SetGtkDialogObserver(DialogObserver observer, void* context) {
  gObserver = observer;
  gObserverContext = context;
}

// Converts as ChooseColour does, so it gives the colour that call would return if the dialog were
// confirmed now.
uint32_t ChooserColour(void* dialog) {
  GdkRGBA c;
  gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &c);
  auto byte = [](double v) {
    return static_cast<uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0 + 0.5);
  };
  return byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

// Sets full opacity and ignores the top byte of `rgb`.
void SetChooserColour(void* dialog, uint32_t rgb) {
  const GdkRGBA c{((rgb >> 16) & 255u) / 255.0, ((rgb >> 8) & 255u) / 255.0, (rgb & 255u) / 255.0,
                  1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &c);
}

// For save choosers: GTK accepts a typed name just where a new name can be given.
void TypeChooserName(void* dialog, const char* name) {
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name);
}

// A chooser may hold an accept back while it checks the typed name in the background and then
// let it drop; the test's accept is sent again until one gets through. Each accept starts a
// check of its own, so a resend while the first check still runs (a loaded machine's file
// queries can take longer than a few tens of milliseconds) answers the dialog twice: the resend
// waits well past any such check.
constexpr guint kAcceptResendMs = 1500;

// Shared by the signal handler and the timer, and freed by the timer. A weak pointer is registered
// on the address of `dialog`, so the object must stay where it was allocated.
struct PendingAccept {
  GtkWidget* dialog;
  bool through = false;
};

// Connected to run after the default handling, so an accept whose emission the chooser stops
// doesn't reach it and `through` stays false.
void AcceptGotThrough(GtkDialog*, gint response, gpointer data) {
  if (response == GTK_RESPONSE_ACCEPT) static_cast<PendingAccept*>(data)->through = true;
}

// Each tick sends one more accept, unless the dialog has gone or an accept got through; in those
// cases the record is released and the timer ends.
gboolean SendAcceptAgain(gpointer data) {
  auto* pending = static_cast<PendingAccept*>(data);
  if (pending->dialog != nullptr && !pending->through) {
    gtk_dialog_response(GTK_DIALOG(pending->dialog), GTK_RESPONSE_ACCEPT);
    // The response may have destroyed the dialog; the next tick then finds a null pointer and
    // cleans up.
    if (!pending->through) return G_SOURCE_CONTINUE;
  }
  // Both links must be cut before the delete, or a later response or the dialog's destruction
  // would write into freed memory.
  if (pending->dialog != nullptr) {
    g_signal_handlers_disconnect_by_data(pending->dialog, pending);
    g_object_remove_weak_pointer(G_OBJECT(pending->dialog),
                                 reinterpret_cast<gpointer*>(&pending->dialog));
  }
  delete pending;
  return G_SOURCE_REMOVE;
}

// Each dialog kind is answered in its own way: colour choosers by a direct response, message boxes
// through their buttons, and file choosers by a response that is repeated for an accept.
void AnswerDialog(void* dialog, bool accept) {
  if (GTK_IS_COLOR_CHOOSER_DIALOG(dialog)) {
    gtk_dialog_response(GTK_DIALOG(dialog), accept ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
    return;
  }
  if (GTK_IS_MESSAGE_DIALOG(dialog)) {
    const bool question =
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES) != nullptr;
    // A box with just an OK button has nothing to press for a refusal, so it is closed instead.
    if (!question && !accept) {
      CloseDialog(dialog);
      return;
    }
    const gint yes = question ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    GtkWidget* button =
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), accept ? yes : GTK_RESPONSE_NO);
    // Pressed as the user would, so the response is the one the button carries.
    if (button != nullptr) gtk_button_clicked(GTK_BUTTON(button));
    return;
  }
  if (!accept) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return;
  }
  auto* pending = new PendingAccept{GTK_WIDGET(dialog)};
  // Sets pending->dialog to null when the dialog is destroyed, which is how the timer learns of
  // it.
  g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&pending->dialog));
  g_signal_connect_after(dialog, "response", G_CALLBACK(&AcceptGotThrough), pending);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // Started even if the first accept went through, because the timer callback is what frees
  // `pending`.
  g_timeout_add(kAcceptResendMs, &SendAcceptAgain, pending);
}

bool ChooserFilterShows(void* dialog, const char* name) {
  GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
  // No filter chosen means every name is listed.
  if (filter == nullptr) return true;
  GtkFileFilterInfo info{};
  // Names the one field filled in below; pattern rules match on the display name.
  info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME);
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info) != FALSE;
}

// Takes the same route as the title bar's close button, so the dialog sees a close request and not
// a button's response.
void CloseDialog(void* dialog) { gtk_window_close(GTK_WINDOW(dialog)); }

std::string MessageDialogTitle(void* dialog) {
  const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
  return title != nullptr ? title : "";
}

std::string MessageDialogText(void* dialog) {
  gchar* text = nullptr;
  g_object_get(G_OBJECT(dialog), "text", &text, nullptr);
  std::string out = text != nullptr ? text : "";
  // g_object_get returned a copy that belongs to the caller; g_free accepts null.
  g_free(text);
  return out;
}

// Probes a fixed list of responses, so the result follows that list's order and not the layout of
// the buttons.
std::vector<int> MessageDialogResponses(void* dialog) {
  std::vector<int> responses;
  for (const gint response : {GTK_RESPONSE_OK, GTK_RESPONSE_YES, GTK_RESPONSE_NO,
                              GTK_RESPONSE_CANCEL, GTK_RESPONSE_CLOSE}) {
    if (gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response) != nullptr)
      responses.push_back(response);
  }
  return responses;
}

bool DialogIsModal(void* dialog) { return gtk_window_get_modal(GTK_WINDOW(dialog)) != FALSE; }

// False as well when no lookup is registered or it knows no such window; without the null test, a
// dialog with no parent would match an unknown window.
bool DialogStaysAbove(void* dialog, WindowId window) {
  const NativeWindowLookup lookup = GetNativeWindowLookup();
  void* native = lookup != nullptr ? lookup(window) : nullptr;
  return native != nullptr && gtk_window_get_transient_for(GTK_WINDOW(dialog)) == native;
}

// Null without a display, since no GTK dialog could be shown.
std::unique_ptr<Dialogs> CreateGtkDialogs() {
  if (gdk_display_get_default() == nullptr) return nullptr;
  return std::make_unique<GtkDialogs>();
}

}  // namespace plat
