/*
 * Works out the device-information row once, at construction, and formats log sizes as text.
 */
#include "viewModels/DiagnosticsViewData.h"

#include "Preferences.h"
#include "util/Helpers.h"

DiagnosticsViewData::DiagnosticsViewData(QObject* parent) : QObject(parent) {
    setcanViewDeviceInfo(Preferences::GetCurrentPreferences(QStringLiteral("DiagnosticsViewData")).IsDevModeEnabled &&
                          Helpers::isAndroid());
}

QString DiagnosticsViewData::megaBytesText(qint64 bytes) {
    // The g format drops trailing zeros: 1572864 bytes give 1.5.
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'g', 15);
}
