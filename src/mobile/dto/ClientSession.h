/*
 * Holds one session reply as an object whose properties can be observed. Values come in through
 * setters that signal just when something differs, and go out through getters that return copies.
 * The version stays outside the properties: setServerVersion takes its raw JSON value, and
 * ServerVersion hands out a pointer into the session itself.
 */
#pragma once

#include "util/VersionNumber.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The server session reply: the ids every later request carries, the dial-plan culture, the
// push sender id, the server's own names for its two hosts and its version.
class ClientSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Transient", "ServerVersion")
    Q_CLASSINFO("MarshallMethods", "setServerVersion=ServerVersion")
    Q_PROPERTY(QString SessionID READ SessionID WRITE setSessionID NOTIFY SessionIDChanged)
    Q_PROPERTY(QString UserID READ UserID WRITE setUserID NOTIFY UserIDChanged)
    Q_PROPERTY(QString GcmProjectID READ GcmProjectID WRITE setGcmProjectID NOTIFY GcmProjectIDChanged)
    Q_PROPERTY(QString DialPlanCulture READ DialPlanCulture WRITE setDialPlanCulture NOTIFY DialPlanCultureChanged)
    Q_PROPERTY(QStringList ServerAliases READ ServerAliases WRITE setServerAliases NOTIFY ServerAliasesChanged)
    Q_PROPERTY(bool RequiresGcmTokenUpdate READ RequiresGcmTokenUpdate WRITE setRequiresGcmTokenUpdate NOTIFY
                   RequiresGcmTokenUpdateChanged)
    Q_PROPERTY(QStringList ServerCapabilities READ ServerCapabilities WRITE setServerCapabilities NOTIFY
                   ServerCapabilitiesChanged)

public:
    // Invokable, so that the meta-object system can construct a session. A session owned by a
    // unique_ptr must not have a parent that could be destroyed first, since both would then
    // delete it.
    Q_INVOKABLE explicit ClientSession(QObject* parent = nullptr) : QObject(parent) {}

    // Parses a session reply. Throws std::runtime_error when the text is no JSON object.
    static std::unique_ptr<ClientSession> FromJSON(const QString& json);

    QString SessionID() const { return _SessionID; }
    void setSessionID(const QString& v);
    QString UserID() const { return _UserID; }
    void setUserID(const QString& v);
    QString GcmProjectID() const { return _GcmProjectID; }
    void setGcmProjectID(const QString& v);
    QString DialPlanCulture() const { return _DialPlanCulture; }
    void setDialPlanCulture(const QString& v);
    // Returned by value: changing the returned list leaves the session as it was, so a new list
    // must go through the setter to be stored and signalled.
    QStringList ServerAliases() const { return _ServerAliases; }
    void setServerAliases(const QStringList& v);
    bool RequiresGcmTokenUpdate() const { return _RequiresGcmTokenUpdate; }
    void setRequiresGcmTokenUpdate(bool v);
    QStringList ServerCapabilities() const { return _ServerCapabilities; }
    void setServerCapabilities(const QStringList& v);

    // Null when the reply had no "ServerVersion".
    const VersionNumber* ServerVersion() const { return _ServerVersion ? &*_ServerVersion : nullptr; }
    // Converts the reply's "ServerVersion" text.
    Q_INVOKABLE void setServerVersion(const QJsonValue& value);

Q_SIGNALS:
    // The signals carry no value; a receiver reads the property again.
    void SessionIDChanged();
    void UserIDChanged();
    void GcmProjectIDChanged();
    void DialPlanCultureChanged();
    void ServerAliasesChanged();
    void RequiresGcmTokenUpdateChanged();
    void ServerCapabilitiesChanged();

private:
    QString _SessionID;
    QString _UserID;
    QString _GcmProjectID;
    QString _DialPlanCulture;
    QStringList _ServerAliases;
    // Needs an explicit start value, unlike the strings and lists, which start empty; it reads
    // false until the setter stores true.
    bool _RequiresGcmTokenUpdate = false;
    QStringList _ServerCapabilities;
    // Optional, so that an absent version differs from every parsed one. The pointer from
    // ServerVersion points in here and must not be used after a reset or after the session is
    // destroyed.
    std::optional<VersionNumber> _ServerVersion;
};
