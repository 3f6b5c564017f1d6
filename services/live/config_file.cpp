#include "config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

namespace {

QString Refusal(const QString& path, const QString& verb, const QString& reason) {
  return QStringLiteral("%1: cannot be %2: %3").arg(path, verb, reason);
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

bool IsConfigMissing(const QString& path) {
  struct stat info {};
  return lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

bool ReadConfigFile(const QString& path, QByteArray& text, QString& error) {
  // Opened without blocking: a FIFO opens at once, and is then refused as no regular file.
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = Refusal(path, QStringLiteral("read"), SystemReason(errno));
    return false;
  }
  struct stat info {};
  bool read = fstat(fd, &info) == 0;
  if (!read) {
    error = Refusal(path, QStringLiteral("read"), SystemReason(errno));
  } else if (!S_ISREG(info.st_mode)) {
    error = Refusal(path, QStringLiteral("read"), QStringLiteral("not a regular file"));
    read = false;
  } else {
    // Read up to one byte past the limit, so that a file that grew meanwhile is refused too.
    text.resize(CONFIG_SIZE_LIMIT + 1);
    qint64 size = 0;
    for (ssize_t got = 1; got > 0 && size < text.size(); size += got) {
      got = ::read(fd, text.data() + size, text.size() - size);
      if (got < 0) {
        error = Refusal(path, QStringLiteral("read"), SystemReason(errno));
        read = false;
        break;
      }
    }
    text.truncate(size);
    if (read && size > CONFIG_SIZE_LIMIT) {
      error = Refusal(path, QStringLiteral("read"), QStringLiteral("larger than %1 bytes").arg(CONFIG_SIZE_LIMIT));
      read = false;
    }
  }
  close(fd);
  if (!read) text.clear();
  return read;
}

bool CreateConfigFile(const QString& path, const QByteArray& text, QString& error) {
  const QString folder = QFileInfo(path).absolutePath();
  QDir().mkpath(folder);
  // Written whole beside it under a name of its own, then linked into place: the link fails
  // when anything, a dangling link too, took the name meanwhile.
  QTemporaryFile written(folder + QStringLiteral("/.services.conf.XXXXXX"));
  if (!written.open() || written.write(text) != text.size() || !written.flush()) {
    error = Refusal(path, QStringLiteral("written"), written.errorString());
    return false;
  }
  if (link(QFile::encodeName(written.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
    error = Refusal(path, QStringLiteral("written"), SystemReason(errno));
    return false;
  }
  return true;
}

bool ReplaceConfigFile(const QString& path, const QByteArray& text, QString& error) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return true;
  error = Refusal(path, QStringLiteral("written"), file.errorString());
  return false;
}
