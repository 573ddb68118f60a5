#pragma once

#include "platform/rtmp/RemoteClient.h"

class IMediaGatewayClient;

// The client object of every gateway link: the gateway calls its one method "onMethodInvoked"
// with a callback name and an array of arguments, and this hands them to the callback receiver
// (the call handler). A delivery that cannot be made throws; the link logs it.
class ProxyClient : public platform::rtmp::RemoteClient {
public:
    IMediaGatewayClient* client() const { return _client; }
    void client(IMediaGatewayClient* receiver) { _client = receiver; }

    void onMethodInvoked(const QString& methodName, const QVariantList& args);

    // RemoteClient: only "onMethodInvoked" exists.
    void invoke(const QString& method, const QVariantList& args) override;

private:
    IMediaGatewayClient* _client = nullptr;
};
