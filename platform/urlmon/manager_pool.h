// One thread's network managers for its pull downloads. Qt opens at most six connections
// to a host per manager and queues further requests behind them, so requests behind six
// hung downloads would never reach the server. A manager here carries at most six downloads
// at a time, and a download that finds every manager full gets a new one: however many
// downloads hang, a new request goes out at once. Managers left without downloads are
// dropped but one, which keeps its idle connections for the next requests.
#pragma once

#include <QNetworkAccessManager>

#include <memory>
#include <vector>

class ManagerPool {
 public:
  static constexpr int DOWNLOADS_PER_MANAGER = 6;

  // A manager with room for one more download, counted until it is returned.
  QNetworkAccessManager& Take();
  // The download is over and its reply gone.
  void Return(QNetworkAccessManager& manager);

 private:
  struct Entry {
    std::unique_ptr<QNetworkAccessManager> manager;
    int downloads = 0;
  };
  std::vector<Entry> entries;
};
