#include "views/CallBanner.h"

#include "Preferences.h"
#include "logging/LogHelper.h"

namespace {
CallBanner::CallSource& source() {
    static CallBanner::CallSource s;
    return s;
}
} // namespace

void CallBanner::setCallSource(CallSource s) { source() = std::move(s); }

const CallBanner::CallSource& CallBanner::callSource() { return source(); }

bool CallBanner::callShown() {
    const CallSource& s = source();
    return Preferences::GetCurrentPreferences(QStringLiteral("CallBanner")).IsSoftphoneEnabled && s.callHandlerExists &&
           s.callHandlerExists() && s.hasCall && s.hasCall();
}

CallBanner::CallBanner(QWidget* parent) : UIComponent(parent) {
    setObjectName(QStringLiteral("callBanner"));
    refresh();
}

void CallBanner::refresh() {
    try {
        const bool shown = callShown();
        setIncludeInLayout(shown);
        setVisible(shown);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CallBanner.refresh: exception {0}"), e.what());
    }
}

QSize CallBanner::measure() const { return {0, 0}; }
