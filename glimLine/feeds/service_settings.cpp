/*
 * Keeps one process-wide copy of the service settings and fills it in layers: defaults, then
 * registry values, then the environment. Each layer overwrites the one before only with a value
 * that passes its check, so a refused value leaves the earlier one in force. Host texts from both
 * sources go through IsServiceHost. GetServiceSettings loads on the first call and afterwards
 * returns the same object until ReloadServiceSettings fills it anew.
 */
#include "feeds/service_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coredll/codepage.h"
#include "coredll/registry.h"
#include "coredll/strings.h"

namespace {
constexpr const WCHAR* SERVICES_KEY = u"Software\\glimLine\\Services";

ServiceSettings settings;
bool loaded = false;

constexpr int MAX_PORT = 65535;

bool IsNameCharacter(WCHAR c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' ||
         c == u'_';
}

bool IsAddressCharacter(WCHAR c) {
  return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || (c >= u'0' && c <= u'9') || c == u':' || c == u'.';
}

// A stored REG_SZ value replaces the default only if it is a non-empty terminated text.
void ReadText(HKEY key, const WCHAR* name, WCHAR (&value)[SERVICE_SETTING_CHARS]) {
  WCHAR stored[SERVICE_SETTING_CHARS] = {};
  DWORD type = 0;
  // One character less than the buffer is offered, so the last element stays zero and ends even a
  // value stored without its terminator. A longer value makes the query fail and changes nothing.
  DWORD size = sizeof stored - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) != ERROR_SUCCESS) return;
  if (type != REG_SZ || stored[0] == 0) return;
  wcscpy(value, stored);
}

// A host value is taken only when it is HOST[:PORT]: it goes into every address as it is.
void ReadHost(HKEY key, const WCHAR* name, WCHAR (&value)[SERVICE_SETTING_CHARS]) {
  WCHAR stored[SERVICE_SETTING_CHARS] = {};
  // A missing or unsuitable value leaves stored empty, and IsServiceHost refuses an empty text, so
  // the default stays.
  ReadText(key, name, stored);
  if (IsServiceHost(stored)) wcscpy(value, stored);
}

// GLIMLINE_SERVICE_HOST, when set: all four hosts, or a message and no change when it is not
// HOST[:PORT].
void ReadEveryHostFromEnvironment() {
  const char* everyHost = std::getenv("GLIMLINE_SERVICE_HOST");
  if (everyHost == nullptr || everyHost[0] == 0) return;
  WCHAR host[SERVICE_SETTING_CHARS] = {};
  // The conversion returns 0 when the text and its terminator do not fit, so an overlong host is
  // refused, not cut.
  if (MultiByteToWideChar(CP_UTF8, 0, everyHost, -1, host, SERVICE_SETTING_CHARS) > 0 && IsServiceHost(host)) {
    wcscpy(settings.quoteServiceHost, host);
    wcscpy(settings.weatherServiceHost, host);
    wcscpy(settings.newsService1Host, host);
    wcscpy(settings.newsService2Host, host);
    return;
  }
  std::fprintf(stderr, "glimLine: GLIMLINE_SERVICE_HOST is not HOST[:PORT] (%s); it is not used\n", everyHost);
}

void ReadStoryEndSentence(HKEY key) {
  WCHAR stored[SERVICE_SETTING_CHARS] = {};
  ReadText(key, u"storyEndSentence", stored);
  if (stored[0] == 0) return;
  WideCharToMultiByte(CP_ACP, 0, stored, -1, settings.storyEndSentence, sizeof settings.storyEndSentence, nullptr,
                      nullptr);
  // A conversion that runs out of room need not write a terminator, so the last byte is always set
  // to zero.
  settings.storyEndSentence[sizeof settings.storyEndSentence - 1] = 0;
}

void LoadServiceSettings() {
  // The defaults are written on every load, so a registry value deleted since the last load does
  // not linger.
  wcscpy(settings.quoteServiceHost, DEFAULT_SERVICE_HOST);
  wcscpy(settings.weatherServiceHost, DEFAULT_SERVICE_HOST);
  wcscpy(settings.newsService1Host, DEFAULT_SERVICE_HOST);
  wcscpy(settings.newsService2Host, DEFAULT_SERVICE_HOST);
  std::strcpy(settings.storyEndSentence, DEFAULT_STORY_END_SENTENCE);

  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SERVICES_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    ReadHost(key, u"quoteServiceHost", settings.quoteServiceHost);
    ReadHost(key, u"weatherServiceHost", settings.weatherServiceHost);
    ReadHost(key, u"newsService1Host", settings.newsService1Host);
    ReadHost(key, u"newsService2Host", settings.newsService2Host);
    ReadStoryEndSentence(key);
    RegCloseKey(key);
  }

  // This comes after the registry so that the environment wins for all four hosts.
  ReadEveryHostFromEnvironment();
  loaded = true;
}
}  // namespace

bool IsServiceHost(const WCHAR* text) {
  const WCHAR* end = text;
  if (*end == u'[') {
    for (++end; IsAddressCharacter(*end); ++end) {
    }
    // Here end stands on the first character that is not part of an address; at text + 1 the
    // brackets are empty.
    if (end == text + 1 || *end != u']') return false;
    ++end;
  } else {
    for (; IsNameCharacter(*end); ++end) {
    }
    if (end == text) return false;
  }
  if (*end == 0) return true;
  if (*end != u':' || end[1] == 0) return false;
  int port = 0;
  for (++end; *end != 0; ++end) {
    if (*end < u'0' || *end > u'9') return false;
    port = port * 10 + (*end - u'0');
    // Checking after each digit keeps port small enough never to overflow: 99999999999 is refused
    // at its fifth digit, when port is 99999.
    if (port > MAX_PORT) return false;
  }
  return port > 0;
}

// The reference is to the shared object itself, so a later reload changes what its holder sees.
const ServiceSettings& GetServiceSettings() {
  if (!loaded) LoadServiceSettings();
  return settings;
}

void ReloadServiceSettings() { LoadServiceSettings(); }
