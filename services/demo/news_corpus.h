// The stand-in's own invented news: per topic a pool of headlines, each with the opening of
// its story, and background sentences from which the rest of a story is put together.
// All of it is made up; names and places are fictional. Text is 8-bit (ASCII) with some
// apostrophes written as "&apos;" and an occasional "&#225;", as the services write them.
#pragma once

enum class NewsTopic { World, National, Business, Entertainment, Sports, Health };

constexpr int NEWS_TOPIC_COUNT = 6;

struct StoryEntry {
  const char* headline;
  const char* lead;  // the story's first paragraph
};

struct TopicCorpus {
  const StoryEntry* stories;
  int storyCount;
  const char* const* background;  // sentences that fit any story of the topic
  int backgroundCount;
};

const TopicCorpus& GetTopicCorpus(NewsTopic topic);

// Closing sentences that fit a story of any topic.
struct ClosingCorpus {
  const char* const* sentences;
  int count;
};
const ClosingCorpus& GetClosingCorpus();
