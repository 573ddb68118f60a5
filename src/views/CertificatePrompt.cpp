/*
 * A certificate prompt that stacks title, message and two buttons and opens the host's certificate
 * page in the browser. show stores the host and opens the popup; the resize of the content group
 * then places the parts, and the default button builds the address from the stored host when it is
 * clicked.
 */
#include "views/CertificatePrompt.h"

#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "components/PopUpLayout.h"

#include <QEvent>
#include <QUrl>

using platform::DesignMetrics;

namespace {
constexpr int GAP = 24;
} // namespace

CertificatePrompt::CertificatePrompt(QWidget* parent)
    : CertificatePopUp(QStringLiteral("certificatePrompt"), "CertificateDownloadTitle", "CertificateDownloadMessage",
                       QStringLiteral("lblDownload"), "CertificateDownload", parent) {
    contentGroup()->setObjectName(QStringLiteral("vgDialog"));
    for (QWidget* w : parts()) addElement(w);
    contentGroup()->installEventFilter(this);
    _btnDefault->addEventListener(
        platform::MouseEvent::CLICK,
        [this](platform::Event&) {
            platform::net::UrlOpener::open(QUrl(downloadUrl(_host)));
            close();
        },
        this);
}

// The one list used for adding, measuring and placing, so the three agree on the parts and their
// order from top to bottom.
QList<QWidget*> CertificatePrompt::parts() const { return {_lblTitle, _lblMessage, _btnDefault, _btnCancel}; }

QString CertificatePrompt::downloadUrl(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral("/certificates?id=WCF");
}

void CertificatePrompt::show(const QString& host) {
    _host = host;
    if (!openOverActiveView()) {
        LogHelper::info(QStringLiteral("CertificatePrompt.show: no screen to show on"));
        // With no screen to open on, the prompt deletes itself: it must be created with new, and
        // the caller must not keep using the pointer after show.
        deleteLater();
    }
}

int CertificatePrompt::contentHeight(int innerWidth) const {
    return PopUpLayout::height(parts(), innerWidth, DesignMetrics::px(GAP), 0);
}

QRect CertificatePrompt::placement(const QSize& size, const QSize& screen) const {
    // Centred in the space above the soft keyboard; the desktop has none, so in the whole screen.
    return {(screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2, size.width(), size.height()};
}

bool CertificatePrompt::eventFilter(QObject* watched, QEvent* event) {
    // The content group has no layout of its own, so the parts are placed again at each of its
    // resizes. The event is still passed on.
    if (watched == contentGroup() && event->type() == QEvent::Resize)
        PopUpLayout::place(parts(), contentGroup()->rect(), DesignMetrics::px(GAP));
    return CertificatePopUp::eventFilter(watched, event);
}
