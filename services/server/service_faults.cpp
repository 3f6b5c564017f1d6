/*
 * Turns fault texts into range-checked faults, keeps them in a shared table and folds those
 * matching a request into one plan. ParseFaultSpec only splits its text; MakeFault, which also
 * takes the three parts directly, checks them against the KINDS rows. The four functions that take
 * a FaultTable hold its lock throughout, and PlanFaults returns plain values, so its caller needs
 * no lock afterwards. SetFault checks the number of faults but not their contents.
 */
#include "service_faults.h"

#include <charconv>
#include <iterator>

namespace {

struct KindInfo {
  const char* name;
  FaultKind kind;
  long defaultValue;  // -1: a value is required
  long minValue;
  long maxValue;
};

constexpr long FILLER_BYTES = 50 * 1024;
constexpr long FILLER_LIMIT = 1000000;  // bytes made for one response, before and after alike

// Needs one row per FaultKind: PlanFaults sizes its array by the number of rows and indexes it
// with the enumerator's number, so a ninth kind without a ninth row would index past the end.
constexpr KindInfo KINDS[] = {
    {"delay", FaultKind::Delay, -1, 0, 60000},
    {"trickle", FaultKind::Trickle, -1, 1, 100000000},
    {"cut", FaultKind::Cut, -1, 0, 100000000},
    {"status", FaultKind::Status, -1, 200, 599},
    {"oversize-before", FaultKind::OversizeBefore, FILLER_BYTES, 1, FILLER_LIMIT},
    {"oversize-after", FaultKind::OversizeAfter, FILLER_BYTES, 1, FILLER_LIMIT},
    {"hang", FaultKind::Hang, 0, 0, 100000000},
    {"close", FaultKind::Close, 0, 0, 0},
};

const KindInfo* FindKind(std::string_view name) {
  for (const KindInfo& info : KINDS)
    if (name == info.name) return &info;
  return nullptr;
}

const KindInfo& InfoOf(FaultKind kind) {
  for (const KindInfo& info : KINDS)
    if (info.kind == kind) return info;
  return KINDS[0];
}

}  // namespace

bool MakeFault(std::string_view kind, std::string_view value, std::string_view path, Fault& fault, std::string& error) {
  const KindInfo* info = FindKind(kind);
  if (!info) {
    error = "unknown fault kind \"" + std::string(kind) +
            "\" (delay, trickle, cut, status, oversize-before, oversize-after, hang, close)";
    return false;
  }
  long number = info->defaultValue;
  if (!value.empty()) {
    // from_chars stops at the first character that does not fit, so "5x" yields 5 with `end` short
    // of the text. A number too big for long comes back as an error code.
    const auto [end, result] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (result != std::errc() || end != value.data() + value.size()) {
      error = "fault value \"" + std::string(value) + "\" is not a whole number";
      return false;
    }
  }
  // A value left out arrives here as the default: -1 for delay lies below its minimum 0, hence
  // "needs a value". A written "-1" fails the same test but is reported as out of range.
  if (number < info->minValue || number > info->maxValue) {
    error = value.empty() ? "fault " + std::string(kind) + " needs a value"
                          : "fault value " + std::to_string(number) + " out of range for " + std::string(kind) + " (" +
                                std::to_string(info->minValue) + " to " + std::to_string(info->maxValue) + ")";
    return false;
  }
  // Must come before front(), which needs a non-empty view.
  if (path.empty()) path = "/";
  if (path.front() != '/' || path.size() > FAULT_PATH_LIMIT) {
    error = "fault path must begin with \"/\" and be at most " + std::to_string(FAULT_PATH_LIMIT) + " bytes";
    return false;
  }
  fault = Fault{std::string(path), info->kind, number};
  return true;
}

bool ParseFaultSpec(std::string_view spec, Fault& fault, std::string& error) {
  std::string_view path;
  // The path is split off first, so an "=" in its query stays out of the value:
  // "status=503@/a?b=1" gives "status", "503" and "/a?b=1".
  if (const auto at = spec.find('@'); at != std::string_view::npos) {
    path = spec.substr(at + 1);
    spec = spec.substr(0, at);
  }
  std::string_view value;
  if (const auto equals = spec.find('='); equals != std::string_view::npos) {
    value = spec.substr(equals + 1);
    spec = spec.substr(0, equals);
    // Passed on, an empty value would select the default, and "oversize-before=" would mean 51200.
    if (value.empty()) {
      error = "fault value missing after \"=\"";
      return false;
    }
  }
  return MakeFault(spec, value, path, fault, error);
}

bool SetFault(FaultTable& table, const Fault& fault) {
  std::lock_guard guard(table.lock);
  for (Fault& existing : table.faults) {
    if (existing.kind == fault.kind && existing.pathPrefix == fault.pathPrefix) {
      existing.value = fault.value;
      return true;
    }
  }
  // Tested after the search, so a full table still lets an existing fault change its value.
  if (table.faults.size() >= FAULT_LIMIT) return false;
  table.faults.push_back(fault);
  return true;
}

void ClearFaults(FaultTable& table) {
  std::lock_guard guard(table.lock);
  table.faults.clear();
}

FaultPlan PlanFaults(FaultTable& table, std::string_view target) {
  std::lock_guard guard(table.lock);
  // For each kind the matching fault with the longest prefix.
  const Fault* chosen[std::size(KINDS)] = {};
  for (const Fault& fault : table.faults) {
    if (target.substr(0, fault.pathPrefix.size()) != fault.pathPrefix) continue;
    // Points into table.faults, so it is valid only while the lock is held.
    const Fault*& slot = chosen[static_cast<int>(fault.kind)];
    if (!slot || slot->pathPrefix.size() < fault.pathPrefix.size()) slot = &fault;
  }
  FaultPlan plan;
  for (const Fault* fault : chosen) {
    if (!fault) continue;
    switch (fault->kind) {
      case FaultKind::Delay:
        plan.delayMs = fault->value;
        break;
      case FaultKind::Trickle:
        plan.trickleBytesPerSecond = fault->value;
        break;
      case FaultKind::Cut:
        plan.cutAfterBytes = fault->value;
        break;
      case FaultKind::Status:
        plan.status = static_cast<int>(fault->value);
        break;
      case FaultKind::OversizeBefore:
        plan.fillerBefore = fault->value;
        break;
      case FaultKind::OversizeAfter:
        plan.fillerAfter = fault->value;
        break;
      case FaultKind::Hang:
        plan.hangAfterBytes = fault->value;
        break;
      case FaultKind::Close:
        plan.close = true;
        break;
    }
  }
  return plan;
}

// Lines follow the order of insertion. A close fault prints as "close=0", which MakeFault accepts
// since its range is 0 to 0.
std::string DescribeFaults(FaultTable& table) {
  std::lock_guard guard(table.lock);
  std::string text;
  for (const Fault& fault : table.faults)
    text += std::string(InfoOf(fault.kind).name) + "=" + std::to_string(fault.value) + "@" + fault.pathPrefix + "\n";
  return text;
}
