/*
 * Shows GTK's native file chooser for opening files and answers the page with JSON: null, one
 * path, or an array of paths. open_file_dialog builds the dialog with its filters and a heap
 * PendingDialog, then returns at once. on_response runs when the dialog closes: it takes ownership
 * of that record, turns the chosen names into the answer and drops the dialog's reference.
 */
#include "desktop/file_dialog.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_writer.h"
#include "core/utf8.h"

namespace zuvan {

namespace {

// A pattern that matches the extension in any letter case ("*.[mM][kK][vV]").
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // Only ASCII letters change case; any other byte, including those of multibyte characters,
    // stays as it is.
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // Example: "mkv" gives "*.[mM][kK][vV]", while "mp4" gives "*.[mM][pP]4", since the digit has
    // no case.
    if (lower == upper) {
      pattern.push_back(c);
    } else {
      pattern += std::string("[") + lower + upper + "]";
    }
  }
  return pattern;
}

// What the dialog's answer needs once it closes.
struct PendingDialog {
  std::function<void(Answer)> reply;
  bool many = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership of the record made in open_file_dialog, so it is freed however this returns.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f != nullptr; f = f->next) {
      const std::string path = static_cast<char*>(f->data);
      if (utf8::is_valid(path)) paths.push_back(path);
    }
    g_slist_free_full(files, g_free);
  }
  json::Writer out;
  // A cancel, and an accept in which every name was invalid UTF-8, both answer null.
  if (paths.empty()) {
    out.null();
  } else if (pending->many) {
    out.begin_array();
    for (const auto& p : paths)
      out.string(p);
    out.end_array();
  } else {
    out.string(paths.front());
  }
  pending->reply(out.take());
  // Releases the reference gtk_file_chooser_native_new gave, once the answer has been sent.
  g_object_unref(dialog);
}

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& e : f.extensions) {
      const std::string pattern = e == "*" ? "*" : any_case_pattern(e);
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

}  // namespace

void open_file_dialog(GtkWindow* parent, const std::string& title, bool many,
                      const std::vector<DialogFilter>& filters, std::function<void(Answer)> reply) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), many);
  add_filters(GTK_FILE_CHOOSER(dialog), filters);
  auto* pending = new PendingDialog{std::move(reply), many};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace zuvan
