// Which stories a section shows, and in what order, follows from the seed; the stories
// themselves do not change while it runs, so a story link stays valid for as long as the
// headline page it came from.
#include "demo_content.h"

#include <algorithm>

#include "demo_figures.h"
#include "news_corpus.h"
#include "stable_hash.h"

namespace {

constexpr int FORECAST_DAYS = 5;

// The topic of the corpus a section shows: its category's, save that news service 1 shows
// health news in the ticker's Sports category.
NewsTopic TopicOf(const NewsSection& section) {
  switch (section.category) {
    case FeedCategory::World:
      return NewsTopic::World;
    case FeedCategory::Local:
      return NewsTopic::National;
    case FeedCategory::Business:
      return NewsTopic::Business;
    case FeedCategory::Entertainment:
      return NewsTopic::Entertainment;
    case FeedCategory::Sports:
      break;
  }
  return section.service == 1 ? NewsTopic::Health : NewsTopic::Sports;
}

// The stories (indexes into the topic's pool) a section shows: 8 to 12 of the pool, in an
// order of the seed's choosing.
std::vector<int> SelectStories(std::uint64_t seed, const NewsSection& section) {
  const TopicCorpus& corpus = GetTopicCorpus(TopicOf(section));
  std::vector<int> order(corpus.storyCount);
  for (int i = 0; i < corpus.storyCount; ++i) order[i] = i;
  const std::uint64_t h = HashKeys(seed, "section", section.service, section.name);
  for (int i = corpus.storyCount - 1; i > 0; --i)
    std::swap(order[i], order[HashKeys(h, i) % static_cast<std::uint64_t>(i + 1)]);
  order.resize(std::min<std::size_t>(order.size(), 8 + h % 5));
  return order;
}

// A story: its opening, then background and closing sentences of the seed's choosing. About a
// quarter of the stories take every sentence there is, a couple of kilobytes of text.
std::string ComposeStory(std::uint64_t seed, NewsTopic topic, int story) {
  const TopicCorpus& corpus = GetTopicCorpus(topic);
  const ClosingCorpus& closings = GetClosingCorpus();
  const std::uint64_t h = HashKeys(seed, "story", static_cast<int>(topic), story);
  const bool full = h % 4 == 0;
  std::string text = corpus.stories[story].lead;
  const int backgroundCount = full ? corpus.backgroundCount : 2;
  for (int i = 0; i < backgroundCount; ++i)
    text += std::string(" ") + corpus.background[(h / 4 + i) % corpus.backgroundCount];
  const int closingCount = full ? closings.count : 1;
  for (int i = 0; i < closingCount; ++i) text += std::string(" ") + closings.sentences[(h / 64 + i) % closings.count];
  return text;
}

}  // namespace

std::optional<QuoteReport> DemoContent::FindQuote(std::string_view symbol, std::int64_t now) {
  return QuoteReport{ComputeQuote(seed_, symbol, now), now};
}

std::optional<WeatherReport> DemoContent::FindWeather(std::string_view zip, std::int64_t now) {
  WeatherReport report{ComputeTemperature(seed_, zip, now), {}, now};
  for (int ahead = 0; ahead < FORECAST_DAYS; ++ahead) report.days.push_back(ComputeForecast(seed_, zip, now, ahead));
  return report;
}

// Each headline's id is its story's place in the topic's pool, which is not its place in the
// list, so that the ticker has to take the id from the page.
NewsReport DemoContent::ListNews(const NewsSection& section, std::int64_t now) {
  const NewsTopic topic = TopicOf(section);
  const TopicCorpus& corpus = GetTopicCorpus(topic);
  auto headlines = std::make_shared<std::vector<NewsItem>>();
  for (int story : SelectStories(seed_, section))
    headlines->push_back({corpus.stories[story].headline, ComposeStory(seed_, topic, story), "", 0, story + 1});
  return {std::move(headlines), now};
}

std::string DemoContent::DescribeStatus(std::int64_t) { return "{\"content\":\"demo\",\"upstreams\":[]}\n"; }
