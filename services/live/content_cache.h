// What the live content keeps across restarts, in an SQLite database under the XDG cache
// folder: the last good answer of each upstream address, with the validators for asking it
// again conditionally, and the places found for ZIP codes. A cache that turns out damaged is
// started afresh; without a path, or failing that, it is kept in memory for this run only.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct sqlite3;

struct StoredAnswer {
  QString address;
  QString kind;     // "news", "quote" or "forecast"
  QString subject;  // the category, symbol or ZIP code it answers for
  QByteArray body;
  std::int64_t fetched = 0;  // Unix seconds when it was last confirmed
  QByteArray etag;
  QByteArray lastModified;
  QByteArray contentType;  // which may name the body's encoding
};

struct StoredPlace {
  double latitude = 0;
  double longitude = 0;
};

class ContentCache {
 public:
  explicit ContentCache(const QString& path);
  ~ContentCache();
  ContentCache(const ContentCache&) = delete;
  ContentCache& operator=(const ContentCache&) = delete;

  static QString DefaultPath();

  // Answers confirmed at `since` or later; older ones are removed.
  std::vector<StoredAnswer> LoadAnswers(std::int64_t since);
  void StoreAnswer(const StoredAnswer& answer);
  // The answer of the address was confirmed unchanged at `fetched`.
  void ConfirmAnswer(const QString& address, std::int64_t fetched);
  void ForgetAnswer(const QString& address);

  // A place found at `since` or later.
  bool FindPlace(const QString& query, std::int64_t since, StoredPlace& place);
  void StorePlace(const QString& query, const StoredPlace& place, std::int64_t fetched);

 private:
  bool Open(const QString& path);
  bool Execute(const char* sql);

  sqlite3* db = nullptr;
};
