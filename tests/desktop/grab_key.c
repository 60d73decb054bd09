/* Holds a passive grab of Alt+Shift+E on the root window, as another
 * program owning that hotkey would, until its standard input closes.
 * Prints "grabbed" once the server has accepted the grab.
 *
 *   marevo_grab_key
 */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <unistd.h>

static int refused = 0;

static int on_error(Display* display, XErrorEvent* error) {
  (void)display;
  refused = error->error_code;
  return 0;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "grab_key: no X display\n");
    return 1;
  }
  XSetErrorHandler(on_error);
  const KeyCode e = XKeysymToKeycode(display, XK_e);
  XGrabKey(display, e, Mod1Mask | ShiftMask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  if (refused) {
    fprintf(stderr, "grab_key: the grab was refused (X error %d)\n", refused);
    return 1;
  }
  printf("grabbed\n");
  fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
