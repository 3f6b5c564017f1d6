// A check of the registry database's write-ahead log, made before SQLite opens it: SQLite
// quietly drops every frame from the first damaged one on (all of them when the log's header
// is damaged), so the values in them would be lost without a word.
#pragma once

#include <string>

// Whether the log at path holds a damaged header or a damaged frame of its current run. A
// missing or empty log, an incomplete frame at its end and frames left over from an earlier
// run of the log are not damage.
bool IsWriteAheadLogDamaged(const std::string& path);
