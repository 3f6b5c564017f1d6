// Every program's command line: --help and --version answer on standard output with status 0;
// a bad option or value is refused in one line on standard error with status 2.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace {

// A status of -1 stays when the program crashes, so it matches neither of the expected 0 and 2.
struct Answer {
  int status = -1;
  QString out, err;
};

// Runs the program to its end, waiting at most 30 seconds, and collects both outputs. The
// offscreen platform lets Qt programs start without a display; the rest of the environment is
// passed on as it is.
Answer RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
  Answer answer;
  if (process.exitStatus() == QProcess::NormalExit) answer.status = process.exitCode();
  answer.out = QString::fromUtf8(process.readAllStandardOutput());
  // Qt's own notes (a missing runtime folder) are not the program's answer.
  for (const QString& line : QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
    if (!line.startsWith("QStandardPaths:")) answer.err += line + '\n';
  return answer;
}

// Each inner list of refused is one whole command line, run in a process of its own.
struct Program {
  const char* name;
  QString path;
  QStringList helpMentions;
  QList<QStringList> refused;
};

// The refused lines cover unknown options, a missing value, values of the wrong kind or out of
// range, and stray words.
const Program PROGRAMS[] = {
    {"glimline-today",
     TODAY_PROGRAM,
     {"--strip <edge>", "--screen <N>", "--seconds <N>", "GLIMLINE_DEVICE_ROOT", "XDG_DATA_HOME",
      "GLIMLINE_SERVICE_HOST", "QT_QPA_PLATFORM"},
     {{"--bogus"},
      {"--width"},
      {"--width", "wide"},
      {"--height", "0"},
      {"--seconds", "-1"},
      {"--strip=left"},
      {"--screen", "99"},
      {"stray"}}},
    {"glimline-services", SERVICES_PROGRAM, {"--live", "--import-opml"}, {{"--bogus"}, {"--port", "x"}}},
    {"glimline-reg", REG_PROGRAM, {"query", "import"}, {{"--bogus"}, {"frobnicate"}}},
};

TEST(ProgramCommandLine, HelpVersionAndRefusals) {
  for (const Program& program : PROGRAMS) {
    SCOPED_TRACE(program.name);
    const Answer help = RunProgram(program.path, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QString("Usage: %1").arg(program.name))) << help.out.toStdString();
    for (const QString& mention : program.helpMentions)
      EXPECT_TRUE(help.out.contains(mention)) << mention.toStdString();

    const Answer version = RunProgram(program.path, {"--version"});
    EXPECT_EQ(version.status, 0);
    // GLIMLINE_VERSION must be a string literal, as it is joined with its neighbours at compile
    // time. The whole output is compared, so an extra line would fail.
    EXPECT_EQ(version.out.toStdString(), std::string(program.name) + " " GLIMLINE_VERSION "\n");

    for (const QStringList& arguments : program.refused) {
      const Answer refused = RunProgram(program.path, arguments);
      SCOPED_TRACE(arguments.join(' ').toStdString());
      EXPECT_EQ(refused.status, 2);
      EXPECT_TRUE(refused.out.isEmpty());
      // The message has to open with the program's name, as in "glimline-reg: ".
      EXPECT_TRUE(refused.err.startsWith(QString("%1: ").arg(program.name))) << refused.err.toStdString();
      // RunProgram drops empty lines and Qt's notes and ends each line it keeps with a line feed,
      // so the count is the number of message lines.
      EXPECT_EQ(refused.err.count('\n'), 1) << refused.err.toStdString();
    }
  }
}

}  // namespace
