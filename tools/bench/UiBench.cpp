// The widget toolkit's hot paths: scrolling a long list of contact rows, opening and closing a
// popup, pushing and popping a screen.
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"

#include <QCoreApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

using namespace platform;

namespace {

// The phone's own size: 750 x 1334 device pixels, as on the device (the desktop window is half that).
struct PhoneScale {
    // Reads the scale before the constructor body changes it, so that the destructor can put back
    // what was in force. Declared before the Stage in the benchmarks, the object outlives it, and
    // the widgets are built and destroyed at scale 1.0.
    double saved = DesignMetrics::scale();
    PhoneScale() { DesignMetrics::setScale(1.0); }
    ~PhoneScale() { DesignMetrics::setScale(saved); }
};

// Delivers what a turn of the event loop would. Deferred deletes need the second call by name,
// because the general call leaves them waiting when no event loop is running; without it, widgets
// given to deleteLater would pile up over the iterations.
void nextTurn() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage avatar() {
    QImage img(72, 72, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // This QColor constructor ignores the alpha byte and makes the colour opaque, so the disc is
    // solid on its transparent ground.
    p.setBrush(QColor(0x4A90E2));
    p.setPen(Qt::NoPen);
    p.drawEllipse(img.rect());
    return img;
}

// A row as the contact lists show one: picture, name over number, call button.
class ContactRow : public ItemRenderer {
    Q_OBJECT
public:
    ContactRow() {
        setFixedHeight(110);
        auto* row = new HorizontalLayout(this);
        row->setPaddings(20, 10, 20, 10);
        row->setGap(20);
        row->setCrossAlign(BoxLayout::Align::Center);
        _photo = new BitmapImage;
        _photo->setFixedSize(72, 72);
        auto* texts = new UIComponent;
        // The picture and the button keep their own widths, and the text column takes what is left
        // between them.
        texts->setPercentWidth(100);
        auto* column = new VerticalLayout(texts);
        column->addWidget(_name = new Label);
        column->addWidget(_number = new Label);
        _call = new Button(QStringLiteral("Call"));
        row->addWidget(_photo);
        row->addWidget(texts);
        row->addWidget(_call);
    }

protected:
    // Fills the row from its item. The row's widgets stay the same and take new contents, so a row
    // that is handed another item costs two texts and a picture, not a new layout.
    void dataChanged() override {
        // Drawn once and shared by the rows, so the painting of the disc stays out of the
        // scrolling times after the first row.
        static const QImage picture = avatar();
        const QVariantMap m = data().toMap();
        _name->setText(m.value(QStringLiteral("name")).toString());
        _number->setText(m.value(QStringLiteral("number")).toString());
        _photo->setImage(picture);
    }

private:
    BitmapImage* _photo;
    Label* _name;
    Label* _number;
    Button* _call;
};

// Makes n contacts with names that differ. The number ends in the index padded to four digits, so
// contact 42 ends in 0042; the endings repeat from contact 10000 on, which the lists of 10000 used
// here do not reach.
QVariantList contacts(int n) {
    QVariantList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Contact %1 Surname").arg(i)},
                               {QStringLiteral("number"), QStringLiteral("+44 20 7946 %1").arg(i % 10000, 4, 10, QChar(u'0'))}});
    return out;
}

// A screen with a title and six lines of text. It needs no arguments, so the navigator can make
// one from its ViewClass for the first view and for the pushes.
class PlainScreen : public View {
    Q_OBJECT
public:
    PlainScreen() {
        setTitle(QStringLiteral("Screen"));
        auto* layout = new VerticalLayout(this);
        for (int i = 0; i < 6; ++i) layout->addWidget(new Label(QStringLiteral("Line %1").arg(i)));
    }
};

// Scrolls top to bottom (and round again) in steps of 37 pixels; with arg 1 each step also paints
// the list into a picture.
void BM_UiListScroll(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    PhoneScale phone;
    Stage stage;
    auto* list = new List;
    stage.setContent(list);
    list->setItemRenderer([] { return new ContactRow; });
    ArrayCollection items(contacts(10000));
    list->setDataProvider(&items);
    stage.show();
    // Posted events are delivered before the scroll range and the size are read, since both are
    // taken once and used for the whole run.
    nextTurn();
    DataGroup* g = list->dataGroup();
    const int max = g->maxVerticalScrollPosition();
    QImage frame(g->size(), QImage::Format_ARGB32_Premultiplied);
    double y = 0;
    int passes = 0;
    for (auto _ : state) {
        // With a range of 1000 pixels, 27 steps lead to 999; the next would be 1036, so the
        // position goes back to 0 and one pass is counted. The jump back is timed like another
        // step.
        y += 37;
        if (y > max) {
            y = 0;
            ++passes;
        }
        g->setVerticalScrollPosition(y);
        if (paint) g->render(&frame);
    }
    // Set beside rows_in_view and items, this shows whether rows are reused: with reuse it stays
    // near the number in view, without it it grows with the scrolling.
    state.counters["rows_created"] = g->renderersCreated();
    state.counters["rows_in_view"] = static_cast<double>(g->renderersInView().size());
    state.counters["full_passes"] = passes;
    state.counters["items"] = items.length();
}
BENCHMARK(BM_UiListScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One whole pass from the top to the bottom of the list, as one measurement.
void BM_UiListScrollFullPass(benchmark::State& state) {
    PhoneScale phone;
    Stage stage;
    auto* list = new List;
    stage.setContent(list);
    list->setItemRenderer([] { return new ContactRow; });
    ArrayCollection items(contacts(10000));
    list->setDataProvider(&items);
    stage.show();
    nextTurn();
    DataGroup* g = list->dataGroup();
    const int max = g->maxVerticalScrollPosition();
    int steps = 0;
    for (auto _ : state) {
        // Set back in each iteration, so that the counter reports the steps of one pass and not
        // their sum.
        steps = 0;
        // The last position is the highest multiple of 37 that does not pass max. The return to
        // the top belongs to the measured time and gives the next iteration the same start.
        for (int y = 0; y <= max; y += 37, ++steps) g->setVerticalScrollPosition(y);
        g->setVerticalScrollPosition(0);
    }
    state.counters["steps"] = steps;
    state.counters["rows_created"] = g->renderersCreated();
}
BENCHMARK(BM_UiListScrollFullPass)->Unit(benchmark::kMillisecond);

void BM_UiPopUpOpenClose(benchmark::State& state) {
    PhoneScale phone;
    Stage stage;
    auto* nav = new ViewNavigator;
    stage.setContent(nav);
    nav->setFirstView(ViewClass::of<PlainScreen>());
    stage.show();
    nextTurn();
    // The same view is the owner of the popup in each iteration, so its creation is not part of
    // the time.
    View* view = nav->activeView();
    for (auto _ : state) {
        // A new popup is made each time and not deleted here: close and the turns after it do
        // that, so the time covers its whole life.
        auto* popUp = new PopUp;
        popUp->addElement(new Label(QStringLiteral("Discard your changes?")));
        popUp->addElement(new Button(QStringLiteral("Discard")));
        popUp->setCloseOnBackKey(true);
        popUp->open(view, true);
        popUp->setGeometry(75, 500, 600, 300);
        // Renders the popup into a picture at once, which brings layout and painting into the
        // measurement without waiting for the window system.
        popUp->grab();
        nextTurn();  // opened
        popUp->close();
        nextTurn();  // closed, then deleted
        nextTurn();
    }
}
BENCHMARK(BM_UiPopUpOpenClose)->Unit(benchmark::kMicrosecond);

// Pushes a screen and pops it again; with arg 1 both with the horizontal slide, whose pictures of
// the screens are taken (the animation itself is then cut short).
void BM_UiPushPop(benchmark::State& state) {
    // The same number chooses the transition of the push and of the pop, so the two directions are
    // measured with matching kinds.
    const int type = static_cast<int>(state.range(0));
    PhoneScale phone;
    Stage stage;
    auto* nav = new ViewNavigator;
    stage.setContent(nav);
    nav->setFirstView(ViewClass::of<PlainScreen>());
    stage.show();
    nextTurn();
    for (auto _ : state) {
        nav->pushView(ViewClass::of<PlainScreen>(), QStringLiteral("data"), {}, ViewTransition::forPush(type));
        // The push is carried out here and its transition ended before the pop is asked for, so
        // that each iteration does two separate changes of screen and ends on the first view
        // again.
        nav->commitNow();
        nav->endTransition();
        nav->popView(ViewTransition::forPop(type));
        nav->commitNow();
        nav->endTransition();
        nextTurn();
    }
    // The count covers the whole run, so it is to be read against the number of iterations.
    state.counters["screens_made"] = nav->viewsCreated();
}
BENCHMARK(BM_UiPushPop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

#include "UiBench.moc"
