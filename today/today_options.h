// The Today program's command line:
//   today [--width W] [--height H] [--strip] [--seconds N] [--screenshot FILE] [--lines]
//         [--frame-stats] [--device-root DIR]
#pragma once

#include <QString>

class QCoreApplication;

struct TodayOptions {
  int width = 240, height = 320;
  bool widthGiven = false;
  bool strip = false;
  int seconds = 0;
  QString screenshot;
  bool lines = false;
  bool frameStats = false;
  QString deviceRoot;
};

// The options of the application's command line; --help prints them and ends the program.
TodayOptions ReadTodayOptions(const QCoreApplication& application);
