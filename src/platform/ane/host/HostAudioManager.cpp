/*
 * Answers an extension's audio functions on a desktop: tones go to a TonePlayer, audio outputs are
 * watched for external devices that come and go, and requests such as focus or vibration are just
 * recorded and logged. The constructor registers the functions by name, and they work on the
 * flags, tone player and output list held here. Device changes are reported only once
 * TelephonyStateFunction has been called, because that call takes the first list and starts the
 * watch.
 */
#include "platform/ane/host/HostAudioManager.h"

#include "platform/ane/host/TonePlayer.h"
#include "platform/logging/Log.h"
#include "platform/runtime/Storage.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <algorithm>

namespace platform::ane::host {

namespace {

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("ane")); }

QString onOff(bool v) { return v ? QStringLiteral("on") : QStringLiteral("off"); }

// The system hands a native path (Android), a path under "/assets/Sounds/" (iOS) or one of the
// runtime's own URLs; the shipped sounds also live in the application's resources.
QString resolveSoundPath(const QString& path) {
    if (path.isEmpty()) return path;
    // The runtime's own URLs are resolved without testing that the file exists.
    if (path.startsWith(QStringLiteral("app:/")) || path.startsWith(QStringLiteral("app-storage:/")))
        return Storage::resolve(path);
    // A file that exists as given wins over the lookups below, even when its path starts with
    // "/assets/".
    if (QFileInfo(path).isFile()) return path;
    if (path.startsWith(QStringLiteral("/assets/"))) {
        // For "/assets/Sounds/a.mp3" this tries the installed "app:/assets/Sounds/a.mp3" first,
        // then the Qt resource ":/assets/Sounds/a.mp3".
        const QString installed = Storage::resolve(QStringLiteral("app:") + path);
        if (!installed.isEmpty() && QFileInfo(installed).isFile()) return installed;
        const QString resource = QLatin1Char(':') + path;
        if (QFileInfo(resource).isFile()) return resource;
    }
    // Nothing matched, so the path goes on unchanged and the player decides whether it can be
    // played.
    return path;
}

// Compares ids alone, so an output whose description changes still counts as the same one.
bool hasOutput(const QList<HostAudioManager::Output>& list, const HostAudioManager::Output& o) {
    return std::any_of(list.begin(), list.end(), [&](const HostAudioManager::Output& x) { return x.id == o.id; });
}

} // namespace

// _owner is the context object of the signal connections below, so they end with it and cannot run
// a lambda on a destroyed manager.
HostAudioManager::HostAudioManager() : _owner(std::make_unique<QObject>()) {
    _tone = new TonePlayer(_owner.get());
    QObject::connect(_tone, &TonePlayer::failed, _owner.get(), [this](const QString& reason) {
        log().error(QStringLiteral("HostAudioManager.playAudio: tone stopped - ") + reason);
        // Needed because playAudio's return value only tells whether the tone started.
        dispatchStatusEventAsync(PlaybackStatusCode, PlaybackFailed);
    });

    // Builds a function that just sets a flag and logs. The lambda keeps both bare pointers, so
    // name must be a string literal or live as long, and flag must point into this object.
    auto record = [this](const char* name, bool* flag, bool value) {
        addFunction(QString::fromLatin1(name), [name, flag, value](const QVariantList&) {
            *flag = value;
            log().info(QStringLiteral("HostAudioManager.") + QString::fromLatin1(name));
            return QVariant();
        });
    };
    // Connecting and disconnecting are two ends of one flag, as are requesting and releasing
    // focus; no function here clears _optimizationsDisabled.
    record("connectToDevice", &_callAudio, true);
    record("disconnectFromDevice", &_callAudio, false);
    record("requestAudioFocus", &_focus, true);
    record("releaseAudioFocus", &_focus, false);
    record("disableOptimizations", &_optimizationsDisabled, true);

    addFunction(QStringLiteral("TelephonyStateFunction"), [this](const QVariantList&) {
        startWatching();
        return QVariant();
    });
    addFunction(QStringLiteral("outputDeviceSelection"), [](const QVariantList&) {
        // No system chooser on a desktop: say what there is to choose from.
        QStringList names;
        for (const Output& o : currentOutputs()) names << o.description;
        log().info(QStringLiteral("HostAudioManager.outputDeviceSelection: outputs - ") +
                   (names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
        return QVariant();
    });
    addFunction(QStringLiteral("hasExtenalDevice"), [](const QVariantList&) {
        // Asks the system afresh, because _outputs is filled only when watching starts.
        const QList<Output> outputs = currentOutputs();
        return QVariant(std::any_of(outputs.begin(), outputs.end(), isExternal));
    });
    addFunction(QStringLiteral("getPhoneState"), [](const QVariantList&) { return QVariant(PhoneIdle); });
    addFunction(QStringLiteral("playAudio"), [this](const QVariantList& args) { return playAudio(args); });
    addFunction(QStringLiteral("stopAudio"), [this](const QVariantList&) {
        _tone->stop();
        return QVariant();
    });
    addFunction(QStringLiteral("onCallVibrateStart"), [this](const QVariantList& args) {
        // A call without arguments is still recorded, with a duration of 0.
        const int duration = args.isEmpty() ? 0 : args.first().toInt();
        _vibrations.append(duration);
        log().info(QStringLiteral("HostAudioManager.onCallVibrateStart: ") + QString::number(duration) + QStringLiteral(" ms"));
        return QVariant();
    });
    // One function both ways: no argument starts detection, the number 1 stops it.
    addFunction(QStringLiteral("onProximityStart"), [this](const QVariantList& args) {
        // Only a lone argument equal to 1 stops detection: no argument, a lone 0, or 1 followed by
        // a second argument all set _proximity to true.
        _proximity = !(args.size() == 1 && args.first().toInt() == 1);
        log().info(QStringLiteral("HostAudioManager.onProximityStart: proximity ") + onOff(_proximity));
        return QVariant();
    });
}

HostAudioManager::~HostAudioManager() {
    // Stops the tone while the members its signals reach are still whole.
    if (_tone) _tone->stop();
}

bool HostAudioManager::tonePlaying() const { return _tone->isPlaying(); }
bool HostAudioManager::toneSounding() const { return _tone->isSounding(); }
QString HostAudioManager::toneError() const { return _tone->error(); }

// Judges by text alone: one mark found in the id or the description is enough, in either case of
// letters, so a description of "USB Audio" makes an output external.
bool HostAudioManager::isExternal(const Output& output) {
    static const QStringList marks = {QStringLiteral("headset"), QStringLiteral("headphone"),
                                      QStringLiteral("bluez"), QStringLiteral("bluetooth"), QStringLiteral("usb")};
    const QString text = QString::fromUtf8(output.id) + QLatin1Char(' ') + output.description;
    return std::any_of(marks.begin(), marks.end(),
                       [&](const QString& m) { return text.contains(m, Qt::CaseInsensitive); });
}

// Losses are listed before arrivals, so a swap ends on the connected state: external A before and
// external B after give HeadsetDisconnected, then HeadsetConnected. Outputs that are not external
// add nothing.
QStringList HostAudioManager::statusesFor(const QList<Output>& before, const QList<Output>& after) {
    QStringList statuses;
    for (const Output& o : before)
        if (isExternal(o) && !hasOutput(after, o)) statuses << HeadsetDisconnected;
    for (const Output& o : after)
        if (isExternal(o) && !hasOutput(before, o)) statuses << HeadsetConnected;
    return statuses;
}

QList<HostAudioManager::Output> HostAudioManager::currentOutputs() {
    QList<Output> list;
    for (const QAudioDevice& d : QMediaDevices::audioOutputs()) list.append({d.id(), d.description()});
    return list;
}

void HostAudioManager::startWatching() {
    // A repeated call keeps the first watcher and its list; reading the list again could swallow a
    // change not yet signalled.
    if (_devices) return;
    _devices = new QMediaDevices(_owner.get());
    // The starting point for the first comparison: a headset already plugged in now is not
    // announced, though it is when it leaves.
    _outputs = currentOutputs();
    QObject::connect(_devices, &QMediaDevices::audioOutputsChanged, _owner.get(), [this] { outputsChanged(); });
    log().info(QStringLiteral("HostAudioManager.TelephonyStateFunction: watching ") + QString::number(_outputs.size()) +
               QStringLiteral(" audio outputs; no cellular radio, the phone stays idle"));
}

void HostAudioManager::outputsChanged() {
    const QList<Output> now = currentOutputs();
    const QStringList statuses = statusesFor(_outputs, now);
    // The new list becomes the next starting point, so an arrival is announced once and not again
    // at each later change.
    _outputs = now;
    for (const QString& s : statuses) dispatchStatusEventAsync(DeviceStatusCode, s);
}

QVariant HostAudioManager::playAudio(const QVariantList& args) {
    // value() past the end of the list gives an invalid QVariant, so missing arguments read as an
    // empty path, 0 or false.
    const QString file = args.value(0).toString();
    // Becomes a volume of at most 1: 0.4 stays 0.4 and 2.5 is cut to 1.0, while 0, a negative
    // number or a missing level plays at 1.0.
    const double vol = args.value(1).toDouble();
    const bool loop = args.value(2).toBool();
    const bool useSpeaker = args.value(3).toBool();
    const int mode = args.value(4).toInt();
    // The system passes 0 to mean the stream's own level; a desktop has one output for speaker
    // and earpiece alike, so useSpeaker and mode only shape the log line.
    const float volume = vol > 0 ? static_cast<float>(std::min(vol, 1.0)) : 1.0f;
    const QString path = resolveSoundPath(file);
    // The default output is looked up at each start, so a new tone follows the system's current
    // choice.
    const bool started = _tone->play(path, volume, loop, QMediaDevices::defaultAudioOutput());
    const QString what = QStringLiteral("HostAudioManager.playAudio: ") + file + QStringLiteral(" loop ") + onOff(loop) +
                         QStringLiteral(", speaker ") + onOff(useSpeaker) + QStringLiteral(", mode ") + QString::number(mode);
    if (started)
        log().info(what + QStringLiteral(" - playing"));
    else
        log().error(what + QStringLiteral(" - not played: ") + _tone->error());
    return QVariant(started);
}

} // namespace platform::ane::host
