// The device registry on SQLite. Two tables: keys (each with its parent: another key's id,
// or the negative number of a root such as HKEY_LOCAL_MACHINE) and values (type and blob).
// Names are kept with their case; a second column holds the upper-case form that lookups
// and ordering use, so names compare case-insensitively as on the device. Every statement
// binds its names and data as parameters. The connection is opened at the first call and
// kept; a read never creates the database, a write does.
#include "coredll/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QChar>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "coredll/device_root.h"

// An open key: the id of its row, and the database file it belongs to.
struct HKEY__ {
  std::int64_t keyId;
  std::uint64_t generation;
};

namespace {

constexpr int kBusyTimeoutMilliseconds = 5000;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::uintptr_t kFirstRoot = 0x80000000;
constexpr std::uintptr_t kLastRoot = 0x80000002;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold));";

struct Registry {
  std::recursive_mutex lock;
  sqlite3* db = nullptr;
  std::string path;
  // Bumped when another database file is opened, so that handles into the previous one are
  // recognised as stale.
  std::uint64_t generation = 0;
  std::unordered_set<HKEY> handles;
};

// Never destroyed: settings may still be saved while the process runs its exit handlers.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// A file that is not a database, or one whose pages are damaged.
bool IsDamaged(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// A prepared statement that is finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Id(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  Statement& Text(int index, std::u16string_view text) {
    sqlite3_bind_text16(statement_, index, text.empty() ? u"" : text.data(),
                        static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int index, const BYTE* data, DWORD size) {
    if (size == 0)
      sqlite3_bind_zeroblob(statement_, index, 0);
    else
      sqlite3_bind_blob(statement_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    if (statement_ == nullptr) return code_;
    code_ = sqlite3_step(statement_);
    return code_;
  }
  bool Run() { return Step() == SQLITE_DONE; }
  std::int64_t ColumnId(int column) const { return sqlite3_column_int64(statement_, column); }
  std::u16string_view ColumnText(int column) const {
    const void* text = sqlite3_column_text16(statement_, column);
    const int bytes = sqlite3_column_bytes16(statement_, column);
    return text ? std::u16string_view(static_cast<const char16_t*>(text), bytes / sizeof(char16_t))
                : std::u16string_view();
  }
  const BYTE* ColumnBlob(int column) const { return static_cast<const BYTE*>(sqlite3_column_blob(statement_, column)); }
  DWORD ColumnBytes(int column) const { return static_cast<DWORD>(sqlite3_column_bytes(statement_, column)); }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

// A write: an immediate transaction, or a savepoint inside a transaction already open.
// Rolled back unless Commit succeeds.
class WriteScope {
 public:
  explicit WriteScope(sqlite3* db) : db_(db), nested_(sqlite3_get_autocommit(db) == 0) {
    begun_ = sqlite3_exec(db_, nested_ ? "SAVEPOINT write" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteScope() {
    if (!begun_) return;
    sqlite3_exec(db_, nested_ ? "ROLLBACK TO write; RELEASE write" : "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  bool Begun() const { return begun_; }
  bool Commit() {
    if (!begun_) return false;
    if (sqlite3_exec(db_, nested_ ? "RELEASE write" : "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    begun_ = false;
    return true;
  }

 private:
  sqlite3* db_;
  bool nested_;
  bool begun_ = false;
};

std::u16string_view NameOf(const WCHAR* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// The upper-case form names are compared by, one code unit at a time like the device.
std::u16string Fold(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    if (!QChar::isSurrogate(c)) c = static_cast<char16_t>(QChar::toUpper(static_cast<char32_t>(c)));
  }
  return folded;
}

// Moves a damaged database (and its journal files) aside under a name with the time, so
// that nothing is lost and a new database can take its place.
void MoveAside(const std::string& path) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  std::string target = path + ".corrupt-" + stamp;
  std::error_code error;
  for (int n = 2; std::filesystem::exists(target, error); ++n)
    target = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  std::filesystem::rename(path, target, error);
  for (const char* suffix : {"-wal", "-shm"}) {
    if (std::filesystem::exists(path + suffix, error)) std::filesystem::rename(path + suffix, target + suffix, error);
  }
}

// WAL mode, a check of the file and the tables. SQLITE_OK or the code that went wrong.
int PrepareDatabase(sqlite3* db) {
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  // In WAL mode a commit is atomic with or without a sync per write; NORMAL syncs at
  // checkpoints, which keeps a save of many values quick.
  int code = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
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
  if (code != SQLITE_OK) return code;
  return sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
}

bool SameFile(const std::string& path, const struct stat& before) {
  struct stat now {};
  return stat(path.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_dev == before.st_dev;
}

void CloseDatabase(Registry& registry) {
  sqlite3_close_v2(registry.db);
  registry.db = nullptr;
}

// The connection to the device root's database, opened if needed; null when there is none
// to read (no file, unreadable) or it cannot be created for a write.
sqlite3* OpenDatabase(Registry& registry, bool forWrite) {
  const std::string root = GetDeviceRoot();
  const std::string path = root + "/registry.db";
  if (registry.db != nullptr && path != registry.path) CloseDatabase(registry);
  if (registry.db != nullptr) return registry.db;
  std::error_code error;
  bool movedAside = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) {
      if (!forWrite) return nullptr;
      std::filesystem::create_directories(root, error);
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | (forWrite ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (code == SQLITE_OK) code = PrepareDatabase(db);
    if (code == SQLITE_OK) {
      if (path != registry.path || movedAside) ++registry.generation;
      registry.db = db;
      registry.path = path;
      return db;
    }
    sqlite3_close_v2(db);
    if (!IsDamaged(code)) return nullptr;
    // Another process may have moved it aside and started a new one meanwhile.
    if (SameFile(path, before)) MoveAside(path);
    movedAside = true;
    forWrite = true;
  }
  return nullptr;
}

std::int64_t RootId(HKEY key) {
  return -1 - static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(key) - kFirstRoot);
}

bool IsRoot(HKEY key) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  return value >= kFirstRoot && value <= kLastRoot;
}

// The key id behind a handle, or ERROR_INVALID_HANDLE.
LONG ResolveHandle(Registry& registry, HKEY key, std::int64_t* id) {
  if (IsRoot(key)) {
    *id = RootId(key);
    return ERROR_SUCCESS;
  }
  if (key == nullptr || registry.handles.count(key) == 0 || key->generation != registry.generation)
    return ERROR_INVALID_HANDLE;
  *id = key->keyId;
  return ERROR_SUCCESS;
}

bool KeyExists(Registry& registry, std::int64_t id) {
  if (id < 0) return true;
  Statement select(registry.db, "SELECT 1 FROM keys WHERE id = ?");
  return select.Id(1, id).Step() == SQLITE_ROW;
}

// The child of parent with the given name, 0 when there is none.
std::int64_t FindChild(Registry& registry, std::int64_t parent, std::u16string_view name) {
  Statement select(registry.db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
  const std::u16string folded = Fold(name);
  return select.Id(1, parent).Text(2, folded).Step() == SQLITE_ROW ? select.ColumnId(0) : 0;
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
    if (component.size() > kMaxKeyNameLength) return false;
    if (!visit(component)) break;
  }
  return true;
}

// Follows a path of existing keys below start; 0 when one is missing.
std::int64_t FindPath(Registry& registry, std::int64_t start, std::u16string_view path) {
  std::int64_t id = start;
  if (!ForEachComponent(path, [&](std::u16string_view name) { return (id = FindChild(registry, id, name)) != 0; }))
    return 0;
  return id;
}

HKEY NewHandle(Registry& registry, std::int64_t id) {
  HKEY handle = new (std::nothrow) HKEY__{id, registry.generation};
  if (handle != nullptr) registry.handles.insert(handle);
  return handle;
}

// Copies a name into a caller's buffer under the enumeration rules of the header.
LONG CopyName(std::u16string_view name, WCHAR* buffer, DWORD* capacity) {
  if (buffer == nullptr || capacity == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *capacity) {
    *capacity = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *capacity = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, false);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (IsRoot(key) && NameOf(subKey).find_first_not_of(u'\\') == std::u16string_view::npos) {
    *result = key;
    return ERROR_SUCCESS;
  }
  if (db == nullptr) return ERROR_FILE_NOT_FOUND;
  id = FindPath(registry, id, NameOf(subKey));
  if (id == 0 || !KeyExists(registry, id)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(registry, id);
  return *result ? ERROR_SUCCESS : ERROR_OUTOFMEMORY;
}

LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, SECURITY_ATTRIBUTES*, HKEY* result,
                     DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, true);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (db == nullptr) return ERROR_ACCESS_DENIED;
  WriteScope write(db);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  if (!KeyExists(registry, id)) return ERROR_FILE_NOT_FOUND;
  bool created = false;
  bool failed = false;
  const bool valid = ForEachComponent(NameOf(subKey), [&](std::u16string_view name) {
    const std::int64_t child = FindChild(registry, id, name);
    created = child == 0;
    if (!created) {
      id = child;
      return true;
    }
    Statement insert(registry.db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
    if (!insert.Id(1, id).Text(2, name).Text(3, Fold(name)).Run()) {
      failed = true;
      return false;
    }
    id = sqlite3_last_insert_rowid(db);
    return true;
  });
  if (!valid) return ERROR_INVALID_PARAMETER;
  if (failed || !write.Commit()) return ERROR_ACCESS_DENIED;
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  if (IsRoot(key) && id < 0) {
    *result = key;
    return ERROR_SUCCESS;
  }
  *result = NewHandle(registry, id);
  return *result ? ERROR_SUCCESS : ERROR_OUTOFMEMORY;
}

LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, false);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (db == nullptr) return ERROR_FILE_NOT_FOUND;
  Statement select(registry.db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
  if (select.Id(1, id).Text(2, Fold(NameOf(valueName))).Step() != SQLITE_ROW) return ERROR_FILE_NOT_FOUND;
  const DWORD size = select.ColumnBytes(1);
  if (type != nullptr) *type = static_cast<DWORD>(select.ColumnId(0));
  if (data != nullptr && size > *dataSize) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && size > 0) std::memcpy(data, select.ColumnBlob(1), size);
  if (dataSize != nullptr) *dataSize = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const WCHAR* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, true);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (db == nullptr) return ERROR_ACCESS_DENIED;
  WriteScope write(db);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  if (!KeyExists(registry, id)) return ERROR_FILE_NOT_FOUND;
  // A value written again under another case keeps the name it was first stored with.
  Statement upsert(registry.db,
                   "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                   " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  const std::u16string_view name = NameOf(valueName);
  if (!upsert.Id(1, id).Text(2, name).Text(3, Fold(name)).Id(4, type).Blob(5, data, dataSize).Run())
    return ERROR_ACCESS_DENIED;
  return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueW(HKEY key, const WCHAR* valueName) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, false);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (db == nullptr) return ERROR_FILE_NOT_FOUND;
  WriteScope write(db);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  Statement remove(registry.db, "DELETE FROM vals WHERE key = ? AND fold = ?");
  if (!remove.Id(1, id).Text(2, Fold(NameOf(valueName))).Run()) return ERROR_ACCESS_DENIED;
  if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
  return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteKeyW(HKEY key, const WCHAR* subKey) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, false);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (NameOf(subKey).find_first_not_of(u'\\') == std::u16string_view::npos) return ERROR_INVALID_PARAMETER;
  if (db == nullptr) return ERROR_FILE_NOT_FOUND;
  WriteScope write(db);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  id = FindPath(registry, id, NameOf(subKey));
  if (id <= 0) return ERROR_FILE_NOT_FOUND;
  Statement removeValues(registry.db,
                         "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree"
                         " ON keys.parent = tree.id) DELETE FROM vals WHERE key IN tree");
  Statement removeKeys(registry.db,
                       "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree"
                       " ON keys.parent = tree.id) DELETE FROM keys WHERE id IN tree");
  if (!removeValues.Id(1, id).Run() || !removeKeys.Id(1, id).Run()) return ERROR_ACCESS_DENIED;
  return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD*, WCHAR* className, DWORD* classLength,
                   void*) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, false);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (db == nullptr) return ERROR_NO_MORE_ITEMS;
  Statement select(registry.db, "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
  if (select.Id(1, id).Id(2, index).Step() != SQLITE_ROW) return ERROR_NO_MORE_ITEMS;
  const LONG copied = CopyName(select.ColumnText(0), name, nameLength);
  if (copied == ERROR_SUCCESS && className != nullptr && classLength != nullptr && *classLength > 0) {
    className[0] = u'\0';
    *classLength = 0;
  }
  return copied;
}

LONG RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, false);
  std::int64_t id = 0;
  const LONG status = ResolveHandle(registry, key, &id);
  if (status != ERROR_SUCCESS) return status;
  if (db == nullptr) return ERROR_NO_MORE_ITEMS;
  Statement select(registry.db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY fold LIMIT 1 OFFSET ?");
  if (select.Id(1, id).Id(2, index).Step() != SQLITE_ROW) return ERROR_NO_MORE_ITEMS;
  const DWORD size = select.ColumnBytes(2);
  if (type != nullptr) *type = static_cast<DWORD>(select.ColumnId(1));
  if (data != nullptr && size > *dataSize) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  const LONG copied = CopyName(select.ColumnText(0), name, nameLength);
  if (copied != ERROR_SUCCESS) return copied;
  if (data != nullptr && size > 0) std::memcpy(data, select.ColumnBlob(2), size);
  if (dataSize != nullptr) *dataSize = size;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (IsRoot(key)) return ERROR_SUCCESS;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  if (key == nullptr || registry.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RunRegistryTransaction(const std::function<bool()>& writes) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  sqlite3* db = OpenDatabase(registry, true);
  if (db == nullptr) return ERROR_ACCESS_DENIED;
  WriteScope write(db);
  if (!write.Begun()) return ERROR_ACCESS_DENIED;
  if (!writes()) return ERROR_INVALID_PARAMETER;
  return write.Commit() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
