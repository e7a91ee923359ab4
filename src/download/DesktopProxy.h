#pragma once

// The desktop's own proxy setting (GNOME's or KDE's network settings, a proxy script or WPAD), for a user who
// set the proxy there and nowhere else. libproxy reads it; it is loaded when the first download asks, not at
// start, and its answer may take a while (a proxy script is fetched and run), so it is asked on a thread of
// its own, at most once per host (and scheme) of a download.
//
// Which proxy a request goes through, first found first: the user's proxy of the Quote Sources window; the
// environment's (http_proxy, https_proxy, all_proxy, as libcurl reads them; the desktop is not asked then);
// the desktop's; none. no_proxy applies to all of them, and the local computer is never reached through a
// proxy.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QUrl;

// What the desktop answers for an address: its proxies, best first ("direct://" for none), or why it could
// not answer.
struct DesktopProxyAnswer {
  QStringList Proxies;
  QString Failure;
};
using DesktopProxyLookup = std::function<DesktopProxyAnswer(const QString& url)>;

// The seam of the tests: their own answer in place of the desktop's; null asks libproxy again. Set it while
// no download runs.
void SetDesktopProxyLookup(DesktopProxyLookup lookup);

// Whether the desktop is asked about a request to `url` that the user's own proxy does not carry: not when
// the environment names a proxy, nor for a host that no_proxy names, nor for the local computer.
bool DesktopProxyAsked(const QUrl& url);

// The proxy to use from the desktop's answer: the first that libcurl can use, or empty for none. A failure
// is told once per reason (the download goes direct), not for each request.
QString ProxyOfDesktopAnswer(const DesktopProxyAnswer& answer);

// The desktop's proxies of one download: each host asked once, on a thread of its own, the answer kept for
// the download's life.
class DesktopProxies {
 public:
  DesktopProxies();
  // Answers still to come are dropped.
  ~DesktopProxies();
  DesktopProxies(const DesktopProxies&) = delete;
  DesktopProxies& operator=(const DesktopProxies&) = delete;

  // The proxy for `url` (empty for none) when its host was answered already.
  std::optional<QString> Known(const QUrl& url) const;
  // Calls `then` with the proxy for `url` from the event loop, never before Find returns; asks the
  // desktop unless it was asked for the host already.
  void Find(const QUrl& url, std::function<void(const QString& proxy)> then);

 private:
  struct Mailbox;
  void Answered(const QString& host, const QString& proxy);

  std::unique_ptr<QObject> receiver_;
  std::shared_ptr<Mailbox> mailbox_;
  std::map<QString, QString> known_;
  std::map<QString, std::vector<std::function<void(const QString&)>>> waiting_;
};
