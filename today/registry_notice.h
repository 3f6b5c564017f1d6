// What the person is told when the device registry cannot be used as it should: it cannot be
// read, or it is read but nothing can be written to it (a full or failing disk, or a folder
// that cannot be written). Said once on standard error at the start, shown while the screen
// runs (a line in the Today window and the first entry of its menu), and said at the end when
// the items' settings could not be saved.
#pragma once

#include <string>

#include "coredll/host.h"

// The line said on standard error for a registry in that state, with SQLite's reason.
std::string DescribeRegistryState(RegistryState state, const std::string& problem, const std::string& database);
// The short line shown in the Today window and its menu; empty for a usable registry.
std::u16string ShowRegistryState(RegistryState state, const std::string& problem);

class RegistryNotices {
 public:
  // Checks the registry and says what is wrong with it, if anything, on standard error unless
  // the device root's problem was said already.
  explicit RegistryNotices(bool rootSaid);
  // Says that the settings could not be saved, if the registry failed meanwhile.
  ~RegistryNotices();
  RegistryNotices(const RegistryNotices&) = delete;
  RegistryNotices& operator=(const RegistryNotices&) = delete;

  // The line to show while the screen runs; empty when there is nothing to tell.
  const std::u16string& VisibleLine() const { return visible; }

 private:
  RegistryState atStart = RegistryState::Usable;
  std::u16string visible;
};
