/* Presses a key N times on a named keyboard device through XTEST's device
 * requests, so the presses arrive from that keyboard and not from the XTEST
 * device: to the program they look typed.
 *
 *   marevo_press_keys <count> [device name]   (default "Xvfb keyboard")
 */
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <count> [device name]\n", argv[0]);
    return 2;
  }
  const int count = atoi(argv[1]);
  const char* wanted = argc > 2 ? argv[2] : "Xvfb keyboard";
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "press_keys: no X display\n");
    return 1;
  }
  int devices = 0;
  XDeviceInfo* list = XListInputDevices(display, &devices);
  XID id = 0;
  int found = 0;
  for (int i = 0; i < devices; ++i) {
    if (strcmp(list[i].name, wanted) == 0) {
      id = list[i].id;
      found = 1;
      break;
    }
  }
  XFreeDeviceList(list);
  if (!found) {
    fprintf(stderr, "press_keys: no device named \"%s\"\n", wanted);
    return 1;
  }
  XDevice* device = XOpenDevice(display, id);
  if (!device) {
    fprintf(stderr, "press_keys: cannot open \"%s\"\n", wanted);
    return 1;
  }
  /* A modifier types nothing into whatever has the focus. */
  const unsigned int key = XKeysymToKeycode(display, XK_Shift_L);
  for (int i = 0; i < count; ++i) {
    XTestFakeDeviceKeyEvent(display, device, key, True, NULL, 0, CurrentTime);
    XTestFakeDeviceKeyEvent(display, device, key, False, NULL, 0, CurrentTime);
    XSync(display, False);
  }
  XCloseDevice(display, device);
  XCloseDisplay(display);
  return 0;
}
