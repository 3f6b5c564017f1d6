// Reading the JSON answers of the quote, geocoding and forecast sources. An answer either
// holds the value, says plainly that the source knows no such thing, or is garbled.
#pragma once

#include <QByteArray>

#include <string>

#include "content_model.h"

enum class AnswerKind { Found, NotFound, Garbled };

// Chart JSON: chart.result[0].meta.regularMarketPrice and .chartPreviousClose; a symbol the
// source does not know answers chart.result null or empty with a chart.error.
struct QuoteAnswer {
  AnswerKind kind = AnswerKind::Garbled;
  QuoteFigures figures{};
  std::string error;  // why it is not Found
};
QuoteAnswer ReadQuoteAnswer(const QByteArray& body);

// Geocoding JSON: results[0].latitude and .longitude; no results when nothing was found.
struct PlaceAnswer {
  AnswerKind kind = AnswerKind::Garbled;
  double latitude = 0;
  double longitude = 0;
  std::string error;
};
PlaceAnswer ReadPlaceAnswer(const QByteArray& body);

// Forecast JSON: current.temperature_2m in degrees Fahrenheit, rounded to a whole degree.
struct TemperatureAnswer {
  AnswerKind kind = AnswerKind::Garbled;
  int fahrenheit = 0;
  std::string error;
};
TemperatureAnswer ReadTemperatureAnswer(const QByteArray& body);
