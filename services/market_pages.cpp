// The quote page (WML) and the weather page (PDA HTML).
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "market_data.h"
#include "page_markup.h"
#include "service_pages.h"

namespace {

// "123.45" / "-0.42" from cents, without a "-0.00".
std::string FormatCents(std::int64_t cents) {
  // The sign is printed apart from the digits because integer division drops it: -42 / 100 is 0,
  // so "-", 0 and 42 make "-0.42". Zero is not below 0 and gets no sign, and %02 keeps 5 cents as
  // "0.05".
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(cents) / 100), static_cast<long long>(std::llabs(cents) % 100));
  return text;
}

// Indexed by DayForecast::weekday, so the order must stay Sunday first.
constexpr const char* WEEKDAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

ServicePage BuildQuotePage(const PageContext& context, std::string_view symbol) {
  ServicePage page;
  // An empty symbol returns the page as constructed, before the status and type are set.
  if (symbol.empty()) return page;
  // Symbols are looked up without regard to case, as the exchanges list them in capitals.
  std::string key(symbol);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which bytes above 127 become where char is signed.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const QuoteFigures figures = ComputeQuote(context.seed, key, context.unixSeconds);
  // The figures come first, so nothing taken from the request can stand before the markers.
  page.status = 200;
  page.contentType = WML_TYPE;
  // The key is request text, so it is escaped here; the figures are only digits, a point and a
  // sign.
  page.body = std::string(WML_PROLOG) +
              "<wml>\r\n<card id=\"quote\" title=\"Quote\">\r\n<p>\r\n"
              "Last: " +
              FormatCents(figures.lastCents) +
              "<br/>\r\n"
              "Chg: " +
              FormatCents(figures.changeCents) +
              "<br/>\r\n"
              "Prev Close: " +
              FormatCents(figures.previousCloseCents) + "<br/>\r\n" + EscapeMarkup(key) + " at " +
              FormatClock(context.unixSeconds) + "<br/>\r\n</p>\r\n</card>\r\n</wml>\r\n";
  return page;
}

ServicePage BuildWeatherPage(const PageContext& context, std::string_view zip) {
  ServicePage page;
  if (zip.empty()) return page;
  const int temperature = ComputeTemperature(context.seed, zip, context.unixSeconds);
  std::string body =
      "<html><head><title>5 Day Forecast</title></head><body>\r\n"
      "<b>Current Conditions</b><br>\r\n"
      "Temp:<br>" +
      std::to_string(temperature) +
      "&deg;F<br>\r\n"
      "ZIP " +
      EscapeMarkup(zip) + " at " + FormatClock(context.unixSeconds) +
      "<br>\r\n"
      "<br><b>5 Day Forecast</b><br>\r\n";
  // Each row asks about the same moment with a growing offset, so row 0 is the local day holding
  // that moment and row 4 is four days later.
  for (int ahead = 0; ahead < 5; ++ahead) {
    const DayForecast day = ComputeForecast(context.seed, zip, context.unixSeconds, ahead);
    // The weekday is used as an index unchecked and must lie in 0 to 6.
    body += std::string(WEEKDAY_NAMES[day.weekday]) + ": High " + std::to_string(day.highF) + " / Low " +
            std::to_string(day.lowF) + "<br>\r\n";
  }
  body += "</body></html>\r\n";
  page.status = 200;
  page.contentType = HTML_TYPE;
  page.body = std::move(body);
  return page;
}
