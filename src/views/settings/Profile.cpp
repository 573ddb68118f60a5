/*
 * Builds the preferences screen, loads the user's record from the server and writes it back. The
 * constructor lays out the controls, and build() then either continues from the view data kept
 * while the editor was open or asks the server for the record. Rows, list and editor results work
 * on the one UserPreferences held by _viewData, while a newly picked photo waits beside it as
 * prepared bytes. Save() sends the record first and, once the server has accepted it, the pending
 * photo. Replies come back through SettingsControls::respond, and their faults end in fail() or in
 * the log.
 */
#include "views/settings/Profile.h"

#include "Main.h"
#include "OutsideNumberRenderer.h"
#include "User.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "WcfImageCache.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "logging/LogHelper.h"
#include "platform/image/JpegMetadata.h"
#include "platform/image/PictureDecoder.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/CameraRoll.h"
#include "platform/ui/CameraRollEvent.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/MouseEvent.h"
#include "util/Base64.h"
#include "util/ChangeTracker.h"
#include "util/Helpers.h"
#include "viewModels/OutsideNumberViewData.h"
#include "views/settings/OutsideNumberView.h"
#include "views/settings/SettingsControls.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

using platform::DesignMetrics;

namespace {

// One settings row as data: the constructor turns it into a ConfigItem and showRows() fills that
// item from the same entry.
struct RowSpec {
    const char* name;
    // The name of the record's Qt property, used both to read and to write. A name the record does
    // not declare shows as an empty row, and writing it would just create a dynamic property.
    const char* member;
    int mode;
    const char* captionKey;
    const char* keyboard;
};
// The order counts: the constructor and showRows() pair entry i with the i-th item of their own
// arrays. A new row needs an entry here, a place in both arrays and a higher bound in both loops.
constexpr RowSpec ROWS[] = {
    {"cfgExternalDDI", "ExternalDDI", ConfigItemMode::TextBox, "Profile_ExternalDDI", "phone"},
    {"cfgMeetMeAccessCode", "MeetMeAccessCode", ConfigItemMode::Password, "Profile_MeetMeAccessCode", "number"},
    {"cfgVoicemailBox", "VoicemailBox", ConfigItemMode::TextBox, "Profile_VoicemailBox", "number"},
    {"cfgVoicemailCode", "VoicemailCode", ConfigItemMode::Password, "Profile_VoicemailCode", "number"},
};

// The picture as it will look on the opaque disc: anything transparent shows white.
QImage onWhite(const QImage& picture) {
    // Both branches return Format_RGB32, so later steps never meet an alpha channel. A null
    // picture passes through here and stays null, which showPicture() turns into the placeholder.
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    QImage white(picture.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white has to be laid down before the picture is
    // drawn over it.
    white.fill(Qt::white);
    QPainter p(&white);
    p.drawImage(0, 0, picture);
    return white;
}

// Encodes into memory. A failed encoding gives an empty array, which preparePhoto() takes as "no
// usable photo".
QByteArray jpegOf(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", Profile::JPEG_QUALITY)) return {};
    return bytes;
}

} // namespace

// Only builds and wires the controls. Whatever depends on data() or navigator() is left to
// build().
Profile::Profile()
    : _outsideNumbers(new platform::ArrayCollection(this)), _listOutsideNumbers(new platform::List),
      _btnAddNumber(new platform::Button(SettingsControls::text("Profile_AddNumber"))), _grpPhoto(new platform::UIComponent),
      _imgPhoto(new platform::Image), _lblChangePhoto(new platform::Label(SettingsControls::text("Profile_ChangePhoto"))),
      _btnBack(SettingsControls::backButton(this, [this] { Back(); })),
      _btnSave(SettingsControls::actionButton("btnSave", "Settings_Save", this, [this] { Save(); })) {
    setObjectName(QStringLiteral("Profile"));
    setTitle(SettingsControls::text("Preferences"));
    setTabBarVisible(false);
    setNavigationContent({_btnBack});
    setActionContent({_btnSave});

    // The photo's disc with a line under it that says what a tap does.
    _grpPhoto->setObjectName(QStringLiteral("grpPhoto"));
    auto* photoColumn = new platform::VerticalLayout(_grpPhoto);
    photoColumn->setPaddings(0, DesignMetrics::px(28), 0, DesignMetrics::px(16));
    photoColumn->setGap(DesignMetrics::px(12));
    photoColumn->setCrossAlign(platform::BoxLayout::Align::Center);
    _imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    _imgPhoto->setFixedSize(DesignMetrics::px(PHOTO_SIZE), DesignMetrics::px(PHOTO_SIZE));
    _imgPhoto->setScaleMode(QStringLiteral("zoom"));
    _imgPhoto->setContentLoader([](const QString& source) {
        // The picture's address is absolute; the cache keys pictures by their address on the server.
        const QUrl url(source);
        // Dropping the first character removes the leading slash, and a query is put back behind
        // it: the path /a/b with the query x=1 is looked up as a/b?x=1.
        QString relative = url.path().mid(1);
        if (url.hasQuery()) relative += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        return WcfImageCache::Instance().load(relative);
    });
    photoColumn->addWidget(_imgPhoto);
    _lblChangePhoto->setObjectName(QStringLiteral("lblChangePhoto"));
    _lblChangePhoto->setStyleName(QStringLiteral("button"));
    _lblChangePhoto->setStyle(QStringLiteral("fontSize"), 24);
    photoColumn->addWidget(_lblChangePhoto);
    // A tap may land on the picture, on the caption or on the space around them, so eventFilter()
    // watches all three widgets.
    for (QWidget* w : {static_cast<QWidget*>(_grpPhoto), static_cast<QWidget*>(_imgPhoto), static_cast<QWidget*>(_lblChangePhoto)})
        w->installEventFilter(this);
    contentLayout()->addWidget(_grpPhoto);

    // Same order as ROWS, so that each member ends up with the row its name promises.
    ConfigItem** rows[] = {&_cfgExternalDDI, &_cfgMeetMeAccessCode, &_cfgVoicemailBox, &_cfgVoicemailCode};
    for (int i = 0; i < 4; ++i) {
        ConfigItem* row = SettingsControls::row(ROWS[i].name, ROWS[i].mode, ROWS[i].captionKey);
        row->setSoftKeyboardType(QString::fromLatin1(ROWS[i].keyboard));
        // The record is looked up at each change and not captured here: there is none yet, and
        // onPreferences() puts one into _viewData later. Until then a change in a row is written
        // nowhere.
        SettingsControls::bind(row, ROWS[i].member, [this]() -> QObject* { return _viewData ? _viewData->profile() : nullptr; });
        contentLayout()->addWidget(row);
        *rows[i] = row;
    }

    // The outside numbers under a heading with the add button at its end.
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("outsideNumbersHeading"));
    auto* headingRow = new platform::HorizontalLayout(heading);
    headingRow->setPaddings(DesignMetrics::px(30), DesignMetrics::px(30), DesignMetrics::px(20), DesignMetrics::px(8));
    headingRow->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* lblHeading = new platform::Label(SettingsControls::text("Profile_OutsideNumbers"));
    lblHeading->setObjectName(QStringLiteral("lblOutsideNumbers"));
    lblHeading->setStyleName(QStringLiteral("secondaryInfo"));
    lblHeading->setStyle(QStringLiteral("fontSize"), 24);
    lblHeading->setStyle(QStringLiteral("fontWeight"), QStringLiteral("bold"));
    lblHeading->setPercentWidth(100);
    headingRow->addWidget(lblHeading);
    _btnAddNumber->setObjectName(QStringLiteral("btnAddNumber"));
    _btnAddNumber->setStyleName(QStringLiteral("popupButton"));
    _btnAddNumber->setStyle(QStringLiteral("fontSize"), 24);
    _btnAddNumber->setStyle(QStringLiteral("paddingTop"), 10);
    _btnAddNumber->setStyle(QStringLiteral("paddingBottom"), 10);
    // An empty variant with index -1 stands for a new number, both in openEditor() and in apply()
    // when the editor returns.
    _btnAddNumber->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        openEditor(QVariant(), -1);
    }, this);
    headingRow->addWidget(_btnAddNumber);
    contentLayout()->addWidget(heading);

    // The list reads from _outsideNumbers, so rebuildOutsideNumbers() changes the rows by
    // replacing that collection's source.
    _listOutsideNumbers->setObjectName(QStringLiteral("listOutsideNumbers"));
    _listOutsideNumbers->setItemRenderer([] { return new OutsideNumberRenderer; });
    _listOutsideNumbers->setDataProvider(_outsideNumbers);
    _listOutsideNumbers->setPercentWidth(100);
    _listOutsideNumbers->setPercentHeight(100);
    contentLayout()->addWidget(_listOutsideNumbers);

    addEventListener(CREATION_COMPLETE, [this](platform::Event&) { build(); }, this);
    // Covered by the editor, the screen is discarded; its state waits in its navigation data.
    addEventListener(VIEW_DEACTIVATE, [this](platform::Event&) {
        // The variant holds the shared pointer and not a copy of the state, so the next screen
        // gets the same record, edits and pending photo, even though this one is destroyed.
        if (_viewData) setData(QVariant::fromValue(_viewData));
    }, this);
}

// Defined here because the header only forward-declares ChangeTracker, and the unique_ptr needs
// the complete type to delete it.
Profile::~Profile() = default;

// Order matters: _viewData must be in place before an editor result is applied to its record, and
// the list is rebuilt last so that it shows that result.
void Profile::build() {
    _listOutsideNumbers->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [this](platform::Event& e) { onRowCommand(e); }, this);
    if (UserProfileViewDataPtr kept = data().value<UserProfileViewDataPtr>()) {
        _viewData = kept;
        showRows();
        // The pending bytes have already been through preparePhoto(), so they are upright and
        // within the size limit and need decoding alone. Without a pending photo the picture comes
        // from the server again.
        if (_viewData->isPhotoPending())
            showPicture(onWhite(platform::PictureDecoder::decode(_viewData->profileImageBytes())));
        else
            showCurrentPhoto();
        clipPhoto();
    } else {
        _viewData = std::make_shared<UserProfileViewData>();
        // The placeholder stands in until the record has arrived, as onPreferences() is what asks
        // for the real photo.
        showPicture(QImage());
        clipPhoto();
        requestPreferences();
    }
    if (platform::ViewNavigator* nav = navigator()) {
        if (OutsideNumberViewDataPtr returned = nav->poppedViewReturnedObject().object.value<OutsideNumberViewDataPtr>())
            apply(*returned);
    }
    rebuildOutsideNumbers();
}

void Profile::requestPreferences() {
    User* user = User::CurrentUser();
    // Without a user no request goes out, so onPreferences() does not run and the screen has no
    // record to save.
    if (!user) return;
    SettingsControls::respond(
        WCF::Instance().GetUserPreferences(user->ID()), this, [this](const QString& reply) { onPreferences(reply); },
        [this](const platform::net::FaultEvent& fault) { fail(fault); });
}

void Profile::onPreferences(const QString& reply) {
    if (reply.isEmpty()) {
        // Nothing to edit: saving a blank record would wipe the user's preferences and outside
        // numbers on the server.
        LogHelper::error(QStringLiteral("Profile.onPreferences: the server sent no preferences"));
        return;
    }
    // FromJSON runs before setProfile(), so when it throws, the view data keeps what it had, is
    // not marked as loaded, and Save() goes on refusing.
    try {
        _viewData->setProfile(UserPreferences::FromJSON(reply));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Profile.onPreferences: exception - {0}"), e.what());
        return;
    }
    showRows();
    rebuildOutsideNumbers();
    showCurrentPhoto();
    clipPhoto();
    // The tracker is made after showRows(), because filling a row can write its text back into the
    // record through bind(). Made earlier, it could count that as a change by the user.
    _changeTracker = std::make_unique<ChangeTracker>(_viewData->profile());
    _viewData->setLoaded(true);
}

void Profile::showRows() {
    // Must list the rows in the order of ROWS, as in the constructor.
    ConfigItem* rows[] = {_cfgExternalDDI, _cfgMeetMeAccessCode, _cfgVoicemailBox, _cfgVoicemailCode};
    for (int i = 0; i < 4; ++i) SettingsControls::show(rows[i], ROWS[i].member, _viewData->profile());
}

// The items are pointers to the record's own entries. A row hands its pointer back through
// onRowCommand(), and openEditor() passes it to the editor. Without a record the list becomes
// empty.
void Profile::rebuildOutsideNumbers() {
    QVariantList items;
    if (UserPreferences* profile = _viewData ? _viewData->profile() : nullptr)
        for (ContactNumber* n : profile->OutsideNumbers()) items.append(QVariant::fromValue(n));
    _outsideNumbers->setSource(items);
}

// Puts the editor's result into the record. No number means delete, a number with index -1 means
// add, and a number with a valid index means overwrite. With three entries, index 1 and no number
// removes the second, while index 3 is out of range and changes nothing.
void Profile::apply(const OutsideNumberViewData& returned) {
    UserPreferences* profile = _viewData->profile();
    if (!profile) return;
    // A copy of the list but not of the entries: adding or removing needs setOutsideNumbers() to
    // take effect, while overwriting an entry reaches the record directly.
    QList<ContactNumber*> numbers = profile->OutsideNumbers();
    const int index = returned.itemIndex();
    ContactNumber* edited = returned.outsideNumber();
    if (!edited) {
        if (index >= 0 && index < numbers.size()) {
            numbers.removeAt(index);
            profile->setOutsideNumbers(numbers);
        }
    } else if (index == -1) {
        // A new entry left without a number is dropped. Otherwise its values go into a fresh
        // object, so the record keeps no pointer to what the editor handed back.
        if (!edited->Number().isEmpty()) {
            auto* added = new ContactNumber;
            OutsideNumberViewData::copyNumber(*edited, *added);
            numbers.append(added);
            profile->setOutsideNumbers(numbers);
        }
    } else if (index >= 0 && index < numbers.size()) {
        OutsideNumberViewData::copyNumber(*edited, *numbers[index]);
    }
}

void Profile::onRowCommand(platform::Event& event) {
    // The cast relies on this handler being registered for COMMAND_EVENT alone.
    auto& command = static_cast<ListItemCommandEvent&>(event);
    if (command.Command != OutsideNumberRenderer::SELECT) return;
    openEditor(command.ItemData, command.ItemIndex);
}

void Profile::openEditor(const QVariant& number, int index) {
    ContactNumber* entry = number.value<ContactNumber*>();
    // A new number starts empty; the editor works on a copy of what it is given either way.
    auto data = std::make_shared<OutsideNumberViewData>(entry, entry ? index : -1);
    if (!entry) data->setOutsideNumber(new ContactNumber(data.get()));
    Main::Instance().LoadView(platform::ViewClass::of<OutsideNumberView>(), QVariant::fromValue(data), 1);
}

// ---- the photo -----------------------------------------------------------------------------------

void Profile::showCurrentPhoto() {
    User* user = User::CurrentUser();
    if (!user) return;
    // On Android the picture is fetched as Base64 text and decoded here. Elsewhere the image
    // control gets the address and loads it through the content loader set in the constructor.
    if (platform::PlatformProfile::isAndroid()) {
        const QString path = QStringLiteral("user/%1/profileimage?size=%2&base64=true").arg(user->ID()).arg(PHOTO_SIZE);
        SettingsControls::respond(
            WCF::Instance().Send(path, QStringLiteral("GET")), this,
            [this](const QString& reply) {
                const QImage picture = platform::PictureDecoder::decode(Base64::decode(reply.trimmed()));
                if (picture.isNull()) {
                    LogHelper::error(QStringLiteral("Profile.showCurrentPhoto: the server's picture cannot be read"));
                    return;
                }
                showPicture(onWhite(picture));
                clipPhoto();
            },
            [](const platform::net::FaultEvent& fault) {
                // A missing photo does not hinder editing the preferences, so the fault is logged
                // and the picture on screen stays as it is.
                LogHelper::error(QStringLiteral("Profile.showCurrentPhoto: fault {0} - {1}"), fault.statusCode(), fault.fault.faultDetail);
            });
        return;
    }
    _imgPhoto->setSource(user->GetProfileImageUrl(PHOTO_SIZE));
}

void Profile::showPicture(const QImage& picture) {
    if (picture.isNull())
        _imgPhoto->setSource(Icons::ProfilePlaceholder_180);
    else
        _imgPhoto->setBitmap(picture);
}

// Cuts the picture to a circle as wide as the control, both sized by PHOTO_SIZE. Callers run it
// after each change of picture, and it does nothing while the control has no display object.
void Profile::clipPhoto() {
    QPainterPath disc;
    const int side = DesignMetrics::px(PHOTO_SIZE);
    disc.addEllipse(QRectF(0, 0, side, side));
    if (platform::BitmapImage* display = _imgPhoto->imageDisplay()) display->setClipPath(disc);
}

// Makes a tap out of a left press and a release. The flag is shared by the three watched widgets
// and cleared at the first release, so one tap opens the picker once; a release outside the
// widget's bounds is no tap.
bool Profile::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _photoPressed = true;
    } else if (event->type() == QEvent::MouseButtonRelease && _photoPressed) {
        _photoPressed = false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            platform::guarded("Profile.pickPhoto", [this] { pickPhoto(); });
            return true;
        }
    }
    return BaseView::eventFilter(watched, event);
}

void Profile::pickPhoto() {
    Main& main = Main::Instance();
    if (!platform::CameraRoll::supportsBrowseForImage()) {
        main.Alert(SettingsControls::text("CameraRollAccessError"), ALERT_MILLISECONDS);
        clearImageCache();
        if (User* user = User::CurrentUser()) user->InvalidateProfileImage();
        return;
    }
    // One picker at a time: the former one is deleted from the event loop and not at once, since
    // it could still be in the middle of a call.
    if (_picker) _picker->deleteLater();
    _picker = new platform::CameraRoll(this);
    _picker->addEventListener(platform::CameraRollEvent::SELECT, [this](platform::Event& e) {
        onPicked(static_cast<platform::CameraRollEvent&>(e).data);
    }, this);
    _picker->addEventListener(platform::CameraRollEvent::ERROR, [](platform::Event& e) {
        LogHelper::error(QStringLiteral("Profile.pickPhoto: picker error - {0}"), static_cast<platform::CameraRollEvent&>(e).text);
        Main::Instance().Alert(SettingsControls::text("PhotoAccessError"), ALERT_MILLISECONDS);
    }, this);
    // Listens before permission is requested below, so the answer finds its handler; the browsing
    // then starts from here.
    _picker->addEventListener(platform::CameraRollEvent::PERMISSION_STATUS, [this](platform::Event& e) {
        if (static_cast<platform::CameraRollEvent&>(e).text == platform::CameraRoll::GRANTED && _picker)
            _picker->browseForImage();
        else
            Main::Instance().Alert(SettingsControls::text("CameraRollAccessError"), ALERT_MILLISECONDS);
    }, this);
    if (platform::CameraRoll::permissionStatus() == platform::CameraRoll::GRANTED)
        _picker->browseForImage();
    else
        _picker->requestPermission();
}

void Profile::onPicked(const QByteArray& bytes) {
    std::optional<PreparedPhoto> prepared = preparePhoto(bytes);
    if (!prepared) {
        // Bytes that are no readable picture are not uploaded: the server would get a file
        // nobody checked, metadata and all. The photo pending before stays.
        LogHelper::error(QStringLiteral("Profile.onPicked: the picked file ({0} bytes) is no picture that can be read"), bytes.size());
        Main::Instance().Alert(SettingsControls::text("PhotoAccessError"), ALERT_MILLISECONDS);
        return;
    }
    // Nothing is sent yet: the bytes wait in the view data until Save() has stored the record.
    // Picking again replaces them.
    _viewData->setProfileImageBytes(prepared->upload);
    showPicture(prepared->shown);
    clipPhoto();
}

// The result may only be one of the four quarter turns. preparePhoto() tests for exactly these
// values, and any other would make both its sine and cosine 0.
int Profile::getImageOrientation(const QByteArray& bytes) {
    switch (platform::JpegMetadata::exifOrientation(bytes)) {
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return 0;
    }
}

std::optional<Profile::PreparedPhoto> Profile::preparePhoto(const QByteArray& picked) {
    if (picked.isEmpty()) return std::nullopt;
    // The decoding takes the picture as stored; the Exif orientation is applied below.
    const QImage decoded = platform::PictureDecoder::decode(picked);
    if (decoded.isNull()) return std::nullopt;
    const QImage base = onWhite(decoded);
    int w = base.width();
    int h = base.height();
    // Read from the picked bytes, because the pixels in base are still turned as they were stored.
    const int r = getImageOrientation(picked);
    // Measured before the turn, which is fine because the limit is the same for both sides.
    const bool tooBig = w > MAX_IMAGE_SIZE || h > MAX_IMAGE_SIZE;

    if (platform::JpegMetadata::isJpeg(picked)) {
        // A JPEG whose segments cannot be walked to its end is cut short or forged, however
        // much of it the decoder made out.
        const std::optional<QByteArray> clean = platform::JpegMetadata::stripped(picked);
        if (!clean) return std::nullopt;
        // Upright and small enough: the picked file goes, its picture untouched, its metadata not.
        if (r == 0 && !tooBig) return PreparedPhoto{base, *clean};
    }

    // Turned, shrunk, or in a format other than JPEG (the server keeps its photos as JPEG, and a
    // PNG or GIF carries metadata chunks of its own): encoded anew, with nothing but the pixels.
    double s = 1;
    if (tooBig) {
        const int larger = std::max(w, h);
        s = double(MAX_IMAGE_SIZE) / larger;
        // In whole numbers, so that a side of 1501 becomes exactly 1500.
        w = int(qint64(w) * MAX_IMAGE_SIZE / larger);
        h = int(qint64(h) * MAX_IMAGE_SIZE / larger);
    }
    // From here on w and h are the size of the finished picture: 1500 x 1125 with a turn of 90
    // becomes 1125 x 1500.
    if (r == 90 || r == 270) std::swap(w, h);
    // A thin picture can be rounded down to nothing: 1 x 5000 gives a width of 1 * 1500 / 5000 =
    // 0, and an image without width cannot be painted or encoded.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The quarter turns exactly, without the rounding of sin and cos.
    const double cosT = r == 0 ? 1 : r == 180 ? -1 : 0;
    const double sinT = r == 90 ? 1 : r == 270 ? -1 : 0;
    // Turning about the origin moves the picture out of the canvas, and the shift brings it back.
    // For a turn of 90 with w = 1125, the stored corner (0, 0) lands at (1125, 0), the top right,
    // and (4000, 3000) at (0, 1500), the bottom left.
    const double tx = (r == 90 || r == 180) ? w : 0;
    const double ty = (r == 180 || r == 270) ? h : 0;
    QImage turned(w, h, QImage::Format_RGB32);
    turned.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded and returned.
        QPainter p(&turned);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setTransform(QTransform(s * cosT, s * sinT, -s * sinT, s * cosT, tx, ty));
        p.drawImage(0, 0, base);
    }
    QByteArray jpeg = jpegOf(turned);
    if (jpeg.isEmpty()) return std::nullopt;
    return PreparedPhoto{turned, jpeg};
}

// ---- back and save -------------------------------------------------------------------------------

void Profile::Back() {
    // A picked photo is held beside the record, where the tracker does not see it, so it is asked
    // about separately.
    const bool changed = _changeTracker && _viewData && _changeTracker->HasChanged(_viewData->profile());
    if (changed || (_viewData && _viewData->isPhotoPending())) {
        Main::Instance().DiscardPrompt(SettingsControls::text("DiscardChangesWarning"), [this](platform::Event&) { Save(); });
        return;
    }
    Main::Instance().PopViewFromActiveTab(0);
}

void Profile::Save() {
    if (!isLoaded() || !_viewData->profile()) return;
    User* user = User::CurrentUser();
    if (!user) return;
    // Shown after the checks above, so that an early return leaves no loading sign behind. It
    // stays on through the photo upload.
    ShowLoading();
    LogHelper::info(QStringLiteral("Profile.Save: {0} outside numbers, photo pending {1}"),
                    _viewData->profile()->OutsideNumbers().size(), _viewData->isPhotoPending());
    SettingsControls::respond(
        WCF::Instance().SetUserPreferences(user->ID(), _viewData->profile()), this,
        [this](const QString&) {
            // The pointer is taken before handOver(), so what becomes the current preferences does
            // not depend on what the view data returns afterwards.
            UserPreferences* saved = _viewData->profile();
            _viewData->handOver();
            UserPreferences::setCurrentPrefs(saved);
            // The photo goes last, so a fault in saving the record leaves it unsent and still
            // pending.
            if (_viewData->isPhotoPending()) {
                uploadPhoto();
                return;
            }
            HideLoading();
            Main::Instance().PopViewFromActiveTab(0);
        },
        [this](const platform::net::FaultEvent& fault) { fail(fault); });
}

// Second half of Save(), run with the loading sign on, so each way out has to hide it. A fault
// here comes when the record is already stored; the screen then stays open.
void Profile::uploadPhoto() {
    User* user = User::CurrentUser();
    if (!user) {
        HideLoading();
        return;
    }
    SettingsControls::respond(
        WCF::Instance().SetUserProfileImage(user->ID(), _viewData->profileImageBytes()), this,
        [this](const QString&) {
            // The server takes a moment before it serves the new picture.
            platform::Timer::singleShot(UPLOAD_SETTLE_MILLISECONDS, this, [this] {
                HideLoading();
                clearImageCache();
                // The user is asked for anew, as the one captured before the upload and the pause
                // may no longer be current.
                if (User* current = User::CurrentUser()) current->InvalidateProfileImage();
                Main::Instance().PopViewFromActiveTab(0);
            });
        },
        [this](const platform::net::FaultEvent& fault) { fail(fault); });
}

void Profile::clearImageCache() {
    WcfImageCache::Instance().removeAllCacheEntries();
    Main::Instance().Alert(SettingsControls::text("RestartMayBeRequired"), ALERT_MILLISECONDS);
}

// Also serves the first request for the record; hiding the loading sign comes first, so the screen
// is usable again when the error is handled.
void Profile::fail(const platform::net::FaultEvent& fault) {
    HideLoading();
    WCF::HandleError(fault);
}
