/* Publishes a root background as X wallpaper setters do: a pixmap of the
 * screen's size in one colour, named by the root's _XROOTPMAP_ID and
 * ESETROOT_PMAP_ID. Each line of standard input is a command:
 *
 *   rrggbb  a new pixmap of that colour, published in place of the last
 *   free    frees the pixmap and writes the properties naming it again,
 *           as a setter that went away under them would leave them
 *
 * and is answered "done" once the server has it. Ends when standard input
 * closes, taking its pixmap with it.
 *
 *   marevo_set_root_background
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void name_pixmap(Display* display, Window root, Pixmap pixmap) {
  const char* names[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};
  for (int i = 0; i < 2; ++i) {
    const Atom atom = XInternAtom(display, names[i], False);
    XChangeProperty(display, root, atom, XA_PIXMAP, 32, PropModeReplace, (const unsigned char*)&pixmap, 1);
  }
}

static Pixmap publish(Display* display, unsigned long rgb) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  XColor colour = {0};
  colour.red = (unsigned short)(((rgb >> 16) & 0xFF) * 257);
  colour.green = (unsigned short)(((rgb >> 8) & 0xFF) * 257);
  colour.blue = (unsigned short)((rgb & 0xFF) * 257);
  XAllocColor(display, DefaultColormap(display, screen), &colour);
  const Pixmap pixmap = XCreatePixmap(display, root, DisplayWidth(display, screen), DisplayHeight(display, screen),
                                      DefaultDepth(display, screen));
  const GC gc = XCreateGC(display, pixmap, 0, NULL);
  XSetForeground(display, gc, colour.pixel);
  XFillRectangle(display, pixmap, gc, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
  XFreeGC(display, gc);
  name_pixmap(display, root, pixmap);
  XSetWindowBackgroundPixmap(display, root, pixmap);
  XClearWindow(display, root);
  return pixmap;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "set_root_background: no X display\n");
    return 1;
  }
  Pixmap current = None;
  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    const Pixmap last = current;
    if (strcmp(line, "free") == 0) {
      if (last != None) {
        XSetWindowBackground(display, DefaultRootWindow(display), BlackPixel(display, DefaultScreen(display)));
        XFreePixmap(display, last);
        name_pixmap(display, DefaultRootWindow(display), last);
      }
      current = None;
    } else {
      char* end = NULL;
      const unsigned long rgb = strtoul(line, &end, 16);
      if (strlen(line) != 6 || *end != '\0') {
        fprintf(stderr, "set_root_background: not a colour: %s\n", line);
        return 2;
      }
      current = publish(display, rgb);
    }
    if (last != None && current != None) XFreePixmap(display, last);
    XSync(display, False);
    printf("done\n");
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
