// The installation: `cmake --install` into a temporary prefix, then the installed Today screen
// runs against the installed page services with everything it loads taken from the prefix.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The libraries of ours that a process has loaded, from its memory map.
QStringList LoadedLibraries(qint64 pid) {
  // The kernel writes one mapping per line with the file's path at its end, and a library usually
  // has several mappings, which is why the loop drops repeats. A process that has already gone
  // gives an empty list.
  QFile maps(QString("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  QStringList libraries;
  // Anchored at the line's end, so capture 1 is the full path, as in
  // "/tmp/x/lib/glimline/libcoredll.so"; a system library such as libc.so.6 does not match.
  const QRegularExpression ours(R"((/\S*/lib(glimLine|coredll|ole32|urlmon|aygshell|commctrl|commdlg)\.so)$)");
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QRegularExpressionMatch match = ours.match(QString::fromUtf8(line));
    if (match.hasMatch() && !libraries.contains(match.captured(1))) libraries << match.captured(1);
  }
  return libraries;
}

// The names a library exports, demangled, one per line (from its dynamic symbol table).
QString DynamicSymbols(const QString& library) {
  // Text comes back only if nm ends within 30 seconds with exit code 0; otherwise the result is
  // empty.
  QProcess nm;
  nm.start("nm", {"--dynamic", "--defined-only", "--demangle", library});
  if (!nm.waitForFinished(30000) || nm.exitCode() != 0) return {};
  return QString::fromUtf8(nm.readAllStandardOutput());
}

TEST(Installation, InstalledTodayScreenRunsFromThePrefixAgainstTheInstalledServices) {
  QTemporaryDir prefix, deviceRoot;
  QProcess install;
  // `cmake --install` copies what is already built and builds nothing itself, so BUILD_FOLDER must
  // hold a finished build.
  install.start(CMAKE_PROGRAM, {"--install", BUILD_FOLDER, "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  const QDir installed(prefix.path());
  for (const char* file :
       {"bin/glimline-today", "bin/glimline-services", "bin/glimline-reg", "share/applications/glimline-today.desktop",
        "share/glimline/autostart/glimline-strip.desktop", "share/icons/hicolor/48x48/apps/glimline.png",
        "share/man/man1/glimline-today.1", "share/man/man1/glimline-services.1", "share/man/man1/glimline-reg.1"})
    EXPECT_TRUE(installed.exists(file)) << file;
  // The installed device libraries export their device API and host hooks, and none of the
  // hooks only the tests use.
  const QString libraries = installed.filePath("lib/glimline/");
  const QString coredllSymbols = DynamicSymbols(libraries + "libcoredll.so");
  // These two positive checks also show that nm gave real output, without which the absence checks
  // on the same text below would mean nothing.
  EXPECT_TRUE(coredllSymbols.contains("RegOpenKeyExW")) << coredllSymbols.left(200).toStdString();
  EXPECT_TRUE(coredllSymbols.contains("SetDeviceRoot"));
  for (const char* hook : {"InjectTap", "OverrideLocalTime", "SetMemInfoPath", "SetAccessibleEventHook",
                           "SetDebugOutputCapture", "SetLaunchHook", "RegisterStaticModule"})
    EXPECT_FALSE(coredllSymbols.contains(hook)) << hook;
  EXPECT_FALSE(DynamicSymbols(libraries + "liburlmon.so").contains("SetDownloadTimeouts"));
  EXPECT_FALSE(DynamicSymbols(libraries + "libole32.so").contains("CoIsInitialized"));
  EXPECT_TRUE(DynamicSymbols(libraries + "libole32.so").contains("CoRegisterUninitializeHandler"));

  QFile unit(installed.filePath("lib/systemd/user/glimline-services.service"));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QByteArray unitText = unit.readAll();
  // The newline in the expected text makes --live the last argument, and the path must be the one
  // under this prefix.
  EXPECT_TRUE(unitText.contains(("ExecStart=" + installed.filePath("bin/glimline-services") + " --live\n").toUtf8()));
  EXPECT_FALSE(unitText.contains("--control"));

  QProcess services;
  // Port 0 leaves the choice of a free port to the system, so parallel runs do not collide. The
  // first line printed is the port; text that is no number becomes 0 and stops the test below.
  services.start(installed.filePath("bin/glimline-services"), {"--port", "0"});
  ASSERT_TRUE(services.waitForReadyRead(30000));
  const int port = services.readLine().trimmed().toInt();
  ASSERT_GT(port, 0);

  QProcess today;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GLIMLINE_SERVICE_HOST", QString("127.0.0.1:%1").arg(port));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // With this variable set, the loader could take libraries from elsewhere, such as a build
  // folder, and the check of the loaded paths would not test the installation.
  environment.remove("LD_LIBRARY_PATH");
  today.setProcessEnvironment(environment);
  today.start(installed.filePath("bin/glimline-today"),
              {"--seconds", "3", "--lines", "--device-root", deviceRoot.path()});
  ASSERT_TRUE(today.waitForStarted());
  QStringList loaded;
  // The memory map exists only while the process runs, so it is sampled now: up to 50 tries 50 ms
  // apart, about 2.5 seconds, within the 3 seconds the screen is told to run.
  for (int i = 0; i < 50 && !loaded.join(' ').contains("libglimLine.so"); ++i) {
    QThread::msleep(50);
    loaded = LoadedLibraries(today.processId());
  }
  // The screen finishes before the services are stopped, since it reads its pages from them.
  ASSERT_TRUE(today.waitForFinished(60000));
  services.terminate();
  services.waitForFinished(10000);

  EXPECT_EQ(today.exitCode(), 0) << today.readAllStandardError().toStdString();
  EXPECT_TRUE(loaded.join(' ').contains("libglimLine.so")) << loaded.join(' ').toStdString();
  // The memory map holds paths with symbolic links resolved, so the prefix is resolved too. The
  // added slash keeps a sibling such as "/tmp/ab" from passing for "/tmp/a".
  for (const QString& library : loaded)
    EXPECT_TRUE(library.startsWith(QDir(prefix.path()).canonicalPath() + "/")) << library.toStdString();
  EXPECT_TRUE(QString::fromUtf8(today.readAllStandardOutput()).contains(QRegularExpression(R"(Memory Usage: \d+%)")));
}

}  // namespace
