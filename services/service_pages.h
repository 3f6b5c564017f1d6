// The pages of the four services the ticker reads, built from the clock, the seed and the
// invented news corpus. Every page carries the fixed markers the ticker searches for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "news_corpus.h"

struct PageContext {
  std::uint64_t seed;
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

// A news category of one service: the name under which it is requested and its topic.
struct NewsSection {
  std::string_view name;  // news service 1: the "cat" value; news service 2: the path's last part
  NewsTopic topic;
  std::string_view title;
};

// The sections of each service, or null for an unknown name.
const NewsSection* FindService1Section(std::string_view cat);
const NewsSection* FindService2Section(std::string_view name);

// News service 1: headlines as links carrying "index=<story id>", and the story digest of one id.
ServicePage BuildService1Headlines(const PageContext& context, const NewsSection& section);
ServicePage BuildService1Digest(const PageContext& context, const NewsSection& section, int storyId);
// News service 2: headlines as selection list entries, and the story of the n-th entry (from 1).
ServicePage BuildService2Headlines(const PageContext& context, const NewsSection& section);
ServicePage BuildService2Story(const PageContext& context, const NewsSection& section, int position);
