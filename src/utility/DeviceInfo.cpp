/*
 * Turns a reply of unknown type into a DeviceInfo by walking the struct's declared properties, so
 * a newly added Q_PROPERTY is required of maps without further code here.
 */
#include "utility/DeviceInfo.h"

#include <QMetaProperty>
#include <QVariantMap>

std::optional<DeviceInfo> DeviceInfo::fromReply(const QVariant& reply) {
    if (reply.metaType() == QMetaType::fromType<DeviceInfo>()) return reply.value<DeviceInfo>();
    if (reply.metaType() != QMetaType::fromType<QVariantMap>() && reply.metaType() != QMetaType::fromType<QVariantHash>())
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    DeviceInfo info;
    const QMetaObject& meta = DeviceInfo::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const auto it = map.constFind(QString::fromLatin1(property.name()));
        // One missing key rejects the whole map, so no half-filled record is returned.
        if (it == map.constEnd()) return std::nullopt;
        QVariant value = it.value();
        if (property.metaType() == QMetaType::fromType<int>()) {
            bool ok = false;
            // A string "33" is accepted as 33, while "x" fails and rejects the reply.
            const int n = value.toInt(&ok);
            if (!ok) return std::nullopt;
            value = n;
        } else {
            value = value.toString();
        }
        property.writeOnGadget(&info, value);
    }
    return info;
}
