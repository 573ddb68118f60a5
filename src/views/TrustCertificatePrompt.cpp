/*
 * Builds a popup that shows a refused certificate's subject, issuer and thumbprint and, on
 * confirmation, stores the thumbprint and opens a new session. install plugs it into WCF, whose
 * hook creates a prompt and calls show. show fills the labels, then opens the popup or leaves it
 * with Main to try again once a screen is active. Closing, destruction and giving up the wait all
 * lead to finished, which clears the request flag in WCF.
 */
#include "views/TrustCertificatePrompt.h"

#include "AppShell.h"
#include "Main.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "httpProxy/AndroidHttpService.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "views/CertificatePrompt.h"
#include "components/PopUpLayout.h"

#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QRegularExpression>
#include <exception>

using platform::DesignMetrics;

namespace {
constexpr int GAP = 24;
constexpr int BUTTON_GAP = 20;

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

ConfigItem* makeRow(const char* name, const char* labelKey) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setMode(ConfigItemMode::Label);
    row->setIsReadOnly(true);
    row->setLabel(text(labelKey));
    return row;
}
} // namespace

TrustCertificatePrompt::TrustCertificatePrompt(QWidget* parent)
    : CertificatePopUp(QStringLiteral("trustCertificatePrompt"), "TrustCertificateTitle", "TrustCertificateMessage",
                       QStringLiteral("lblConfirm"), "TrustCertificateConfirm", parent),
      _rows(new QWidget), _cfgSubject(makeRow("cfgSubject", "CertificateSubject")),
      _cfgIssuer(makeRow("cfgIssuer", "CertificateIssuer")), _cfgThumprint(makeRow("cfgThumprint", "CertificateThumbprint")),
      _buttonRow(new QWidget) {
    _rows->setObjectName(QStringLiteral("contentScroller"));
    // This order fixes the index of each caption and value: 0 subject, 1 issuer, 2 thumbprint.
    // show and eventFilter list the rows in the same order, so a change here must be made there
    // too, or values land under the wrong caption.
    for (ConfigItem* row : {_cfgSubject, _cfgIssuer, _cfgThumprint}) {
        row->setParent(_rows);
        row->hide();  // holds the row's caption and value; shown through the labels below
        auto* caption = new platform::Label(_rows);
        PopUpLayout::setUpTextPart(caption, row->objectName() + QStringLiteral("Caption"), QStringLiteral("popupTitle"));
        caption->setText(row->label());
        _captions.append(caption);
        auto* value = new platform::Label(_rows);
        PopUpLayout::setUpTextPart(value, row->objectName() + QStringLiteral("Value"), QStringLiteral("popupMessage"));
        _values.append(value);
    }
    _btnDefault->setParent(_buttonRow);
    _btnCancel->setParent(_buttonRow);
    addElement(_lblTitle);
    addElement(_lblMessage);
    addElement(_rows);
    addElement(_buttonRow);
    // Layout is done by hand: a resize of contentGroup() sizes _rows and _buttonRow, and their own
    // resize events then place what is inside them.
    contentGroup()->installEventFilter(this);
    _rows->installEventFilter(this);
    _buttonRow->installEventFilter(this);
    _btnDefault->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { confirm(); }, this);
    addEventListener(platform::PopUpEvent::CLOSE, [this](platform::Event&) { finished(); }, this);
}

TrustCertificatePrompt::~TrustCertificatePrompt() { finished(); }

QString TrustCertificatePrompt::formatName(const QString& name) {
    // The lookahead leaves the attribute in place, so only the comma is replaced.
    // "CN=a,OU=b,STREET=c" becomes the lines "CN=a" and "OU=b,STREET=c", because STREET is longer
    // than two letters. A comma followed by a space is kept too.
    static const QRegularExpression attribute(QStringLiteral(",(?=[A-Za-z]{1,2}=)"));
    QString out = name;
    return out.replace(attribute, QStringLiteral("\n"));
}

void TrustCertificatePrompt::show(const CertificateException& certificate) {
    _certException = certificate;
    _cfgSubject->setValue(certificate.Subject.isNull() ? QVariant() : QVariant(formatName(certificate.Subject)));
    _cfgIssuer->setValue(certificate.Issuer.isNull() ? QVariant() : QVariant(formatName(certificate.Issuer)));
    _cfgThumprint->setValue(certificate.Thumbprint);
    const QList<ConfigItem*> rows{_cfgSubject, _cfgIssuer, _cfgThumprint};
    for (int i = 0; i < rows.size(); ++i) {
        // Thumbprints in pairs, so the eye can follow them.
        QString v = rows[i]->value().toString();
        // Only the label gets the spaces; the ConfigItem keeps the thumbprint as it came. "A1B2C3"
        // shows as "A1 B2 C3", and an odd last character stands alone.
        if (rows[i] == _cfgThumprint) {
            QStringList pairs;
            for (qsizetype k = 0; k < v.size(); k += 2) pairs << v.mid(k, 2);
            v = pairs.join(QLatin1Char(' '));
        }
        _values[i]->setText(v);
    }
    // With no view to open over, Main may call show again later, so filling the labels above must
    // be repeatable. The lambda copies the certificate because the caller's reference need not
    // live that long.
    if (!openOverActiveView()) {
        if (Main::exists())
            Main::Instance().showWhenScreenActive(this, [this, certificate] { show(certificate); }, [this] {
                LogHelper::info(QStringLiteral("TrustCertificatePrompt.show: no screen to show on - not trusted"));
                finished();
                deleteLater();
            });
        else
            finished();
    }
}

void TrustCertificatePrompt::confirm() {
    try {
        // Stored before CreateSession below, so that the exception is in place when the new
        // session connects.
        AndroidHttpService::storeCertificateException(_certException.Thumbprint);
    } catch (const std::exception& ex) {
        // The thumbprint may be stored already; the prompt stays open so the user can try again.
        LogHelper::error(QStringLiteral("TrustCertificatePrompt.confirm: {0}"), QString::fromUtf8(ex.what()));
        return;
    }
    try {
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
    } catch (const std::exception& ex) {
        // By now the thumbprint is stored, so a failed session start is only logged and the prompt
        // still closes.
        LogHelper::error(QStringLiteral("TrustCertificatePrompt.confirm: {0}"), QString::fromUtf8(ex.what()));
    }
    close();
    // From here on no member of this prompt is used, so the code does not depend on the prompt
    // outliving close().
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) return;
    const QByteArray cls = view->metaObject()->className();
    // The names are compared exactly, so a subclass with its own Q_OBJECT is not told.
    // OnCertTrusted must be a slot or Q_INVOKABLE to be found here.
    if ((cls == "InitialConnectionSettingsView" || cls == "ConnectionSettingsView") &&
        view->metaObject()->indexOfMethod("OnCertTrusted()") >= 0)
        QMetaObject::invokeMethod(view, "OnCertTrusted");
}

void TrustCertificatePrompt::finished() {
    // The flag is shared by all prompts, so each clears it once: a late destructor must not reset
    // a request that a newer prompt has since taken up.
    if (_finished) return;
    _finished = true;
    WCF::certTrustRequested = false;
}

int TrustCertificatePrompt::buttonsHeight() const {
    return std::max(_btnDefault->sizeHint().height(), _btnCancel->sizeHint().height());
}

int TrustCertificatePrompt::contentHeight(int inner) const {
    int rows = 0;
    for (platform::Label* caption : _captions) rows += PopUpLayout::partHeight(caption, inner);
    // Must match eventFilter: half a gap after each value, and whole gaps after the title, the
    // message and the rows. With px(GAP) at 24 the gaps add 3 * 12 + 3 * 24 = 108 pixels.
    for (platform::Label* value : _values) rows += PopUpLayout::partHeight(value, inner) + DesignMetrics::px(GAP) / 2;
    return PopUpLayout::partHeight(_lblTitle, inner) + PopUpLayout::partHeight(_lblMessage, inner) + rows + buttonsHeight() +
           3 * DesignMetrics::px(GAP);
}

QRect TrustCertificatePrompt::placement(const QSize& size, const QSize& screen) const {
    return PopUpLayout::centredBelowTopOffset(size, screen);
}

bool TrustCertificatePrompt::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        const int gap = DesignMetrics::px(GAP);
        if (watched == contentGroup()) {
            const QRect area = contentGroup()->rect();
            const int buttons = buttonsHeight();
            int y = 0;
            for (QWidget* part : {static_cast<QWidget*>(_lblTitle), static_cast<QWidget*>(_lblMessage)}) {
                const int h = PopUpLayout::partHeight(part, area.width());
                part->setGeometry(0, y, area.width(), h);
                y += h + gap;
            }
            // A popup shorter than its text gives _rows a height of 0, not a negative one, while
            // the buttons stay at the bottom edge.
            const int rowsHeight = std::max(0, area.height() - y - buttons - gap);
            _rows->setGeometry(0, y, area.width(), rowsHeight);
            _buttonRow->setGeometry(0, area.height() - buttons, area.width(), buttons);
        } else if (watched == _rows) {
            int y = 0;
            const int w = _rows->width();
            const QList<ConfigItem*> rows{_cfgSubject, _cfgIssuer, _cfgThumprint};
            for (int i = 0; i < rows.size(); ++i) {
                const int caption = PopUpLayout::partHeight(_captions[i], w);
                _captions[i]->setGeometry(0, y, w, caption);
                y += caption;
                const int h = PopUpLayout::partHeight(_values[i], w);
                _values[i]->setGeometry(0, y, w, h);
                y += h + DesignMetrics::px(GAP) / 2;
            }
        } else if (watched == _buttonRow) {
            // A row 420 wide with a gap of 20 gives two buttons of 200, the second starting at
            // 220.
            const int bgap = DesignMetrics::px(BUTTON_GAP);
            const int w = (_buttonRow->width() - bgap) / 2;
            _btnDefault->setGeometry(0, 0, w, _buttonRow->height());
            _btnCancel->setGeometry(w + bgap, 0, w, _buttonRow->height());
        }
    }
    return CertificatePopUp::eventFilter(watched, event);
}

void TrustCertificatePrompt::install() {
    WCF::hooks().openTrustPrompt = [](const CertificateException& certificate) {
        auto* prompt = new TrustCertificatePrompt;
        prompt->show(certificate);
    };
    WCF::hooks().openCertificatePrompt = [](const QString& host) {
        auto* prompt = new CertificatePrompt;
        prompt->show(host);
    };
}
