// Test support: what has reached the registry's database file, read through a connection of
// its own as another process would read it (writes the process still holds are not seen).
#pragma once

#include <sqlite3.h>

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
