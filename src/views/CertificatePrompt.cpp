#include "views/CertificatePrompt.h"

#include "AppShell.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "views/PopUpLayout.h"

#include <QEvent>
#include <QLayout>
#include <QUrl>

using platform::DesignMetrics;

namespace {
constexpr int GAP = 24;

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
} // namespace

CertificatePrompt::CertificatePrompt(QWidget* parent)
    : PopUp(parent), _lblTitle(new platform::Label), _lblMessage(new platform::Label), _lblDownload(new platform::Button),
      _lblCancel(new platform::Button) {
    setObjectName(QStringLiteral("certificatePrompt"));
    setStyleName(QStringLiteral("popup"));
    delete contentGroup()->layout();
    contentGroup()->setObjectName(QStringLiteral("vgDialog"));
    PopUpLayout::setUpTextPart(_lblTitle, QStringLiteral("lblTitle"), QStringLiteral("popupTitle"));
    PopUpLayout::setUpTextPart(_lblMessage, QStringLiteral("lblMessage"), QStringLiteral("popupMessage"));
    _lblTitle->setText(text("CertificateDownloadTitle"));
    _lblMessage->setText(text("CertificateDownloadMessage"));
    _lblDownload->setObjectName(QStringLiteral("lblDownload"));
    _lblDownload->setStyleName(QStringLiteral("popupButton popupDefaultButton"));
    _lblDownload->setLabel(text("CertificateDownload"));
    _lblCancel->setObjectName(QStringLiteral("lblCancel"));
    _lblCancel->setStyleName(QStringLiteral("popupButton"));
    _lblCancel->setLabel(text("Cancel"));
    for (QWidget* w : QList<QWidget*>{_lblTitle, _lblMessage, _lblDownload, _lblCancel}) addElement(w);
    contentGroup()->installEventFilter(this);
    _lblDownload->addEventListener(
        platform::MouseEvent::CLICK,
        [this](platform::Event&) {
            platform::net::UrlOpener::open(QUrl(downloadUrl(_host)));
            close();
        },
        this);
    _lblCancel->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { close(); }, this);
}

QString CertificatePrompt::downloadUrl(const QString& host) {
    return QStringLiteral("http://") + host + QStringLiteral("/certificates?id=WCF");
}

void CertificatePrompt::show(const QString& host) {
    _host = host;
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) {
        LogHelper::info(QStringLiteral("CertificatePrompt.show: no screen to show on"));
        deleteLater();
        return;
    }
    activeView = view;
    const int width = int(view->width() * 0.8);
    resize(width, measuredHeight(width));
    open(view, true);
    setCloseOnBackKey(true);
    platform::callLater(this, [this] {
        layOut();
        setCloseOnTap(TapClose::Outside);
    });
}

void CertificatePrompt::close() { PopUp::close(false); }

int CertificatePrompt::measuredHeight(int width) const {
    const int pad = DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0)) +
                    DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0));
    const int inner = width - DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) -
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    const int total = pad + PopUpLayout::height({_lblTitle, _lblMessage, _lblDownload, _lblCancel}, inner, DesignMetrics::px(GAP), 0);
    const int limit = activeView ? int(activeView->height() * 0.95) : total;
    return std::min(total, limit);
}

void CertificatePrompt::layOut() {
    if (!activeView) return;
    const int width = int(activeView->width() * 0.8);
    const int h = measuredHeight(width);
    // Centred in the space above the soft keyboard; the desktop has none, so in the whole screen.
    setGeometry((activeView->width() - width) / 2, (activeView->height() - h) / 2, width, h);
}

bool CertificatePrompt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentGroup() && event->type() == QEvent::Resize)
        PopUpLayout::place({_lblTitle, _lblMessage, _lblDownload, _lblCancel}, contentGroup()->rect(), DesignMetrics::px(GAP));
    return PopUp::eventFilter(watched, event);
}
