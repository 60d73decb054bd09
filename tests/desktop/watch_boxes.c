/* Watches boxes of the screen for the desktop tests: takes each box's
 * pixels at start, prints "ready", then looks again every 10 ms and prints
 * "changed <k> <ms>" the first time box k clearly differs from its start
 * (more than 0.2 % of its pixels by more than 40 in a channel), the time
 * counted from "ready". Ends once every box changed, or after <limit ms>.
 *
 *   marevo_watch_boxes <limit ms> <x,y,w,h>...
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define MAX_BOXES 8

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int channel_gap(unsigned long a, unsigned long b) {
  int gap = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff));
    if (d > gap) gap = d;
  }
  return gap;
}

static int differs(XImage* a, XImage* b, int w, int h) {
  long changed = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (channel_gap(XGetPixel(a, x, y), XGetPixel(b, x, y)) > 40) changed++;
  return changed * 500 > (long)w * h;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc - 2 > MAX_BOXES) {
    fprintf(stderr, "usage: %s <limit ms> <x,y,w,h>... (up to %d boxes)\n", argv[0], MAX_BOXES);
    return 2;
  }
  const double limit = atof(argv[1]);
  const int count = argc - 2;
  int box[MAX_BOXES][4];
  for (int k = 0; k < count; k++) {
    if (sscanf(argv[k + 2], "%d,%d,%d,%d", &box[k][0], &box[k][1], &box[k][2], &box[k][3]) != 4 || box[k][2] <= 0 ||
        box[k][3] <= 0) {
      fprintf(stderr, "not a box: %s\n", argv[k + 2]);
      return 2;
    }
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XImage* start[MAX_BOXES];
  int seen[MAX_BOXES] = {0};
  for (int k = 0; k < count; k++) {
    start[k] = XGetImage(display, root, box[k][0], box[k][1], box[k][2], box[k][3], AllPlanes, ZPixmap);
    if (!start[k]) {
      fprintf(stderr, "box %d is off the screen\n", k);
      return 1;
    }
  }
  printf("ready\n");
  fflush(stdout);
  const double begin = now_ms();
  int left = count;
  while (left > 0 && now_ms() - begin < limit) {
    for (int k = 0; k < count; k++) {
      if (seen[k]) continue;
      XImage* image = XGetImage(display, root, box[k][0], box[k][1], box[k][2], box[k][3], AllPlanes, ZPixmap);
      if (!image) continue;
      if (differs(start[k], image, box[k][2], box[k][3])) {
        seen[k] = 1;
        left--;
        printf("changed %d %.0f\n", k, now_ms() - begin);
        fflush(stdout);
      }
      XDestroyImage(image);
    }
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  XCloseDisplay(display);
  return 0;
}
