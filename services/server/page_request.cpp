/*
 * Splits a request target at its first ? into a path and a list of query pairs, decoding each
 * piece only after it is cut out, so that an escaped separator stays data. The lookups scan these
 * lists from the front: query names must match exactly, header names in any case. An absent name
 * and an empty value both read as empty text, and only the Has functions tell them apart.
 */
#include "page_request.h"

#include <algorithm>
#include <cctype>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed because tolower is undefined for negative values other than EOF,
           // which bytes above 0x7F can be in a plain char.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string DecodePercent(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text, so the % of "a%4" is copied as it is. "%41" gives 4 *
    // 16 + 1 = 65, an A, and "%2541" gives "%41", since decoded text is not read again.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += (plusIsSpace && c == '+') ? ' ' : c;
    }
  }
  return decoded;
}

PageRequest MakePageRequest(std::string method, std::string target,
                            std::vector<std::pair<std::string, std::string>> headers) {
  PageRequest request;
  request.method = std::move(method);
  request.target = std::move(target);
  request.headers = std::move(headers);
  // The views look into request.target, as the parameter has been moved from; that string must not
  // change while they are in use.
  const std::string_view whole = request.target;
  const std::size_t mark = whole.find('?');
  request.path = DecodePercent(whole.substr(0, mark), false);
  if (mark == std::string_view::npos) return request;
  std::string_view query = whole.substr(mark + 1);
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view part = query.substr(0, end);
    // Empty parts are skipped: "a=1&&b" gives a with 1 and b with an empty value.
    if (!part.empty()) {
      const std::size_t equals = part.find('=');
      request.query.emplace_back(DecodePercent(part.substr(0, equals), true),
                                 equals == std::string_view::npos ? "" : DecodePercent(part.substr(equals + 1), true));
    }
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
  }
  return request;
}

std::string ParamValue(const PageRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.query)
    if (key == name) return value;
  return {};
}

bool HasParam(const PageRequest& request, std::string_view name) {
  return std::any_of(request.query.begin(), request.query.end(),
                     [&](const auto& entry) { return entry.first == name; });
}

std::string HeaderValue(const PageRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers)
    if (EqualsNoCase(key, name)) return value;
  return {};
}

bool HasHeader(const PageRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
}
