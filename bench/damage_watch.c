/* Watches the pixels of an X screen: a Damage object on the root window
 * reports every change drawn to the screen, and each frame of them is
 * printed on standard output as
 *
 *   D <CLOCK_MONOTONIC ns> <changed pixels> <x> <y> <w> <h>
 *
 * (the pixels are the area of the changed region, the rest its bounding box).
 * A frame is the damage the X server reports in one burst: events read until
 * the queue has been empty for 2 ms. "ready" is printed once the watch is in
 * place. The runner decides what counts (a change of at least a tenth of the
 * window, the last one before a second of stillness); this program only
 * reports. Ends when its standard input closes or on SIGTERM.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static uint64_t now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

int main(void) {
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "damage-watch: cannot open display\n");
    return 1;
  }
  int damage_event, damage_error, fixes_event, fixes_error;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error) ||
      !XFixesQueryExtension(dpy, &fixes_event, &fixes_error)) {
    fprintf(stderr, "damage-watch: the X server has no Damage or XFixes extension\n");
    return 1;
  }
  int major = 0, minor = 0;
  XDamageQueryVersion(dpy, &major, &minor);
  XFixesQueryVersion(dpy, &major, &minor);

  Window root = DefaultRootWindow(dpy);
  /* Drawing into any window on the screen damages the root window's
   * region too, inferiors included. */
  Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
  XserverRegion region = XFixesCreateRegion(dpy, NULL, 0);
  XSync(dpy, False);
  printf("ready\n");
  fflush(stdout);

  /* The burst's damage, united, so a pixel drawn twice counts once. */
  XserverRegion burst = XFixesCreateRegion(dpy, NULL, 0);
  struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  int pending = 0;
  uint64_t last = 0;
  for (;;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != damage_event + XDamageNotify) continue;
      /* Take the damage so far and reset the object, so the next drawing
       * raises a new event. */
      XDamageSubtract(dpy, damage, None, region);
      XFixesUnionRegion(dpy, burst, burst, region);
      pending = 1;
      last = now_ns();
    }
    fds[0].revents = fds[1].revents = 0;
    int r = poll(fds, 2, pending ? 2 : -1);
    if (r < 0) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buf[256];
      if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
    }
    if (r == 0 && pending) {
      int n = 0;
      XRectangle bounds = {0, 0, 0, 0};
      XRectangle* rects = XFixesFetchRegionAndBounds(dpy, burst, &n, &bounds);
      long area = 0;
      for (int i = 0; i < n; i++) area += (long)rects[i].width * rects[i].height;
      if (rects) XFree(rects);
      printf("D %llu %ld %d %d %d %d\n", (unsigned long long)last, area, bounds.x, bounds.y,
             bounds.width, bounds.height);
      fflush(stdout);
      XFixesSetRegion(dpy, burst, NULL, 0);
      pending = 0;
    }
  }
  XFixesDestroyRegion(dpy, burst);
  XDamageDestroy(dpy, damage);
  XFixesDestroyRegion(dpy, region);
  XCloseDisplay(dpy);
  return 0;
}
