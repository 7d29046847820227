/*
 * Puts rendered frames on an X window over a private XCB connection, from memory the X server
 * reads directly through MIT-SHM. open checks three things before any output exists: the
 * connection, the shared-memory extension and the server's pixel layout. new_buffer makes cairo
 * RGB24 surfaces over freshly attached segments and ties each segment's release to its surface
 * through cairo user data. put finds the segment from that data and draws it with a checked
 * request, so it returns only once the server has answered. The output and every buffer's Segment
 * share the Connection, so the XCB link outlives whichever goes last; it also caches one graphics
 * context for the window last put to.
 */
#include "desktop/direct_video_output.h"

#include <gdk/gdkx.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>

namespace zuvan {

// Shared by the output and by each live buffer's Segment, so the destructor closes the XCB
// connection only when the last of them goes, and a buffer destroyed after the output can still
// send its detach.
struct DirectVideoOutput::Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_gcontext_t gc = 0;  // made for the first window put to, kept for the others
  // The window the cached GC was made for; put makes a new GC whenever it is asked to put to
  // another window.
  xcb_window_t gc_window = 0;
  ~Connection() {
    if (xcb != nullptr) xcb_disconnect(xcb);
  }
};

namespace {

// A buffer's segment: detached from the server and from this process with the buffer.
struct Segment {
  // Holds the connection open until this segment has been detached from the server.
  std::shared_ptr<DirectVideoOutput::Connection> connection;
  // The server's name for the segment, given at attach time and used by put and by the detach.
  xcb_shm_seg_t id = 0;
  // The address shmat returned in this process; shmdt takes it back when the buffer is destroyed.
  void* memory = nullptr;
};

// Only its address matters: it marks the Segment user data on buffers, which is how is_shared and
// put tell buffers made by new_buffer from other surfaces.
constexpr cairo_user_data_key_t kSegmentKey{};

// Whether the server lays out depth-24 pixels as 32 bits, least significant byte first (the
// frames' "bgr0", cairo's RGB24 on this machine).
bool pixels_like_frames(const xcb_setup_t* setup) {
  // Byte order holds for every format, so a most-significant-byte-first server fails before the
  // formats are read.
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    // The first format listed for depth 24 decides; a server that lists none is refused.
    if (it.data->depth == 24) return it.data->bits_per_pixel == 32;
  }
  return false;
}

}  // namespace

std::string x11_display_name(GdkDisplay* display) {
  return GDK_IS_X11_DISPLAY(display) ? gdk_display_get_name(display) : "";
}

std::uint32_t x11_window_id(GdkWindow* window) {
  if (!GDK_IS_X11_WINDOW(window) || !gdk_window_has_native(window)) return 0;
  return static_cast<std::uint32_t>(gdk_x11_window_get_xid(window));
}

DirectVideoOutput::DirectVideoOutput(std::shared_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

DirectVideoOutput::~DirectVideoOutput() = default;

std::shared_ptr<DirectVideoOutput> DirectVideoOutput::open(const std::string& display) {
  auto connection = std::make_shared<Connection>();
  // An empty name passes null, so libxcb falls back to the DISPLAY environment variable.
  connection->xcb = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  // xcb_connect returns a connection object even on failure, so the error is read from it; on
  // every early return the Connection destructor disconnects it.
  if (xcb_connection_has_error(connection->xcb) != 0) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection->xcb, &xcb_shm_id);
  if (shm == nullptr || shm->present == 0) return nullptr;
  if (!pixels_like_frames(xcb_get_setup(connection->xcb))) return nullptr;
  return std::shared_ptr<DirectVideoOutput>(new DirectVideoOutput(std::move(connection)));
}

cairo_surface_t* DirectVideoOutput::new_buffer(int width, int height) {
  // Computed before the checks so that a width cairo cannot represent gives a non-positive stride
  // and is refused with the others; the 16-bit limits match the sizes put sends in its request.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (width <= 0 || height <= 0 || stride <= 0 ||
      width > std::numeric_limits<std::uint16_t>::max() ||
      height > std::numeric_limits<std::uint16_t>::max()) {
    return nullptr;
  }
  // Example: 1920 x 1080 gives a stride of 7680 and 8,294,400 bytes; multiplying as size_t keeps
  // the product from overflowing int.
  const auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  // IPC_PRIVATE always makes a new segment, readable and writable only by this user.
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = shmat(id, nullptr, 0);
  xcb_connection_t* xcb = connection_->xcb;
  const xcb_shm_seg_t seg = xcb_generate_id(xcb);
  // The attach is sent only when shmat succeeded, read-only for the server (the 1), and checked so
  // that a refusal shows up now rather than at the first put.
  xcb_generic_error_t* refused =
      memory == reinterpret_cast<void*>(-1)
          ? nullptr
          : xcb_request_check(xcb,
                              xcb_shm_attach_checked(xcb, seg, static_cast<std::uint32_t>(id), 1));
  // Marked for removal at once: the segment goes when the last of this process and the server
  // has detached it, even if either ends without doing so.
  shmctl(id, IPC_RMID, nullptr);
  // The segment was never mapped here, and IPC_RMID has already removed it.
  if (memory == reinterpret_cast<void*>(-1)) return nullptr;
  // The server refused the attach, so only this process's mapping is left to undo.
  if (refused != nullptr) {
    std::free(refused);
    shmdt(memory);
    return nullptr;
  }
  // The surface draws straight into the shared memory without owning it; releasing it is left to
  // the destroy function set below.
  cairo_surface_t* buffer = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(memory), CAIRO_FORMAT_RGB24, width, height, stride);
  // Copies connection_, so a buffer keeps the connection alive even after the output is destroyed.
  auto* segment = new Segment{connection_, seg, memory};
  const cairo_status_t kept = cairo_surface_set_user_data(
      buffer, &kSegmentKey, segment, +[](void* data) {
        auto* s = static_cast<Segment*>(data);
        xcb_shm_detach(s->connection->xcb, s->id);
        xcb_flush(s->connection->xcb);
        shmdt(s->memory);
        delete s;
      });
  // Once set_user_data has succeeded, destroying the surface runs the destroy function, which
  // already detaches and frees; only when it failed must the segment be released by hand.
  if (cairo_surface_status(buffer) != CAIRO_STATUS_SUCCESS || kept != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(buffer);
    if (kept != CAIRO_STATUS_SUCCESS) {
      xcb_shm_detach(xcb, seg);
      shmdt(memory);
      delete segment;
    }
    return nullptr;
  }
  return buffer;
}

bool DirectVideoOutput::is_shared(cairo_surface_t* buffer) {
  // Surfaces not made by new_buffer carry no data under kSegmentKey and report false.
  return cairo_surface_get_user_data(buffer, &kSegmentKey) != nullptr;
}

bool DirectVideoOutput::window_takes_frames(std::uint32_t window) {
  xcb_connection_t* xcb = connection_->xcb;
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, window), nullptr);
  bool takes = false;
  // A window that no longer exists gives null replies, which counts as not taking frames.
  if (attributes != nullptr && geometry != nullptr && geometry->depth == 24) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0 && !takes;
         xcb_depth_next(&depths)) {
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
           xcb_visualtype_next(&visuals)) {
        const xcb_visualtype_t* v = visuals.data;
        // The first visual with the window's id decides and ends the inner loop; takes, once true,
        // ends the outer one.
        if (v->visual_id != attributes->visual) continue;
        takes = v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xff0000 &&
                v->green_mask == 0x00ff00 && v->blue_mask == 0x0000ff;
        break;
      }
    }
  }
  // free accepts null, so replies that failed need no check.
  std::free(attributes);
  std::free(geometry);
  return takes;
}

bool DirectVideoOutput::put(std::uint32_t window, cairo_surface_t* buffer, int x, int y) {
  auto* segment = static_cast<Segment*>(cairo_surface_get_user_data(buffer, &kSegmentKey));
  // Surfaces not made by new_buffer have no segment to put and are refused before any request is
  // sent.
  if (segment == nullptr) return false;
  xcb_connection_t* xcb = connection_->xcb;
  // The GC is made against the window, so it is remade whenever the target window changes, and the
  // old one is freed first.
  if (connection_->gc == 0 || connection_->gc_window != window) {
    if (connection_->gc != 0) xcb_free_gc(xcb, connection_->gc);
    connection_->gc = xcb_generate_id(xcb);
    connection_->gc_window = window;
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(xcb, connection_->gc, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  }
  // Moves any drawing cairo still has pending into the shared memory before the server reads it.
  cairo_surface_flush(buffer);
  // new_buffer refused sizes above 65535, so these casts keep their values.
  const auto width = static_cast<std::uint16_t>(cairo_image_surface_get_width(buffer));
  const auto height = static_cast<std::uint16_t>(cairo_image_surface_get_height(buffer));
  // Checked: the reply to the check comes once the server has drawn the frame.
  xcb_generic_error_t* refused = xcb_request_check(
      xcb,
      xcb_shm_put_image_checked(xcb, window, connection_->gc, width, height, 0, 0, width, height,
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 24,
                                XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment->id, 0));
  // Errors of the requests that are not checked (a GC for a window that went) are dropped.
  while (xcb_generic_event_t* event = xcb_poll_for_event(xcb))
    std::free(event);
  if (refused == nullptr) return true;
  std::free(refused);
  return false;
}

}  // namespace zuvan
