/*
 * Starts with a new record, so that there is one to edit before the server's arrives, and deletes
 * the record it holds unless handOver() gave it away.
 */
#include "viewModels/UserProfileViewData.h"

UserProfileViewData::UserProfileViewData(QObject* parent) : QObject(parent), _profile(new UserPreferences) {}

UserProfileViewData::~UserProfileViewData() {
    if (_owned) delete _profile.data();
}

void UserProfileViewData::setProfile(UserPreferences* profile) {
    // Null is ignored, which keeps a record in place.
    if (!profile || profile == _profile) return;
    // A record handed over stays alive; its replacement is owned again.
    if (_owned) delete _profile.data();
    _profile = profile;
    _owned = true;
    emit profileChanged();
}

void UserProfileViewData::handOver() { _owned = false; }

void UserProfileViewData::setProfileImageBytes(const QByteArray& bytes) {
    if (bytes == _profileImageBytes) return;
    _profileImageBytes = bytes;
    emit profileImageBytesChanged();
}

void UserProfileViewData::setLoaded(bool loaded) {
    if (loaded == _loaded) return;
    _loaded = loaded;
    emit loadedChanged();
}
