/*
 * Forwards audio requests by name to a native extension and turns its output-device reports into
 * events of its own. The instances share one static context: an instance that finds none alive
 * creates it, listens to it and then makes a first call on it, in that order. Every later request
 * goes through call, which answers an invalid variant when no context is alive, so the boolean
 * queries come out false.
 */
#include "audioManager/AudioManager.h"

#include "audioManager/AudioManagerEvent.h"
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/StatusEvent.h"

#include <QJsonDocument>
#include <QJsonObject>

using platform::ane::ExtensionContext;
using platform::ane::StatusEvent;

namespace {
const QString DeviceStatusCode = QStringLiteral("AudioOutputDeviceStatus");
}

std::shared_ptr<ExtensionContext> AudioManager::_extContext;

// A disposed context counts as none, so the next instance made after that creates a new one.
bool AudioManager::hasContext() { return _extContext && !_extContext->isDisposed(); }

AudioManager::AudioManager() : log(platform::logging::Log::getLogger(QStringLiteral("audioManager"))) {
    // An instance made while a context is alive stops here: it can send requests but has no
    // listener, so it dispatches no device reports.
    if (hasContext()) return;
    log.info(QStringLiteral("audioManager"));
    _extContext = ExtensionContext::createExtensionContext(ExtensionId, QString());
    if (_extContext) {
        // The listener captures this, so the object it is tied to belongs to the instance and goes
        // when the instance goes.
        _listening = std::make_unique<QObject>();
        _extContext->addEventListener(
            StatusEvent::STATUS,
            [this](platform::Event& event) {
                if (auto* status = dynamic_cast<StatusEvent*>(&event)) onStatus(*status);
            },
            _listening.get());
        // Called only once the listener is in place, so that a status sent in answer is not
        // missed.
        _extContext->call(QStringLiteral("TelephonyStateFunction"));
    } else {
        log.error(QStringLiteral("audioManager filed to load extension"));
    }
    log.info(QStringLiteral("audioManager exit"));
}

AudioManager::~AudioManager() = default;

QVariant AudioManager::call(const QString& functionName, const QVariantList& args) {
    if (!hasContext()) return {};
    return _extContext->call(functionName, args);
}

void AudioManager::onStatus(const StatusEvent& event) {
    // Other status codes of the extension end here, neither logged nor dispatched.
    if (event.code() != DeviceStatusCode) return;
    QJsonObject json;
    json.insert(QStringLiteral("code"), event.code());
    json.insert(QStringLiteral("level"), event.level());
    log.info(QStringLiteral("audioManager AudioOutputDeviceStatus event received ") +
             QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    // The level text of the native event becomes the status of the dispatched one.
    AudioManagerEvent report(AudioManagerEvent::AudioManagerDeviceStatus, event.level());
    dispatchEvent(report);
}

void AudioManager::connectToDevice() { call(QStringLiteral("connectToDevice")); }
void AudioManager::disconnectFromDevice() { call(QStringLiteral("disconnectFromDevice")); }
void AudioManager::outputDeviceSelection() { call(QStringLiteral("outputDeviceSelection")); }
bool AudioManager::hasExtenalDevice() { return call(QStringLiteral("hasExtenalDevice")).toBool(); }
void AudioManager::requestAudioFocus() { call(QStringLiteral("requestAudioFocus")); }
void AudioManager::releaseAudioFocus() { call(QStringLiteral("releaseAudioFocus")); }
void AudioManager::stopAudio() { call(QStringLiteral("stopAudio")); }

bool AudioManager::playAudio(const QString& audioFile, double vol, bool loop, bool useSpeaker, int mode) {
    // The extension gets the values by position, so their order here has to match what it reads.
    return call(QStringLiteral("playAudio"), {audioFile, vol, loop, useSpeaker, mode}).toBool();
}

void AudioManager::disableOptimizations() { call(QStringLiteral("disableOptimizations")); }
void AudioManager::onCallVibrateStart(int duration) { call(QStringLiteral("onCallVibrateStart"), {duration}); }

QString AudioManager::getPhoneState() {
    const QVariant reply = call(QStringLiteral("getPhoneState"));
    // An invalid reply, as without a context, and a null one both become the empty text.
    return reply.isValid() && !reply.isNull() ? reply.toString() : QString(QLatin1String(""));
}

void AudioManager::onProximityStart() { call(QStringLiteral("onProximityStart")); }
// The native side stops detection when its start function is given 1.
void AudioManager::onProximityStop() { call(QStringLiteral("onProximityStart"), {1}); }
// Ends only this instance's listening; the shared context stays, and requests still go through.
void AudioManager::removeListener() { _listening.reset(); }
