/*
 * Shares network managers among downloads by counting: Take fills the first entry below the limit
 * or adds one, and Return drops an emptied entry if another is idle.
 */
#include "manager_pool.h"

#include <algorithm>
#include <cassert>

QNetworkAccessManager& ManagerPool::Take() {
  auto roomy = std::find_if(entries.begin(), entries.end(),
                            [](const Entry& entry) { return entry.downloads < DOWNLOADS_PER_MANAGER; });
  if (roomy == entries.end()) {
    // Growing the vector moves entries, but each manager stays put behind its unique_ptr, so
    // references handed out earlier remain valid.
    entries.push_back({std::make_unique<QNetworkAccessManager>(), 0});
    roomy = entries.end() - 1;
  }
  ++roomy->downloads;
  return *roomy->manager;
}

void ManagerPool::Return(QNetworkAccessManager& manager) {
  auto returned =
      std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.manager.get() == &manager; });
  assert(returned != entries.end() && returned->downloads > 0);
  if (--returned->downloads > 0) return;
  const bool anotherIdle = std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
    return entry.downloads == 0 && entry.manager.get() != &manager;
  });
  if (anotherIdle) entries.erase(returned);
}
