// The story cut out of a story page between the markers of its news service.
#pragma once

#include <cstddef>

constexpr std::size_t STORY_PAGE_BYTES = 4096;  // a story page is read into this many bytes

// Each writes the story of a zero-terminated page into extract (STORY_PAGE_BYTES bytes),
// terminated and with its entities cleaned; false, extract untouched, when the page lacks a
// marker. News service 1: from after the first "<br/><br/>" to the next "<br/>".
bool CutStoryService1(const char* page, char* extract);
// News service 2: from 2 characters past the end of the first <p align="left"> to the
// first endSentence after that marker's start.
bool CutStoryService2(const char* page, const char* endSentence, char* extract);
