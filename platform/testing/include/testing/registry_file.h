// Test support: what has reached the registry's database file, read and written through a
// connection of its own as another process would (writes the process still holds are not
// seen).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

// Whether a value of that name is stored in the database file at path.
inline bool IsValueInRegistryFile(const std::string& path, const std::string& name) {
  sqlite3* db = nullptr;
  bool found = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM vals WHERE name = ?", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    found = sqlite3_step(select) == SQLITE_ROW;
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return found;
}

// Whether the database file at path holds the value by itself, without its log: read from a
// copy of the file alone.
inline bool IsValueInDatabaseFileAlone(const std::string& path, const std::string& name) {
  const std::string copy = path + ".alone";
  std::error_code error;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
  bool found = false;
  sqlite3* db = nullptr;
  if (!error && sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM vals WHERE name = ?", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    found = sqlite3_step(select) == SQLITE_ROW;
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(copy + suffix, error);
  return found;
}

// Changes the bytes of the stored value of that name (one the file holds already), as
// another process writing the registry would; whether it was found and changed.
inline bool ChangeValueInRegistryFile(const std::string& path, const std::string& name, const void* data, int size) {
  sqlite3* db = nullptr;
  bool changed = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE vals SET data = ? WHERE name = ?", -1, &update, nullptr);
    sqlite3_bind_blob(update, 1, data, size, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    changed = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(update);
  }
  sqlite3_close(db);
  return changed;
}

// Deletes the stored value of that name, as another process writing the registry would;
// whether it was there.
inline bool DeleteValueInRegistryFile(const std::string& path, const std::string& name) {
  sqlite3* db = nullptr;
  bool deleted = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* remove = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM vals WHERE name = ?", -1, &remove, nullptr);
    sqlite3_bind_text(remove, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    deleted = sqlite3_step(remove) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(remove);
  }
  sqlite3_close(db);
  return deleted;
}
