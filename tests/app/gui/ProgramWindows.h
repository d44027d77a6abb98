#pragma once
// The windows a program started as a child shows on the X display, found by the pid its toolkit
// sets on each, and their pixels read back from the server.
#include <sys/types.h>

#include <cstdint>
#include <vector>
// The X headers last: their macros (None, Bool, Status) break what is included after them.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace programwindows {

struct Seen {
  Window window = 0;
  int width = 0;
  int height = 0;
};

// The mapped top-level windows of the process, by the pid its toolkit sets on each.
inline std::vector<Seen> WindowsOf(Display* display, pid_t pid) {
  std::vector<Seen> out;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    return out;
  for (unsigned int i = 0; i < count; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && items == 1 && format == 32) {
      const unsigned long owner = *reinterpret_cast<unsigned long*>(data);
      XWindowAttributes attributes;
      if (owner == static_cast<unsigned long>(pid) &&
          XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable)
        out.push_back({children[i], attributes.width, attributes.height});
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return out;
}

// 0x00RRGGBB pixels of the window, row by row.
inline std::vector<uint32_t> Capture(Display* display, const Seen& seen) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, seen.window, 0, 0, static_cast<unsigned>(seen.width),
                            static_cast<unsigned>(seen.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < seen.height; ++y)
    for (int x = 0; x < seen.width; ++x)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

}  // namespace programwindows
