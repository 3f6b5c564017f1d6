// Test support: what has reached the registry's database file, read and written through a
// connection of its own as another process would (writes the process still holds are not
// seen).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

// Runs one statement on the file, with the value name bound as ?1 and data (if any) as ?2:
// 1 when it found a row, else the number of rows it changed; -1 when it could not run.
inline int RunOnRegistryFile(const std::string& path, int openFlags, const char* sql, const std::string& name,
                             const void* data = nullptr, int size = 0) {
  sqlite3* db = nullptr;
  int result = -1;
  if (sqlite3_open_v2(path.c_str(), &db, openFlags, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (data != nullptr) sqlite3_bind_blob(statement, 2, data, size, SQLITE_TRANSIENT);
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) result = 1;
    if (step == SQLITE_DONE) result = sqlite3_changes(db);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

// Whether a value of that name is stored in the database file at path.
inline bool IsValueInRegistryFile(const std::string& path, const std::string& name) {
  return RunOnRegistryFile(path, SQLITE_OPEN_READONLY, "SELECT 1 FROM vals WHERE name = ?1", name) == 1;
}

// Whether the database file at path holds the value by itself, without its log: read from a
// copy of the file alone.
inline bool IsValueInDatabaseFileAlone(const std::string& path, const std::string& name) {
  const std::string copy = path + ".alone";
  std::error_code error;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
  const bool found =
      !error && RunOnRegistryFile(copy, SQLITE_OPEN_READWRITE, "SELECT 1 FROM vals WHERE name = ?1", name) == 1;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(copy + suffix, error);
  return found;
}

// Changes the bytes of the stored value of that name (one the file holds already), as
// another process writing the registry would; whether it was found and changed.
inline bool ChangeValueInRegistryFile(const std::string& path, const std::string& name, const void* data, int size) {
  return RunOnRegistryFile(path, SQLITE_OPEN_READWRITE, "UPDATE vals SET data = ?2 WHERE name = ?1", name, data,
                           size) == 1;
}

// Deletes the stored value of that name, as another process writing the registry would;
// whether it was there.
inline bool DeleteValueInRegistryFile(const std::string& path, const std::string& name) {
  return RunOnRegistryFile(path, SQLITE_OPEN_READWRITE, "DELETE FROM vals WHERE name = ?1", name) == 1;
}
