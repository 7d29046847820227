// Build step: writes the program's icon as PNG files of the usual sizes, for the desktop entry.
//   icon_png OUTPUT_FOLDER   (writes OUTPUT_FOLDER/NxN/apps/{identifier}.png)
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/build.h"
#include "desktop/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_png OUTPUT_FOLDER\n");
    return 2;
  }
  const auto& pixels = zuvan::window_icon();
  // The icon's bytes are read as 32x32 RGBA, 8 bits a channel, rows of 32*4 = 128 bytes. With no
  // destroy function the pixbuf never frees them.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32,
                                             32 * 4, nullptr, nullptr);
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const auto folder = std::filesystem::path(argv[1]) /
                        (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(folder);
    // Each size is scaled from the 32-pixel source, so the 256 one is enlarged eight times,
    // bilinearly.
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR);
    GError* e = nullptr;
    if (!gdk_pixbuf_save(scaled, (folder / (std::string(zuvan::kAppIdentifier) + ".png")).c_str(),
                         "png", &e, nullptr)) {
      // Stops at the first size that fails, with status 1; larger sizes are not written.
      std::fprintf(stderr, "icon_png: %s\n", e->message);
      return 1;
    }
    g_object_unref(scaled);
  }
  g_object_unref(icon);
  return 0;
}
