// Headline and story pages of the two news services.
#include <algorithm>
#include <span>

#include "page_markup.h"
#include "service_pages.h"

namespace {

ServicePage WmlPage(std::string card) {
  ServicePage page;
  page.status = 200;
  page.contentType = WML_TYPE;
  page.body = std::string(WML_PROLOG) + "<wml>\r\n" + card + "</wml>\r\n";
  return page;
}

// The headlines a page lists: those the ticker can show.
std::span<const NewsItem> ShownHeadlines(const NewsReport& report) {
  if (!report.headlines) return {};
  return std::span(*report.headlines).first(CountShownHeadlines(*report.headlines));
}

// A headline page for a section of which nothing is known: no item markers.
ServicePage NoHeadlinesPage(const NewsSection& section) {
  return WmlPage("<card id=\"headlines\" title=\"" + std::string(section.title) + "\">\r\n<p>" +
                 std::string(section.title) + ": no headlines yet.</p>\r\n</card>\r\n");
}

// The story and the article's link after it, in at most `room` bytes: a story too long is cut
// after a word, and the link is dropped only if it alone would take half the room.
std::string FitStory(const NewsItem& item, std::size_t room) {
  const std::string link = item.link.empty() ? "" : " " + item.link;
  if (item.story.size() + link.size() <= room) return item.story + link;
  const std::string tail = link.size() * 2 <= room ? link : "";
  return ShortenText(item.story, room - tail.size()) + tail;
}

// A story page: `before` and `after` around the story, which is fitted so that the whole page
// stays within what the ticker reads of it.
ServicePage StoryPage(const std::string& before, const NewsItem& headline, const std::string& after) {
  const std::size_t frame = WmlPage(before + after).body.size();
  const std::size_t room = STORY_PAGE_LIMIT - std::min(STORY_PAGE_LIMIT, frame);
  return WmlPage(before + FitStory(headline, room) + after);
}

}  // namespace

ServicePage BuildService1Headlines(const PageContext& context, const NewsSection& section) {
  const NewsReport report = context.content.ListNews(section, context.unixSeconds);
  const std::span<const NewsItem> shown = ShownHeadlines(report);
  if (shown.empty()) return NoHeadlinesPage(section);
  const std::string cat(section.name);
  std::string card = "<card id=\"headlines\" title=\"" + std::string(section.title) + "\">\r\n<p><b>" +
                     std::string(section.title) + " Headlines</b><br/>\r\n";
  for (const NewsItem& headline : shown)
    card += "<a href=\"/wmlabc/abcnewsstory?cat=" + cat + "&amp;index=" + std::to_string(headline.id) +
            "&amp;carrier=generic&amp;browser=null\">" + headline.title + "</a><br/>\r\n";
  card += "<small>Updated " + FormatClock(report.asOf) + "</small></p>\r\n</card>\r\n";
  return WmlPage(std::move(card));
}

ServicePage BuildService1Digest(const PageContext& context, const NewsSection& section, int id) {
  const NewsReport report = context.content.ListNews(section, context.unixSeconds);
  const std::span<const NewsItem> shown = ShownHeadlines(report);
  const auto headline = std::find_if(shown.begin(), shown.end(), [id](const NewsItem& h) { return h.id == id; });
  if (headline == shown.end()) return ServicePage{};
  // The story stands alone between the title's "<br/><br/>" and the next "<br/>".
  return StoryPage("<card id=\"digest\" title=\"" + std::string(section.title) + "\">\r\n<p><b>" + headline->title +
                       "</b><br/><br/>",
                   *headline,
                   "<br/>\r\n<a href=\"/wmlabc/abcnewsheadlines?cat=" + std::string(section.name) +
                       "\">Back</a></p>\r\n</card>\r\n");
}

ServicePage BuildService2Headlines(const PageContext& context, const NewsSection& section) {
  const NewsReport report = context.content.ListNews(section, context.unixSeconds);
  const std::span<const NewsItem> shown = ShownHeadlines(report);
  if (shown.empty()) return NoHeadlinesPage(section);
  const std::string base = "/guests/wap/wap/" + std::string(section.name) + "/";
  std::string card = "<card id=\"index\" title=\"" + std::string(section.title) + "\">\r\n<p>" +
                     std::string(section.title) + " " + FormatClock(report.asOf) +
                     "<br/>\r\n<select name=\"story\">\r\n";
  int position = 0;
  for (const NewsItem& headline : shown)
    card +=
        "<option onpick=\"" + base + std::to_string(++position) + "\" title=\"OK\">" + headline.title + "</option>\r\n";
  card += "</select>\r\n</p>\r\n</card>\r\n";
  return WmlPage(std::move(card));
}

ServicePage BuildService2Story(const PageContext& context, const NewsSection& section, int position) {
  const NewsReport report = context.content.ListNews(section, context.unixSeconds);
  const std::span<const NewsItem> shown = ShownHeadlines(report);
  if (position < 1 || position > static_cast<int>(shown.size())) return ServicePage{};
  const NewsItem& headline = shown[position - 1];
  // The story follows its paragraph's opening tag and a line break, and ends with the
  // service's closing sentence.
  return StoryPage("<card id=\"story\" title=\"" + std::string(section.title) + "\">\r\n<p align=\"center\"><b>" +
                       headline.title + "</b></p>\r\n<p align=\"left\">\r\n",
                   headline,
                   " " + std::string(context.storyEndSentence) + "</p>\r\n<p><a href=\"/guests/wap/wap/" +
                       std::string(section.name) + "\">Back</a></p>\r\n</card>\r\n");
}
