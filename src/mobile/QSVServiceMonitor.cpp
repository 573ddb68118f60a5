/*
 * Watches one server by polling its URL and passes changes of its availability to a delegate.
 * start replaces the running probe with a new one, whose status events lead to urlStatusChanged,
 * and stop detaches and discards it. The last known state outlives a restart of the probe, so a
 * server that is still up is not announced again.
 */
#include "QSVServiceMonitor.h"

#include "CustomUrlMonitor.h"
#include "IQSVServiceMonitorDelegate.h"
#include "UserCredentials.h"
#include "logging/LogHelper.h"
#include "platform/events/Event.h"
#include "util/Base64.h"

QSVServiceMonitor::QSVServiceMonitor(int identifier, const QString& url, IQSVServiceMonitorDelegate* delegate)
    : _delegate(delegate), _url(url), _identifier(identifier) {}

QSVServiceMonitor::~QSVServiceMonitor() { stop(); }

void QSVServiceMonitor::stop() {
    if (!_hostMonitor) return;
    _hostMonitor->stop();
    _hostMonitor->removeEventListeners(platform::net::URLMonitor::STATUS, this);
    _hostMonitor->deleteLater();  // may be the monitor whose report brought us here
    _hostMonitor = nullptr;
}

void QSVServiceMonitor::start() {
    // Credentials are fixed in the request, so changed ones take effect only through a new probe.
    stop();
    if (_url.isEmpty()) return;
    const UserCredentials& credentials = UserCredentials::Current();
    const QString authorization =
        QStringLiteral("Basic ") + Base64::encode((credentials.QsvUsername + QLatin1Char(':') + credentials.QsvPassword).toUtf8());
    platform::net::URLMonitor::Request request{_url, {{QStringLiteral("Authorization"), authorization}}};
    auto* monitor = new CustomUrlMonitor(request, {}, this);
    _hostMonitor = monitor;
    monitor->addEventListener(
        platform::net::URLMonitor::STATUS,
        [this, monitor](platform::Event& e) {
            // Capturing the monitor lets urlStatusChanged tell which probe is reporting.
            e.stopImmediatePropagation();
            urlStatusChanged(monitor);
        },
        this);
    monitor->setPollInterval(POLL_INTERVAL_MS);
    monitor->start();
}

void QSVServiceMonitor::urlStatusChanged(CustomUrlMonitor* from) {
    // A probe that was replaced or stopped may still report; its result must not touch the state.
    if (from != _hostMonitor) return;
    const bool previous = _state;
    _state = from->available();
    LogHelper::info(QStringLiteral("QSVServiceMonitor.urlStatusChanged: identifier={0} server {1} is {2}"), _identifier, _url,
                    QString::fromLatin1(_state ? "AVAILABLE" : "DOWN"));
    if (_state != previous && _delegate) _delegate->serviceState(_identifier, _state, this);
}
