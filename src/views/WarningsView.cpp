/*
 * Leads the user through a fixed series of HTML pages that must be accepted before the connection
 * settings open. The page number comes in as the view's data when it is added to the stage, and
 * creation-complete then loads the style sheet and that page's text. Accept loads this view class
 * again with the next number or, on the last page, saves the acceptance and moves on. Back on the
 * first page exits the application.
 */
#include "views/WarningsView.h"

#include "Main.h"
#include "Preferences.h"
#include "logging/LogHelper.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "views/settings/InitialConnectionSettingsView.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextEdit>
#include <stdexcept>

namespace {
QString resource(const QString& key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key);
}
} // namespace

const QStringList& WarningsView::pageNames() {
    // The order is the order of display, and each name is also the file name of its page. Accept
    // and the range check use the list's size, so an added name joins the series, but index 0 must
    // stay the page where Back means declining.
    static const QStringList names{QStringLiteral("EULA"), QStringLiteral("E911Warning"), QStringLiteral("DataUsageWarning")};
    return names;
}

WarningsView::WarningsView() : _btnSave(new platform::Button(resource(QStringLiteral("Agreement_Accept")))), _txtPage(new QTextEdit(this)) {
    setObjectName(QStringLiteral("WarningsView"));
    setTitle(resource(QStringLiteral("WarningsView_Title")));
    setTabBarVisible(false);
    connectionWarningEnabled = false;
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(QStringLiteral("click"), [this](platform::Event&) { Accept(); }, this);
    setActionContent({_btnSave});

    _txtPage->setObjectName(QStringLiteral("txtPage"));
    _txtPage->setReadOnly(true);
    _txtPage->setFrameShape(QFrame::NoFrame);
    _txtPage->setTextInteractionFlags(Qt::NoTextInteraction);
    _txtPage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The bar is hidden but still holds the scroll range and position, which eventFilter moves.
    _txtPage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _txtPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _txtPage->setStyleSheet(QStringLiteral("QTextEdit { background: %1; }")
                                .arg(styleColor(QStringLiteral("backgroundColor"), QColor(0xF3F5F8)).name()));
    _txtPage->document()->setDocumentMargin(platform::DesignMetrics::px(36));
    // The pages size their text relative to this, so they read alike at every scale.
    QFont font = _txtPage->font();
    font.setPixelSize(platform::DesignMetrics::px(28));
    _txtPage->document()->setDefaultFont(font);
    // A finger drags the page up and down.
    _txtPage->viewport()->installEventFilter(this);
    contentLayout()->addWidget(_txtPage);

    LogHelper::info(QStringLiteral("WarningsView.onInitialize"));
    addEventListener(UIComponent::ADDED_TO_STAGE, [this](platform::Event&) {
        LogHelper::info(QStringLiteral("WarningsView.onAdded"));
        const QVariant d = data();
        bool ok = false;
        // Only integer data counts; a string "2" gives page 0. With three names 0 to 2 are valid,
        // so 3 or -1 also ends at 0.
        const int page = d.metaType().id() == QMetaType::Int || d.metaType().id() == QMetaType::LongLong ? d.toInt(&ok) : 0;
        // A page number that names no page shows the first one.
        _currentPage = ok && page > 0 && page < pageNames().size() ? page : 0;
    }, this);
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) {
        LogHelper::info(QStringLiteral("WarningsView.onCreationComplete"));
        // A file that cannot be read leaves this handler: the last-resort handler logs it and the
        // page stays empty; Accept still works.
        loadStyleSheet();
        // Must follow loadStyleSheet: a document's default style sheet affects only HTML set after
        // it. It also needs _currentPage, set by the added-to-stage handler.
        loadPage();
    }, this);
}

QString WarningsView::installedFile(const QString& relativePath) {
    const QString installed = platform::Storage::resolve(QStringLiteral("app:/assets"));
    // Files come from the installed assets directory if there is one, otherwise from the Qt
    // resources, where "assets/styles/HtmlText.css" becomes ":/assets/styles/HtmlText.css".
    if (!installed.isEmpty() && QDir(installed).exists()) return platform::Storage::resolve(QStringLiteral("app:/") + relativePath);
    return QStringLiteral(":/") + relativePath;
}

QString WarningsView::readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path.toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object, and the conversion runs when it is assigned to a QString.
    // Declared auto, text would still be undecoded at the hasError() check, which would then miss
    // bad bytes.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw std::runtime_error("not UTF-8 text: " + path.toStdString());
    return text;
}

void WarningsView::loadStyleSheet() {
    const QString css = readUtf8(installedFile(QStringLiteral("assets/styles/HtmlText.css")));
    // White space in the pages is shown as written, not condensed.
    _txtPage->document()->setDefaultStyleSheet(css + QStringLiteral("\n* { white-space: pre-wrap; }\n"));
}

void WarningsView::loadPage() {
    LogHelper::info(QStringLiteral("WarningsView.loadPage [currentPage = {0}]"), _currentPage);
    const QString name = pageNames().at(_currentPage);
    const QStringList& chain = platform::ResourceManager::Instance().localeChain();
    const QString locale = chain.isEmpty() ? QStringLiteral("en_GB") : chain.first();
    QString path = installedFile(QStringLiteral("assets/%1/%2.htm").arg(locale, name));
    // Only the first locale of the chain is tried before English. For de_DE and page 1 that is
    // assets/de_DE/E911Warning.htm, then assets/en_GB/E911Warning.htm; if neither exists, readUtf8
    // throws.
    if (!QFile::exists(path)) path = installedFile(QStringLiteral("assets/en_GB/%1.htm").arg(name));
    QString html = readUtf8(path);
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Our own page: nothing it names is fetched from outside (no resource paths are set).
    _txtPage->setHtml(html);
}

void WarningsView::Accept() {
    try {
        Main& main = Main::Instance();
        // With three pages, 0 and 1 lead to the next page and 2 falls through to the saving below.
        if (_currentPage < pageNames().size() - 1) {
            main.LoadView(platform::ViewClass::of<WarningsView>(), _currentPage + 1, 1, true);
            return;
        }
        const QString tag = QStringLiteral("WarningsView");
        Preferences::GetCurrentPreferences(tag).HasAcceptedLicenceAgreement = true;
        // Saved before the next view loads: if saving throws, the error is logged and the user
        // stays on this page.
        Preferences::SaveToPersistence(tag);
        main.LoadView(platform::ViewClass::of<InitialConnectionSettingsView>());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("WarningsView.Accept: exception {0}"), e.what());
    }
}

bool WarningsView::backKeyHandledByView() {
    // On later pages false leaves the key to the caller's own handling.
    if (_currentPage != 0) return false;
    LogHelper::error(QStringLiteral("User pressed back key before accepting EULA - exiting application"));
    platform::NativeApplication::nativeApplication().exit(EXIT_CODE_DECLINED);
    return true;
}

bool WarningsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _txtPage->viewport()) return BaseView::eventFilter(watched, event);
    QScrollBar* bar = _txtPage->verticalScrollBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _dragStartY = static_cast<QMouseEvent*>(event)->position().y();
        _dragStartValue = bar->value();
        _dragging = true;
        return true;
    case QEvent::MouseMove:
        // The text follows the finger, so the bar moves the opposite way. A press at y 300 with
        // the bar at 100, dragged to 250, gives 100 - (250 - 300) = 150. QScrollBar keeps the
        // value within its range.
        if (_dragging) bar->setValue(_dragStartValue - static_cast<int>(static_cast<QMouseEvent*>(event)->position().y() - _dragStartY));
        return _dragging;
    case QEvent::MouseButtonRelease:
        _dragging = false;
        return true;
    default:
        return BaseView::eventFilter(watched, event);
    }
}
