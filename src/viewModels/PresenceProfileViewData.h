#pragma once

#include "dto/presence/PresenceProfile.h"
#include "util/ChangeTracker.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <memory>

// The presence-profile editor's model: the profile being edited and the snapshot it is compared
// with. It outlives the editor's screen: the navigator discards the screen while an option screen
// covers it and the new screen takes this object back from its navigation data, so the edits, the
// snapshot and any request still on its way all stay with it.
//
// The profile belongs to the model until a save hands it to the signed-in user.
class PresenceProfileViewData : public QObject {
    Q_OBJECT
    Q_PROPERTY(PresenceProfile* profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    using Pointer = QSharedPointer<PresenceProfileViewData>;

    PresenceProfileViewData();
    ~PresenceProfileViewData() override;

    PresenceProfile* profile() const { return _profile; }
    // Takes ownership of a profile without a parent; the one it replaces is deleted when it owned it.
    void setProfile(PresenceProfile* profile);

    // Null until the profile was built or loaded.
    const ChangeTracker* changeTracker() const { return _changeTracker.get(); }
    void setChangeTracker(std::unique_ptr<ChangeTracker> tracker) { _changeTracker = std::move(tracker); }

    // True once the profile holds every setting the server has for it (always, for a new one):
    // until then nothing may open, save or delete it, or a bare profile would replace the
    // server's settings.
    bool loaded() const { return _loaded; }
    void setLoaded(bool loaded);

    // A request of the editor that is on its way; a second one is not sent meanwhile.
    bool loading = false;
    bool saving = false;
    bool deleting = false;

signals:
    void profileChanged();
    void loadedChanged();

private:
    QPointer<PresenceProfile> _profile;
    std::unique_ptr<ChangeTracker> _changeTracker;
    bool _loaded = false;
};
