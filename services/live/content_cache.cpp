/*
 * Keeps fetched answers and the coordinates found for place queries in two SQLite tables, each row
 * stamped with its fetch time. The constructor settles which database is used, and the other
 * methods then run one short SQL statement each through Statement, which binds, steps and cleans
 * up. Failures are not reported: without a database or a prepared statement, stores do nothing and
 * lookups come back empty. Age limits come from the caller as a `since` time in the same unit as
 * the stored stamps.
 */
#include "content_cache.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Written ahead and synchronised only at checkpoints: a crash can lose the last answers, never
// damage the file, and a round of many feeds costs no flush to disk per answer.
constexpr const char* JOURNAL = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
// Run at each open, so it must leave existing tables alone. The content_type column is absent here
// because Open adds it right afterwards, to a fresh table as well as an old one. StorePlace relies
// on the column order of places.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS answers (address TEXT PRIMARY KEY, kind TEXT NOT NULL, subject TEXT NOT NULL,"
    " body BLOB NOT NULL, fetched INTEGER NOT NULL, etag BLOB NOT NULL, last_modified BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS places (query TEXT PRIMARY KEY, latitude REAL NOT NULL, longitude REAL NOT NULL,"
    " fetched INTEGER NOT NULL);";
// Added to the answers of an earlier version's cache; in a newer one the column is there and
// this fails, harmlessly.
constexpr const char* ADD_CONTENT_TYPE = "ALTER TABLE answers ADD COLUMN content_type BLOB NOT NULL DEFAULT x''";

// One prepared statement, its values bound by position from 1; every value from outside is
// bound, never written into the SQL.
class Statement {
 public:
  // If preparing fails, SQLite leaves the pointer null, and Bind and Step then do nothing.
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  }
  // Finalizing null is harmless. Each statement must be gone before the database closes, since
  // sqlite3_close refuses while one is still open.
  ~Statement() { sqlite3_finalize(statement); }
  // A copy would finalize the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 dies on return. Calls are
  // chained in the order of the question marks.
  Statement& Bind(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (statement)
      sqlite3_bind_text(statement, ++bound, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // An empty array still gives a non-null pointer, so it is stored as a zero-length blob; a null
  // pointer would bind NULL and break the NOT NULL columns.
  Statement& Bind(const QByteArray& bytes) {
    if (statement)
      sqlite3_bind_blob(statement, ++bound, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(std::int64_t number) {
    if (statement) sqlite3_bind_int64(statement, ++bound, number);
    return *this;
  }
  Statement& Bind(double number) {
    if (statement) sqlite3_bind_double(statement, ++bound, number);
    return *this;
  }
  // True while there is a row to read.
  bool Step() { return statement && sqlite3_step(statement) == SQLITE_ROW; }

  // Columns count from 0, unlike parameters, and may be read only after Step returned true. The
  // text is copied, as SQLite's buffer lasts only until the next step.
  QString Text(int column) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
  }
  QByteArray Bytes(int column) const {
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                      sqlite3_column_bytes(statement, column));
  }
  std::int64_t Number(int column) const { return sqlite3_column_int64(statement, column); }
  double Real(int column) const { return sqlite3_column_double(statement, column); }

 private:
  sqlite3_stmt* statement = nullptr;
  // Never reset, so a Statement serves for a single run of its SQL.
  int bound = 0;
};

}  // namespace

// An empty path goes straight to a database in memory. Otherwise the file gets two tries, the
// second after removal, and memory is the last resort, whose contents vanish with this object.
ContentCache::ContentCache(const QString& path) {
  if (!path.isEmpty()) {
    if (Open(path)) return;
    // A damaged cache holds nothing worth keeping; its log and index go with it, lest they be
    // replayed into the new one.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    if (Open(path)) return;
  }
  Open(QStringLiteral(":memory:"));
}

ContentCache::~ContentCache() { sqlite3_close(db); }

QString ContentCache::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/glimline/services.sqlite");
}

bool ContentCache::Open(const QString& path) {
  sqlite3_close(db);
  db = nullptr;
  // Only an absolute path gets its folder made; ":memory:" does not start with a slash and so
  // leaves no trace on disk.
  if (path.startsWith(u'/')) QDir().mkpath(QFileInfo(path).absolutePath());
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
          SQLITE_OK &&
      sqlite3_busy_timeout(db, 1000) == SQLITE_OK && Execute(JOURNAL) && Execute(SCHEMA)) {
    Execute(ADD_CONTENT_TYPE);
    return true;
  }
  // SQLite can hand out a handle even when opening fails, so it is closed here, and null tells
  // Statement there is no database.
  sqlite3_close(db);
  db = nullptr;
  return false;
}

bool ContentCache::Execute(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Expired rows are deleted for good before loading, so the SELECT needs no age test. With since =
// 1000, a row fetched at 999 goes and one at 1000 stays.
std::vector<StoredAnswer> ContentCache::LoadAnswers(std::int64_t since) {
  Statement(db, "DELETE FROM answers WHERE fetched < ?").Bind(since).Step();
  std::vector<StoredAnswer> answers;
  // The column order must match both the indexes read below and the field order of StoredAnswer.
  Statement rows(db, "SELECT address, kind, subject, body, fetched, etag, last_modified, content_type FROM answers");
  while (rows.Step())
    answers.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Bytes(3), rows.Number(4), rows.Bytes(5),
                       rows.Bytes(6), rows.Bytes(7)});
  return answers;
}

// The address is the primary key, so an earlier answer for it is replaced as a whole row.
void ContentCache::StoreAnswer(const StoredAnswer& answer) {
  Statement(db,
            "INSERT OR REPLACE INTO answers (address, kind, subject, body, fetched, etag, last_modified, content_type)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .Bind(answer.address)
      .Bind(answer.kind)
      .Bind(answer.subject)
      .Bind(answer.body)
      .Bind(answer.fetched)
      .Bind(answer.etag)
      .Bind(answer.lastModified)
      .Bind(answer.contentType)
      .Step();
}

// Renews only the time, keeping body and headers; an unknown address changes nothing.
void ContentCache::ConfirmAnswer(const QString& address, std::int64_t fetched) {
  Statement(db, "UPDATE answers SET fetched = ? WHERE address = ?").Bind(fetched).Bind(address).Step();
}

void ContentCache::ForgetAnswer(const QString& address) {
  Statement(db, "DELETE FROM answers WHERE address = ?").Bind(address).Step();
}

// An expired place counts as not found but stays in the table until StorePlace overwrites it. On
// false, `place` is left untouched.
bool ContentCache::FindPlace(const QString& query, std::int64_t since, StoredPlace& place) {
  Statement row(db, "SELECT latitude, longitude FROM places WHERE query = ? AND fetched >= ?");
  if (!row.Bind(query).Bind(since).Step()) return false;
  place = {row.Real(0), row.Real(1)};
  return true;
}

void ContentCache::StorePlace(const QString& query, const StoredPlace& place, std::int64_t fetched) {
  Statement(db, "INSERT OR REPLACE INTO places VALUES (?, ?, ?, ?)")
      .Bind(query)
      .Bind(place.latitude)
      .Bind(place.longitude)
      .Bind(fetched)
      .Step();
}
