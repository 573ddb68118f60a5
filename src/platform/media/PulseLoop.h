#pragma once

struct pa_mainloop_api;

namespace platform::media {

// libpulse's main-loop interface served from the GLib context that the main thread's Qt event
// loop runs, as one event source that may be dispatched while another is running. libpulse's own
// GLib loop is a source that may not, and GLib takes such a source's descriptors out of the poll
// and puts them back around every dispatch, signalling its wake-up descriptor both times: with a
// call's audio that is a thousand system calls a second for nothing.
//
// Only for the main thread; the loop lives for the process.
pa_mainloop_api* mainThreadPulseLoop();

} // namespace platform::media
