// Ownership of GLib objects and errors in C++: a GObject reference released with its owner,
// and the message of a GError taken and freed.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace zuvan {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Holds one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The error's message, freeing the error; `fallback` when there is none.
inline std::string take_message(GError*& e, const char* fallback = "unknown error") {
  std::string text = e != nullptr && e->message != nullptr ? e->message : fallback;
  g_clear_error(&e);
  return text;
}

}  // namespace zuvan
