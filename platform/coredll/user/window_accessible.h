// What the toolkit's accessibility interface tells of a device window (a screen reader's
// view): the window's text as its name, and the one line of text it draws as its text. A
// window whose line moves from frame to frame is a marquee, named "<window text> ticker",
// animated while the line moves and still while it stands. Shared by the window and text
// files of this library only.
#pragma once

#include <QtGlobal>

#include <string>

#include "coredll/types.h"

// Makes the interface the toolkit's for device windows. Called as each window is made: the
// toolkit asks the factories installed last first, so this one must come after the
// application's own.
void InstallWindowAccessibility();

// Marks the window whose paint message is being handled, for the lines drawn meanwhile (on
// its own surface or an off-screen one); the window painted before is marked again after.
class PaintingWindowScope {
 public:
  explicit PaintingWindowScope(HWND window);
  ~PaintingWindowScope();
  PaintingWindowScope(const PaintingWindowScope&) = delete;
  PaintingWindowScope& operator=(const PaintingWindowScope&) = delete;

 private:
  HWND previous;
};

// A single line of text drawn with its left edge at x, while a window paints.
void NoteLineDrawn(const std::u16string& text, qreal x);
