// The hosts of the four outside page services and the closing sentence of news service 2's
// story pages. These are settings of the implementation, not user options: each defaults to
// the services stand-in on loopback, each can be set in the registry under
// HKEY_LOCAL_MACHINE\Software\glimLine\Services (REG_SZ values "quoteServiceHost",
// "weatherServiceHost", "newsService1Host", "newsService2Host", "storyEndSentence"), and the
// environment variable GLIMLINE_SERVICE_HOST (HOST:PORT) points all four hosts at one server.
// A host is only ever HOST[:PORT]: anything else (a path, a query, user information) is not
// taken, silently from the registry, with a message on standard error from the environment.
#pragma once

#include "coredll/types.h"

constexpr std::size_t SERVICE_SETTING_CHARS = 256;

struct ServiceSettings {
  WCHAR quoteServiceHost[SERVICE_SETTING_CHARS];
  WCHAR weatherServiceHost[SERVICE_SETTING_CHARS];
  WCHAR newsService1Host[SERVICE_SETTING_CHARS];
  WCHAR newsService2Host[SERVICE_SETTING_CHARS];
  char storyEndSentence[SERVICE_SETTING_CHARS];  // 8-bit, as it appears in the story pages
};

constexpr const WCHAR* DEFAULT_SERVICE_HOST = u"127.0.0.1:8650";
constexpr const char* DEFAULT_STORY_END_SENTENCE = "For full story visit news2.localhost.";

// Whether text is HOST[:PORT]: a name or IPv4 address of letters, digits, ".", "-" and "_",
// or an IPv6 address in brackets, and a port from 1 to 65535.
bool IsServiceHost(const WCHAR* text);
// The settings in force; read from the registry and the environment on first use.
const ServiceSettings& GetServiceSettings();
// Reads them again (after the registry or the environment changed).
void ReloadServiceSettings();
