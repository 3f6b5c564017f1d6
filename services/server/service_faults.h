// Faults the services can be told to commit, so that tests can see how the ticker copes with
// slow, broken and misbehaving services. A fault applies to every request whose target (path
// and query as sent) begins with its path prefix. The table holds at most FAULT_LIMIT faults,
// each with a prefix of at most FAULT_PATH_LIMIT bytes.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t FAULT_LIMIT = 64;
constexpr std::size_t FAULT_PATH_LIMIT = 512;

enum class FaultKind {
  Delay,           // wait `value` ms before answering, or until the client leaves
  Trickle,         // send the body at `value` bytes per second
  Cut,             // close the connection after `value` bytes of the body
  Status,          // answer with status `value` and a short error page
  OversizeBefore,  // `value` bytes of filler before the page
  OversizeAfter,   // `value` bytes of filler after the page
  Hang,            // send `value` bytes of the body, then nothing more until the server stops or the client leaves
  Close,           // close the connection without any response
};

struct Fault {
  std::string pathPrefix;
  FaultKind kind;
  long value;
};

// Reads "KIND[=VALUE][@PATH]", e.g. "delay=500@/pda/", "close@/wmlabc/", "hang".
// PATH defaults to "/" (every request). On failure `error` says why.
bool ParseFaultSpec(std::string_view spec, Fault& fault, std::string& error);

// Builds a fault from its three parts as the control path receives them; an empty value takes
// the kind's default.
bool MakeFault(std::string_view kind, std::string_view value, std::string_view path, Fault& fault, std::string& error);

// What to do with one response: the faults of every kind whose prefix matches, the longest
// prefix winning within a kind. Zero or -1 means "not set".
struct FaultPlan {
  long delayMs = 0;
  long trickleBytesPerSecond = 0;
  long cutAfterBytes = -1;
  int status = 0;
  long fillerBefore = 0;
  long fillerAfter = 0;
  long hangAfterBytes = -1;
  bool close = false;
};

// The faults in force; the server's threads read it while the control path changes it.
struct FaultTable {
  std::mutex lock;
  std::vector<Fault> faults;
};

// Adds a fault, replacing one of the same kind on the same prefix; false, and nothing
// changed, when the table is full.
bool SetFault(FaultTable& table, const Fault& fault);
void ClearFaults(FaultTable& table);
FaultPlan PlanFaults(FaultTable& table, std::string_view target);
// One line per fault, written as the --fault option takes it: "kind=value@path".
std::string DescribeFaults(FaultTable& table);
