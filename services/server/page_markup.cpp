/*
 * Turns its arguments into text for the services' pages and keeps no state between calls.
 */
#include "page_markup.h"

#include <cstdio>

const char* const WML_PROLOG =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
    "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\r\n";

std::string FormatClock(std::int64_t unixSeconds) {
  // In C++ -1 % 86400 is -1, so a day is added and the remainder taken again: -1 becomes 86399,
  // shown as 23:59 UTC.
  const std::int64_t secondOfDay = ((unixSeconds % 86400) + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d UTC", static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60));
  return text;
}

std::string EscapeMarkup(std::string_view text) {
  std::string escaped;
  // One pass over the input, so the & of an entity just added is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}
