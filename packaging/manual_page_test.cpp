// The manual pages as man shows them: each has its sections in order, every usage line in
// SYNOPSIS, and each option (and for glimline-reg each command) as an entry of its own.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <map>

namespace {

// The page rendered for a terminal 80 columns wide, by section (its lines, headings, header
// and footer left out), and the sections in order; a groff warning fails the test.
struct Rendered {
  QStringList order;
  std::map<QString, QStringList> sections;
};

Rendered Render(const QString& program) {
  QProcess man;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("MANWIDTH", "80");
  environment.insert("MANPAGER", "cat");
  environment.insert("LC_ALL", "C.UTF-8");
  man.setProcessEnvironment(environment);
  man.start("man", {"-l", QString(BUILD_FOLDER "/packaging/man/%1.1").arg(program)});
  EXPECT_TRUE(man.waitForFinished(30000));
  EXPECT_EQ(man.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()).toStdString(), "");
  Rendered page;
  QString section;
  const QRegularExpression heading("^[A-Z][A-Z ]*$");
  for (const QString& line : QString::fromUtf8(man.readAllStandardOutput()).split('\n')) {
    if (line.endsWith("(1)")) continue;  // the header and the footer
    if (heading.match(line).hasMatch()) {
      section = line;
      page.order << line;
    } else if (!section.isEmpty() && !line.trimmed().isEmpty()) {
      page.sections[section] << line;
    }
  }
  return page;
}

// Whether one of the lines is an entry that begins with the word.
bool HasEntry(const QStringList& lines, const QString& word) {
  const QRegularExpression entry("^\\s+" + QRegularExpression::escape(word) + "(\\s|$)");
  for (const QString& line : lines)
    if (entry.match(line).hasMatch()) return true;
  return false;
}

TEST(ManualPages, EachHasItsSectionsTheUsageInTheSynopsisAndAnEntryPerOptionAndCommand) {
  if (QStandardPaths::findExecutable("man").isEmpty())
    GTEST_SKIP() << "man is not installed (Debian package man-db; ./glimline test installs it)";
  struct Page {
    const char* program;
    QStringList sections;
    QStringList options;
    QStringList commands;
  } pages[] = {
      {"glimline-today",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT"},
       {"--width", "--height", "--strip", "--screen", "--seconds", "--screenshot", "--lines", "--frame-stats",
        "--device-root", "-h,", "--version"},
       {}},
      {"glimline-services",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"},
       {"--port", "--seed", "--story-end-sentence", "--fault", "--log", "--live", "--config", "--import-opml", "--help",
        "--version"},
       {}},
      {"glimline-reg",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS"},
       {"--device-root", "--size", "--help", "--version"},
       {"query", "add", "delete", "export", "import"}},
  };
  for (const Page& expected : pages) {
    SCOPED_TRACE(expected.program);
    Rendered page = Render(expected.program);
    EXPECT_EQ(page.order.join(' ').toStdString(), expected.sections.join(' ').toStdString());
    ASSERT_EQ(page.sections["NAME"].size(), 1);
    EXPECT_TRUE(page.sections["NAME"][0].trimmed().startsWith(QString(expected.program) + " - "));
    EXPECT_FALSE(page.sections["SYNOPSIS"].isEmpty());
    for (const QString& line : page.sections["SYNOPSIS"])
      EXPECT_TRUE(line.trimmed().startsWith(expected.program)) << line.toStdString();
    EXPECT_FALSE(page.sections["DESCRIPTION"].isEmpty());
    for (const QString& line : page.sections["DESCRIPTION"])
      EXPECT_FALSE(line.trimmed().startsWith(expected.program)) << "a usage line out of place: " << line.toStdString();
    for (const QString& option : expected.options)
      EXPECT_TRUE(HasEntry(page.sections["OPTIONS"], option)) << option.toStdString();
    for (const QString& command : expected.commands)
      EXPECT_TRUE(HasEntry(page.sections["COMMANDS"], command)) << command.toStdString();
  }
}

}  // namespace
