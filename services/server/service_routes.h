// Which page answers a request: the addresses of the four services, everything else 404.
#pragma once

#include <httplib.h>

#include "news_section.h"
#include "service_pages.h"

ServicePage AnswerRequest(const PageContext& context, const httplib::Request& request);
