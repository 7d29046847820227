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
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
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
  g_object_unref(dialog);
}

void add_filters(GtkFileChooser* chooser, const json::Value* filters) {
  if (filters == nullptr || filters->kind() != json::Kind::Array) return;
  for (const auto& f : filters->items()) {
    const json::Value* label = f.find("name");
    const json::Value* extensions = f.find("extensions");
    if (label == nullptr || label->kind() != json::Kind::String || extensions == nullptr ||
        extensions->kind() != json::Kind::Array) {
      continue;
    }
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, label->as_string().c_str());
    for (const auto& e : extensions->items()) {
      if (e.kind() != json::Kind::String) continue;
      const std::string pattern = e.as_string() == "*" ? "*" : any_case_pattern(e.as_string());
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

}  // namespace

void open_file_dialog(GtkWindow* parent, const json::Value& args,
                      std::function<void(Answer)> reply) {
  const json::Value* title = args.find("title");
  const json::Value* multiple = args.find("multiple");
  const bool many =
      multiple != nullptr && multiple->kind() == json::Kind::Bool && multiple->as_bool();
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title != nullptr && title->kind() == json::Kind::String ? title->as_string().c_str() : "Open",
      parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), many);
  add_filters(GTK_FILE_CHOOSER(dialog), args.find("filters"));
  auto* pending = new PendingDialog{std::move(reply), many};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace zuvan
