#include "today_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

TodayOptions ReadTodayOptions(const QCoreApplication& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription("The Today screen with its item plug-ins.");
  parser.addHelpOption();
  QCommandLineOption width("width", "Window width in pixels (240).", "pixels");
  QCommandLineOption height("height", "Window height in pixels (320).", "pixels");
  QCommandLineOption strip("strip", "Only the items, as a bar across the top of the screen.");
  QCommandLineOption seconds("seconds", "Quit after N seconds.", "N");
  QCommandLineOption screenshot("screenshot", "Write a PNG of the window at exit.", "FILE");
  QCommandLineOption lines("lines", "Print every new text an item draws, one per line.");
  QCommandLineOption frameStats("frame-stats", "Print frame interval and CPU figures at exit.");
  QCommandLineOption deviceRoot("device-root", "Folder of the device's files and registry.", "DIR");
  parser.addOptions({width, height, strip, seconds, screenshot, lines, frameStats, deviceRoot});
  parser.process(application);
  TodayOptions options;
  options.widthGiven = parser.isSet(width);
  if (options.widthGiven) options.width = std::max(1, parser.value(width).toInt());
  if (parser.isSet(height)) options.height = std::max(1, parser.value(height).toInt());
  options.strip = parser.isSet(strip);
  options.seconds = std::max(0, parser.value(seconds).toInt());
  options.screenshot = parser.value(screenshot);
  options.lines = parser.isSet(lines);
  options.frameStats = parser.isSet(frameStats);
  options.deviceRoot = parser.value(deviceRoot);
  return options;
}
