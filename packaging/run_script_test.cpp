// ./glimline run: after a normal quit (here --seconds) it exits 0, the services it started are
// gone and nothing of it is left in the temporary folder. The script builds and runs
// build/default, so the test runs only in that build.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

TEST(RunScript, ANormalQuitExitsZeroAndLeavesNothingBehind) {
  if (QDir(BUILD_FOLDER).canonicalPath() != QDir(SOURCE_FOLDER "/build/default").canonicalPath())
    GTEST_SKIP() << "skipped: ./glimline runs build/default, and this is another build";
  QTemporaryDir temporary, runtime, root;
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", temporary.path());
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  run.setProcessEnvironment(environment);
  run.start(SOURCE_FOLDER "/glimline", {"run", "--seconds", "2", "--device-root", root.path()});
  ASSERT_TRUE(run.waitForFinished(300000));
  const QString out = QString::fromUtf8(run.readAllStandardOutput());
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << out.toStdString() << run.readAllStandardError().toStdString();

  EXPECT_TRUE(QDir(temporary.path()).isEmpty())
      << QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
  const QRegularExpressionMatch services = QRegularExpression(R"(Page services on 127\.0\.0\.1:(\d+))").match(out);
  ASSERT_TRUE(services.hasMatch()) << out.toStdString();
  QTcpSocket probe;
  probe.connectToHost("127.0.0.1", services.captured(1).toUShort());
  EXPECT_FALSE(probe.waitForConnected(2000)) << "the services still listen";
}

}  // namespace
