/*
 * Sets each web process variable with overwrite off, keeping user values.
 */
#include "desktop/web_process_environment.h"

#include <glib.h>

namespace zuvan {

void prepare_web_process_environment() {
  g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", FALSE);
  g_setenv("JSC_useJIT", "false", FALSE);
}

}  // namespace zuvan
