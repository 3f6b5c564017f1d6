// The window classes: registered by name, found by name or atom, removed again.
#include "user/window_classes.h"

#include <cstdint>
#include <map>
#include <string>

namespace {

// Owns the class name, which info.lpszClassName points into. Map entries don't move, so that
// pointer and those handed out by FindWindowClass hold until the class is unregistered.
struct WindowClass {
  ATOM atom;
  std::u16string name;
  WNDCLASSW info;
};

std::map<ATOM, WindowClass>& Classes() {
  static std::map<ATOM, WindowClass> classes;
  return classes;
}

// Class names compare without regard to ASCII case, as on the device.
bool SameClassName(const std::u16string& a, LPCWSTR b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  // Both must end together, so "Edit" doesn't match "Edits".
  return i == a.size() && !b[i];
}

WindowClass* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  for (auto& [atom, windowClass] : Classes()) {
    // A name may be an atom carried in the pointer's value, which must be compared as a number and
    // not read as text.
    if (IS_INTRESOURCE(name) ? atom == reinterpret_cast<std::uintptr_t>(name) : SameClassName(windowClass.name, name))
      return &windowClass;
  }
  return nullptr;
}

}  // namespace

const WNDCLASSW* FindWindowClass(LPCWSTR name) {
  const WindowClass* windowClass = FindClass(name);
  return windowClass ? &windowClass->info : nullptr;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName)) return 0;
  if (FindClass(windowClass->lpszClassName)) return 0;
  static ATOM nextAtom = 0xC000;
  // Atoms run from 0xC000 to 0xFFFE and aren't reused after a class is removed, so registration
  // fails after 16383 successes.
  if (nextAtom == 0xFFFF) return 0;
  ATOM atom = nextAtom++;
  WindowClass& entry = Classes()[atom];
  entry.atom = atom;
  entry.name = windowClass->lpszClassName;
  entry.info = *windowClass;
  // The copied pointer still aims at the caller's string, which may not outlive this call.
  entry.info.lpszClassName = entry.name.c_str();
  entry.info.lpszMenuName = nullptr;
  return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  WindowClass* windowClass = FindClass(className);
  if (!windowClass) return FALSE;
  Classes().erase(windowClass->atom);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* info) {
  WindowClass* windowClass = FindClass(className);
  if (!windowClass || !info) return FALSE;
  *info = windowClass->info;
  return TRUE;
}
