/*
 * Matches a request's path, and where needed its parameters, to the function that builds the page;
 * what matches nothing gets a default ServicePage, a plain 404. Quote, weather and service 1 paths
 * must match in full, while service 2 is known by its prefix and has its section and entry number
 * in the rest of the path. A malformed index or entry number does not end in a 404 here: it
 * becomes 0 and goes on to the builder. Nothing is kept between calls.
 */
#include "service_routes.h"

#include <charconv>

namespace {

constexpr std::string_view QUOTE_PATH = "/custom/ftmarkets-com/wml/quote.asp";
constexpr std::string_view WEATHER_PATH = "/pda/pda_5dy.asp";
constexpr std::string_view SERVICE1_HEADLINES_PATH = "/wmlabc/abcnewsheadlines";
constexpr std::string_view SERVICE1_DIGEST_PATH = "/wmlabc/abcnewsdigest";
constexpr std::string_view SERVICE1_STORY_PATH = "/wmlabc/abcnewsstory";
constexpr std::string_view SERVICE2_PREFIX = "/guests/wap/wap/";

// A positive decimal number that is the whole text, else 0.
int ParsePositive(std::string_view text) {
  int number = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), number);
  return (result == std::errc() && end == text.data() + text.size() && number > 0) ? number : 0;
}

// A "cat" parameter decides alone: if no section is found for it, the answer is 404 even when
// "entertainment=us" is there too.
ServicePage AnswerService1Headlines(const PageContext& context, const PageRequest& request) {
  // The entertainment page is asked for as "?entertainment=us", the others as "?cat=...".
  const NewsSection* section = HasParam(request, "cat") ? FindService1Section(ParamValue(request, "cat"))
                               : ParamValue(request, "entertainment") == "us" ? FindService1Section("entertainment")
                                                                              : nullptr;
  return section ? BuildService1Headlines(context, *section) : ServicePage{};
}

ServicePage AnswerService1Story(const PageContext& context, const PageRequest& request) {
  const NewsSection* section = FindService1Section(ParamValue(request, "cat"));
  const int index = ParsePositive(ParamValue(request, "index"));
  return section ? BuildService1Digest(context, *section, index) : ServicePage{};
}

// "/guests/wap/wap/<section>" or "/guests/wap/wap/<section>/<n>".
ServicePage AnswerService2(const PageContext& context, std::string_view rest) {
  const auto slash = rest.find('/');
  // Without a slash `slash` is npos, and substr then yields the whole rest.
  const NewsSection* section = FindService2Section(rest.substr(0, slash));
  if (!section) return ServicePage{};
  if (slash == std::string_view::npos) return BuildService2Headlines(context, *section);
  // "Business/2" asks for entry 2; "Business/" and "Business/2/x" both give 0 and still go to the
  // story builder, not to the headlines.
  return BuildService2Story(context, *section, ParsePositive(rest.substr(slash + 1)));
}

}  // namespace

ServicePage AnswerRequest(const PageContext& context, const PageRequest& request) {
  const std::string_view path = request.path;
  if (path == QUOTE_PATH) {
    const std::string symbol = ParamValue(request, "symb");
    // rfind from position 0 tests only the start of the text. "US:IBM" goes on as "IBM", a bare
    // "US:" as an empty symbol.
    if (symbol.rfind("US:", 0) != 0) return ServicePage{};
    return BuildQuotePage(context, std::string_view(symbol).substr(3));
  }
  if (path == WEATHER_PATH) return BuildWeatherPage(context, ParamValue(request, "thisZip"));
  if (path == SERVICE1_HEADLINES_PATH) return AnswerService1Headlines(context, request);
  if (path == SERVICE1_DIGEST_PATH || path == SERVICE1_STORY_PATH) return AnswerService1Story(context, request);
  if (path.substr(0, SERVICE2_PREFIX.size()) == SERVICE2_PREFIX)
    return AnswerService2(context, path.substr(SERVICE2_PREFIX.size()));
  return ServicePage{};
}
