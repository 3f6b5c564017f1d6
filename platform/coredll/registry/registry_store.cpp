// Two tables: keys (each with its parent: another key's id, or the negative number of a
// root) and vals (type and blob). Names are kept with their case; a second column holds the
// upper-case form that lookups and ordering use, so names compare case-insensitively as on
// the device. Every statement binds its names and data as parameters.
#include "registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QChar>

#include <cassert>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kernel/device_root.h"
#include "registry/sqlite_statement.h"
#include "registry/wal_check.h"
#include "trace/trace.h"

namespace {

constexpr int BUSY_TIMEOUT_MILLISECONDS = 5000;
constexpr const char* LOCK_FILE = "/registry.lock";
constexpr std::size_t MAX_KEY_NAME_LENGTH = 255;

const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold));";

// A file that is not a database, or one whose pages are damaged.
bool IsDamaged(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// The upper-case form names are compared by, one code unit at a time like the device.
std::u16string Fold(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    if (!QChar::isSurrogate(c)) c = static_cast<char16_t>(QChar::toUpper(static_cast<char32_t>(c)));
  }
  return folded;
}

// A free name beside path for a file kept aside, with its reason and the time.
std::string AsideName(const std::string& path, const char* reason) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  const std::string base = path + "." + reason + "-" + stamp;
  std::string target = base;
  std::error_code error;
  for (int n = 2; std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found; ++n)
    target = base + "-" + std::to_string(n);
  return target;
}

// Moves a damaged database (and its journal files) aside, so that nothing is lost and a new
// database can take its place.
void MoveAside(const std::string& path) {
  const std::string target = AsideName(path, "corrupt");
  std::error_code error;
  std::filesystem::rename(path, target, error);
  for (const char* suffix : {"-wal", "-shm"}) {
    if (std::filesystem::exists(path + suffix, error)) std::filesystem::rename(path + suffix, target + suffix, error);
  }
  std::fprintf(stderr, "registry: %s is damaged; it is kept as %s and a new registry is started\n", path.c_str(),
               target.c_str());
}

// Copies a file to a new file of this process's own beside it (made without following
// links); the copy's name, or empty when it cannot be made.
std::string CopyBeside(const std::string& path, const std::string& target) {
  std::ifstream in(path, std::ios::binary);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (!in || fd < 0) {
    if (fd >= 0) ::close(fd);
    return {};
  }
  char buffer[1 << 16];
  bool written = true;
  while (written && in.read(buffer, sizeof buffer).gcount() > 0)
    written = ::write(fd, buffer, static_cast<size_t>(in.gcount())) == in.gcount();
  written = written && !in.bad() && ::fsync(fd) == 0;
  ::close(fd);
  if (written) return target;
  ::unlink(target.c_str());
  return {};
}

bool CanWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool IsLink(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

// Whether a link stands in place of the log or the index beside the database. SQLite would
// follow it and read or write whatever file it leads to.
bool HasLinkedCompanion(const std::string& database) { return IsLink(database + "-wal") || IsLink(database + "-shm"); }

// Mends the files SQLite keeps beside the database, while no other process uses it.
void MendCompanionFiles(const std::string& database) {
  const std::string log = database + "-wal", index = database + "-shm";
  std::error_code error;
  // A link in place of the log or the index is refused: the link itself (never what it leads
  // to) is kept aside, and SQLite starts files of its own.
  for (const std::string& companion : {log, index}) {
    if (!IsLink(companion)) continue;
    const std::string target = AsideName(companion, "link");
    std::filesystem::rename(companion, target, error);
    if (!error)
      std::fprintf(stderr, "registry: %s is a link, which is not followed; the link is kept as %s\n", companion.c_str(),
                   target.c_str());
  }
  if (std::filesystem::exists(log, error) && IsWriteAheadLogDamaged(log)) {
    const std::string kept = CopyBeside(log, AsideName(log, "damaged"));
    std::fprintf(
        stderr,
        "registry: the log %s is damaged; %s%s, and the registry goes on with what it holds before the damage\n",
        log.c_str(), kept.empty() ? "no copy could be kept" : "it is kept as ", kept.c_str());
  }
  if (std::filesystem::exists(log, error) && !CanWrite(log)) {
    // Left by another user or mode: replaced by a copy of this process's own.
    const std::string copy = CopyBeside(log, AsideName(log, "copy"));
    if (!copy.empty()) std::filesystem::rename(copy, log, error);
    if (copy.empty() || error) {
      const std::string target = AsideName(log, "stale");
      std::filesystem::rename(log, target, error);
      std::fprintf(stderr, "registry: the log %s could not be used; it is kept as %s\n", log.c_str(), target.c_str());
    }
  }
  // The index is rebuilt from the log by the next connection.
  if (std::filesystem::exists(index, error) && !CanWrite(index)) std::filesystem::remove(index, error);
}

// WAL mode, a check of the file and the tables (only the check for a database opened to be
// read alone). SQLITE_OK or the code that went wrong.
int PrepareDatabase(sqlite3* db, bool readOnly) {
  sqlite3_busy_timeout(db, BUSY_TIMEOUT_MILLISECONDS);
  // In WAL mode a commit is atomic with or without a sync per write; NORMAL syncs at
  // checkpoints, which keeps a save of many values quick.
  int code = readOnly
                 ? SQLITE_OK
                 : sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_stmt* check = nullptr;
  code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (code == SQLITE_OK) {
    code = sqlite3_step(check);
    if (code == SQLITE_ROW) {
      const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      code = verdict != nullptr && std::strcmp(verdict, "ok") == 0 ? SQLITE_OK : SQLITE_CORRUPT;
    }
  }
  sqlite3_finalize(check);
  if (code != SQLITE_OK || readOnly) return code;
  return sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr);
}

// A database this process may read but not write (in a folder or a file it cannot write) is
// opened to be read alone, so its settings still show; every write to it then fails. With no
// log beside it, it is opened as a file that nobody changes, since the index SQLite keeps for
// a log could not be made in such a folder.
bool ReadOnly(const std::string& root, const std::string& database) {
  return ::access(database.c_str(), R_OK) == 0 && (!CanWrite(root) || !CanWrite(database));
}

// With `asItStands`, a log with nothing in it counts as none: a disk that is full or fails may
// let a log be made but not the index SQLite reads it through.
int OpenDatabase(const std::string& database, bool readOnly, bool create, bool asItStands, sqlite3** db) {
  const int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI;
  if (!readOnly)
    return sqlite3_open_v2(database.c_str(), db, flags | SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0),
                           nullptr);
  std::error_code error;
  const bool logged = std::filesystem::exists(database + "-wal", error) && !HasLinkedCompanion(database) &&
                      !(asItStands && std::filesystem::file_size(database + "-wal", error) == 0 && !error);
  // The path as a file URI: every byte but letters, digits and "/-._~" percent-encoded.
  std::string uri = "file:";
  for (const unsigned char c : database) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  uri += logged ? "?mode=ro" : "?mode=ro&immutable=1";
  return sqlite3_open_v2(uri.c_str(), db, flags | SQLITE_OPEN_READONLY, nullptr);
}

// OpenDatabase and PrepareDatabase. Another process opening, closing or checkpointing the same
// file can refuse a new connection for a moment ("database is locked") without the busy wait
// applying, as when several programs start on one device root at once: the open is tried
// again for as long as a write would wait. *db is left for the caller to close.
int OpenPreparedDatabase(const std::string& database, bool readOnly, bool create, sqlite3** db,
                         bool asItStands = false) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BUSY_TIMEOUT_MILLISECONDS);
  for (;;) {
    int code = OpenDatabase(database, readOnly, create, asItStands, db);
    if (code == SQLITE_OK) code = PrepareDatabase(*db, readOnly);
    const int primary = code & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline)
      return code;
    sqlite3_close_v2(*db);
    *db = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool SameFile(const std::string& path, const struct stat& before) {
  struct stat now {};
  return stat(path.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_dev == before.st_dev;
}

// SQLite's words for a failure, with the system's where it had one ("disk I/O error: No space
// left on device").
std::string DescribeFailure(sqlite3* db, int code) {
  std::string why = db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (const int system = db ? sqlite3_system_errno(db) : 0; system != 0)
    why += std::string(": ") + std::strerror(system);
  return why;
}

bool Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  GLIMLINE_TRACE(TraceChannel::Registry, "%s failed: %s", sql, sqlite3_errmsg(db));
  return false;
}

// Calls visit for each component of a backslash-separated path (empty ones skipped) until
// it answers false. False when a component is too long to be a key name.
template <typename Visit>
bool ForEachComponent(std::u16string_view path, Visit visit) {
  while (!path.empty()) {
    const std::size_t end = std::min(path.find(u'\\'), path.size());
    const std::u16string_view component = path.substr(0, end);
    path.remove_prefix(std::min(end + 1, path.size()));
    if (component.empty()) continue;
    if (component.size() > MAX_KEY_NAME_LENGTH) return false;
    if (!visit(component)) break;
  }
  return true;
}

// Held writes still open when the process ends are made durable, and the log is copied into
// the database file.
void CloseAtExit() {
  RegistryStore& store = RegistryStore::Get();
  std::lock_guard guard(store.lock);
  store.Close();
}

}  // namespace

// One write: a transaction of its own, or a savepoint inside the transaction already open
// (held writes, RunTransaction). Rolled back unless Commit succeeds.
class WriteScope {
 public:
  explicit WriteScope(RegistryStore& store) : store(store), db(store.db) {
    assert(db != nullptr);
    if (store.heldGroup != 0 && !store.heldOpen && sqlite3_get_autocommit(db) != 0)
      store.heldOpen = Execute(db, "BEGIN IMMEDIATE");
    nested = sqlite3_get_autocommit(db) == 0;
    begun = Execute(db, nested ? "SAVEPOINT write" : "BEGIN IMMEDIATE");
    if (!begun) store.NoteWriteFailure();
  }
  ~WriteScope() {
    if (!begun) return;
    store.NoteWriteFailure();
    Execute(db, nested ? "ROLLBACK TO write; RELEASE write" : "ROLLBACK");
  }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  bool Begun() const { return begun; }
  LONG Commit() {
    if (!begun || !Execute(db, nested ? "RELEASE write" : "COMMIT")) return ERROR_ACCESS_DENIED;
    begun = false;
    return ERROR_SUCCESS;
  }

 private:
  RegistryStore& store;
  sqlite3* db;
  bool nested = false;
  bool begun = false;
};

RegistryStore& RegistryStore::Get() {
  static RegistryStore* store = [] {
    std::atexit(CloseAtExit);
    return new RegistryStore;
  }();
  return *store;
}

void RegistryStore::Close() {
  if (db != nullptr) {
    CommitHeldWrites();
    Checkpoint();
    sqlite3_close_v2(db);  // the last connection of all also removes the log
    db = nullptr;
  }
  if (lockFile >= 0) ::close(lockFile);
  lockFile = -1;
}

void RegistryStore::Checkpoint() {
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void RegistryStore::TakeLock(const std::string& root, const std::string& database) {
  if (lockFile >= 0) return;
  lockFile = ::open((root + LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (lockFile < 0) lockFile = ::open((root + LOCK_FILE).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lockFile < 0) return;
  if (::flock(lockFile, LOCK_EX | LOCK_NB) == 0) MendCompanionFiles(database);
  ::flock(lockFile, LOCK_SH);
}

bool RegistryStore::Open(bool forWrite) {
  const std::string root = GetDeviceRoot();
  const std::string wanted = root + "/registry.db";
  if (db != nullptr && wanted != path) Close();
  if (db != nullptr) return true;
  std::error_code error;
  bool movedAside = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat before {};
    if (stat(wanted.c_str(), &before) != 0) {
      if (!forWrite) return false;
      std::filesystem::create_directories(root, error);
    }
    TakeLock(root, wanted);
    // A link beside the database that could not be set aside (another process uses the
    // database, or the folder cannot be written) is never followed: the database file alone
    // is read, and writes fail.
    const bool linked = HasLinkedCompanion(wanted);
    if (linked && !linkSaid)
      std::fprintf(stderr,
                   "registry: a link stands beside %s in place of its log or index; it is not followed, and "
                   "the registry is only read until it is gone\n",
                   wanted.c_str());
    linkSaid = linked;
    const bool readOnly = linked || ReadOnly(root, wanted);
    sqlite3* opened = nullptr;
    const int code = OpenPreparedDatabase(wanted, readOnly, forWrite, &opened);
    if (code == SQLITE_OK) {
      if (wanted != path || movedAside) ++generation;
      db = opened;
      path = wanted;
      NoteState(readOnly ? RegistryState::ReadOnly : RegistryState::Usable,
                readOnly ? (linked ? "a link stands beside it" : "no permission to write it") : "");
      return true;
    }
    const std::string why = DescribeFailure(opened, code);
    GLIMLINE_TRACE(TraceChannel::Registry, "cannot open %s%s: %s", wanted.c_str(), readOnly ? " to read" : "",
                   why.c_str());
    sqlite3_close_v2(opened);
    opened = nullptr;
    // A database that a full or failing disk keeps from being opened to be written is read
    // alone, as it stands: nothing is written over it.
    if (!readOnly && !IsDamaged(code) && ::access(wanted.c_str(), R_OK) == 0 &&
        OpenPreparedDatabase(wanted, true, false, &opened, true) == SQLITE_OK) {
      if (wanted != path) ++generation;
      db = opened;
      path = wanted;
      NoteState(RegistryState::ReadOnly, why);
      return true;
    }
    sqlite3_close_v2(opened);
    if (lockFile >= 0) ::close(lockFile);
    lockFile = -1;
    if (!IsDamaged(code) || readOnly) {
      NoteState(RegistryState::Unreadable, why);
      return false;
    }
    // Another process may have moved it aside and started a new one meanwhile.
    if (SameFile(wanted, before)) MoveAside(wanted);
    movedAside = true;
    forWrite = true;
  }
  return false;
}

bool RegistryStore::KeyExists(KeyId id) {
  if (id < 0) return true;
  Statement select(db, "SELECT 1 FROM keys WHERE id = ?");
  return select.Id(1, id).Step() == SQLITE_ROW;
}

KeyId RegistryStore::FindPath(KeyId start, std::u16string_view keyPath) {
  KeyId id = start;
  const bool valid = ForEachComponent(keyPath, [&](std::u16string_view name) {
    Statement select(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    id = select.Id(1, id).Text(2, Fold(name)).Step() == SQLITE_ROW ? select.ColumnId(0) : 0;
    return id != 0;
  });
  return valid ? id : 0;
}

LONG RegistryStore::CreatePath(KeyId start, std::u16string_view keyPath, KeyId* id, bool* created) {
  WriteScope write(*this);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  if (!KeyExists(start)) return ERROR_FILE_NOT_FOUND;
  *id = start;
  bool failed = false;
  const bool valid = ForEachComponent(keyPath, [&](std::u16string_view name) {
    const KeyId child = FindPath(*id, name);
    *created = child == 0;
    if (!*created) {
      *id = child;
      return true;
    }
    Statement insert(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
    if (!insert.Id(1, *id).Text(2, name).Text(3, Fold(name)).Run()) {
      failed = true;
      return false;
    }
    *id = sqlite3_last_insert_rowid(db);
    return true;
  });
  if (!valid) return ERROR_INVALID_PARAMETER;
  if (failed) return ERROR_ACCESS_DENIED;
  return write.Commit();
}

LONG RegistryStore::DeleteTree(KeyId start, std::u16string_view keyPath) {
  WriteScope write(*this);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  const KeyId id = FindPath(start, keyPath);
  if (id <= 0) return ERROR_FILE_NOT_FOUND;
  Statement removeValues(db,
                         "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree"
                         " ON keys.parent = tree.id) DELETE FROM vals WHERE key IN tree");
  Statement removeKeys(db,
                       "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree"
                       " ON keys.parent = tree.id) DELETE FROM keys WHERE id IN tree");
  if (!removeValues.Id(1, id).Run() || !removeKeys.Id(1, id).Run()) return ERROR_ACCESS_DENIED;
  return write.Commit();
}

std::optional<StoredValue> RegistryStore::ReadValue(KeyId key, std::u16string_view name) {
  Statement select(db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
  if (select.Id(1, key).Text(2, Fold(name)).Step() != SQLITE_ROW) return std::nullopt;
  const BYTE* data = select.ColumnBlob(1);
  return StoredValue{{}, static_cast<DWORD>(select.ColumnId(0)), {data, data + select.ColumnBytes(1)}};
}

LONG RegistryStore::WriteValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  WriteScope write(*this);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  if (!KeyExists(key)) return ERROR_FILE_NOT_FOUND;
  Statement upsert(db,
                   "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                   " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!upsert.Id(1, key).Text(2, name).Text(3, Fold(name)).Id(4, type).Blob(5, data, size).Run())
    return ERROR_ACCESS_DENIED;
  return write.Commit();
}

LONG RegistryStore::DeleteValue(KeyId key, std::u16string_view name) {
  WriteScope write(*this);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  Statement remove(db, "DELETE FROM vals WHERE key = ? AND fold = ?");
  if (!remove.Id(1, key).Text(2, Fold(name)).Run()) return ERROR_ACCESS_DENIED;
  if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
  return write.Commit();
}

std::optional<std::u16string> RegistryStore::ChildNameAt(KeyId key, DWORD index) {
  Statement select(db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
  if (select.Id(1, key).Id(2, index).Step() != SQLITE_ROW) return std::nullopt;
  return std::u16string(select.ColumnText(0));
}

std::optional<StoredValue> RegistryStore::ValueAt(KeyId key, DWORD index) {
  Statement select(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY fold LIMIT 1 OFFSET ?");
  if (select.Id(1, key).Id(2, index).Step() != SQLITE_ROW) return std::nullopt;
  const BYTE* data = select.ColumnBlob(2);
  return StoredValue{std::u16string(select.ColumnText(0)),
                     static_cast<DWORD>(select.ColumnId(1)),
                     {data, data + select.ColumnBytes(2)}};
}

LONG RegistryStore::CommitHeldWrites() {
  heldGroup = 0;
  if (!heldOpen) return ERROR_SUCCESS;
  heldOpen = false;
  if (Execute(db, "COMMIT")) {
    // A save of many values reaches the database file at once, not only its log.
    Checkpoint();
    return ERROR_SUCCESS;
  }
  NoteWriteFailure();
  Execute(db, "ROLLBACK");
  return ERROR_ACCESS_DENIED;
}

void RegistryStore::NoteState(RegistryState now, std::string problem) {
  state = now;
  stateProblem = std::move(problem);
}

void RegistryStore::NoteWriteFailure() {
  const int code = sqlite3_errcode(db) & 0xFF;
  if (code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN)
    NoteState(RegistryState::ReadOnly, DescribeFailure(db, code));
}

LONG RegistryStore::RunTransaction(const std::function<bool()>& writes) {
  WriteScope write(*this);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  if (!writes()) return ERROR_INVALID_PARAMETER;
  return write.Commit();
}
