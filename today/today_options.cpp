/*
 * Turns the program's arguments into a TodayCommand without printing or exiting: help, version and
 * refusal come back as text for the caller. Syntax errors and stray arguments are refused first,
 * then help and version are answered, and only then are the options' values checked. So "--help
 * --width=0" gives the help, while "--help extra" is refused.
 */
#include "today_options.h"

#include <QCommandLineParser>

namespace {

const char DESCRIPTION[] =
    "The Today screen with its item plug-ins, such as the glimLine ticker.\n"
    "Right-click for the menu; Ctrl+Q or the window's close button quits.";

// The environment the program reads, for the help.
const char ENVIRONMENT[] =
    "Environment:\n"
    "  GLIMLINE_DEVICE_ROOT   Device root when --device-root is not given.\n"
    "  XDG_DATA_HOME          Else the device root is $XDG_DATA_HOME/glimline/device\n"
    "                         (~/.local/share/glimline/device).\n"
    "  GLIMLINE_SERVICE_HOST  HOST:PORT of the page services for this run, in place of the\n"
    "                         hosts in the device registry.\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM\n"
    "                         The display; with none of them the program runs on Qt's\n"
    "                         offscreen platform.\n"
    "  TZ                     The time zone of the date and time shown.\n"
    "  GLIMLINE_DEBUG         Trace channels to write on standard error, comma-separated:\n"
    "                         debug (the plug-in's debugger output), registry, urlmon,\n"
    "                         modules, services, paint, window, or all.\n";

// Reads a whole number of at least minimum; false for anything else.
bool ReadNumber(const QString& text, int minimum, int* number) {
  // toInt clears ok for empty text, for trailing letters as in "240px" and for a number too large
  // for an int. On failure *number is left as it was.
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < minimum) return false;
  *number = value;
  return true;
}

}  // namespace

TodayCommand ReadTodayCommand(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(DESCRIPTION);
  // Help and version are declared as ordinary options because parse() does not act on them; they
  // are looked up below.
  QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  QCommandLineOption version("version", "Show the version and exit.");
  QCommandLineOption width("width", "Window width in pixels (240).", "pixels");
  QCommandLineOption height("height", "Window height in pixels (320).", "pixels");
  QCommandLineOption strip("strip",
                           "Only the items, as a bar docked at the top (top, the default) or the bottom (bottom) of "
                           "the screen: --strip or --strip=bottom.",
                           "edge");
  QCommandLineOption screen("screen", "The screen to use, counted from 0 (0).", "N");
  QCommandLineOption seconds("seconds", "Quit after N seconds.", "N");
  QCommandLineOption screenshot("screenshot", "Write a PNG of the window at exit.", "FILE");
  QCommandLineOption lines("lines", "Print every new text an item draws, one per line.");
  QCommandLineOption frameStats("frame-stats", "Print frame interval and CPU figures at exit.");
  QCommandLineOption deviceRoot("device-root", "Folder of the device's files and registry.", "DIR");
  parser.addOptions({help, version, width, height, strip, screen, seconds, screenshot, lines, frameStats, deviceRoot});

  // --strip alone means the top edge: the parser wants the value written out.
  QStringList words{QStringLiteral("glimline-today")};
  // The parser skips the first word as the program's name. Only the bare word is rewritten, so
  // "--strip bottom" becomes --strip=top and a stray "bottom", which is refused below.
  for (const QString& argument : arguments) words << (argument == "--strip" ? QStringLiteral("--strip=top") : argument);
  TodayCommand command;
  // parse() reports an error by returning false, where process() would print it and end the
  // program.
  if (!parser.parse(words)) return {TodayCommand::Refused, {}, parser.errorText()};
  if (!parser.positionalArguments().isEmpty())
    return {TodayCommand::Refused, {}, QString("unexpected argument '%1'").arg(parser.positionalArguments().first())};
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    // Replaces the help's first line up to its newline, so the usage line does not depend on how
    // the program was started.
    text.replace(0, text.indexOf('\n'), QStringLiteral("Usage: glimline-today [options]"));
    return {TodayCommand::Help, {}, text + "\n" + ENVIRONMENT};
  }
  if (parser.isSet(version))
    return {TodayCommand::Version, {}, QStringLiteral("glimline-today " GLIMLINE_VERSION "\n")};

  TodayOptions& options = command.options;
  // Each row points into command.options, so an accepted number lands there directly. The minimum
  // is part of the rule: --screen=0 passes, --width=0 is refused.
  const struct {
    const QCommandLineOption& option;
    int minimum;
    int* number;
  } numbers[] = {{width, 1, &options.width},
                 {height, 1, &options.height},
                 {screen, 0, &options.screen},
                 {seconds, 0, &options.seconds}};
  for (const auto& entry : numbers) {
    const QString name = entry.option.names().first();
    // An option that was not given is skipped and keeps its default from TodayOptions. A refusal
    // returns fresh options, so numbers already stored from earlier rows are dropped.
    if (parser.isSet(entry.option) && !ReadNumber(parser.value(entry.option), entry.minimum, entry.number))
      return {TodayCommand::Refused,
              {},
              QString("--%1 takes a whole number of at least %2, not '%3'")
                  .arg(name)
                  .arg(entry.minimum)
                  .arg(parser.value(entry.option))};
  }
  // Tells an explicit --width=240 from the default of the same value.
  options.widthGiven = parser.isSet(width);
  options.strip = parser.isSet(strip);
  const QString edge = parser.value(strip);
  // The edge is checked only when --strip was given, as its value is empty otherwise. The
  // comparison is case-sensitive, so "Top" is refused.
  if (options.strip && edge != "top" && edge != "bottom")
    return {TodayCommand::Refused, {}, QString("--strip takes top or bottom, not '%1'").arg(edge)};
  options.stripAtBottom = edge == "bottom";
  // The file and the folder stay empty strings when their options are not given.
  options.screenshot = parser.value(screenshot);
  options.lines = parser.isSet(lines);
  options.frameStats = parser.isSet(frameStats);
  options.deviceRoot = parser.value(deviceRoot);
  // The kind is still Run, its initial value, as every other outcome has returned above.
  return command;
}
