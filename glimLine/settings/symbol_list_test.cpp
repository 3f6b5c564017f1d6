/*
 * Runs ParseSymbolText on sample texts and compares the whole slot table with the expected
 * symbols. Symbols reads the empty slots too, and Padded fills the expected list up to QUOTE_COUNT
 * with empty strings, so a symbol left behind in a later slot fails the comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "coredll/strings.h"
#include "settings/options_sheet.h"
#include "ticker/ticker_state.h"

namespace {

std::vector<std::u16string> Symbols(const TickerState& state) {
  std::vector<std::u16string> symbols;
  for (const QuoteSlot& quote : state.quotes) symbols.emplace_back(quote.symbol);
  return symbols;
}

std::vector<std::u16string> Padded(std::vector<std::u16string> symbols) {
  symbols.resize(QUOTE_COUNT);
  return symbols;
}

TEST(ParseSymbolText, SplitsLettersIntoUpperCaseSymbols) {
  // The words run from sa to sy; the first twenty, SA to ST, are expected to fill the slots and
  // the other five to be dropped.
  std::u16string twentyFive, longWord(30, u'q');
  std::vector<std::u16string> firstTwenty;
  for (int i = 0; i < 25; ++i) {
    const std::u16string word = u"s" + std::u16string(1, u'a' + i);
    twentyFive += word + u"\r\n";
    if (i < 20) firstTwenty.push_back(u"S" + std::u16string(1, u'A' + i));
  }
  // The digit in 3M separates as punctuation does, and the thirty q's keep 24 letters.
  const struct {
    std::u16string text;
    std::vector<std::u16string> symbols;
  } cases[] = {
      {u"msft, ibm ^dji", {u"MSFT", u"IBM", u"DJI"}},
      {u"BRK.A", {u"BRK", u"A"}},
      {u"3M", {u"M"}},
      {u"  ibm  \r\n\tsap  ", {u"IBM", u"SAP"}},
      {u"ibm", {u"IBM"}},
      {u"αβγ дом", {u"ΑΒΓ", u"ДОМ"}},
      {u"", {}},
      {u"123 ,;", {}},
      {twentyFive, firstTwenty},
      {longWord + u" x", {std::u16string(24, u'Q'), u"X"}},
  };
  for (const auto& c : cases) {
    auto state = std::make_unique<TickerState>();
    ParseSymbolText(*state, c.text.c_str());
    EXPECT_EQ(Symbols(*state), Padded(c.symbols)) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(ParseSymbolText, ReplacesEarlierSymbolsAndEmptiesTheSlotsAfterTheLastWord) {
  auto state = std::make_unique<TickerState>();
  ParseSymbolText(*state, u"MSFT ORCL SAPAG");
  state->quotes[0].last = 25.5;
  // The space ends the word inside the parser's loop; ORCL and SAPAG must still go from slots 1
  // and 2.
  ParseSymbolText(*state, u"IBM ");
  EXPECT_EQ(Symbols(*state), Padded({u"IBM"}));
  EXPECT_EQ(state->quotes[0].last, 25.5);  // the price stays until the next refresh
}

}  // namespace
