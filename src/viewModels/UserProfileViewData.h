#pragma once

#include "UserPreferences.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <memory>

// The profile screen's state, kept as its navigation data while the outside-number editor covers
// it: the preferences record being edited, the photo waiting for upload and whether the server's
// record has been read (only then can it be saved).
class UserProfileViewData : public QObject {
    Q_OBJECT
    Q_PROPERTY(UserPreferences* profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QByteArray profileImageBytes READ profileImageBytes WRITE setProfileImageBytes NOTIFY profileImageBytesChanged)
    Q_PROPERTY(bool loaded READ loaded WRITE setLoaded NOTIFY loadedChanged)
public:
    explicit UserProfileViewData(QObject* parent = nullptr);
    ~UserProfileViewData() override;

    // The record edited; never null. It is this object's until handOver() gives it to whoever
    // makes it current.
    UserPreferences* profile() const { return _profile; }
    // Takes a record read from the server (owned from now on) in place of the one held.
    void setProfile(UserPreferences* profile);
    // The record is the current one now and no longer this object's to delete.
    void handOver();

    QByteArray profileImageBytes() const { return _profileImageBytes; }
    void setProfileImageBytes(const QByteArray& bytes);
    bool isPhotoPending() const { return !_profileImageBytes.isEmpty(); }

    bool loaded() const { return _loaded; }
    void setLoaded(bool loaded);

Q_SIGNALS:
    void profileChanged();
    void profileImageBytesChanged();
    void loadedChanged();

private:
    QPointer<UserPreferences> _profile;
    bool _owned = true;
    QByteArray _profileImageBytes;
    bool _loaded = false;
};

using UserProfileViewDataPtr = std::shared_ptr<UserProfileViewData>;
Q_DECLARE_METATYPE(UserProfileViewDataPtr)
