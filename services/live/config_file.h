// The configuration file on disk: read only from a regular file of bounded size (a link to one
// is followed), so that a FIFO, a device or a huge file in its place is refused at once instead
// of read; written as a new file only where nothing stands yet, never through a link; replaced
// whole when it exists.
#pragma once

#include <QByteArray>
#include <QString>

constexpr qint64 CONFIG_SIZE_LIMIT = 4 * 1024 * 1024;

// Whether nothing at all stands at the path, not even a link.
bool IsConfigMissing(const QString& path);

// The bytes of the file; false, with `error` as "FILE: reason", for anything else.
bool ReadConfigFile(const QString& path, QByteArray& text, QString& error);

// Writes a new file, readable by its owner alone, making its folder if need be; refused when
// anything stands at the path, a dangling link included.
bool CreateConfigFile(const QString& path, const QByteArray& text, QString& error);

// Replaces the file (or a link's target) whole: readers see the old text or the new one.
bool ReplaceConfigFile(const QString& path, const QByteArray& text, QString& error);
