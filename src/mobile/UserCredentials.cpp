#include "UserCredentials.h"

#include "logging/LogHelper.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ResourceManager.h"

#include <QStringDecoder>
#include <stdexcept>

using platform::EncryptedLocalStore;

namespace {

// The item's whole content as UTF-8 text; null when the item is absent, unreadable or not UTF-8.
QString readText(const QString& item) {
    EncryptedLocalStore::ReadStatus status = EncryptedLocalStore::ReadStatus::Absent;
    const QByteArray bytes = EncryptedLocalStore::getItem(item, &status);
    if (status == EncryptedLocalStore::ReadStatus::Unreadable) {
        LogHelper::error("UserCredentials.Current: {0} cannot be read; left absent", item);
        return {};
    }
    if (status != EncryptedLocalStore::ReadStatus::Found) return {};
    // Every byte counts: a leading byte-order mark is part of the text, not a marker.
    // Stateless: the bytes are the whole text, so a sequence cut at the end is an error too,
    // not a start kept for more bytes that never come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        LogHelper::error("UserCredentials.Current: {0} is not UTF-8 text; left absent", item);
        return {};
    }
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

void UserCredentials::requireSupportedStore() {
    if (!EncryptedLocalStore::isSupported())
        throw std::runtime_error(
            platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("EncryptedStorageNotSupported")).toStdString());
}

UserCredentials& UserCredentials::instance() {
    static UserCredentials credentials;
    return credentials;
}

UserCredentials& UserCredentials::Current() {
    requireSupportedStore();
    UserCredentials& c = instance();
    if (!c._read) {
        c._read = true;
        c.QsvUsername = readText(USERNAME_ITEM);
        c.QsvPassword = readText(PASSWORD_ITEM);
    }
    return c;
}

bool UserCredentials::SaveToPersistence() {
    requireSupportedStore();
    bool ok = true;
    if (!EncryptedLocalStore::setItem(USERNAME_ITEM, QsvUsername.toUtf8())) {
        LogHelper::error("UserCredentials.SaveToPersistence: {0} could not be written", USERNAME_ITEM);
        ok = false;
    }
    if (!EncryptedLocalStore::setItem(PASSWORD_ITEM, QsvPassword.toUtf8())) {
        LogHelper::error("UserCredentials.SaveToPersistence: {0} could not be written", PASSWORD_ITEM);
        ok = false;
    }
    return ok;
}

void UserCredentials::forget() {
    UserCredentials& c = instance();
    c._read = false;
    c.QsvUsername = QString();
    c.QsvPassword = QString();
}
