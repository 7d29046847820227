// A private session bus for a test (dbus-run-session), and the test's own side of it: a thread
// with its own main loop for connections, a stand-in file manager that records what it is
// asked to show, and a recorder of signals.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/waits.h"

namespace zuvan::testing {

// A new bus that lives as long as this object: dbus-run-session runs a command that tells the
// bus's address and waits for its input to end.
class PrivateBus {
 public:
  PrivateBus()
      : process_({"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
                  "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null"},
                 {}) {
    address_ = process_.read_line(kStuckLimit).value_or("");
  }
  ~PrivateBus() {
    // Ending the input ends the command; dbus-run-session then stops the bus.
    process_.close_input();
    (void)process_.wait(kStuckLimit);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  // The environment entry that gives a program this bus.
  std::string env() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

 private:
  ChildProcess process_;
  std::string address_;
};

// A thread that runs a main loop of its own; what `run` runs there sees that loop's context
// as its default (so connections made there deliver their calls and signals there).
class LoopThread {
 public:
  LoopThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, &started] {
      g_main_context_push_thread_default(context_);
      started.set_value();
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    ready.wait();
  }
  ~LoopThread() {
    run([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  // Runs `work` on the loop's thread and waits for it.
  template <class F>
  auto run(F work) -> decltype(work()) {
    using R = decltype(work());
    std::packaged_task<R()> task(std::move(work));
    auto result = task.get_future();
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          (*static_cast<std::packaged_task<R()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        &task, nullptr);
    return result.get();
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// A connection of the test to the bus, made on `loop`'s thread. Null on failure.
inline GDBusConnection* connect_bus(LoopThread& loop, const std::string& address) {
  return loop.run([&] {
    GError* e = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    if (bus == nullptr) {
      ADD_FAILURE() << "no connection to " << address << ": " << e->message;
      g_error_free(e);
    }
    return bus;
  });
}

// Texts that arrive from another thread, for a test to wait on.
class TextLog {
 public:
  void add(std::string text) {
    {
      std::lock_guard lock(mutex_);
      texts_.push_back(std::move(text));
    }
    cv_.notify_all();
  }
  std::vector<std::string> texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // Forgets what came so far: later waits see only what comes after.
  void clear() {
    std::lock_guard lock(mutex_);
    texts_.clear();
  }
  // Waits for a text that `match` accepts; it, or empty after `limit`.
  std::string wait_for(const std::function<bool(const std::string&)>& match,
                       std::chrono::milliseconds limit = kStuckLimit) {
    std::unique_lock lock(mutex_);
    std::string found;
    cv_.wait_for(lock, limit, [&] {
      for (const auto& t : texts_) {
        if (match(t)) {
          found = t;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::string wait_for_part(const std::string& part,
                            std::chrono::milliseconds limit = kStuckLimit) {
    return wait_for([&](const std::string& t) { return t.find(part) != std::string::npos; }, limit);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> texts_;
};

// Holds the name org.freedesktop.FileManager1 on the bus and records the URIs of each
// ShowItems call as one text, the URIs separated by blanks.
class FakeFileManager {
 public:
  explicit FakeFileManager(const std::string& address) {
    bus_ = connect_bus(loop_, address);
    if (bus_ == nullptr) return;
    owned_ = loop_.run([this] {
      static const char kXml[] =
          "<node><interface name='org.freedesktop.FileManager1'>"
          "<method name='ShowItems'><arg type='as' direction='in'/>"
          "<arg type='s' direction='in'/></method>"
          "</interface></node>";
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
      static const GDBusInterfaceVTable vtable = {
          +[](GDBusConnection*, const char*, const char*, const char*, const char* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
            std::string uris;
            GVariantIter* iter = nullptr;
            const char* startup = nullptr;
            g_variant_get(parameters, "(as&s)", &iter, &startup);
            const char* uri = nullptr;
            while (g_variant_iter_next(iter, "&s", &uri))
              uris += (uris.empty() ? "" : " ") + std::string(uri);
            g_variant_iter_free(iter);
            static_cast<FakeFileManager*>(self)->shown.add(std::string(method) + ": " + uris);
            g_dbus_method_invocation_return_value(invocation, nullptr);
          },
          nullptr,
          nullptr,
          {}};
      const guint id =
          g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1",
                                            info->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      if (id == 0) return false;
      // Held before the test goes on: the call answers once the name is ours.
      GVariant* reply = g_dbus_connection_call_sync(
          bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr,
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply == nullptr) return false;
      guint code = 0;
      g_variant_get(reply, "(u)", &code);
      g_variant_unref(reply);
      return code == 1;  // the primary owner
    });
  }
  ~FakeFileManager() {
    if (bus_ != nullptr) {
      loop_.run([this] {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
      });
    }
  }

  bool ok() const { return owned_; }

  TextLog shown;

 private:
  LoopThread loop_;
  GDBusConnection* bus_ = nullptr;
  bool owned_ = false;
};

// Records every signal on the bus as "{interface}.{member} {path} {arguments}", the arguments
// as GLib prints them.
class SignalLog {
 public:
  explicit SignalLog(const std::string& address) {
    bus_ = connect_bus(loop_, address);
    if (bus_ == nullptr) return;
    loop_.run([this] {
      g_dbus_connection_signal_subscribe(
          bus_, nullptr, nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          +[](GDBusConnection*, const char*, const char* path, const char* interface,
              const char* member, GVariant* parameters, gpointer self) {
            gchar* printed = g_variant_print(parameters, FALSE);
            static_cast<SignalLog*>(self)->signals.add(std::string(interface) + "." + member + " " +
                                                       path + " " + printed);
            g_free(printed);
          },
          this, nullptr);
      // The bus has taken the subscription once it answers a later call.
      GVariant* id = g_dbus_connection_call_sync(
          bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
          nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (id != nullptr) g_variant_unref(id);
      return true;
    });
  }
  ~SignalLog() {
    if (bus_ != nullptr) {
      loop_.run([this] {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
      });
    }
  }

  bool ok() const { return bus_ != nullptr; }

  TextLog signals;

 private:
  LoopThread loop_;
  GDBusConnection* bus_ = nullptr;
};

// Calls a method with the command-line client, as a user's tools do; its output (the reply,
// or the error).
inline std::string gdbus_call(const std::string& address, const std::string& dest,
                              const std::string& path, const std::string& method,
                              const std::string& args = "") {
  return command_output("gdbus call --address '" + address + "' --dest " + dest +
                        " --object-path " + path + " --method " + method + " " + args + " 2>&1");
}

}  // namespace zuvan::testing
