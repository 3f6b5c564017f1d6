// The Today program's command line:
//   glimline-today [--width W] [--height H] [--strip[=top|bottom]] [--screen N] [--seconds N]
//                  [--screenshot FILE] [--lines] [--frame-stats] [--device-root DIR]
//                  [--help] [--version]
#pragma once

#include <QString>
#include <QStringList>

struct TodayOptions {
  int width = 240, height = 320;
  bool widthGiven = false;
  bool strip = false;
  bool stripAtBottom = false;
  int screen = 0;
  int seconds = 0;
  QString screenshot;
  bool lines = false;
  bool frameStats = false;
  QString deviceRoot;
};

// What a command line asks for: a run with its options, the help or the version text, or
// nothing, refused for the reason in text.
struct TodayCommand {
  enum Kind { Run, Help, Version, Refused } kind = Run;
  TodayOptions options;
  QString text;
};

// Reads the arguments that follow the program's name.
TodayCommand ReadTodayCommand(const QStringList& arguments);
