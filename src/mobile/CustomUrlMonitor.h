#pragma once

#include "platform/net/Responder.h"
#include "platform/net/URLMonitor.h"

#include <memory>

class AndroidHttpService;

// The URL availability monitor of the reachability monitors. Where the HTTPS proxy is supported
// the probe goes through it: any answer counts as reachable, a certificate fault goes to the
// trust prompt and leaves the availability as it was, any other fault counts as unreachable.
// Elsewhere the runtime's own check runs.
class CustomUrlMonitor : public platform::net::URLMonitor {
    Q_OBJECT
public:
    explicit CustomUrlMonitor(Request request, QList<int> acceptableStatuses = {}, QObject* parent = nullptr);
    ~CustomUrlMonitor() override;

protected:
    void checkStatus() override;

private:
    std::unique_ptr<AndroidHttpService> _httpService;
    platform::net::Responder _responder;
    bool _checking = false;
};
