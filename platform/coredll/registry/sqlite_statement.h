// A prepared SQLite statement with its parameters bound by position, finalised when it goes
// out of scope; for the registry store of this library only. A statement that cannot be
// prepared or fails as it runs is said on the registry trace with SQLite's own message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

#include "coredll/types.h"
#include "trace/trace.h"

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db(db) {
    code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code != SQLITE_OK) Trace("cannot prepare");
  }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Id(int index, std::int64_t value) {
    sqlite3_bind_int64(statement, index, value);
    return *this;
  }
  Statement& Text(int index, std::u16string_view text) {
    sqlite3_bind_text16(statement, index, text.empty() ? u"" : text.data(),
                        static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Blob(int index, const BYTE* data, DWORD size) {
    if (size == 0)
      sqlite3_bind_zeroblob(statement, index, 0);
    else
      sqlite3_bind_blob(statement, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    if (statement == nullptr) return code;
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE) Trace("failed");
    return code;
  }
  bool Run() { return Step() == SQLITE_DONE; }
  std::int64_t ColumnId(int column) const { return sqlite3_column_int64(statement, column); }
  std::u16string_view ColumnText(int column) const {
    const void* text = sqlite3_column_text16(statement, column);
    const int bytes = sqlite3_column_bytes16(statement, column);
    return text ? std::u16string_view(static_cast<const char16_t*>(text), bytes / sizeof(char16_t))
                : std::u16string_view();
  }
  const BYTE* ColumnBlob(int column) const { return static_cast<const BYTE*>(sqlite3_column_blob(statement, column)); }
  DWORD ColumnBytes(int column) const { return static_cast<DWORD>(sqlite3_column_bytes(statement, column)); }

 private:
  void Trace(const char* what) const {
    GLIMLINE_TRACE(TraceChannel::Registry, "statement %s (%s): %s", what,
                   statement ? sqlite3_sql(statement) : "not prepared", sqlite3_errmsg(db));
  }

  sqlite3* db;
  sqlite3_stmt* statement = nullptr;
  int code = SQLITE_OK;
};
