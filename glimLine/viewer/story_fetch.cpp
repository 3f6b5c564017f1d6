/*
 * Takes an index through one path for both services: the index picks a headline, its link is read
 * into a page buffer, the story is cut into a second buffer and widened into a third, then joined
 * with the title. These buffers are shared by both entry points, and each call clears them first,
 * so nothing of an earlier page remains. Only the cutting step depends on the service.
 */
#include "viewer/story_fetch.h"

#include <cstring>

#include "coredll/codepage.h"
#include "coredll/strings.h"
#include "feeds/service_settings.h"
#include "ticker/ticker_state.h"
#include "urlmon/urlmon.h"
#include "viewer/story_extraction.h"

namespace {
// The extra byte leaves room for the terminator when a page fills all 4096 bytes.
char storyPage[STORY_PAGE_BYTES + 1];
char storyExtract[STORY_PAGE_BYTES];
WCHAR storyWide[STORY_TEXT_CHARS];

enum class StoryService { Service1, Service2 };

// Gathers the page into storyPage up to its size: each read goes on where the last ended,
// and the reading stops at the end of the data, a failure, a full buffer or a read that
// brings nothing.
void ReadStoryPage(IStream* stream) {
  std::size_t total = 0;
  while (total < STORY_PAGE_BYTES) {
    const ULONG wanted = static_cast<ULONG>(STORY_PAGE_BYTES - total);
    ULONG read = 0;
    const HRESULT result = stream->Read(storyPage + total, wanted, &read);
    if (FAILED(result)) break;
    // A count above the request is taken as nothing read, which keeps total within the buffer and
    // ends the loop.
    if (read > wanted) read = 0;
    total += read;
    if (result != S_OK || read == 0) break;
  }
  storyPage[total] = 0;
}

bool CutStory(StoryService service) {
  return service == StoryService::Service1
             ? CutStoryService1(storyPage, storyExtract)
             : CutStoryService2(storyPage, GetServiceSettings().storyEndSentence, storyExtract);
}

bool FetchArticle(TickerState& state, std::uint32_t index, WCHAR* buffer, StoryService service) {
  std::memset(storyPage, 0, sizeof storyPage);
  std::memset(storyExtract, 0, sizeof storyExtract);
  std::memset(storyWide, 0, sizeof storyWide);

  if (!IsCategory(state.headlineCategory)) return false;
  HeadlineList& headlines = FeedOf(state, state.headlineCategory).headlines;
  if (index < state.headlineStart || index > state.headlineEnd) return false;
  // With headlineStart 101, index 126 becomes position 25. A hit makes that headline current, and
  // a call without a buffer leaves it so.
  if (!headlines.FindByPosition(index - state.headlineStart)) return false;
  if (buffer == nullptr) return true;

  const Headline* headline = headlines.Current();
  IStream* stream = nullptr;
  if (SUCCEEDED(URLOpenBlockingStreamW(nullptr, headline->link, &stream, 0, nullptr)) && stream != nullptr) {
    ReadStoryPage(stream);
    if (CutStory(service)) {
      MultiByteToWideChar(CP_ACP, 0, storyExtract, -1, storyWide, STORY_TEXT_CHARS);
      wnsprintfW(buffer, STORY_TEXT_CHARS, u"%s\n\n%s", headline->title, storyWide);
    }
    stream->Release();
  }
  // Reached after a failed download too: true tells that the index hit a headline, not that a
  // story was written.
  headlines.Rewind();
  return true;
}
}  // namespace

bool FetchArticleService1(TickerState& state, std::uint32_t index, WCHAR* buffer) {
  return FetchArticle(state, index, buffer, StoryService::Service1);
}

bool FetchArticleService2(TickerState& state, std::uint32_t index, WCHAR* buffer) {
  return FetchArticle(state, index, buffer, StoryService::Service2);
}
