/*
 * Keeps a process-wide list of the living native sides and sends screen-on and screen-off statuses
 * to those whose wrapper has started listening. The constructor enters a side in that list and
 * registers its two functions, and the destructor takes it out again. The device facts need no
 * instance: they are read afresh from QSysInfo and the primary screen on each call.
 */
#include "platform/ane/host/HostDeviceUtility.h"

#include "platform/logging/Log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>
#include <vector>

namespace platform::ane::host {

namespace {
// Never destroyed: a wrapper's context may still hold a native side when static destruction
// runs at exit, and that side unregisters itself from this list as it goes.
std::vector<HostDeviceUtility*>& instances() {
    static auto* list = new std::vector<HostDeviceUtility*>;
    return *list;
}
} // namespace

HostDeviceUtility::HostDeviceUtility() {
    instances().push_back(this);
    // Listening is switched on here and stays on for the rest of this side's life.
    addFunction(QStringLiteral("onUtilityListenStart"), [this](const QVariantList&) {
        _listening = true;
        logging::Log::getLogger(QStringLiteral("ane")).debug(QStringLiteral("HostDeviceUtility: screen listener started"));
        return QVariant();
    });
    addFunction(QStringLiteral("getDeviceInfo"), [](const QVariantList&) { return QVariant(deviceFacts()); });
}

HostDeviceUtility::~HostDeviceUtility() { std::erase(instances(), this); }

void HostDeviceUtility::raiseScreenState(bool on) { raiseScreenStatus(on ? ScreenOn : ScreenOff); }

void HostDeviceUtility::raiseScreenStatus(const QString& level) {
    // Iterates over a copy, because a side made while a status goes out would grow the list and
    // invalidate the iteration.
    const std::vector<HostDeviceUtility*> current = instances();
    for (HostDeviceUtility* side : current)
        if (side->_listening) side->dispatchStatusEventAsync(StatusCode, level);
}

QVariantMap HostDeviceUtility::deviceFacts() {
    // A phone reports its model and maker; this machine's nearest truths are its host name, its
    // operating system and its screen.
    QString screenText;
    QString screenMaker;
    // Without a primary screen both texts stay empty, and all ten keys are still filled in.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // QScreen gives its size in device-independent pixels: a 3840x2160 panel scaled by 2 reads
        // as 1920x1080.
        const QSize size = screen->size();
        screenText = screen->name() + QStringLiteral(" ") + QString::number(size.width()) + QLatin1Char('x') +
                     QString::number(size.height()) + QStringLiteral(" @") +
                     QString::number(qRound(screen->physicalDotsPerInch())) + QStringLiteral("dpi");
        if (!screen->model().isEmpty()) screenText = screen->model() + QLatin1Char(' ') + screenText;
        screenMaker = screen->manufacturer();
    }
    QVariantMap facts;
    facts.insert(QStringLiteral("model"), QSysInfo::machineHostName());
    facts.insert(QStringLiteral("manufacturer"), screenMaker.isEmpty() ? QSysInfo::productType() : screenMaker);
    facts.insert(QStringLiteral("device"), screenText.trimmed());
    facts.insert(QStringLiteral("product"), QSysInfo::prettyProductName());
    facts.insert(QStringLiteral("brand"), QSysInfo::productType());
    facts.insert(QStringLiteral("osName"), QSysInfo::kernelType());
    facts.insert(QStringLiteral("osVersion"), QSysInfo::productVersion());
    facts.insert(QStringLiteral("codename"), QSysInfo::kernelVersion());
    facts.insert(QStringLiteral("apiCodename"), QSysInfo::buildAbi());
    // Takes the part before the first dot: "22.04" gives 22, while a version that does not begin
    // with a plain number gives 0.
    facts.insert(QStringLiteral("apiLevel"), QSysInfo::productVersion().section(QLatin1Char('.'), 0, 0).toInt());
    return facts;
}

} // namespace platform::ane::host
