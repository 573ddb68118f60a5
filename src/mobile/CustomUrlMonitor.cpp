/*
 * Probes a URL through the HTTPS proxy service where that is supported, and otherwise leaves the
 * check to the base class. The constructor prepares the request and two outcome handlers once;
 * each checkStatus sends it and attaches guarded wrappers that pass the reply to those handlers.
 * The _checking flag keeps a single probe in flight and is cleared by whichever reply arrives.
 */
#include "CustomUrlMonitor.h"

#include "WCF.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "logging/LogHelper.h"

#include <QPointer>
#include <exception>

CustomUrlMonitor::CustomUrlMonitor(Request request, QList<int> acceptableStatuses, QObject* parent)
    : platform::net::URLMonitor(std::move(request), std::move(acceptableStatuses), parent) {
    // Leaves _httpService null, which is what checkStatus tests to choose the base class's check.
    if (!HttpProxy::isSupported()) return;
    _httpService = std::make_unique<AndroidHttpService>();
    _httpService->setRequestTimeout(10);
    _httpService->setContentType(QStringLiteral("application/json"));
    _httpService->setMethod(QStringLiteral("GET"));
    // Read back through urlRequest() because the request parameter was moved into the base class
    // and no longer holds usable values.
    _httpService->setUrl(urlRequest().url);
    QMap<QString, QString> headers;
    for (auto it = urlRequest().headers.constBegin(); it != urlRequest().headers.constEnd(); ++it)
        headers.insert(it.key(), it.value());
    _httpService->setHeaders(headers);
    _responder.result = [this](const platform::net::ResultEvent&) {
        _checking = false;
        setAvailable(true);
        notifyStatus();
    };
    _responder.fault = [this](const platform::net::FaultEvent& fault) {
        _checking = false;
        // Returning here skips notifyStatus too, so listeners hear nothing from this probe and the
        // last known availability stands.
        if (WCF::HandleError(fault, true)) return;  // a certificate fault: the trust prompt has it
        setAvailable(false);
        notifyStatus();
    };
}

CustomUrlMonitor::~CustomUrlMonitor() = default;

void CustomUrlMonitor::checkStatus() {
    if (!_httpService) {
        platform::net::URLMonitor::checkStatus();
        return;
    }
    if (_checking) return;  // the last probe is still out; it reports when it ends
    std::shared_ptr<platform::net::AsyncToken> token;
    try {
        token = _httpService->send();
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("CustomUrlMonitor.checkStatus: {0}"), QString::fromUtf8(ex.what()));
    }
    // Reached when send threw or gave no token. No reply will come, so the failure is reported at
    // once and _checking stays false, letting the next check try again.
    if (!token) {
        setAvailable(false);
        notifyStatus();
        return;
    }
    _checking = true;
    // Copies of the handlers, so a reply that comes after this monitor is gone reaches nothing.
    QPointer<CustomUrlMonitor> self(this);
    token->addResponder({[self](const platform::net::ResultEvent& e) {
                             if (!self) return;
                             // Cleared before the running test: a reply to a stopped monitor is
                             // dropped, yet the flag must not stay set, or checks after a restart
                             // would all return early.
                             self->_checking = false;
                             if (self->running()) self->_responder.result(e);
                         },
                         [self](const platform::net::FaultEvent& e) {
                             if (!self) return;
                             self->_checking = false;
                             if (self->running()) self->_responder.fault(e);
                         }});
}
