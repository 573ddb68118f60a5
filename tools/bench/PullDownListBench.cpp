// The pull-down list of the contact screens at scale: 10,000 people whose pictures come from the
// loopback server through the picture cache, scrolled in steps. Reports the time per step (with
// arg 1 also painting the list), the rows and icons made, the pictures asked for, and the growth
// of the process's memory while scrolling past thousands of pictures.
#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "WcfImageCache.h"
#include "components/ContactIcon.h"
#include "components/PullDownList.h"
#include "dto/ContactSummary.h"
#include "enums/DirectoryItemTypes.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Stage.h"
#include "support/FakeQsvServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace platform;

namespace {

int iconsMade = 0;

class PersonRow : public ItemRenderer {
public:
    PersonRow() {
        setFixedHeight(110);
        auto* row = new HorizontalLayout(this);
        row->setPaddings(24, 10, 24, 10);
        row->setGap(20);
        row->setCrossAlign(BoxLayout::Align::Center);
        _icon = new ContactIcon;
        ++iconsMade;
        _icon->setFixedSize(90, 90);
        _name = new Label;
        _name->setPercentWidth(100);
        row->addWidget(_icon);
        row->addWidget(_name);
    }

protected:
    void dataChanged() override {
        auto* c = data().value<ContactSummary*>();
        _icon->setContact(nullptr);
        _icon->setContact(c);
        _name->setText(c ? c->Name() : QString());
    }
    QSize measure() const override { return QSize(750, 110); }

private:
    ContactIcon* _icon;
    Label* _name;
};

// Resident memory now and at its peak, in KiB.
QPair<double, double> memoryKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').value(0).toDouble();
            if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    return {rss, peak};
}

struct PictureWorld {
    support::FakeQsvServer server{QStringLiteral("127.0.0.1")};
    QList<ContactSummary*> people;
    QObject owner;

    PictureWorld() {
        Clock::useReal();
        EncryptedLocalStore::setKeychain(nullptr);
        StoredTypes::registerAll();
        net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        if (server.start() == 0) throw std::runtime_error("PullDownListBench: the test server did not start");
        QImage photo(90, 90, QImage::Format_RGB32);
        {
            QPainter p(&photo);
            QLinearGradient g(0, 0, 90, 90);
            g.setColorAt(0, QColor(0x7FC7EA));
            g.setColorAt(1, QColor(0x173158));
            p.fillRect(photo.rect(), g);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        server.setReply(QStringLiteral("*"), support::FakeReply::text(png.toBase64()));
        for (int i = 0; i < 10000; ++i) {
            auto* c = new ContactSummary(&owner);
            c->setID(QStringLiteral("00000000-0000-0000-0000-%1").arg(i, 12, 10, QChar(u'0')));
            c->setName(QStringLiteral("Person %1 Surname").arg(i));
            c->setType(DirectoryItemTypes::User);
            c->setStatus(i % 5);
            c->setHasProfileImage(true);
            people.append(c);
        }
    }
    void point() {
        // Another benchmark may have pointed the REST client elsewhere meanwhile.
        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("PullDownListBench"));
        prefs.Host = QStringLiteral("127.0.0.1");
        prefs.RemoteHost = QString();
        prefs.WcfPort = QString::number(server.port());
        UserCredentials::Current().QsvUsername = QStringLiteral("bench");
        UserCredentials::Current().QsvPassword = QStringLiteral("bench-password");
        WCF::Instance().initialise();
    }
};

PictureWorld& world() {
    static PictureWorld* w = new PictureWorld();  // kept to the end of the process
    return *w;
}

void BM_PullDownListIconScroll(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    PictureWorld& w = world();
    w.point();
    WcfImageCache::Instance().removeAllCacheEntries();
    const double savedScale = DesignMetrics::scale();
    DesignMetrics::setScale(1.0);
    iconsMade = 0;
    w.server.clearRequests();
    {
        Stage stage;
        stage.resize(750, 1334);
        auto* list = new PullDownList;
        QVariantList rows;
        rows.reserve(w.people.size());
        for (ContactSummary* c : w.people) rows.append(QVariant::fromValue(c));
        ArrayCollection items(rows);
        list->setItemRenderer([] { return new PersonRow; });
        list->setDataProvider(&items);
        list->addEventListener(PullDownList::DATA_REFRESH, [](Event&) {});
        stage.setContent(list);
        stage.show();
        QCoreApplication::processEvents();
        DataGroup* g = list->lbItems()->dataGroup();
        const int max = g->maxVerticalScrollPosition();
        QImage frame(g->size(), QImage::Format_ARGB32_Premultiplied);
        const auto before = memoryKiB();
        double y = 0;
        qint64 steps = 0;
        qint64 withNetworkNs = 0;
        QPair<double, double> halfway{0, 0};
        const qint64 half = state.max_iterations / 2;
        QElapsedTimer whole;
        for (auto _ : state) {
            whole.start();
            y += 37;
            if (y > max) y = 0;
            g->setVerticalScrollPosition(y);
            // The icons of the rows that came into view draw now, as at the next display update.
            for (ItemRenderer* r : g->renderersInView())
                if (auto* icon = r->findChild<ContactIcon*>()) icon->validateNow();
            if (paint) g->render(&frame);
            // The loopback server runs in this thread: its work, the replies and their decoding
            // are counted apart from the step.
            state.PauseTiming();
            QCoreApplication::processEvents();
            withNetworkNs += whole.nsecsElapsed();
            state.ResumeTiming();
            if (++steps == half) {
                state.PauseTiming();
                halfway = memoryKiB();
                state.ResumeTiming();
            }
        }
        const auto after = memoryKiB();
        state.counters["step_with_server_us"] = steps ? withNetworkNs / 1000.0 / steps : 0;
        state.counters["items"] = items.length();
        state.counters["rows_created"] = g->renderersCreated();
        state.counters["icons_created"] = iconsMade;
        state.counters["rows_in_view"] = static_cast<double>(g->renderersInView().size());
        state.counters["rows_scrolled_past"] = static_cast<double>(steps * 37 / 110);
        state.counters["pictures_asked"] = static_cast<double>(w.server.requests().size());
        state.counters["cache_entries"] = WcfImageCache::Instance().size();
        state.counters["rss_growth_MiB"] = (after.first - before.first) / 1024;
        // Once the picture cache is full, scrolling past more rows must not grow the process.
        state.counters["rss_growth_2nd_half_MiB"] = (after.first - halfway.first) / 1024;
        state.counters["peak_rss_MiB"] = after.second / 1024;
        list->setDataProvider(nullptr);
    }
    DesignMetrics::setScale(savedScale);
}
// 6000 steps scroll past about 2000 rows, ten times the picture cache's 200 entries.
BENCHMARK(BM_PullDownListIconScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(6000);

} // namespace
