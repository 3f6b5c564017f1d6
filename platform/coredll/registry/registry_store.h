// The store behind the registry operations: keys and values in one SQLite database
// (registry.db) under the device root; for registry.cpp only. Keys are numbered: a stored
// key by its row (above 0), a root by a negative number. Each operation answers with the
// registry's error codes and is one transaction, or part of the held writes (see
// HoldWrites). Callers hold `lock` around every call.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coredll/host.h"
#include "coredll/registry.h"

using KeyId = std::int64_t;

struct StoredValue {
  std::u16string name;  // filled by enumeration only
  DWORD type = 0;
  std::vector<BYTE> data;
};

class RegistryStore {
 public:
  // The one store of the process. Never destroyed: settings may still be saved while the
  // process runs its exit handlers.
  static RegistryStore& Get();

  std::recursive_mutex lock;

  // Opens the device root's database if it is not open yet (or the root changed). A read
  // never creates the database, a write does; a damaged one is moved aside and a new one
  // started. False when there is none to read, or none can be made for a write. While it is
  // open the process holds registry.lock beside it shared; the one process that can take it
  // alone first mends the files SQLite keeps beside the database: a link in place of the log
  // or index is kept aside (the link, never what it leads to), a damaged log is kept aside,
  // and a log or index left by another user or mode that this process cannot write is
  // replaced by its own copy or removed. Each of these is said on standard error. A database
  // the process can read but not write, or beside which a link stays, is opened to be read
  // alone: reads answer, writes fail with ERROR_ACCESS_DENIED.
  // A database there that cannot be opened to be written (the disk is full or fails) is
  // opened to be read alone as well; one that cannot be read at all is not opened. Either is
  // noted for State, and nothing is written over it.
  bool Open(bool forWrite);
  // How the database could be used when it was last opened or written, and why not (SQLite's
  // words, "database or disk is full"); a write that failed for the disk notes it too.
  RegistryState State(std::string* problem) const {
    *problem = stateProblem;
    return state;
  }
  // Commits held writes, copies the log into the database file and closes it; the next call
  // opens it again.
  void Close();
  // Bumped whenever another database file is opened, so that handles into the previous one
  // can be recognised as stale.
  std::uint64_t Generation() const { return generation; }

  bool KeyExists(KeyId id);
  // Follows a backslash-separated path of existing keys below start (empty components
  // skipped); 0 when one is missing or a name is longer than a key name can be.
  KeyId FindPath(KeyId start, std::u16string_view path);
  // Follows the path below start, creating the keys that are missing. *created tells
  // whether the last one was made.
  LONG CreatePath(KeyId start, std::u16string_view path, KeyId* id, bool* created);
  // Deletes the key at path below start with every key and value below it.
  LONG DeleteTree(KeyId start, std::u16string_view path);

  std::optional<StoredValue> ReadValue(KeyId key, std::u16string_view name);
  // Writes a value; one written again under another case keeps its first name.
  LONG WriteValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
  LONG DeleteValue(KeyId key, std::u16string_view name);

  // The index-th child key name and value of a key, in name order (case-insensitive).
  std::optional<std::u16string> ChildNameAt(KeyId key, DWORD index);
  std::optional<StoredValue> ValueAt(KeyId key, DWORD index);

  // From HoldWrites on, writes are kept in one open transaction, visible to every reader in
  // the process, until CommitHeldWrites makes them durable together (all or none). group
  // names the caller's reason to hold them; 0 while nothing is held.
  void HoldWrites(std::uint64_t group) { heldGroup = group; }
  std::uint64_t HeldGroup() const { return heldGroup; }
  LONG CommitHeldWrites();
  // Runs writes as one transaction, kept when it answers true and the commit succeeds.
  LONG RunTransaction(const std::function<bool()>& writes);

 private:
  friend class WriteScope;
  RegistryStore() = default;
  void TakeLock(const std::string& root, const std::string& database);
  void NoteState(RegistryState now, std::string problem);
  // After a failed statement of a write: a full or failing disk is noted.
  void NoteWriteFailure();
  void Checkpoint();

  sqlite3* db = nullptr;
  int lockFile = -1;
  std::string path;
  std::uint64_t generation = 0;
  std::uint64_t heldGroup = 0;
  bool heldOpen = false;  // the transaction holding writes has begun
  bool linkSaid = false;  // a link beside the database that stays was said
  RegistryState state = RegistryState::Usable;
  std::string stateProblem;
};
