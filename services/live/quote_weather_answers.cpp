#include "quote_weather_answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr double PRICE_LIMIT = 1e12;  // dollars; beyond it a price is taken as garbled

bool ReadObject(const QByteArray& body, QJsonObject& object, std::string& error) {
  QJsonParseError parse{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
  if (parse.error != QJsonParseError::NoError || !document.isObject()) {
    error = "not a JSON object";
    return false;
  }
  object = document.object();
  return true;
}

// A finite number within ±limit.
bool ReadNumber(const QJsonValue& value, double limit, double& number) {
  if (!value.isDouble()) return false;
  number = value.toDouble();
  return std::isfinite(number) && std::fabs(number) <= limit;
}

}  // namespace

QuoteAnswer ReadQuoteAnswer(const QByteArray& body) {
  QuoteAnswer answer;
  QJsonObject object;
  if (!ReadObject(body, object, answer.error)) return answer;
  const QJsonObject chart = object.value(u"chart").toObject();
  const QJsonArray results = chart.value(u"result").toArray();
  if (results.isEmpty()) {
    const QJsonObject error = chart.value(u"error").toObject();
    if (error.isEmpty()) {
      answer.error = "no chart result";
      return answer;
    }
    answer.kind = AnswerKind::NotFound;
    answer.error = "unknown symbol: " + error.value(u"description").toString().toStdString();
    return answer;
  }
  const QJsonObject meta = results.first().toObject().value(u"meta").toObject();
  double last = 0, previousClose = 0;
  if (!ReadNumber(meta.value(u"regularMarketPrice"), PRICE_LIMIT, last) ||
      !ReadNumber(meta.value(u"chartPreviousClose"), PRICE_LIMIT, previousClose)) {
    answer.error = "no price and previous close as numbers";
    return answer;
  }
  answer.kind = AnswerKind::Found;
  answer.figures.lastCents = std::llround(last * 100);
  answer.figures.previousCloseCents = std::llround(previousClose * 100);
  answer.figures.changeCents = answer.figures.lastCents - answer.figures.previousCloseCents;
  return answer;
}

PlaceAnswer ReadPlaceAnswer(const QByteArray& body) {
  PlaceAnswer answer;
  QJsonObject object;
  if (!ReadObject(body, object, answer.error)) return answer;
  if (object.value(u"error").toBool()) {
    answer.error = "refused: " + object.value(u"reason").toString().toStdString();
    return answer;
  }
  const QJsonArray results = object.value(u"results").toArray();
  if (results.isEmpty()) {
    answer.kind = AnswerKind::NotFound;
    answer.error = "no place found";
    return answer;
  }
  const QJsonObject place = results.first().toObject();
  if (!ReadNumber(place.value(u"latitude"), 90, answer.latitude) ||
      !ReadNumber(place.value(u"longitude"), 180, answer.longitude)) {
    answer.error = "no latitude and longitude as numbers";
    return answer;
  }
  answer.kind = AnswerKind::Found;
  return answer;
}

TemperatureAnswer ReadTemperatureAnswer(const QByteArray& body) {
  TemperatureAnswer answer;
  QJsonObject object;
  if (!ReadObject(body, object, answer.error)) return answer;
  const QJsonValue unit = object.value(u"current_units").toObject().value(u"temperature_2m");
  if (unit.isString() && !unit.toString().contains(u'F')) {
    answer.error = "temperature not in Fahrenheit";
    return answer;
  }
  double fahrenheit = 0;
  if (!ReadNumber(object.value(u"current").toObject().value(u"temperature_2m"), 200, fahrenheit)) {
    answer.error = "no current temperature as a number";
    return answer;
  }
  answer.kind = AnswerKind::Found;
  answer.fahrenheit = static_cast<int>(std::lround(fahrenheit));
  return answer;
}
