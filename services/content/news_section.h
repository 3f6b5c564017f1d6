// The news categories of the two news services: the name under which each is requested, the
// ticker category it stands for and the title its pages show.
#pragma once

#include <string_view>

#include "content_model.h"

struct NewsSection {
  int service;            // 1 or 2
  std::string_view name;  // news service 1: the "cat" value; news service 2: the path's last part
  FeedCategory category;
  std::string_view title;
};

// The sections of each service, or null for an unknown name.
const NewsSection* FindService1Section(std::string_view cat);
const NewsSection* FindService2Section(std::string_view name);
