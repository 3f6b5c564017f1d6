/*
 * Checks the registry when a RegistryNotices is made and again when it is destroyed, and turns
 * trouble into a full sentence for stderr and a short line for the screen. The state found at the
 * start is kept, since it decides whether the end has anything to add.
 */
#include "registry_notice.h"

#include <cstdio>

namespace {

std::string DatabasePath() { return GetDeviceRoot() + "/registry.db"; }

}  // namespace

std::string DescribeRegistryState(RegistryState state, const std::string& problem, const std::string& database) {
  switch (state) {
    case RegistryState::Usable:
      return {};
    case RegistryState::ReadOnly:
      return "glimline-today: the registry " + database + " cannot be written (" + problem +
             "); the items and settings stored there are shown, and no change to them is kept";
    case RegistryState::Unreadable:
      return "glimline-today: the registry " + database + " cannot be read (" + problem +
             "); the default item runs with default options, and nothing is written over what is stored there";
  }
  return {};
}

// Either wording of a full disk is shortened: ReadOnly with "No space left on device" gives
// "Settings are not saved: the disk is full". A usable registry gives an empty line.
std::u16string ShowRegistryState(RegistryState state, const std::string& problem) {
  const bool full =
      problem.find("No space left") != std::string::npos || problem.find("disk is full") != std::string::npos;
  const std::string why = full ? "the disk is full" : problem;
  std::string line;
  if (state == RegistryState::ReadOnly) line = "Settings are not saved: " + why;
  if (state == RegistryState::Unreadable) line = "Settings cannot be read: " + why;
  return std::u16string(line.begin(), line.end());
}

RegistryNotices::RegistryNotices(bool rootSaid) {
  std::string problem;
  atStart = CheckRegistry(&problem);
  if (atStart == RegistryState::Usable) return;
  // With rootSaid the caller has already printed the trouble, so only stderr is skipped; the
  // visible line is still set.
  if (!rootSaid) std::fprintf(stderr, "%s\n", DescribeRegistryState(atStart, problem, DatabasePath()).c_str());
  visible = ShowRegistryState(atStart, problem);
}

RegistryNotices::~RegistryNotices() {
  std::string problem;
  // Speaks only of a registry that was usable at the start and no longer is, so earlier trouble is
  // not reported twice.
  if (atStart != RegistryState::Usable || CheckRegistry(&problem) == RegistryState::Usable) return;
  std::fprintf(stderr,
               "glimline-today: the settings could not be saved: the registry %s cannot be written (%s); what is "
               "stored there is left as it was\n",
               DatabasePath().c_str(), problem.c_str());
}
