/*
 * Fills the device description in the constructor and turns it into JSON on request. The runtime's
 * own description is set first; on Android the device utility's answer then replaces it, while
 * elsewhere the client id is cut out of it. A std::exception is logged and leaves whatever was
 * filled in by then.
 */
#include "dto/ClientDeviceInfo.h"

#include "logging/LogHelper.h"
#include "platform/runtime/PlatformProfile.h"
#include "util/Helpers.h"
#include "utility/Utility.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <exception>
#include <optional>

namespace {

const QString kUnknown = QStringLiteral("Unknown");

// The operating system as the runtime reports it.
QString osDescription() { return QSysInfo::prettyProductName(); }

} // namespace

ClientDeviceInfo::ClientDeviceInfo() {
    try {
        OSString = osDescription();
        const QString version = QCoreApplication::applicationVersion();
        ClientVersion = version.isEmpty() ? kUnknown : version;
        if (platform::PlatformProfile::isAndroid()) {
            ClientID = kUnknown;
            // Without the device-utility extension, or when it fails or says nothing, the
            // runtime's description stands and the model is unknown.
            std::optional<DeviceInfo> device;
            try {
                device = Utility().getDeviceInfo();
            } catch (const std::exception& ex) {
                LogHelper::error(QStringLiteral("ClientDeviceInfo: device utility failed - {0}"), QString::fromUtf8(ex.what()));
            }
            if (device) {
                OSString = QStringLiteral("Android ") + device->osVersion;
                const QString manufacturer = platform::PlatformProfile::manufacturer();
                // The first non-empty text of model, product and manufacturer becomes the id; when
                // all three are empty, the unknown text set above stays.
                if (!device->model.isEmpty())
                    ClientID = device->model;
                else if (!device->product.isEmpty())
                    ClientID = device->product;
                else if (!manufacturer.isEmpty())
                    ClientID = manufacturer;
            }
        } else {
            // The last "iP" marks where the id starts: "OS iPad 1" gives position 3 and the id
            // "iPad 1". Without a match the position is -1 and the id is the unknown text.
            const qsizetype at = OSString.lastIndexOf(QLatin1String("iP"));
            ClientID = at >= 0 ? OSString.mid(at) : kUnknown;
            AppID = QCoreApplication::applicationName();
        }
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("ClientDeviceInfo: exception - {0}"), QString::fromUtf8(ex.what()));
    }
}

QString ClientDeviceInfo::toJsonText() const { return Helpers::SerialiseToJson(*this); }
