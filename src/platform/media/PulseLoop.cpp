#include "platform/media/PulseLoop.h"

#include <algorithm>
#include <climits>
#include <glib.h>
#include <pulse/mainloop-api.h>
#include <sys/time.h>
#include <vector>

namespace {

struct Loop;

} // namespace

// libpulse declares these opaque: each main-loop implementation defines its own.
struct pa_io_event {
    Loop* loop;
    GPollFD* slot;
    gushort wanted;
    pa_io_event_cb_t callback;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct pa_time_event {
    Loop* loop;
    bool enabled;
    gint64 dueUs;  // wall clock, as libpulse gives it to a loop not its own
    pa_time_event_cb_t callback;
    void* userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct pa_defer_event {
    Loop* loop;
    bool enabled;
    pa_defer_event_cb_t callback;
    void* userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

namespace {

struct Loop {
    pa_mainloop_api api{};
    GSource* source = nullptr;
    std::vector<pa_io_event*> io;
    // A freed event's descriptor stays in GLib's poll until the loop next polls, and an event made
    // for the same descriptor before then takes it over: libpulse frees and makes its socket's
    // event each time the socket turns both readable and writable, within one dispatch, and GLib
    // signals its wake-up descriptor at every poll added or removed. What is not taken over is
    // removed before the poll, when the descriptor may be closed.
    std::vector<GPollFD*> idleSlots;
    std::vector<pa_time_event*> timers;
    std::vector<pa_defer_event*> defers;
    int enabledDefers = 0;
    bool hasDead = false;
    int depth = 0;
    // Set while a nested event loop runs inside one of our callbacks: our descriptors are out of
    // the poll until it returns, so that a readable socket does not spin it.
    bool blocked = false;
};

struct LoopSource {
    GSource source;
    Loop* loop;
};

Loop* loopOf(GSource* s) { return reinterpret_cast<LoopSource*>(s)->loop; }

gushort toGlib(pa_io_event_flags_t f) {
    return static_cast<gushort>(((f & PA_IO_EVENT_INPUT) ? G_IO_IN : 0) | ((f & PA_IO_EVENT_OUTPUT) ? G_IO_OUT : 0) |
                                ((f & PA_IO_EVENT_HANGUP) ? G_IO_HUP : 0) | ((f & PA_IO_EVENT_ERROR) ? G_IO_ERR : 0));
}

pa_io_event_flags_t fromGlib(gushort f) {
    return static_cast<pa_io_event_flags_t>(((f & G_IO_IN) ? PA_IO_EVENT_INPUT : 0) | ((f & G_IO_OUT) ? PA_IO_EVENT_OUTPUT : 0) |
                                            ((f & G_IO_HUP) ? PA_IO_EVENT_HANGUP : 0) |
                                            ((f & (G_IO_ERR | G_IO_NVAL)) ? PA_IO_EVENT_ERROR : 0));
}

gint64 toUs(const struct timeval* tv) { return static_cast<gint64>(tv->tv_sec) * G_USEC_PER_SEC + tv->tv_usec; }

void setBlocked(Loop* l, bool on) {
    l->blocked = on;
    for (pa_io_event* e : l->io)
        if (!e->dead) e->slot->events = on ? 0 : e->wanted;
}

template <class Event>
void sweep(Loop* l, std::vector<Event*>& list) {
    auto keep = std::stable_partition(list.begin(), list.end(), [](Event* e) { return !e->dead; });
    std::vector<Event*> gone(keep, list.end());
    list.erase(keep, list.end());
    for (Event* e : gone) {
        if (e->destroy) e->destroy(&l->api, e, e->userdata);
        delete e;
    }
}

// Frees what was let go of, outside any callback of ours: a destroy callback may free more.
void sweepDead(Loop* l) {
    while (l->hasDead && l->depth == 0) {
        l->hasDead = false;
        sweep(l, l->io);
        sweep(l, l->timers);
        sweep(l, l->defers);
    }
}

bool timerDue(Loop* l, gint64 now, gint64* nearest) {
    bool due = false;
    for (pa_time_event* t : l->timers) {
        if (t->dead || !t->enabled) continue;
        if (t->dueUs <= now) due = true;
        *nearest = std::min(*nearest, t->dueUs);
    }
    return due;
}

void removeIdleSlots(Loop* l) {
    for (GPollFD* slot : l->idleSlots) {
        g_source_remove_poll(l->source, slot);
        delete slot;
    }
    l->idleSlots.clear();
}

gboolean prepare(GSource* s, gint* timeout) {
    Loop* l = loopOf(s);
    *timeout = -1;
    if (!l->idleSlots.empty()) removeIdleSlots(l);
    if (l->depth > 0) {
        if (!l->blocked) setBlocked(l, true);
        return FALSE;
    }
    sweepDead(l);
    if (l->enabledDefers > 0) {
        *timeout = 0;
        return TRUE;
    }
    gint64 nearest = G_MAXINT64;
    const gint64 now = g_get_real_time();
    if (timerDue(l, now, &nearest)) {
        *timeout = 0;
        return TRUE;
    }
    if (nearest != G_MAXINT64) *timeout = static_cast<gint>(std::min<gint64>((nearest - now + 999) / 1000, INT_MAX));
    return FALSE;
}

gboolean check(GSource* s) {
    Loop* l = loopOf(s);
    if (l->depth > 0) return FALSE;
    if (l->enabledDefers > 0) return TRUE;
    for (pa_io_event* e : l->io)
        if (!e->dead && e->slot->revents) return TRUE;
    gint64 nearest = G_MAXINT64;
    return timerDue(l, g_get_real_time(), &nearest);
}

gboolean dispatch(GSource* s, GSourceFunc, gpointer) {
    Loop* l = loopOf(s);
    if (l->depth > 0) return G_SOURCE_CONTINUE;
    ++l->depth;
    // By index: callbacks may add events (appended) and free them (marked, swept afterwards).
    for (size_t i = 0; i < l->defers.size() && l->enabledDefers > 0; ++i) {
        pa_defer_event* d = l->defers[i];
        if (!d->dead && d->enabled) d->callback(&l->api, d, d->userdata);
    }
    const gint64 now = g_get_real_time();
    for (size_t i = 0; i < l->timers.size(); ++i) {
        pa_time_event* t = l->timers[i];
        if (t->dead || !t->enabled || t->dueUs > now) continue;
        t->enabled = false;  // fires once; the callback restarts it when it wants more
        struct timeval tv;
        tv.tv_sec = static_cast<time_t>(t->dueUs / G_USEC_PER_SEC);
        tv.tv_usec = static_cast<suseconds_t>(t->dueUs % G_USEC_PER_SEC);
        t->callback(&l->api, t, &tv, t->userdata);
    }
    for (size_t i = 0; i < l->io.size(); ++i) {
        pa_io_event* e = l->io[i];
        if (e->dead) continue;
        const gushort revents = e->slot->revents;
        e->slot->revents = 0;
        if (!revents) continue;
        const pa_io_event_flags_t flags = fromGlib(static_cast<gushort>(revents & (e->wanted | G_IO_HUP | G_IO_ERR | G_IO_NVAL)));
        if (flags) e->callback(&l->api, e, e->slot->fd, flags, e->userdata);
    }
    --l->depth;
    if (l->blocked) setBlocked(l, false);
    sweepDead(l);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs sourceFuncs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

Loop* self(pa_mainloop_api* a) { return static_cast<Loop*>(a->userdata); }

pa_io_event* ioNew(pa_mainloop_api* a, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb, void* userdata) {
    Loop* l = self(a);
    GPollFD* slot = nullptr;
    const auto idle = std::find_if(l->idleSlots.begin(), l->idleSlots.end(), [fd](GPollFD* p) { return p->fd == fd; });
    if (idle != l->idleSlots.end()) {
        slot = *idle;
        l->idleSlots.erase(idle);
    } else {
        slot = new GPollFD{fd, 0, 0};
        g_source_add_poll(l->source, slot);
    }
    auto* e = new pa_io_event{l, slot, toGlib(events), cb, userdata};
    slot->events = l->blocked ? 0 : e->wanted;
    slot->revents = 0;
    l->io.push_back(e);
    return e;
}

void ioEnable(pa_io_event* e, pa_io_event_flags_t events) {
    // In place: GLib reads the descriptor's events at every poll, with no wake-up needed.
    e->wanted = toGlib(events);
    if (!e->loop->blocked) e->slot->events = e->wanted;
}

void ioFree(pa_io_event* e) {
    if (e->dead) return;
    e->dead = true;
    e->slot->events = 0;
    e->slot->revents = 0;
    e->loop->idleSlots.push_back(e->slot);
    e->loop->hasDead = true;  // freed at the next turn, as libpulse expects
}

void ioSetDestroy(pa_io_event* e, pa_io_event_destroy_cb_t cb) { e->destroy = cb; }

pa_time_event* timeNew(pa_mainloop_api* a, const struct timeval* tv, pa_time_event_cb_t cb, void* userdata) {
    Loop* l = self(a);
    auto* t = new pa_time_event{l, tv != nullptr, tv ? toUs(tv) : 0, cb, userdata};
    l->timers.push_back(t);
    return t;
}

void timeRestart(pa_time_event* t, const struct timeval* tv) {
    t->enabled = tv != nullptr;
    if (tv) t->dueUs = toUs(tv);
}

void timeFree(pa_time_event* t) {
    if (t->dead) return;
    t->dead = true;
    t->enabled = false;
    t->loop->hasDead = true;  // freed at the next turn, as libpulse expects
}

void timeSetDestroy(pa_time_event* t, pa_time_event_destroy_cb_t cb) { t->destroy = cb; }

pa_defer_event* deferNew(pa_mainloop_api* a, pa_defer_event_cb_t cb, void* userdata) {
    Loop* l = self(a);
    auto* d = new pa_defer_event{l, true, cb, userdata};
    ++l->enabledDefers;
    l->defers.push_back(d);
    return d;
}

void deferEnable(pa_defer_event* d, int on) {
    if (d->dead || d->enabled == (on != 0)) return;
    d->enabled = on != 0;
    d->loop->enabledDefers += d->enabled ? 1 : -1;
}

void deferFree(pa_defer_event* d) {
    if (d->dead) return;
    deferEnable(d, 0);
    d->dead = true;
    d->loop->hasDead = true;  // freed at the next turn, as libpulse expects
}

void deferSetDestroy(pa_defer_event* d, pa_defer_event_destroy_cb_t cb) { d->destroy = cb; }

void quit(pa_mainloop_api*, int) {}  // the event loop is Qt's: nothing of ours ends it

} // namespace

namespace platform::media {

pa_mainloop_api* mainThreadPulseLoop() {
    static Loop* loop = [] {
        auto* l = new Loop;  // lives for the process
        l->api = pa_mainloop_api{l,         ioNew,    ioEnable,   ioFree,   ioSetDestroy,   timeNew, timeRestart,
                                 timeFree,  timeSetDestroy, deferNew, deferEnable, deferFree, deferSetDestroy, quit};
        l->source = g_source_new(&sourceFuncs, sizeof(LoopSource));
        reinterpret_cast<LoopSource*>(l->source)->loop = l;
        g_source_set_can_recurse(l->source, TRUE);
        g_source_attach(l->source, nullptr);
        return l;
    }();
    return &loop->api;
}

} // namespace platform::media
