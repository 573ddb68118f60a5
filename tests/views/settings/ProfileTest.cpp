// The profile screen against the simulator: the preference rows and outside numbers saved whole,
// the outside-number editor, and a photo picked from a file, turned upright, shrunk, stripped of
// its metadata and uploaded, compared pixel by pixel with what the test works out it must be.
#include "PreferencesScreensFixture.h"

#include "OutsideNumberRenderer.h"
#include "WcfImageCache.h"
#include "components/ConfigItem.h"
#include "components/ListItemCommandEvent.h"
#include "platform/image/JpegMetadata.h"
#include "platform/image/PictureDecoder.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/CameraRoll.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "support/PictureFiles.h"
#include "views/settings/OutsideNumberView.h"
#include "views/settings/Profile.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cmath>

namespace {

using support::FakeReply;
namespace pictures = support::pictures;

// One outside number with the full set of members the client writes. Besides seeding records, its
// keys serve as the expected member names of a newly added number.
QJsonObject number(const char* digits, const char* display) {
    return QJsonObject{{"Number", digits}, {"DisplayNumber", display}, {"DestinationType", -1003}, {"UserDeviceType", 0},
                       {"PhysicalDeviceType", -1}, {"Label", QJsonValue::Null}, {"AutoAttendant", ""}, {"WaitCount", 0}};
}

// A number as a newer server keeps it: members the client does not know beside the ones it does.
QJsonObject withUnknownMembers(QJsonObject entry) {
    // An object with a nested array, a plain number and a null: different kinds of value, so that
    // a round trip which loses one kind shows up.
    entry.insert(QStringLiteral("Verified"), QJsonObject{{"By", "sms"}, {"On", "2026-02-11"}, {"Attempts", QJsonArray{1, 2}}});
    entry.insert(QStringLiteral("RingSeconds"), 20);
    entry.insert(QStringLiteral("Carrier"), QJsonValue::Null);
    return entry;
}

class ProfileTest : public PreferencesScreensFixture {
protected:
    void SetUp() override {
        PreferencesScreensFixture::SetUp();
        // The company's own portraits, and the uploaded photo once there is one.
        server.company().setFixedPicture(QByteArray());
        // The order of the three numbers matters, since tests tap them by row index. The first one
        // alone carries members unknown to the client.
        QJsonObject& prefs = server.company().preferences();
        prefs.insert(QStringLiteral("OutsideNumbers"), QJsonArray{withUnknownMembers(number("07700900461", "07700 900461")),
                                                                  number("01632960742", "01632 960742"),
                                                                  number("02079460018", "020 7946 0018")});
        prefs.insert(QStringLiteral("PreferredCulture"), QStringLiteral("en-GB"));
        prefs.insert(QStringLiteral("Recording"), QJsonObject{{"Consent", true}});
        // Taken once the inserts are done; tests copy it, change the members they edited and
        // compare the result with the server's whole record.
        seeded = prefs;
        // These hooks are static and outlive a test, so they are cleared both before and after.
        // Otherwise a DENIED permission or an unused pick could reach the next test.
        platform::CameraRoll::setNextPickForTesting(std::nullopt);
        platform::CameraRoll::setPermissionForTesting(std::nullopt);
    }
    void TearDown() override {
        platform::CameraRoll::setNextPickForTesting(std::nullopt);
        platform::CameraRoll::setPermissionForTesting(std::nullopt);
        PreferencesScreensFixture::TearDown();
    }

    Profile* openLoaded() {
        // The true hands the screen the local preferences as its data, which the notification
        // screen is opened without.
        auto* view = openAsTheHubDoes<Profile>(true);
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_TRUE(waitUntil([view] { return view->isLoaded(); }));
        }
        return view;
    }
    // Looked up afresh on each call, because coming back from the number editor builds a new
    // Profile and a pointer kept from before no longer means the visible screen.
    Profile* profileScreen() const { return qobject_cast<Profile*>(active()); }
    // Null while another screen is on top, which is how tapRow() and tapAdd() report that the
    // editor did not open.
    OutsideNumberView* editor() const { return qobject_cast<OutsideNumberView*>(active()); }
    // Reads the numbers behind the list, not the row texts. The result is also empty when Profile
    // is not the active screen.
    QStringList listedNumbers() const {
        QStringList out;
        Profile* view = profileScreen();
        if (!view) return out;
        for (const QVariant& item : view->outsideNumbers()->toList()) out.append(item.value<ContactNumber*>()->Number());
        return out;
    }
    // Taps the row as a finger would.
    OutsideNumberView* tapRow(int index) {
        Profile* view = profileScreen();
        // Lets the list lay out first; a row has no renderer to tap before that.
        settle();
        platform::ItemRenderer* row = view ? view->listOutsideNumbers()->dataGroup()->rendererAt(index) : nullptr;
        EXPECT_NE(row, nullptr);
        if (!row) return nullptr;
        // A real Qt mouse event at the middle of the row, unlike click(), so the row's own
        // handling and the list's command event are tested too.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        advance(1000);
        return editor();
    }
    OutsideNumberView* tapAdd() {
        // Needs Profile to be the active screen, as the pointer is used unchecked.
        click(profileScreen()->btnAddNumber());
        advance(1000);
        return editor();
    }
    // For buttons that close the editor. The clock moves past the slide and deferred work is run,
    // so the screen beneath is ready to be read.
    void leave(QObject* button) {
        click(button);
        advance(1000);
        settle();
    }

    // Picks the file as the photo library would hand it over, by a tap on the photo area.
    void pick(const QByteArray& file, const char* name = "picked.jpg") {
        // Opening for writing truncates, so a second pick under the same name replaces the first
        // file.
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closed before the tap, so that the bytes are on disk when the screen reads them.
        f.close();
        platform::CameraRoll::setNextPickForTesting(path);
        Profile* view = profileScreen();
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->grpPhoto(), Qt::LeftButton, {}, view->grpPhoto()->rect().center());
        // Picking and decoding may finish in later turns of the event loop, so a short stretch of
        // real time follows the tap.
        linger(50);
        settle();
    }
    // The photo bytes that the next Save would upload; empty if none was picked or Profile is not
    // on top.
    QByteArray pending() const {
        Profile* view = profileScreen();
        return view ? view->viewData()->profileImageBytes() : QByteArray();
    }

    QJsonObject seeded;
    // Holds the picked files and is removed together with the fixture after each test.
    QTemporaryDir dir;
};

// What the upright, shrunk photo must look like: each pixel of the result traced back through the
// inverse of the turn and scale to the block of the block picture it came from. A pixel on a
// block's edge may take either neighbour's shade (where nearest-pixel sampling falls is a matter
// of rounding); the JPEG's own error is allowed for with a small tolerance.
void expectTurnedBlocks(const QImage& actual, int sourceWidth, int sourceHeight, int block, int turn, double scale) {
    // A null picture means decoding failed; leaving here avoids comparing pixels that do not
    // exist.
    ASSERT_FALSE(actual.isNull());
    const int w = actual.width();
    const int h = actual.height();
    // Cosine and sine of the turn, written out as whole numbers so that no rounding of angles
    // enters the comparison.
    const double c = turn == 0 ? 1 : turn == 180 ? -1 : 0;
    const double s = turn == 90 ? 1 : turn == 270 ? -1 : 0;
    // A turn about the origin moves the picture to negative coordinates; this offset brings it
    // back. A quarter turn clockwise needs the width in x, half a turn needs width and height, and
    // 270 degrees needs the height in y.
    const double tx = (turn == 90 || turn == 180) ? w : 0;
    const double ty = (turn == 180 || turn == 270) ? h : 0;
    // Takes off the offset, turns back and divides by the scale. With turn 90, scale 0.375 and a
    // result 1125 wide, the point (0.5, 0.5) gives x = 0.5 / 0.375 = 1.33 and y = 1124.5 / 0.375 =
    // 2998.67. The top left pixel thus comes from source pixel (1, 2998), the bottom left corner
    // of a picture 3000 high.
    auto shadeFrom = [&](double u, double v) {
        const double x = (c * (u - tx) + s * (v - ty)) / scale;
        const double y = (-s * (u - tx) + c * (v - ty)) / scale;
        // The neighbour checks below probe one pixel outside the result, which can land outside
        // the source. floor() rounds negative values down, where a plain cast would round towards
        // zero, and the clamp then keeps the index valid.
        const int sx = std::clamp(int(std::floor(x)), 0, sourceWidth - 1);
        const int sy = std::clamp(int(std::floor(y)), 0, sourceHeight - 1);
        return pictures::shadeAt(sx, sy, block);
    };
    QImage expected(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Half a pixel is added to sample at the pixel's centre.
            const int g = shadeFrom(x + 0.5, y + 0.5);
            expected.setPixel(x, y, qRgb(g, g, g));
        }
    constexpr int tolerance = 14;
    int edges = 0;
    int wrong = 0;
    // The same pixel format as the expected picture, so that grey values are read alike from both.
    const QImage got = actual.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int value = qGray(got.pixel(x, y));
            if (std::abs(value - qGray(expected.pixel(x, y))) <= tolerance) continue;
            bool neighbour = false;
            // Looks one result pixel in each direction and stops at the first shade that fits.
            // Inside a block the neighbours share one shade, so this helps near block borders
            // alone.
            for (int dy = -1; dy <= 1 && !neighbour; ++dy)
                for (int dx = -1; dx <= 1 && !neighbour; ++dx)
                    neighbour = std::abs(value - shadeFrom(x + 0.5 + dx, y + 0.5 + dy)) <= tolerance;
            // The conditional picks which of the two counters goes up by one.
            ++(neighbour ? edges : wrong);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the expected picture";
    // At most one pixel in fifty may need the neighbour allowance: below 33,750 for 1125 x 1500.
    // Without this limit a slightly displaced picture could pass.
    EXPECT_LT(edges, w * h / 50) << "pixels that match only a neighbouring block";
}

TEST_F(ProfileTest, EachPreferenceRowIsSavedWithTheRecordWhole) {
    Profile* view = openLoaded();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), text("Preferences"));
    EXPECT_FALSE(view->tabBarVisible());
    // This value comes from the simulator's own record, as SetUp does not insert it.
    EXPECT_EQ(view->cfgExternalDDI()->value().toString(), seeded.value(QStringLiteral("ExternalDDI")).toString());
    EXPECT_EQ(view->cfgVoicemailCode()->textDisplay()->echoMode(), QLineEdit::Password) << "the codes are secrets";
    EXPECT_EQ(view->cfgMeetMeAccessCode()->textDisplay()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(listedNumbers(), (QStringList{"07700900461", "01632960742", "02079460018"}));

    // Pairs each row with the record member it must change, so that a row bound to the wrong
    // member shows in the comparison after Save.
    const struct {
        ConfigItem* row;
        const char* member;
        const char* value;
    } rows[] = {
        {view->cfgExternalDDI(), "ExternalDDI", "01632960199"},
        {view->cfgMeetMeAccessCode(), "MeetMeAccessCode", "908172"},
        {view->cfgVoicemailBox(), "VoicemailBox", "2300"},
        {view->cfgVoicemailCode(), "VoicemailCode", "7391"},
    };
    // Starts from the seeded record and replaces four members; a member lost, added or altered
    // elsewhere makes the comparison fail.
    QJsonObject expected = seeded;
    for (const auto& r : rows) {
        r.row->setValue(QString::fromLatin1(r.value));
        expected.insert(QString::fromLatin1(r.member), QString::fromLatin1(r.value));
    }
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !activeIs<Profile>(); }));
    EXPECT_EQ(server.company().preferences(), expected) << "unknown members and the outside numbers as read";
    ASSERT_NE(UserPreferences::CurrentPrefs(), nullptr);
    EXPECT_EQ(UserPreferences::CurrentPrefs()->VoicemailBox(), QStringLiteral("2300"));
    // The upload goes to "profileimage" without a user path, whereas the picture is read from
    // "user/<id>/profileimage".
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), QStringLiteral("profileimage")), 0) << "no photo was picked";
}

TEST_F(ProfileTest, SaveBeforeTheReplyOrAfterAnEmptyOneOrAFailedOneSendsNothing) {
    server.enqueue(preferencesPath(), FakeReply::json(QJsonDocument(seeded).toJson()).after(600));
    auto* view = openAsTheHubDoes<Profile>(true);
    ASSERT_NE(view, nullptr);
    // The reply is still held back, so there is no record that could be sent.
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([view] { return view->isLoaded(); }));
    main->PopViewFromActiveTab();
    settle();

    // Four ways to get no record: an empty body, text that is not JSON, JSON that is an array
    // instead of an object, and an error status.
    for (const FakeReply& reply : {FakeReply::json(QByteArray()), FakeReply::json("<html>busy</html>"),
                                   FakeReply::json(R"(["ExternalDDI"])"), FakeReply::withStatus(500)}) {
        server.enqueue(preferencesPath(), reply);
        // Requests pile up over the visits, so the wait below looks for one more GET than before.
        const int before = requestsTo(QStringLiteral("GET"), preferencesPath());
        view = openAsTheHubDoes<Profile>(true);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("GET"), preferencesPath()) == before + 1; }));
        linger();
        // A value typed into a screen that never loaded must not reach the server, nor make Back
        // ask about unsaved changes.
        view->cfgVoicemailBox()->setValue(QStringLiteral("9999"));
        click(view->btnSave());
        linger();
        EXPECT_FALSE(view->isLoaded());
        EXPECT_TRUE(listedNumbers().isEmpty());
        click(view->btnBack());
        settle();
        EXPECT_EQ(openPopup<UnsavedDataPopup>(), nullptr);
        EXPECT_FALSE(activeIs<Profile>());
    }
    // Checked once at the end, so it covers the early Save as well as the four bad replies.
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), preferencesPath()), 0);
    EXPECT_EQ(server.company().preferences(), seeded);
}

TEST_F(ProfileTest, OutsideNumbersAreAddedEditedAndDeletedAndTheEditorLeftWithoutSavingChangesNothing) {
    ASSERT_NE(openLoaded(), nullptr);
    settle();
    // Row 1 is the second number. It shows the digits in Number, not the spaced DisplayNumber.
    auto* row = qobject_cast<OutsideNumberRenderer*>(profileScreen()->listOutsideNumbers()->dataGroup()->rendererAt(1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), OutsideNumberRenderer::ROW_HEIGHT);
    EXPECT_EQ(row->numberDisplay()->text(), QStringLiteral("01632960742"));
    QList<ListItemCommandEvent> commands;
    profileScreen()->listOutsideNumbers()->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [&](platform::Event& e) {
        // Copied, because the event handed to the listener need not outlive the dispatch.
        commands.append(static_cast<ListItemCommandEvent&>(e));
    }, profileScreen());

    // Edited, then left by Back: the list keeps the number as it was.
    OutsideNumberView* edit = tapRow(0);
    ASSERT_NE(edit, nullptr);
    // One tap must give exactly one command; a second could open the editor twice.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].Command, QStringLiteral("select"));
    EXPECT_EQ(commands[0].ItemIndex, 0);
    EXPECT_TRUE(commands[0].bubbles());
    EXPECT_TRUE(commands[0].cancelable());
    EXPECT_EQ(edit->title(), text("OutsideNumber"));
    EXPECT_EQ(edit->cfgNumber()->value().toString(), QStringLiteral("07700900461"));
    edit->cfgNumber()->setValue(QStringLiteral("07700900999"));
    leave(edit->btnBack());
    ASSERT_TRUE(activeIs<Profile>());
    EXPECT_EQ(listedNumbers(), (QStringList{"07700900461", "01632960742", "02079460018"}));

    // An invalid number is marked and keeps the editor open.
    edit = tapRow(0);
    ASSERT_NE(edit, nullptr);
    // Letters O in place of zeros, a very long text without a digit, and a number that is too
    // short.
    for (const QString& bad : {QStringLiteral("07700 9OO461"), QString(1000, QLatin1Char('x')), QStringLiteral("12")}) {
        edit->cfgNumber()->setValue(bad);
        click(edit->btnSave());
        settle();
        EXPECT_TRUE(edit->numberError()->isVisibleTo(edit)) << bad.left(20).toStdString();
        EXPECT_EQ(edit->numberError()->text(), text("InvalidDigits"));
        EXPECT_TRUE(activeIs<OutsideNumberView>());
    }
    edit->cfgNumber()->setValue(QStringLiteral("07700 9OO461"));
    click(edit->btnSave());
    screenshot(QStringLiteral("outside_number_invalid.png"));
    // Saved with a good number and a label: the list shows the change.
    edit->cfgNumber()->setValue(QStringLiteral(" 07700900999 "));
    // The number set just before has blanks at both ends. They are trimmed on saving, while a
    // blank inside, as in "01632 960555" further down, is kept.
    edit->cfgLabel()->setValue(QStringLiteral("Partner"));
    leave(edit->btnSave());
    ASSERT_TRUE(activeIs<Profile>());
    EXPECT_EQ(listedNumbers(), (QStringList{"07700900999", "01632960742", "02079460018"}));

    // The second of three deleted.
    edit = tapRow(1);
    ASSERT_NE(edit, nullptr);
    leave(edit->cfgDelete());
    EXPECT_EQ(listedNumbers(), (QStringList{"07700900999", "02079460018"}));

    // New numbers: one left empty, one deleted before it was listed, one added.
    edit = tapAdd();
    ASSERT_NE(edit, nullptr);
    // Add followed by Back leaves no empty entry, which the list compared below would show.
    leave(edit->btnBack());
    edit = tapAdd();
    ASSERT_NE(edit, nullptr);
    edit->cfgNumber()->setValue(QStringLiteral("01632960555"));
    // Delete on a number that is not in the list yet must drop the new one and leave the listed
    // ones alone.
    leave(edit->cfgDelete());
    EXPECT_EQ(listedNumbers(), (QStringList{"07700900999", "02079460018"}));
    edit = tapAdd();
    ASSERT_NE(edit, nullptr);
    edit->cfgNumber()->setValue(QStringLiteral("01632 960555"));
    edit->cfgLabel()->setValue(QStringLiteral("Cabin"));
    leave(edit->btnSave());
    EXPECT_EQ(listedNumbers(), (QStringList{"07700900999", "02079460018", "01632 960555"}));

    // Nothing went to the server yet; the rebuilt screen asked for nothing either.
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), preferencesPath()), 1);
    EXPECT_EQ(server.company().preferences(), seeded);
    // The snapshot stays with the screen that read the record: Back now pops without asking.
    click(profileScreen()->btnBack());
    settle();
    EXPECT_EQ(openPopup<UnsavedDataPopup>(), nullptr);
    ASSERT_FALSE(activeIs<Profile>());

    // Once more, saved this time.
    ASSERT_NE(openLoaded(), nullptr);
    // The new visit read the record again, so the three seeded numbers are back and row 2 is
    // "02079460018".
    edit = tapRow(2);
    ASSERT_NE(edit, nullptr);
    leave(edit->cfgDelete());
    edit = tapRow(0);
    ASSERT_NE(edit, nullptr);
    // Only the label changes, so the entry must keep its digits and its display form.
    edit->cfgLabel()->setValue(QStringLiteral("Partner"));
    leave(edit->btnSave());
    edit = tapAdd();
    ASSERT_NE(edit, nullptr);
    edit->cfgNumber()->setValue(QStringLiteral("01632960555"));
    leave(edit->btnSave());
    click(profileScreen()->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !activeIs<Profile>(); }));
    // The edited number keeps what the client does not know of it.
    QJsonObject first = withUnknownMembers(number("07700900461", "07700 900461"));
    // The label was null before; everything else in the entry, unknown members included, must come
    // back as it was.
    first.insert(QStringLiteral("Label"), QStringLiteral("Partner"));
    QJsonObject saved = server.company().preferences();
    const QJsonArray numbers = saved.value(QStringLiteral("OutsideNumbers")).toArray();
    // Fatal if it fails, since the third element is taken right after.
    ASSERT_EQ(numbers.size(), 3);
    const QJsonObject added = numbers.at(2).toObject();
    EXPECT_EQ(added.value(QStringLiteral("Number")).toString(), QStringLiteral("01632960555"));
    // QJsonObject gives its keys sorted, so this compares the sets of names whatever order they
    // were inserted in.
    EXPECT_EQ(added.keys(), number("", "").keys()) << "a new number goes with every member the server knows, and no other";
    QJsonObject expected = seeded;
    // The added number is put in as saved, its digits and member names having been checked above.
    // The deleted third number is gone and the untouched one unchanged.
    expected.insert(QStringLiteral("OutsideNumbers"), QJsonArray{first, number("01632960742", "01632 960742"), added});
    EXPECT_EQ(saved, expected);
}

TEST_F(ProfileTest, APickedPhotoIsTurnedUprightShrunkAndStrippedOfItsMetadata) {
    ASSERT_NE(openLoaded(), nullptr);
    // Put in beside the Exif segment, so that stripping is tested on other kinds of metadata as
    // well.
    const QList<QByteArray> metadata = {pictures::xmp(), pictures::comment("Sunday at home")};

    {
        SCOPED_TRACE("4000 x 3000, orientation 6: a quarter turn clockwise into 1125 x 1500");
        const QByteArray plain = pictures::encoded(pictures::blocks(4000, 3000, 200), "JPEG", 100);
        // The longer side is limited to 1500: 1500 / 4000 = 0.375, and 3000 x 0.375 = 1125. The
        // quarter turn then swaps the sides to 1125 x 1500.
        pick(pictures::withSegments(plain, QList<QByteArray>{pictures::exif(6)} + metadata));
        const QByteArray upload = pending();
        ASSERT_FALSE(upload.isEmpty());
        EXPECT_TRUE(platform::JpegMetadata::isJpeg(upload));
        EXPECT_FALSE(upload.contains("Exif"));
        EXPECT_FALSE(upload.contains("Sunday"));
        const QImage sent = platform::PictureDecoder::decode(upload);
        // A size of 1500 x 1125 here would mean shrunk but not turned.
        EXPECT_EQ(sent.size(), QSize(1125, 1500));
        expectTurnedBlocks(sent, 4000, 3000, 200, 90, 0.375);
        EXPECT_EQ(profileScreen()->imgPhoto()->bitmapData().size(), QSize(1125, 1500)) << "the screen shows the new photo";
    }
    {
        SCOPED_TRACE("1501 x 1000, orientation 1: shrunk to 1500 x 999");
        const QByteArray plain = pictures::encoded(pictures::blocks(1501, 1000, 100), "JPEG", 100);
        pick(pictures::withSegments(plain, QList<QByteArray>{pictures::exif(1)} + metadata));
        const QImage sent = platform::PictureDecoder::decode(pending());
        // One pixel over the limit is enough to shrink: 1000 x 1500 / 1501 = 999.33, which gives
        // 999 whole rows.
        EXPECT_EQ(sent.size(), QSize(1500, 999));
        expectTurnedBlocks(sent, 1501, 1000, 100, 0, 1500.0 / 1501);
    }
    {
        SCOPED_TRACE("1500 x 1500, orientation 1: the file as picked, less its metadata");
        const QByteArray plain = pictures::encoded(pictures::blocks(1500, 1500, 100), "JPEG", 90);
        pick(pictures::withSegments(plain, QList<QByteArray>{pictures::exif(1)} + metadata));
        // Exactly at the limit and upright, so the picture is not encoded again. Taking out the
        // added segments must give back the very bytes they were put into.
        EXPECT_EQ(pending(), plain);
        pick(plain, "plain.jpg");
        EXPECT_EQ(pending(), plain) << "without Exif: byte for byte";
    }
    {
        SCOPED_TRACE("2000 x 1000, orientation 3: half a turn into 1500 x 750");
        const QByteArray plain = pictures::encoded(pictures::blocks(2000, 1000, 100), "JPEG", 100);
        pick(pictures::withSegments(plain, {pictures::exif(3)}));
        const QImage sent = platform::PictureDecoder::decode(pending());
        // 1500 / 2000 = 0.75. Half a turn keeps the sides as they are, so the size alone would not
        // show a missing turn; the block comparison does.
        EXPECT_EQ(sent.size(), QSize(1500, 750));
        expectTurnedBlocks(sent, 2000, 1000, 100, 180, 0.75);
    }
    {
        SCOPED_TRACE("orientation 8: a quarter turn the other way");
        const QByteArray plain = pictures::encoded(pictures::blocks(800, 400, 100), "JPEG", 100);
        pick(pictures::withSegments(plain, {pictures::exif(8, true)}));
        const QImage sent = platform::PictureDecoder::decode(pending());
        // Both sides are below 1500, so the picture is turned at scale 1.
        EXPECT_EQ(sent.size(), QSize(400, 800));
        expectTurnedBlocks(sent, 800, 400, 100, 270, 1);
    }
    // These four Exif orientations include a mirroring. The small picture must come through as its
    // plain bytes, and the large one is shrunk by 0.75 without any turn.
    for (int mirrored : {2, 4, 5, 7}) {
        SCOPED_TRACE(testing::Message() << "orientation " << mirrored << ": taken as upright");
        const QByteArray plain = pictures::encoded(pictures::blocks(600, 400, 100), "JPEG", 90);
        pick(pictures::withSegments(plain, {pictures::exif(mirrored)}));
        EXPECT_EQ(pending(), plain);
        const QByteArray big = pictures::encoded(pictures::blocks(2000, 1600, 200), "JPEG", 100);
        pick(pictures::withSegments(big, {pictures::exif(mirrored)}));
        const QImage sent = platform::PictureDecoder::decode(pending());
        EXPECT_EQ(sent.size(), QSize(1500, 1200));
        expectTurnedBlocks(sent, 2000, 1600, 200, 0, 0.75);
    }
    {
        SCOPED_TRACE("a PNG with a transparent corner: a JPEG on white");
        // Converted to a format with an alpha channel; without one the corner could not be
        // transparent.
        QImage png = pictures::blocks(600, 400, 100).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) png.setPixel(x, y, qRgba(0, 0, 0, 0));
        pick(pictures::encoded(png, "PNG"), "picked.png");
        ASSERT_TRUE(platform::JpegMetadata::isJpeg(pending()));
        const QImage sent = platform::PictureDecoder::decode(pending());
        EXPECT_EQ(sent.size(), QSize(600, 400));
        // The sample lies well inside the 50 x 50 corner, and 240 instead of 255 leaves room for
        // JPEG loss.
        EXPECT_GT(qGray(sent.pixel(10, 10)), 240) << "transparency shows white";
    }
}

TEST_F(ProfileTest, BadPicturesAreRefusedWithTheAlertAndThePendingPhotoStays) {
    ASSERT_NE(openLoaded(), nullptr);
    const QByteArray good = pictures::encoded(pictures::blocks(300, 200, 50), "JPEG", 90);
    pick(good);
    // Small and without Exif, so it stays byte for byte; each refused file below must leave
    // exactly these bytes pending.
    ASSERT_EQ(pending(), good);

    // A PNG that declares 100,000 x 100,000 pixels in a few bytes.
    QByteArray bomb("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR", 4);
    // Writes width and height with the highest byte first, as PNG stores them: 100,000 is
    // 0x000186A0 and goes in as 00 01 86 A0.
    for (quint32 side : {100000u, 100000u})
        for (int shift : {24, 16, 8, 0}) ihdr.append(char((side >> shift) & 0xFF));
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    bomb.append(QByteArray("\x00\x00\x00\x0d", 4)).append(ihdr).append(QByteArray(4, '\0')).append(QByteArray(64, '\0'));
    QByteArray brokenExif = pictures::withSegments(good, {pictures::exif(6)});
    // The first segment after the two opening bytes starts at offset 2 and takes 2 marker bytes
    // plus 16. The Exif segment thus starts at 20, and the high byte of its length is at 22. With
    // 0x7F there it claims at least 32,512 bytes.
    brokenExif[good.indexOf(char(0xFF), 2) + 2 + 16 + 2] = char(0x7F);  // the Exif segment claims to run past the file
    // Explicit lengths keep the zero bytes in the literals. The HEIC literal is split before
    // "ftyp" because f is a hex digit and would be read as part of the \x18 escape.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* file;
    } refused[] = {
        {"truncated", pictures::withSegments(good, {pictures::exif(1)}).left(good.size() / 2), "cut.jpg"},
        {"not a picture", "These are the minutes of Tuesday's meeting.", "notes.jpg"},
        {"a bomb", bomb, "bomb.png"},
        {"WebP", QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 \x18\x00\x00\x00", 20) + QByteArray(24, 'w'), "photo.webp"},
        {"HEIC", QByteArray("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00mif1heic", 24) + QByteArray(64, 'h'), "photo.heic"},
        {"an Exif segment running past the end", brokenExif, "broken.jpg"},
        {"30 MB", QByteArray(30 * 1024 * 1024, 'z'), "huge.jpg"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        pick(c.bytes, c.file);
        EXPECT_TRUE(alerts().contains(text("PhotoAccessError")));
        // Refusing a file must not clear the photo picked earlier.
        EXPECT_EQ(pending(), good);
        // Closed after each case, so that the next case has to raise an alert of its own.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<AlertPopup*>(w); p && p->isOpen()) p->close();
        settle();
    }

    // Exif that cannot be read, or an orientation of the wrong type: taken as upright.
    QByteArray garbledTiff = pictures::withSegments(good, {pictures::exif(6)});
    // Offset 30 is ten bytes into the Exif segment: 2 for the marker, 2 for the length and 6 for
    // the Exif identifier. It is the first byte of the TIFF header, whose byte order mark is now
    // invalid.
    garbledTiff[good.indexOf(char(0xFF), 2) + 2 + 16 + 10] = 'Q';
    for (const QByteArray& upright : {garbledTiff, pictures::withSegments(good, {pictures::exif(6, false, 4)})}) {
        pick(upright, "upright.jpg");
        EXPECT_TRUE(alerts().isEmpty());
        // Equal to the picture before the segment was added: the unreadable metadata is removed
        // too, and nothing is turned.
        EXPECT_EQ(pending(), good);
    }

    // A refused permission shows the library's alert and picks nothing.
    platform::CameraRoll::setPermissionForTesting(platform::CameraRoll::DENIED);
    // The picture itself is a good one, so the alert can come from the refused permission alone.
    pick(pictures::encoded(pictures::blocks(100, 100, 50)), "other.jpg");
    EXPECT_TRUE(alerts().contains(text("CameraRollAccessError")));
    EXPECT_EQ(pending(), good);
}

TEST_F(ProfileTest, ThePhotoGoesAfterTheRecordAndTheScreenClosesASecondAfter) {
    Profile* view = openLoaded();
    ASSERT_NE(view, nullptr);
    const QString photoPath = QStringLiteral("user/") + userId() + QStringLiteral("/profileimage");
    // The screen fetches the current photo by itself; waiting for it keeps that reply from
    // arriving in the middle of the steps below.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("GET"), photoPath) == 1; }));
    linger();
    screenshot(QStringLiteral("profile.png"));

    // A picture of the user in the image cache, as the homepage shows it.
    const QString cached = QStringLiteral("user/%1/profileimage?size=180").arg(userId());
    WcfImageCache::Instance().load(cached);
    // Without the picture in the cache at this point, the later check that it is gone would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return WcfImageCache::Instance().contains(cached); }));
    // Kept to show that a successful upload changes the stamp.
    const QString stampBefore = User::CurrentUser()->profileImageLastUpdated();

    const QByteArray picked = pictures::withSegments(pictures::encoded(pictures::blocks(4000, 3000, 200), "JPEG", 95),
                                                     {pictures::exif(6)});
    pick(picked);
    // Turned and shrunk once at picking. The same bytes are expected to stay pending through both
    // failures and then to arrive at the server.
    const QByteArray upload = pending();
    ASSERT_FALSE(upload.isEmpty());

    // The record save fails: nothing is uploaded, the screen stays.
    server.setFault(QStringLiteral("SetUserPreferences"), qsvsim::Fault{0, 500, {}});
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !stripText().isEmpty(); }));
    linger();
    EXPECT_TRUE(activeIs<Profile>());
    // The record goes first and the photo waits for its success, so a failed record save must
    // leave no upload behind.
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), QStringLiteral("profileimage")), 0);
    EXPECT_EQ(UserPreferences::CurrentPrefs(), nullptr);

    // The record saved, the upload refused: the record is current, the photo still pending.
    server.clearFaults();
    server.setFault(QStringLiteral("SetUserProfileImage"), qsvsim::Fault{0, 500, {}});
    click(view->btnSave());
    // The refused upload is still listed as a request, which makes it a usable signal here.
    ASSERT_TRUE(waitUntil([this] { return requestsTo(QStringLiteral("PUT"), QStringLiteral("profileimage")) == 1; }));
    linger();
    EXPECT_TRUE(activeIs<Profile>());
    // A pointer comparison: the screen's own record object has become the current one, although
    // the photo failed.
    EXPECT_EQ(UserPreferences::CurrentPrefs(), view->viewData()->profile());
    EXPECT_EQ(pending(), upload);
    EXPECT_TRUE(server.company().uploadedPicture().isEmpty());
    // The cached picture is dropped after a successful upload, so a refused one must leave it
    // there.
    EXPECT_TRUE(WcfImageCache::Instance().contains(cached));

    // The second Save sends the record and the photo again.
    server.clearFaults();
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !server.company().uploadedPicture().isEmpty(); }));
    linger();
    // One PUT was refused by the first fault, one went through before the refused upload, and this
    // is the third. The record is sent again even though it was already saved.
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), preferencesPath()), 3);
    EXPECT_EQ(server.company().uploadedPicture(), upload);
    // This is the server's own lookup, which returns the requests themselves. The refused upload
    // is among them, so the last one is the upload that went through.
    const auto uploads = server.requestsTo(QStringLiteral("profileimage"));
    EXPECT_EQ(uploads.last().header(QStringLiteral("Content-Type")), QStringLiteral("application/octet-stream"));

    // A second passes on the clock before the screen lets go.
    advance(999);
    // At 999 on the virtual clock nothing has closed; the one step below makes it 1000. The real
    // time spent in linger() does not count towards it.
    EXPECT_TRUE(activeIs<Profile>());
    EXPECT_TRUE(WcfImageCache::Instance().contains(cached));
    advance(1);
    EXPECT_FALSE(activeIs<Profile>());
    // The homepage below asks for the new picture at once; the old one is gone.
    EXPECT_FALSE(WcfImageCache::Instance().contains(cached)) << "every picture loads again";
    EXPECT_NE(User::CurrentUser()->profileImageLastUpdated(), stampBefore) << "the user's picture address is new";
    EXPECT_TRUE(alerts().contains(text("RestartMayBeRequired")));

    // The server serves the new photo: a new visit shows it.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<AlertPopup*>(w); p && p->isOpen()) p->close();
    settle();
    // Earlier visits have already asked for the photo, so the wait below looks for a count above
    // this one.
    const int photoRequests = requestsTo(QStringLiteral("GET"), photoPath);
    view = openLoaded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("GET"), photoPath) > photoRequests; }));
    linger();
    // Both sides are decoded from the same JPEG bytes and brought to one format, so the pixels
    // must be equal without any tolerance.
    EXPECT_EQ(view->imgPhoto()->bitmapData().convertToFormat(QImage::Format_RGB32),
              platform::PictureDecoder::decode(upload).convertToFormat(QImage::Format_RGB32));
}

TEST_F(ProfileTest, APendingPhotoMakesBackAskAlsoOnTheRebuiltScreen) {
    ASSERT_NE(openLoaded(), nullptr);
    pick(pictures::encoded(pictures::blocks(300, 200, 50)));
    ASSERT_FALSE(pending().isEmpty());
    // Opening the number editor and leaving it makes Profile be built anew, which is the case
    // under test.
    OutsideNumberView* edit = tapRow(0);
    ASSERT_NE(edit, nullptr);
    leave(edit->btnBack());
    Profile* rebuilt = profileScreen();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(pending().isEmpty()) << "the photo waits in the screen's data";
    // The new screen shows the pending photo, not the one the server still has.
    EXPECT_EQ(rebuilt->imgPhoto()->bitmapData().size(), QSize(300, 200));
    // No preference was changed, so the pending photo alone must bring up the question.
    click(rebuilt->btnBack());
    settle();
    auto* prompt = openPopup<UnsavedDataPopup>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Message(), text("DiscardChangesWarning"));
    prompt->close();
}

} // namespace
