/*
 * Gives the certificate prompts their shared parts, size and opening sequence. A subclass calls
 * openOverActiveView, which remembers the active view, sizes the popup from contentHeight and
 * opens it; a deferred layOut then puts it where placement says. The remembered view is the
 * reference for width, height limit and position, so it has to be set before anything is measured.
 */
#include "views/CertificatePopUp.h"

#include "AppShell.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "components/PopUpLayout.h"

#include <QLayout>
#include <algorithm>

using platform::DesignMetrics;

namespace {
QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
constexpr double WIDTH_SHARE = 0.8;
constexpr double HEIGHT_LIMIT = 0.95;
} // namespace

// Creates and labels the four parts but does not add them to the popup; the subclass does that,
// and also gives the default button its click handler. Cancel is wired here.
CertificatePopUp::CertificatePopUp(const QString& objectName, const char* titleKey, const char* messageKey,
                                   const QString& defaultName, const char* defaultKey, QWidget* parent)
    : PopUp(parent), _lblTitle(new platform::Label), _lblMessage(new platform::Label), _btnDefault(new platform::Button),
      _btnCancel(new platform::Button) {
    setObjectName(objectName);
    setStyleName(QStringLiteral("popup"));
    // The prompts place their parts themselves.
    delete contentGroup()->layout();
    PopUpLayout::setUpTextPart(_lblTitle, QStringLiteral("lblTitle"), QStringLiteral("popupTitle"));
    PopUpLayout::setUpTextPart(_lblMessage, QStringLiteral("lblMessage"), QStringLiteral("popupMessage"));
    _lblTitle->setText(text(titleKey));
    _lblMessage->setText(text(messageKey));
    _btnDefault->setObjectName(defaultName);
    _btnDefault->setStyleName(QStringLiteral("popupButton popupDefaultButton"));
    _btnDefault->setLabel(text(defaultKey));
    _btnCancel->setObjectName(QStringLiteral("lblCancel"));
    _btnCancel->setStyleName(QStringLiteral("popupButton"));
    _btnCancel->setLabel(text("Cancel"));
    _btnCancel->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { close(); }, this);
}

void CertificatePopUp::close() { PopUp::close(false); }

bool CertificatePopUp::openOverActiveView() {
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) return false;
    // Set before measuredHeight is called, which otherwise finds no view and applies no height
    // limit.
    activeView = view;
    const int width = int(view->width() * WIDTH_SHARE);
    resize(width, measuredHeight(width));
    open(view, true);
    setCloseOnBackKey(true);
    // Placed once the popup knows its stage; a tap outside closes it from then on, so the tap
    // that led here does not.
    platform::callLater(this, [this] {
        layOut();
        setCloseOnTap(TapClose::Outside);
    });
    return true;
}

// Adds the style's paddings to the content's need at the remaining width, then caps the sum. On a
// view 1000 high the limit is 950: a total of 1200 becomes 950, one of 600 stays 600.
int CertificatePopUp::measuredHeight(int width) const {
    const int pad = DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0)) +
                    DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0));
    const int inner = width - DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) -
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    const int total = pad + contentHeight(inner);
    const int limit = activeView ? int(activeView->height() * HEIGHT_LIMIT) : total;
    return std::min(total, limit);
}

void CertificatePopUp::layOut() {
    // This runs deferred, and the view may have been destroyed since; the guarded pointer is then
    // null.
    if (!activeView) return;
    // Measured again rather than reusing the size from the opening, so the styles and view size of
    // this moment count.
    const int width = int(activeView->width() * WIDTH_SHARE);
    setGeometry(placement(QSize(width, measuredHeight(width)), activeView->size()));
}
