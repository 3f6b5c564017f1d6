// The pages of the four services the ticker reads, built from whatever content the source
// holds. Every page with content carries the fixed markers the ticker searches for; a page
// for which nothing is known answers 200 without them, which the ticker takes as "no value
// yet" and asks again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content_source.h"
#include "line_budget.h"
#include "news_section.h"

struct PageContext {
  ContentSource& content;
  std::int64_t unixSeconds;
  std::string_view storyEndSentence;  // closes every story page of news service 2
};

struct ServicePage {
  int status = 404;
  std::string contentType = "text/plain";
  std::string body = "Not Found\n";
};

constexpr const char* WML_TYPE = "text/vnd.wap.wml; charset=iso-8859-1";
constexpr const char* HTML_TYPE = "text/html; charset=windows-1252";

// Quote page for a symbol: "Last: <price>" and "Chg: <change>" with two decimals.
ServicePage BuildQuotePage(const PageContext& context, std::string_view symbol);
// Weather page for a ZIP code: "Temp:<br>" and the temperature in degrees Fahrenheit.
ServicePage BuildWeatherPage(const PageContext& context, std::string_view zip);

// News service 1: headlines as links carrying "index=<id>", and the story digest of one id.
ServicePage BuildService1Headlines(const PageContext& context, const NewsSection& section);
ServicePage BuildService1Digest(const PageContext& context, const NewsSection& section, int id);
// News service 2: headlines as selection list entries, and the story of the n-th entry (from 1).
ServicePage BuildService2Headlines(const PageContext& context, const NewsSection& section);
ServicePage BuildService2Story(const PageContext& context, const NewsSection& section, int position);
