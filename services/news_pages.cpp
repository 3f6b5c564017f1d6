// Headline and story pages of the two news services. Which stories a section shows, and in
// what order, follows from the seed; the stories themselves do not change while it runs, so a
// story link stays valid for as long as the headline page it came from.
#include <algorithm>
#include <iterator>
#include <vector>

#include "page_markup.h"
#include "service_pages.h"
#include "service_random.h"

namespace {

constexpr NewsSection SERVICE1_SECTIONS[] = {
    {"international", NewsTopic::World, "International"},
    {"us", NewsTopic::National, "U.S."},
    {"money", NewsTopic::Business, "Money"},
    {"health", NewsTopic::Health, "Health"},
    {"entertainment", NewsTopic::Entertainment, "Entertainment"},
};

constexpr NewsSection SERVICE2_SECTIONS[] = {
    {"NYT_HomePage", NewsTopic::World, "Top News"}, {"National", NewsTopic::National, "National"},
    {"Business", NewsTopic::Business, "Business"},  {"Movies", NewsTopic::Entertainment, "Movies"},
    {"Sports", NewsTopic::Sports, "Sports"},
};

template <typename Sections>
const NewsSection* FindSection(const Sections& sections, std::string_view name) {
  for (const NewsSection& section : sections)
    if (section.name == name) return &section;
  return nullptr;
}

// The stories (indexes into the topic's pool) a section shows: 8 to 12 of the pool, in an
// order of the seed's choosing.
std::vector<int> SelectStories(std::uint64_t seed, int service, const NewsSection& section) {
  const TopicCorpus& corpus = GetTopicCorpus(section.topic);
  std::vector<int> order(corpus.storyCount);
  for (int i = 0; i < corpus.storyCount; ++i) order[i] = i;
  const std::uint64_t h = HashKeys(seed, "section", service, section.name);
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

ServicePage WmlPage(std::string card) {
  ServicePage page;
  page.status = 200;
  page.contentType = WML_TYPE;
  page.body = std::string(WML_PROLOG) + "<wml>\r\n" + card + "</wml>\r\n";
  return page;
}

}  // namespace

const NewsSection* FindService1Section(std::string_view cat) { return FindSection(SERVICE1_SECTIONS, cat); }

const NewsSection* FindService2Section(std::string_view name) { return FindSection(SERVICE2_SECTIONS, name); }

ServicePage BuildService1Headlines(const PageContext& context, const NewsSection& section) {
  const TopicCorpus& corpus = GetTopicCorpus(section.topic);
  const std::string cat(section.name);
  std::string card = "<card id=\"headlines\" title=\"" + std::string(section.title) + "\">\r\n<p><b>" +
                     std::string(section.title) + " Headlines</b><br/>\r\n";
  // Each link carries the story's own id, which is not its place in the list.
  for (int story : SelectStories(context.seed, 1, section))
    card += "<a href=\"/wmlabc/abcnewsstory?cat=" + cat + "&amp;index=" + std::to_string(story + 1) +
            "&amp;carrier=generic&amp;browser=null\">" + corpus.stories[story].headline + "</a><br/>\r\n";
  card += "<small>Updated " + FormatClock(context.unixSeconds) + "</small></p>\r\n</card>\r\n";
  return WmlPage(std::move(card));
}

ServicePage BuildService1Digest(const PageContext& context, const NewsSection& section, int storyId) {
  const TopicCorpus& corpus = GetTopicCorpus(section.topic);
  if (storyId < 1 || storyId > corpus.storyCount) return ServicePage{};
  const int story = storyId - 1;
  // The story stands alone between the title's "<br/><br/>" and the next "<br/>".
  return WmlPage("<card id=\"digest\" title=\"" + std::string(section.title) + "\">\r\n<p><b>" +
                 corpus.stories[story].headline + "</b><br/><br/>" + ComposeStory(context.seed, section.topic, story) +
                 "<br/>\r\n<a href=\"/wmlabc/abcnewsheadlines?cat=" + std::string(section.name) +
                 "\">Back</a></p>\r\n</card>\r\n");
}

ServicePage BuildService2Headlines(const PageContext& context, const NewsSection& section) {
  const TopicCorpus& corpus = GetTopicCorpus(section.topic);
  const std::string base = "/guests/wap/wap/" + std::string(section.name) + "/";
  std::string card = "<card id=\"index\" title=\"" + std::string(section.title) + "\">\r\n<p>" +
                     std::string(section.title) + " " + FormatClock(context.unixSeconds) +
                     "<br/>\r\n<select name=\"story\">\r\n";
  int position = 0;
  for (int story : SelectStories(context.seed, 2, section))
    card += "<option onpick=\"" + base + std::to_string(++position) + "\" title=\"OK\">" +
            corpus.stories[story].headline + "</option>\r\n";
  card += "</select>\r\n</p>\r\n</card>\r\n";
  return WmlPage(std::move(card));
}

ServicePage BuildService2Story(const PageContext& context, const NewsSection& section, int position) {
  const std::vector<int> stories = SelectStories(context.seed, 2, section);
  if (position < 1 || position > static_cast<int>(stories.size())) return ServicePage{};
  const int story = stories[position - 1];
  const TopicCorpus& corpus = GetTopicCorpus(section.topic);
  // The story follows its paragraph's opening tag and a line break, and ends with the
  // service's closing sentence.
  return WmlPage("<card id=\"story\" title=\"" + std::string(section.title) + "\">\r\n<p align=\"center\"><b>" +
                 corpus.stories[story].headline + "</b></p>\r\n<p align=\"left\">\r\n" +
                 ComposeStory(context.seed, section.topic, story) + " " + std::string(context.storyEndSentence) +
                 "</p>\r\n<p><a href=\"/guests/wap/wap/" + std::string(section.name) +
                 "\">Back</a></p>\r\n</card>\r\n");
}
