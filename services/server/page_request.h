// A request as the page builders see it: the method, the target as sent, its path and query
// decoded, and the header fields; whatever server read it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PageRequest {
  std::string method;
  std::string target;                                        // path and query as sent
  std::string path;                                          // decoded
  std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
};

// A request for `target`: the path percent-decoded, the query split at & and = and decoded
// ("+" as a space), as forms send it.
PageRequest MakePageRequest(std::string method, std::string target,
                            std::vector<std::pair<std::string, std::string>> headers = {});
// The first value of a query parameter, or empty.
std::string ParamValue(const PageRequest& request, std::string_view name);
bool HasParam(const PageRequest& request, std::string_view name);
// The first value of a header field, its name in any case, or empty.
std::string HeaderValue(const PageRequest& request, std::string_view name);
bool HasHeader(const PageRequest& request, std::string_view name);
// Text with its %XX escapes decoded (and "+" as a space where asked); a "%" not followed by two
// hexadecimal digits stays as it is.
std::string DecodePercent(std::string_view text, bool plusIsSpace);
