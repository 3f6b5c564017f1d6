// The times feeds write their items' dates in.
#pragma once

#include <QString>

#include <cstdint>

// Unix seconds of an RFC 822 or ISO 8601 time as feeds write them; 0 if it is neither.
std::int64_t ReadFeedTime(const QString& text);
