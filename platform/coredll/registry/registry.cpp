// The registry operations: each resolves its handle to a key of the store (registry_store.h)
// and turns the store's answer into the operation's results.
#include "coredll/registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_set>

#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "registry/registry_store.h"

// An open key: its id, the database file it belongs to, and the group of keys it was opened
// in: the outer key opened below a root, and every key opened below an open key of the group.
struct HKEY__ {
  KeyId keyId;
  std::uint64_t generation;
  std::uint64_t group;
  bool outer;
};

namespace {

constexpr std::uintptr_t FIRST_ROOT = 0x80000000;
constexpr std::uintptr_t LAST_ROOT = 0x80000002;

// The open key handles; guarded by the store's lock.
std::unordered_set<HKEY>& OpenHandles() {
  static auto* handles = new std::unordered_set<HKEY>;
  return *handles;
}

std::uint64_t lastGroup = 0;

bool IsGroupOpen(std::uint64_t group) {
  const auto& handles = OpenHandles();
  return std::any_of(handles.begin(), handles.end(), [group](HKEY key) { return key->outer && key->group == group; });
}

bool IsRoot(HKEY key) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  return value >= FIRST_ROOT && value <= LAST_ROOT;
}

KeyId RootId(HKEY key) { return -1 - static_cast<KeyId>(reinterpret_cast<std::uintptr_t>(key) - FIRST_ROOT); }

std::u16string_view NameOf(const WCHAR* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

bool NamesNoKey(const WCHAR* subKey) { return NameOf(subKey).find_first_not_of(u'\\') == std::u16string_view::npos; }

// What every operation on a key begins with: the store locked, its database opened, and the
// handle resolved to a key. A write makes the database when there is none; a read or a delete
// only opens one that exists, since a missing database has nothing to read or delete.
class KeyAccess {
 public:
  enum Mode { Read, Delete, Write };
  KeyAccess(HKEY key, Mode mode) : store(RegistryStore::Get()), parent(key), guard(store.lock) {
    hasDatabase = store.Open(mode == Write);
    if (IsRoot(key)) {
      id = RootId(key);
    } else if (key != nullptr && OpenHandles().count(key) != 0 && key->generation == store.Generation()) {
      id = key->keyId;
    } else {
      status = ERROR_INVALID_HANDLE;
    }
  }

  RegistryStore& store;
  HKEY parent;
  LONG status = ERROR_SUCCESS;  // ERROR_INVALID_HANDLE for a handle that names no open key
  bool hasDatabase = false;
  KeyId id = 0;

  // Opening a key below an open key holds the writes until the group's outer key closes.
  void JoinGroup() {
    if (!IsRoot(parent) && store.HeldGroup() == 0 && IsGroupOpen(parent->group)) store.HoldWrites(parent->group);
  }

  // A new handle on a key: the outer key of a new group below a root, else in its parent's group.
  LONG Hand(KeyId keyId, HKEY* result) {
    const bool outer = IsRoot(parent);
    *result = new (std::nothrow) HKEY__{keyId, store.Generation(), outer ? ++lastGroup : parent->group, outer};
    if (*result == nullptr) return ERROR_OUTOFMEMORY;
    OpenHandles().insert(*result);
    return ERROR_SUCCESS;
  }

 private:
  std::lock_guard<std::recursive_mutex> guard;
};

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

// Tells a value's type; ERROR_MORE_DATA (with the size needed) when data is given and its
// buffer is too small.
LONG CheckRoom(const StoredValue& value, DWORD* type, const BYTE* data, DWORD* dataSize) {
  if (type != nullptr) *type = value.type;
  if (data != nullptr && value.data.size() > *dataSize) {
    *dataSize = static_cast<DWORD>(value.data.size());
    return ERROR_MORE_DATA;
  }
  return ERROR_SUCCESS;
}

void CopyData(const StoredValue& value, BYTE* data, DWORD* dataSize) {
  if (data != nullptr && !value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
  if (dataSize != nullptr) *dataSize = static_cast<DWORD>(value.data.size());
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  KeyAccess access(key, KeyAccess::Read);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (IsRoot(key) && NamesNoKey(subKey)) {
    *result = key;
    return ERROR_SUCCESS;
  }
  if (!access.hasDatabase) return ERROR_FILE_NOT_FOUND;
  access.JoinGroup();
  const KeyId id = access.store.FindPath(access.id, NameOf(subKey));
  if (id == 0 || !access.store.KeyExists(id)) return ERROR_FILE_NOT_FOUND;
  return access.Hand(id, result);
}

LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, SECURITY_ATTRIBUTES*, HKEY* result,
                     DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  KeyAccess access(key, KeyAccess::Write);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (!access.hasDatabase) return ERROR_ACCESS_DENIED;
  access.JoinGroup();
  KeyId id = 0;
  bool created = false;
  const LONG status = access.store.CreatePath(access.id, NameOf(subKey), &id, &created);
  if (status != ERROR_SUCCESS) return status;
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  if (IsRoot(key) && id < 0) {
    *result = key;
    return ERROR_SUCCESS;
  }
  return access.Hand(id, result);
}

LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  KeyAccess access(key, KeyAccess::Read);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (!access.hasDatabase) return ERROR_FILE_NOT_FOUND;
  const std::optional<StoredValue> value = access.store.ReadValue(access.id, NameOf(valueName));
  if (!value) return ERROR_FILE_NOT_FOUND;
  const LONG room = CheckRoom(*value, type, data, dataSize);
  if (room != ERROR_SUCCESS) return room;
  CopyData(*value, data, dataSize);
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const WCHAR* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
  KeyAccess access(key, KeyAccess::Write);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (!access.hasDatabase) return ERROR_ACCESS_DENIED;
  return access.store.WriteValue(access.id, NameOf(valueName), type, data, dataSize);
}

LONG RegDeleteValueW(HKEY key, const WCHAR* valueName) {
  KeyAccess access(key, KeyAccess::Delete);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (!access.hasDatabase) return ERROR_FILE_NOT_FOUND;
  return access.store.DeleteValue(access.id, NameOf(valueName));
}

LONG RegDeleteKeyW(HKEY key, const WCHAR* subKey) {
  KeyAccess access(key, KeyAccess::Delete);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (NamesNoKey(subKey)) return ERROR_INVALID_PARAMETER;
  if (!access.hasDatabase) return ERROR_FILE_NOT_FOUND;
  return access.store.DeleteTree(access.id, NameOf(subKey));
}

LONG RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD*, WCHAR* className, DWORD* classLength,
                   void*) {
  KeyAccess access(key, KeyAccess::Read);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (!access.hasDatabase) return ERROR_NO_MORE_ITEMS;
  const std::optional<std::u16string> child = access.store.ChildNameAt(access.id, index);
  if (!child) return ERROR_NO_MORE_ITEMS;
  const LONG copied = CopyName(*child, name, nameLength);
  if (copied == ERROR_SUCCESS && className != nullptr && classLength != nullptr && *classLength > 0) {
    className[0] = u'\0';
    *classLength = 0;
  }
  return copied;
}

LONG RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  KeyAccess access(key, KeyAccess::Read);
  if (access.status != ERROR_SUCCESS) return access.status;
  if (!access.hasDatabase) return ERROR_NO_MORE_ITEMS;
  const std::optional<StoredValue> value = access.store.ValueAt(access.id, index);
  if (!value) return ERROR_NO_MORE_ITEMS;
  LONG status = CheckRoom(*value, type, data, dataSize);
  if (status == ERROR_SUCCESS) status = CopyName(value->name, name, nameLength);
  if (status == ERROR_SUCCESS) CopyData(*value, data, dataSize);
  return status;
}

LONG RegCloseKey(HKEY key) {
  if (IsRoot(key)) return ERROR_SUCCESS;
  RegistryStore& store = RegistryStore::Get();
  std::lock_guard guard(store.lock);
  if (key == nullptr || OpenHandles().erase(key) == 0) return ERROR_INVALID_HANDLE;
  const bool endsHeldGroup = key->outer && key->group == store.HeldGroup();
  delete key;
  return endsHeldGroup ? store.CommitHeldWrites() : ERROR_SUCCESS;
}

void CloseRegistry() {
  RegistryStore& store = RegistryStore::Get();
  std::lock_guard guard(store.lock);
  store.Close();
}

RegistryState CheckRegistry(std::string* problem) {
  RegistryStore& store = RegistryStore::Get();
  std::lock_guard guard(store.lock);
  store.Open(false);
  return store.State(problem);
}

LONG RunRegistryTransaction(const std::function<bool()>& writes) {
  RegistryStore& store = RegistryStore::Get();
  std::lock_guard guard(store.lock);
  if (!store.Open(true)) return ERROR_ACCESS_DENIED;
  return store.RunTransaction(writes);
}
