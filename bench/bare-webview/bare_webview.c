// The yardstick for the start-up benchmark: the least a GTK 3 + WebKitGTK
// window with WebGL 2 costs. A window the size of the mini tank (on a
// 1920 x 1080 screen) in the tank's place, one page from memory whose canvas
// fills it, clears it blue and logs "bare first-frame" in the animation
// frame after the clear. The web view's settings are the program's own, so
// only the tank page differs. Ends on SIGTERM, SIGINT or window close.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

enum { kWidth = 634, kHeight = 1076, kLeft = 1286, kTop = 0 };

static const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
    "html,body{margin:0;height:100%;overflow:hidden;background:#000}"
    "canvas{display:block;width:100%;height:100%}"
    "</style></head><body><canvas></canvas><script>"
    "const canvas = document.querySelector('canvas');"
    "canvas.width = innerWidth * devicePixelRatio;"
    "canvas.height = innerHeight * devicePixelRatio;"
    "const gl = canvas.getContext('webgl2');"
    "if (!gl) { console.log('bare no-webgl2'); } else {"
    "  requestAnimationFrame(() => {"
    "    gl.clearColor(0, 0, 1, 1);"
    "    gl.clear(gl.COLOR_BUFFER_BIT);"
    "    requestAnimationFrame(() => console.log('bare first-frame'));"
    "  });"
    "}"
    "</script></body></html>";

static gboolean on_signal(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "marevo_bare_webview: cannot open an X11 display\n");
    return 1;
  }
  g_unix_signal_add(SIGTERM, on_signal, NULL);
  g_unix_signal_add(SIGINT, on_signal, NULL);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "Marevo bare web view");
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_default_size(window, kWidth, kHeight);
  gtk_window_move(window, kLeft, kTop);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_widget_show_all(GTK_WIDGET(window));

  gtk_main();
  return 0;
}
