#include "WcfImageLoader.h"

#include "WCF.h"
#include "logging/LogHelper.h"
#include "platform/net/HttpService.h"
#include "util/Base64.h"

WcfImageLoader::WcfImageLoader() : _contentLoaderInfo(std::make_shared<platform::net::ContentLoaderInfo>()) {}

std::optional<platform::net::ContentRequest> WcfImageLoader::load(const QString& source, const QString&) {
    // Like every logged address, its query values are left out.
    LogHelper::debug(QStringLiteral("Load image: {0}"), platform::net::HttpService::redactedAddress(source));
    auto token = WCF::Instance().Send(source, QStringLiteral("GET"), std::nullopt, QStringLiteral("application/json"), false);
    if (!token) return std::nullopt;

    // The responders hold the loader until its request ends; the token does not hold them back.
    auto self = shared_from_this();
    token->addResponder(
        {[self](const platform::net::ResultEvent& event) {
             const QByteArray bytes = event.statusCode == 200 ? Base64::decode(event.result) : QByteArray();
             // A success other than 200, or a text with no bytes in it, ends like a fault rather
             // than leaving the picture waiting for ever.
             self->_contentLoaderInfo->loadBytes(bytes.isEmpty() ? QByteArray(1, '\0') : bytes);
         },
         [self](const platform::net::FaultEvent&) {
             // One zero byte, which no picture decoder accepts: the load ends with a load error.
             self->_contentLoaderInfo->loadBytes(QByteArray(1, '\0'));
         }});
    _request = platform::net::ContentRequest{_contentLoaderInfo, true, false};
    return _request;
}
