/*
 * Probes a URL with GET and derives availability from the status code. Three triggers lead to
 * checkStatus(): start(), the poll timer and networkChanged(), which walks a process-wide list of
 * running monitors. The flag _checking spans the time from sending a probe to its answer and keeps
 * triggers from overlapping. Both outcomes of a probe end in notifyStatus().
 */
#include "platform/net/URLMonitor.h"

#include "platform/events/Event.h"
#include "platform/logging/Log.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Timer.h"

#include <QNetworkInformation>
#include <exception>

namespace platform::net {

namespace {

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.net")); }

// Seconds a probe may take before it counts as unanswered.
constexpr int kProbeTimeoutSeconds = 10;

// Holds plain pointers without owning them, so stop() and the destructor must take a monitor out.
// Nothing locks the list, so the calls that touch it belong on one thread.
QList<URLMonitor*>& runningMonitors() {
    static QList<URLMonitor*> list;
    return list;
}

// Hooks the device's reachability reports once, where this machine has a backend for them.
void watchNetwork() {
    // Set before the load is tried, so a machine without a backend is asked once per process and
    // its monitors rely on start and the timer.
    static bool tried = false;
    if (tried) return;
    tried = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, [] { URLMonitor::networkChanged(); });
}

} // namespace

// An empty status list means the defaults, so it cannot be used to ask for a monitor that accepts
// nothing.
URLMonitor::URLMonitor(Request request, QList<int> acceptableStatuses, QObject* parent)
    : QObject(parent),
      _request(std::move(request)),
      _acceptable(acceptableStatuses.isEmpty() ? defaultAcceptableStatuses() : std::move(acceptableStatuses)) {}

URLMonitor::~URLMonitor() {
    runningMonitors().removeAll(this);
}

void URLMonitor::setPollInterval(int ms) {
    _pollInterval = ms > 0 ? ms : 0;
    // The new interval counts from now; no check is made by the change itself.
    if (_running) armTimer();
}

void URLMonitor::start() {
    if (_running) return;
    _running = true;
    runningMonitors().append(this);
    watchNetwork();
    armTimer();
    guarded("URLMonitor.check", [this] { checkStatus(); });
}

void URLMonitor::stop() {
    _running = false;
    runningMonitors().removeAll(this);
    if (_timer) {
        _timer->stop();
        _timer->deleteLater();
        _timer = nullptr;
    }
    if (_http) _http->cancelAll();
    // Without this reset, a start() after stopping in mid-probe would return early from its first
    // check. The last known availability is kept.
    _checking = false;
}

void URLMonitor::armTimer() {
    if (_timer) {
        _timer->stop();
        _timer->deleteLater();
        _timer = nullptr;
    }
    if (_pollInterval <= 0) return;
    _timer = new Timer(_pollInterval, 0, this);
    connect(_timer, &Timer::timer, this, [this] { guarded("URLMonitor.check", [this] { checkStatus(); }); });
    _timer->start();
}

void URLMonitor::networkChanged() {
    // Walks a copy because a STATUS listener may stop or delete monitors; the live list is asked
    // again before each pointer is used.
    const QList<URLMonitor*> monitors = runningMonitors();
    for (URLMonitor* m : monitors)
        if (runningMonitors().contains(m)) guarded("URLMonitor.check", [m] { m->checkStatus(); });
}

void URLMonitor::notifyStatus() { dispatchEvent(Event(STATUS)); }

void URLMonitor::checkStatus() {
    if (_checking) return;
    // Created on the first base check, so a subclass that replaces this step does not create a
    // service.
    if (!_http) {
        _http = std::make_unique<HttpService>();
        _http->setRequestTimeout(kProbeTimeoutSeconds);
    }
    _http->setUrl(_request.url);
    _http->setMethod(QStringLiteral("GET"));
    _http->setHeaders(_request.headers);
    std::shared_ptr<AsyncToken> token;
    try {
        token = _http->send();
    } catch (const std::exception& ex) {
        logger().error(QStringLiteral("URLMonitor.check: %1").arg(QString::fromUtf8(ex.what())));
        // A probe that could not be sent is reported at once as unavailable. The flag _checking is
        // still false here, so the next trigger tries again.
        _available = false;
        notifyStatus();
        return;
    }
    _checking = true;
    token->addResponder({[this](const ResultEvent& e) {
                             _checking = false;
                             _available = _acceptable.contains(e.statusCode);
                             notifyStatus();
                         },
                         [this](const FaultEvent& e) {
                             _checking = false;
                             // A fault is judged by its status too: with 404 in the list, a fault
                             // carrying 404 still means available.
                             _available = _acceptable.contains(e.statusCode());
                             notifyStatus();
                         }});
}

} // namespace platform::net
