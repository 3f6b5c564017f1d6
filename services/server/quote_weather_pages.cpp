// The quote page (WML) and the weather page (PDA HTML).
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "page_markup.h"
#include "service_pages.h"

namespace {

// "123.45" / "-0.42" from cents, without a "-0.00".
std::string FormatCents(std::int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(cents) / 100), static_cast<long long>(std::llabs(cents) % 100));
  return text;
}

constexpr const char* WEEKDAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

ServicePage QuoteCard(const std::string& body) {
  ServicePage page;
  page.status = 200;
  page.contentType = WML_TYPE;
  page.body = std::string(WML_PROLOG) + "<wml>\r\n<card id=\"quote\" title=\"Quote\">\r\n<p>\r\n" + body +
              "</p>\r\n</card>\r\n</wml>\r\n";
  return page;
}

ServicePage WeatherDocument(const std::string& body) {
  ServicePage page;
  page.status = 200;
  page.contentType = HTML_TYPE;
  page.body = "<html><head><title>5 Day Forecast</title></head><body>\r\n" + body + "</body></html>\r\n";
  return page;
}

}  // namespace

ServicePage BuildQuotePage(const PageContext& context, std::string_view symbol) {
  if (symbol.empty()) return ServicePage{};
  // Symbols are looked up without regard to case, as the exchanges list them in capitals;
  // in capitals, a symbol taken from the request cannot spell "Last:" or "Chg:" either.
  std::string key(symbol);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::optional<QuoteReport> quote = context.content.FindQuote(key, context.unixSeconds);
  if (!quote) return QuoteCard(EscapeMarkup(key) + ": no quote yet<br/>\r\n");
  // The figures come first, so nothing taken from the request can stand before the markers.
  const QuoteFigures& figures = quote->figures;
  return QuoteCard("Last: " + FormatCents(figures.lastCents) + "<br/>\r\nChg: " + FormatCents(figures.changeCents) +
                   "<br/>\r\nPrev Close: " + FormatCents(figures.previousCloseCents) + "<br/>\r\n" + EscapeMarkup(key) +
                   " at " + FormatClock(quote->asOf) + "<br/>\r\n");
}

ServicePage BuildWeatherPage(const PageContext& context, std::string_view zip) {
  if (zip.empty()) return ServicePage{};
  const std::optional<WeatherReport> weather = context.content.FindWeather(zip, context.unixSeconds);
  // Without a temperature the page names no ZIP code either: text from the request could
  // otherwise spell the marker.
  if (!weather) return WeatherDocument("<b>Current Conditions</b><br>\r\nNo report yet.<br>\r\n");
  std::string body = "<b>Current Conditions</b><br>\r\nTemp:<br>" + std::to_string(weather->temperatureF) +
                     "&deg;F<br>\r\nZIP " + EscapeMarkup(zip) + " at " + FormatClock(weather->asOf) + "<br>\r\n";
  if (!weather->days.empty()) body += "<br><b>5 Day Forecast</b><br>\r\n";
  for (const DayForecast& day : weather->days)
    body += std::string(WEEKDAY_NAMES[day.weekday]) + ": High " + std::to_string(day.highF) + " / Low " +
            std::to_string(day.lowF) + "<br>\r\n";
  return WeatherDocument(body);
}
