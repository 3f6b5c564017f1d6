// Which page answers a request: the addresses of the four services, everything else 404.
#pragma once

#include "news_section.h"
#include "page_request.h"
#include "service_pages.h"

ServicePage AnswerRequest(const PageContext& context, const PageRequest& request);
