#pragma once

#include "platform/net/FaultEvent.h"
#include "platform/ui/CameraRoll.h"
#include "viewModels/UserProfileViewData.h"
#include "views/BaseView.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

class ChangeTracker;
class ConfigItem;
class OutsideNumberViewData;

namespace platform {
class ArrayCollection;
class Button;
class Event;
class Image;
class Label;
class List;
class UIComponent;
}

// The user's server-side preferences apart from the push subscriptions: four settings rows, the
// outside numbers (each opens in the outside-number editor) and the profile photo. The screen
// reads its own copy of the record and sends it back whole on Save, members this client does not
// know included; it can save only once a record has been read, so that a blank record never
// overwrites the user's preferences. A new photo is picked from the pictures on the machine,
// turned upright by its Exif orientation, shrunk to at most MAX_IMAGE_SIZE a side and uploaded
// after the record, never with the metadata it came with (a photo carries where it was taken).
//
// While the editor covers it, the screen keeps its state in its navigation data; the screen built
// anew when the editor closes continues from there and applies what the editor handed back.
class Profile : public BaseView {
    Q_OBJECT
public:
    static constexpr int MAX_IMAGE_SIZE = 1500;
    static constexpr int PHOTO_SIZE = 180;  // the photo's disc, design pixels across
    static constexpr int UPLOAD_SETTLE_MILLISECONDS = 1000;
    static constexpr int ALERT_MILLISECONDS = 5000;
    static constexpr int JPEG_QUALITY = 100;

    Profile();
    ~Profile() override;

    void Back();
    void Save();
    // A tap on the photo area.
    void pickPhoto();

    // The clockwise turn in degrees (0, 90, 180 or 270) that brings a picture file upright, read
    // from its Exif orientation; 0 for a mirrored orientation and for no readable Exif data.
    static int getImageOrientation(const QByteArray& bytes);

    // A picked picture made ready for upload: what the screen shows and the bytes that go to the
    // server (the picked JPEG less its metadata when it needs neither turning nor shrinking, else
    // a new JPEG). Nothing when the bytes are no picture this client can read.
    struct PreparedPhoto {
        QImage shown;
        QByteArray upload;
    };
    static std::optional<PreparedPhoto> preparePhoto(const QByteArray& picked);

    UserProfileViewDataPtr viewData() const { return _viewData; }
    bool isLoaded() const { return _viewData && _viewData->loaded(); }
    platform::ArrayCollection* outsideNumbers() const { return _outsideNumbers; }

    ConfigItem* cfgExternalDDI() const { return _cfgExternalDDI; }
    ConfigItem* cfgMeetMeAccessCode() const { return _cfgMeetMeAccessCode; }
    ConfigItem* cfgVoicemailBox() const { return _cfgVoicemailBox; }
    ConfigItem* cfgVoicemailCode() const { return _cfgVoicemailCode; }
    platform::List* listOutsideNumbers() const { return _listOutsideNumbers; }
    platform::Button* btnAddNumber() const { return _btnAddNumber; }
    platform::UIComponent* grpPhoto() const { return _grpPhoto; }
    platform::Image* imgPhoto() const { return _imgPhoto; }
    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnSave() const { return _btnSave; }
    platform::CameraRoll* picker() const { return _picker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void requestPreferences();
    void onPreferences(const QString& reply);
    void apply(const OutsideNumberViewData& returned);
    void rebuildOutsideNumbers();
    void showRows();
    void showCurrentPhoto();
    void showPicture(const QImage& picture);
    void clipPhoto();
    void openEditor(const QVariant& number, int index);
    void onRowCommand(platform::Event& event);
    void onPicked(const QByteArray& bytes);
    void uploadPhoto();
    void clearImageCache();
    void fail(const platform::net::FaultEvent& fault);

    UserProfileViewDataPtr _viewData;
    std::unique_ptr<ChangeTracker> _changeTracker;
    platform::ArrayCollection* _outsideNumbers;
    QPointer<platform::CameraRoll> _picker;
    ConfigItem* _cfgExternalDDI;
    ConfigItem* _cfgMeetMeAccessCode;
    ConfigItem* _cfgVoicemailBox;
    ConfigItem* _cfgVoicemailCode;
    platform::List* _listOutsideNumbers;
    platform::Button* _btnAddNumber;
    platform::UIComponent* _grpPhoto;
    platform::Image* _imgPhoto;
    platform::Label* _lblChangePhoto;
    platform::Button* _btnBack;
    platform::Button* _btnSave;
    bool _photoPressed = false;
};
