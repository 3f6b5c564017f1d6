// A window's relatives: its parent, its children by control id, all its descendants.
#include <vector>

#include "coredll/windows.h"
#include "user/window_geometry.h"
#include "user/window_record.h"

// For a pop-up this is its owner. The stored parent is looked up too, so one already destroyed
// gives null.
HWND GetParent(HWND window) { return FindWindowRecord(window) ? FindWindowRecord(window->parent) : nullptr; }

// Searches direct children only; where ids repeat, the first in Qt's child order wins.
HWND GetDlgItem(HWND parent, int id) {
  if (!FindWindowRecord(parent)) return nullptr;
  for (QObject* child : parent->widget->children()) {
    auto* widget = dynamic_cast<class DeviceWindowWidget*>(child);
    if (widget && widget->record && IsChildWindow(widget->record) && widget->record->id == id) return widget->record;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) { return FindWindowRecord(window) ? window->id : 0; }

namespace {

// Depth first; answers false once the procedure asked to stop.
bool EnumerateChildren(HWND parent, WNDENUMPROC procedure, LPARAM lParam) {
  // Handles are gathered before any call, because the procedure may create or destroy windows and
  // so change the widget's list.
  std::vector<HWND> children;
  for (QObject* child : parent->widget->children()) {
    auto* widget = dynamic_cast<class DeviceWindowWidget*>(child);
    if (widget && widget->record && IsChildWindow(widget->record)) children.push_back(widget->record);
  }
  for (HWND child : children) {
    if (!FindWindowRecord(child)) continue;
    if (!procedure(child, lParam)) return false;
    // Checked again after the call, as the procedure may have destroyed the child it was given.
    if (FindWindowRecord(child) && !EnumerateChildren(child, procedure, lParam)) return false;
  }
  return true;
}

}  // namespace

// TRUE even when the procedure stopped early; its stop only ends the walk.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam) {
  if (!FindWindowRecord(parent) || !procedure) return FALSE;
  EnumerateChildren(parent, procedure, lParam);
  return TRUE;
}
