// Quote and weather pages as the ticker reads them: the number 6 bytes after "Last:", 5 after
// "Chg:" and 9 after "Temp:".
#include <cmath>
#include <set>

#include "testing/services_test_support.h"

namespace {

// Ends in the "US:" prefix, so a test only appends the symbol; an address without that prefix is
// answered with 404.
const char* const QUOTE = "/custom/ftmarkets-com/wml/quote.asp?symb=US:";
const char* const WEATHER = "/pda/pda_5dy.asp?thisZip=";

struct Quote {
  double last;
  double change;
};

// The offsets count from the start of the marker: "Last: " is six characters and "Chg: " five, so
// each lands on the first character of the figure.
Quote ReadQuote(const RunningServices& services, const std::string& symbol) {
  const std::string page = services.Page(QUOTE + symbol);
  return {NumberAfter(page, "Last:", 6), NumberAfter(page, "Chg:", 5)};
}

// "Temp:<br>" is nine characters, so the offset skips the tag as well.
double ReadTemperature(const RunningServices& services, const std::string& zip) {
  return NumberAfter(services.Page(WEATHER + zip), "Temp:", 9);
}

bool HasCents(double value) { return std::fabs(value * 100 - std::round(value * 100)) < 1e-6; }

TEST(ServiceQuotePage, WalksThroughTheDayFromAFixedPreviousClose) {
  RunningServices services(7);
  for (const char* symbol : {"MSFT", "XYZ", "A"}) {
    SCOPED_TRACE(symbol);
    std::set<double> prices;
    double previousClose = 0;
    // Steps of 97 minutes give 15 samples, from minute 1 to minute 1359, of which more than five
    // must differ in price.
    for (int minute = 1; minute < 24 * 60; minute += 97) {
      services.now = TEST_MIDNIGHT + minute * 60;
      const Quote quote = ReadQuote(services, symbol);
      // Must stop the test before the insertion below, since NaN has no place in the order of a
      // std::set.
      ASSERT_FALSE(std::isnan(quote.last) || std::isnan(quote.change));
      EXPECT_GT(quote.last, 0.0);
      EXPECT_TRUE(HasCents(quote.last) && HasCents(quote.change));
      // The change is against the same previous close all day.
      if (prices.empty()) previousClose = quote.last - quote.change;
      EXPECT_NEAR(quote.last - quote.change, previousClose, 0.005);
      prices.insert(quote.last);
    }
    EXPECT_GT(prices.size(), 5u) << "the price moves over the day";
    // One minute's step is small.
    services.now = TEST_MIDNIGHT + 600 * 60;
    const double before = ReadQuote(services, symbol).last;
    services.now += 60;
    // Allows 2% plus just over one cent, so that a very low price may still move by a whole cent:
    // at 0.10 the bound is 0.013.
    EXPECT_LT(std::fabs(ReadQuote(services, symbol).last - before), before * 0.02 + 0.011);
  }
}

TEST(ServiceQuotePage, SameSeedAndTimeGiveTheSamePage) {
  RunningServices first(3), again(3), other(4);
  const std::string address = std::string(QUOTE) + "IBM";
  EXPECT_EQ(first.Page(address), again.Page(address));
  EXPECT_NE(first.Page(address), other.Page(address));
  // Symbols are not told apart by case.
  EXPECT_EQ(ReadQuote(first, "ibm").last, ReadQuote(first, "IBM").last);
  // Guards the comparison above, which would also hold if every symbol had the same price.
  EXPECT_NE(ReadQuote(first, "IBM").last, ReadQuote(first, "IBMX").last);
}

TEST(ServiceQuotePage, TextFromTheRequestCannotPlantAMarker) {
  RunningServices services;
  // Decodes to "ABC</p>Last: 9", a closing tag and a marker with its own figure. The page writes
  // the symbol escaped and in capitals, so neither survives as sent.
  const std::string page = services.Page(std::string(QUOTE) + "ABC%3C%2Fp%3ELast:%209");
  EXPECT_NE(NumberAfter(page, "Last:", 6), 9.0);
  EXPECT_EQ(page.find("</p>Last"), std::string::npos);
}

TEST(ServiceWeatherPage, NightsAreColderThanAfternoons) {
  RunningServices services;
  std::set<double> afternoons;
  for (const char* zip : {"10001", "60601", "94105", "33101", "99501"}) {
    SCOPED_TRACE(zip);
    // 09:00 UTC is before dawn and 21:00 UTC mid-afternoon in every US time zone.
    services.now = TEST_MIDNIGHT + 9 * 3600;
    const double night = ReadTemperature(services, zip);
    services.now = TEST_MIDNIGHT + 21 * 3600;
    const double afternoon = ReadTemperature(services, zip);
    ASSERT_FALSE(std::isnan(night) || std::isnan(afternoon));
    EXPECT_LT(night, afternoon);
    EXPECT_GT(night, -40.0);
    EXPECT_LT(afternoon, 120.0);
    afternoons.insert(afternoon);
  }
  // Some of the five ZIP codes may share a temperature; three distinct values are enough.
  EXPECT_GT(afternoons.size(), 2u) << "temperatures vary by ZIP code";
}

TEST(ServiceQuoteWeatherPages, MissingOrMalformedRequestsAnswer404) {
  RunningServices services;
  // Covers a symbol without its "US:" prefix, empty and missing parameters, and page names that
  // differ slightly from the real ones.
  for (const char* address : {
           "/custom/ftmarkets-com/wml/quote.asp?symb=IBM",
           "/custom/ftmarkets-com/wml/quote.asp?symb=US:",
           "/custom/ftmarkets-com/wml/quote.asp",
           "/custom/ftmarkets-com/wml/quote.aspx?symb=US:IBM",
           "/pda/pda_5dy.asp",
           "/pda/pda_5dy.asp?thisZip=",
           "/pda/pda_1dy.asp?thisZip=10001",
       }) {
    const httplib::Result result = services.Fetch(address);
    // A failed connection gives no response at all, and reading its status would be invalid.
    ASSERT_TRUE(result) << address;
    EXPECT_EQ(result->status, 404) << address;
  }
}

}  // namespace
