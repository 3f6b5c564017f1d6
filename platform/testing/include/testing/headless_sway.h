// A real Wayland compositor for tests: sway on its headless backend with one 1920 x 1080
// output, run for the life of the object. Sway refuses to run as root: run by root, it runs
// as the unprivileged user "glimline-test" (made when missing), with a runtime folder of that
// user's own. Programs under test reach it through WaylandDisplay(); the test asks sway
// itself through its IPC (swaymsg), takes pictures of the output (grim), moves and presses a
// pointer of its own and types on a keyboard of its own (the compositor's virtual pointer and
// keyboard), as a person would.
#pragma once

#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class VirtualKeyboard;
class VirtualPointer;

class HeadlessSway {
 public:
  static constexpr int WIDTH = 1920, HEIGHT = 1080;

  // Why sway cannot run here (not installed, no user to run it as), or empty when it can.
  static QString Missing();

  HeadlessSway();
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  // Whether sway started and answers; else Problem() says why.
  bool Running() const { return !display.isEmpty(); }
  const QString& Problem() const { return problem; }
  // The environment of a program that is to run on this compositor with the toolkit's
  // Wayland platform.
  QProcessEnvironment ProgramEnvironment() const;
  // The answer of swaymsg -t type, parsed.
  QJsonDocument Ask(const QString& type) const;
  // Runs a sway command (swaymsg COMMAND); whether sway carried it out.
  bool Command(const QString& command) const;
  // The usable area of the focused workspace.
  QRect WorkspaceArea() const;
  // How many windows the tiling and floating trees hold.
  int WindowCount() const;
  // A picture of an area of the output (null when grim is missing or failed).
  QImage Picture(const QRect& area) const;
  // The pointer: moved to x, y of the output, pressed and released there.
  void MovePointer(int x, int y);
  void Click(int x, int y, int button = LEFT_BUTTON);
  void DoubleClick(int x, int y);
  // A key pressed and released on the keyboard, by its code (linux/input-event-codes.h), to
  // whatever has the keyboard.
  void Key(unsigned code);

  static constexpr unsigned LEFT_BUTTON = 0x110, RIGHT_BUTTON = 0x111;  // linux/input-event-codes.h
  static constexpr unsigned ESCAPE_KEY = 1, RETURN_KEY = 28, F2_KEY = 60;

 private:
  QTemporaryDir runtime;
  QProcess sway;
  QString display;  // the compositor's socket, by its full path
  QString ipc;
  QString problem;
  std::unique_ptr<VirtualPointer> pointer;
  std::unique_ptr<VirtualKeyboard> keyboard;
};
