#include "download/DesktopProxy.h"

#include "download/OnDemandLibrary.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <mutex>

namespace {

DesktopProxyLookup& LookupInUse() {
  static DesktopProxyLookup lookup;
  return lookup;
}

// libproxy's functions, as proxy.h declares them.
struct pxProxyFactory;
using FactoryNew = pxProxyFactory*();
using FactoryGetProxies = char**(pxProxyFactory*, const char*);
using FactoryFreeProxies = void(char**);

DesktopProxyAnswer Failed(const QString& why) { return {{}, why}; }

// One factory for the program's run, asked by one thread at a time: it keeps the modules that read the
// desktop's settings loaded. It is never freed: at the program's end a lookup may still be running.
DesktopProxyAnswer AskLibproxy(const QString& url) {
  static OnDemandLibrary library("libproxy.so.1");
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  if (!library.Load())
    return Failed(QStringLiteral("%1 cannot be loaded: %2")
                      .arg(QString::fromLatin1(library.FileName()), QString::fromLocal8Bit(library.LoadError())));
  auto* const create = library.Find<FactoryNew>("px_proxy_factory_new");
  auto* const getProxies = library.Find<FactoryGetProxies>("px_proxy_factory_get_proxies");
  auto* const freeProxies = library.Find<FactoryFreeProxies>("px_proxy_factory_free_proxies");
  if (!create || !getProxies || !freeProxies)
    return Failed(
        QStringLiteral("%1 lacks the functions of its version 0.4").arg(QString::fromLatin1(library.FileName())));
  static pxProxyFactory* const factory = create();
  if (!factory) return Failed(QStringLiteral("libproxy could not start"));
  char** const proxies = getProxies(factory, url.toUtf8().constData());
  if (!proxies) return Failed(QStringLiteral("libproxy gave no answer for %1").arg(url));
  DesktopProxyAnswer answer;
  for (char** proxy = proxies; *proxy; ++proxy) answer.Proxies.append(QString::fromUtf8(*proxy));
  freeProxies(proxies);
  return answer;
}

// Whether the environment names a proxy the way libcurl reads it (http_proxy only in small letters, as
// libcurl ignores HTTP_PROXY, which a web server's program may have been handed by its client).
bool EnvironmentNamesProxy() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (!qEnvironmentVariableIsEmpty(name)) return true;
  return false;
}

// no_proxy as libcurl reads it: "*" for every host, or names that match the host and its subdomains, with
// or without a leading dot.
bool NoProxyNames(const QString& host) {
  const QString list =
      qEnvironmentVariableIsSet("no_proxy") ? qEnvironmentVariable("no_proxy") : qEnvironmentVariable("NO_PROXY");
  for (QString name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    name = name.trimmed().toLower();
    if (name == QLatin1String("*")) return true;
    if (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) continue;
    if (host == name || host.endsWith(QLatin1Char('.') + name)) return true;
  }
  return false;
}

bool IsLocalComputer(const QString& host) {
  static const QRegularExpression loopback(QStringLiteral(R"(^127\.\d+\.\d+\.\d+$)"));
  return host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
         host == QLatin1String("::1") || loopback.match(host).hasMatch();
}

// libproxy names SOCKS proxies "socks://"; libcurl takes them as SOCKS 5.
QString CurlProxy(const QString& proxy) {
  const QString scheme = proxy.section(QStringLiteral("://"), 0, 0).toLower();
  if (scheme == QLatin1String("socks")) return QStringLiteral("socks5://") + proxy.section(QStringLiteral("://"), 1);
  static const QStringList usable = {QStringLiteral("http"),    QStringLiteral("https"),  QStringLiteral("socks4"),
                                     QStringLiteral("socks4a"), QStringLiteral("socks5"), QStringLiteral("socks5h")};
  return usable.contains(scheme) ? proxy : QString();
}

void WarnOncePerReason(const QString& reason) {
  static std::mutex mutex;
  static QSet<QString> told;
  const std::lock_guard lock(mutex);
  if (told.contains(reason)) return;
  told.insert(reason);
  qWarning("The desktop's proxy setting cannot be read (%s): downloads go without a proxy", qUtf8Printable(reason));
}

// The part of an address that the desktop's answer depends on: the desktop may name another proxy for
// https than for http.
QString HostOf(const QUrl& url) {
  return QStringLiteral("%1://%2:%3")
      .arg(url.scheme(), url.host())
      .arg(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

DesktopProxyAnswer AnswerOf(const DesktopProxyLookup& lookup, const QString& url) {
  try {
    return lookup(url);
  } catch (const std::exception& error) {
    return Failed(QString::fromLocal8Bit(error.what()));
  }
}

}  // namespace

void SetDesktopProxyLookup(DesktopProxyLookup lookup) { LookupInUse() = std::move(lookup); }

bool DesktopProxyAsked(const QUrl& url) {
  const QString host = url.host().toLower();
  return !EnvironmentNamesProxy() && !NoProxyNames(host) && !IsLocalComputer(host);
}

QString ProxyOfDesktopAnswer(const DesktopProxyAnswer& answer) {
  if (!answer.Failure.isEmpty()) {
    WarnOncePerReason(answer.Failure);
    return {};
  }
  for (const QString& proxy : answer.Proxies) {
    if (proxy.startsWith(QLatin1String("direct://"))) return {};
    if (const QString usable = CurlProxy(proxy); !usable.isEmpty()) return usable;
  }
  return {};
}

// Where a lookup's answer goes: the receiver's thread, as long as the receiver exists. The owner clears it
// before the receiver goes, so that a lookup ending at that moment posts nowhere.
struct DesktopProxies::Mailbox {
  std::mutex mutex;
  QObject* receiver = nullptr;
};

DesktopProxies::DesktopProxies() : receiver_(std::make_unique<QObject>()), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->receiver = receiver_.get();
}

DesktopProxies::~DesktopProxies() {
  const std::lock_guard lock(mailbox_->mutex);
  mailbox_->receiver = nullptr;
}

std::optional<QString> DesktopProxies::Known(const QUrl& url) const {
  const auto found = known_.find(HostOf(url));
  if (found == known_.end()) return std::nullopt;
  return found->second;
}

void DesktopProxies::Find(const QUrl& url, std::function<void(const QString&)> then) {
  const QString host = HostOf(url);
  if (const auto found = known_.find(host); found != known_.end()) {
    QMetaObject::invokeMethod(
        receiver_.get(), [then = std::move(then), proxy = found->second] { then(proxy); }, Qt::QueuedConnection);
    return;
  }
  std::vector<std::function<void(const QString&)>>& waiting = waiting_[host];
  waiting.push_back(std::move(then));
  if (waiting.size() > 1) return;  // asked already
  const DesktopProxyLookup lookup = LookupInUse() ? LookupInUse() : DesktopProxyLookup(AskLibproxy);
  QThreadPool::globalInstance()->start(
      [this, mailbox = mailbox_, lookup, host, address = url.toString(QUrl::RemoveUserInfo)] {
        const QString proxy = ProxyOfDesktopAnswer(AnswerOf(lookup, address));
        const std::lock_guard lock(mailbox->mutex);
        if (mailbox->receiver)
          QMetaObject::invokeMethod(
              mailbox->receiver, [this, host, proxy] { Answered(host, proxy); }, Qt::QueuedConnection);
      });
}

void DesktopProxies::Answered(const QString& host, const QString& proxy) {
  known_[host] = proxy;
  const auto waiting = waiting_.extract(host);
  if (waiting.empty()) return;
  for (const auto& then : waiting.mapped()) then(proxy);
}
