// The JSON answers of the quote, geocoding and forecast sources.
#include <gtest/gtest.h>

#include "quote_weather_answers.h"
#include "testing/upstream_stand_in.h"

namespace {

TEST(QuoteWeatherAnswers, QuoteAnswers) {
  const struct {
    QByteArray body;
    AnswerKind kind;
    QuoteFigures figures;
  } cases[] = {
      {ReadFixture("quote_ibm.json"), AnswerKind::Found, {18744, 18510, 234}},
      {R"({"chart":{"result":[{"meta":{"regularMarketPrice":0.994,"chartPreviousClose":1.004}}]}})",
       AnswerKind::Found,
       {99, 100, -1}},
      {ReadFixture("quote_unknown.json"), AnswerKind::NotFound, {}},
      {R"({"chart":{"result":[],"error":{"code":"Not Found"}}})", AnswerKind::NotFound, {}},
      {ReadFixture("quote_missing.json"), AnswerKind::Garbled, {}},
      {ReadFixture("quote_not_a_number.json"), AnswerKind::Garbled, {}},
      {R"({"chart":{"result":[{"meta":{"regularMarketPrice":1e300,"chartPreviousClose":1}}]}})",
       AnswerKind::Garbled,
       {}},
      {R"({"chart":{"result":null,"error":null}})", AnswerKind::Garbled, {}},
      {"<html>Service Unavailable</html>", AnswerKind::Garbled, {}},
      {"", AnswerKind::Garbled, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    const QuoteAnswer answer = ReadQuoteAnswer(c.body);
    EXPECT_EQ(answer.kind, c.kind);
    if (c.kind == AnswerKind::Found) {
      EXPECT_EQ(answer.figures.lastCents, c.figures.lastCents);
      EXPECT_EQ(answer.figures.previousCloseCents, c.figures.previousCloseCents);
      EXPECT_EQ(answer.figures.changeCents, c.figures.changeCents);
    } else {
      EXPECT_FALSE(answer.error.empty());
    }
  }
}

TEST(QuoteWeatherAnswers, PlaceAnswers) {
  const struct {
    QByteArray body;
    AnswerKind kind;
  } cases[] = {
      {ReadFixture("geocode_found.json"), AnswerKind::Found},
      {ReadFixture("geocode_none.json"), AnswerKind::NotFound},
      {R"({"results":[]})", AnswerKind::NotFound},
      {R"({"error":true,"reason":"Parameter count must be positive"})", AnswerKind::Garbled},
      {R"({"results":[{"latitude":"north","longitude":1}]})", AnswerKind::Garbled},
      {R"({"results":[{"latitude":91,"longitude":1}]})", AnswerKind::Garbled},
      {"[1,2]", AnswerKind::Garbled},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPlaceAnswer(c.body).kind, c.kind) << c.body.toStdString();
  const PlaceAnswer found = ReadPlaceAnswer(ReadFixture("geocode_found.json"));
  EXPECT_DOUBLE_EQ(found.latitude, 40.7484);
  EXPECT_DOUBLE_EQ(found.longitude, -73.9967);
}

TEST(QuoteWeatherAnswers, TemperatureAnswers) {
  const struct {
    QByteArray body;
    AnswerKind kind;
    int fahrenheit;
  } cases[] = {
      {ReadFixture("forecast.json"), AnswerKind::Found, 48},
      {R"({"current":{"temperature_2m":-0.4}})", AnswerKind::Found, 0},
      {R"({"current":{"temperature_2m":-12.5}})", AnswerKind::Found, -13},
      {R"({"current_units":{"temperature_2m":"°C"},"current":{"temperature_2m":9}})", AnswerKind::Garbled, 0},
      {R"({"current":{"temperature_2m":"mild"}})", AnswerKind::Garbled, 0},
      {R"({"current":{}})", AnswerKind::Garbled, 0},
      {"garbage", AnswerKind::Garbled, 0},
  };
  for (const auto& c : cases) {
    const TemperatureAnswer answer = ReadTemperatureAnswer(c.body);
    EXPECT_EQ(answer.kind, c.kind) << c.body.toStdString();
    if (c.kind == AnswerKind::Found) {
      EXPECT_EQ(answer.fahrenheit, c.fahrenheit) << c.body.toStdString();
    }
  }
}

}  // namespace
