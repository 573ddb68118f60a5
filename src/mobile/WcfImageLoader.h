#pragma once

#include "platform/net/ContentRequest.h"

#include <QString>
#include <memory>
#include <optional>

// Loads one profile picture from the server: a GET of the relative picture address (which needs
// no session), whose reply is the picture as Base64 text. The outcome reaches whoever listens
// to contentLoaderInfo().
class WcfImageLoader : public std::enable_shared_from_this<WcfImageLoader> {
public:
    WcfImageLoader();

    // The request of the load, or none when WCF sent nothing (no HTTP client yet).
    std::optional<platform::net::ContentRequest> load(const QString& source, const QString& grouping = QString());

    const std::shared_ptr<platform::net::ContentLoaderInfo>& contentLoaderInfo() const { return _contentLoaderInfo; }
    const std::optional<platform::net::ContentRequest>& request() const { return _request; }

private:
    std::shared_ptr<platform::net::ContentLoaderInfo> _contentLoaderInfo;
    std::optional<platform::net::ContentRequest> _request;
};
