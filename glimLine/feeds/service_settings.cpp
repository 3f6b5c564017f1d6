#include "feeds/service_settings.h"

#include <cstdlib>
#include <cstring>

#include "coredll/codepage.h"
#include "coredll/registry.h"
#include "coredll/strings.h"

namespace {
constexpr const WCHAR* SERVICES_KEY = u"Software\\glimLine\\Services";

ServiceSettings settings;
bool loaded = false;

// A stored REG_SZ value replaces the default only if it is a non-empty terminated text.
void ReadHost(HKEY key, const WCHAR* name, WCHAR (&value)[SERVICE_SETTING_CHARS]) {
  WCHAR stored[SERVICE_SETTING_CHARS] = {};
  DWORD type = 0;
  DWORD size = sizeof stored - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) != ERROR_SUCCESS) return;
  if (type != REG_SZ || stored[0] == 0) return;
  wcscpy(value, stored);
}

void ReadStoryEndSentence(HKEY key) {
  WCHAR stored[SERVICE_SETTING_CHARS] = {};
  ReadHost(key, u"storyEndSentence", stored);
  if (stored[0] == 0) return;
  WideCharToMultiByte(CP_ACP, 0, stored, -1, settings.storyEndSentence, sizeof settings.storyEndSentence, nullptr,
                      nullptr);
  settings.storyEndSentence[sizeof settings.storyEndSentence - 1] = 0;
}

void LoadServiceSettings() {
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

  const char* everyHost = std::getenv("GLIMLINE_SERVICE_HOST");
  if (everyHost != nullptr && everyHost[0] != 0) {
    WCHAR host[SERVICE_SETTING_CHARS] = {};
    if (MultiByteToWideChar(CP_UTF8, 0, everyHost, -1, host, SERVICE_SETTING_CHARS) > 0) {
      wcscpy(settings.quoteServiceHost, host);
      wcscpy(settings.weatherServiceHost, host);
      wcscpy(settings.newsService1Host, host);
      wcscpy(settings.newsService2Host, host);
    }
  }
  loaded = true;
}
}  // namespace

const ServiceSettings& GetServiceSettings() {
  if (!loaded) LoadServiceSettings();
  return settings;
}

void ReloadServiceSettings() { LoadServiceSettings(); }
