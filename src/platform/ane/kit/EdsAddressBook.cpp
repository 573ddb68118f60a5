/*
 * Mirrors the Evolution Data Server's default address book in memory and answers lists and lookups
 * from that mirror. The steps run as a chain of asynchronous callbacks: the registry gives the
 * source, open() connects a client, a view is started to follow changes, and one full read fills a
 * queue that is drained into _records and _order. Requests made meanwhile are counted or kept, and
 * answerPending() settles them when the read ends or a step fails. Glib holds the service's
 * objects and its static callbacks, while EdsAddressBook holds the state. The numeric ids and a
 * granted authorisation are kept in a file between runs.
 */
#include "platform/ane/kit/EdsAddressBook.h"

#include "platform/image/PictureDecoder.h"
#include "platform/logging/Log.h"
#include "platform/runtime/Storage.h"
#include "platform/runtime/Timer.h"

#include <QDir>
#include <deque>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>
#include <utility>

// libebook's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

namespace platform::ane::kit {

namespace {

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.kit.addressBook")); }

constexpr size_t DRAIN_BATCH = 250;

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Takes over a string allocated by GLib: it is copied and then freed, so the caller must not use s
// again.
QString take(gchar* s) {
    QString t = text(s);
    g_free(s);
    return t;
}

// Frees the error as well as reading it, so it can be called once per error. Null is allowed and
// gives a fixed text.
QString messageOf(GError* error) {
    if (!error) return QStringLiteral("unknown error");
    QString m = text(error->message);
    g_error_free(error);
    return m;
}

// Each asynchronous callback asks this before it touches its data pointer: ~Glib cancels the
// running calls, so a cancelled one may arrive when the Glib is already gone. The error is freed
// only when the answer is true; otherwise it is left for messageOf().
bool cancelled(GError* error) {
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return true;
    }
    return false;
}

// The vCard's TYPE of a number, as a phone shows it.
QString phoneLabel(EVCardAttribute* attr) {
    // Types are compared in upper case, since vCard files write them either way. The order of the
    // pairs below decides when a number has several: WORK with FAX gives "fax", and HOME with CELL
    // gives "mobile".
    QStringList types;
    for (GList* v = e_vcard_attribute_get_param(attr, EVC_TYPE); v; v = v->next)
        types << text(static_cast<const char*>(v->data)).toUpper();
    for (const auto& [type, label] : {std::pair{"CELL", "mobile"}, {"FAX", "fax"}, {"PAGER", "pager"},
                                      {"HOME", "home"}, {"WORK", "work"}, {"CAR", "car"}}) {
        if (types.contains(QLatin1String(type))) return QString::fromLatin1(label);
    }
    return QStringLiteral("other");
}

} // namespace

// What the service's objects are; touched only on the main loop.
struct EdsAddressBook::Glib {
    // Not owned: this is the object that holds the Glib through _g.
    EdsAddressBook* owner;
    GCancellable* cancellable = g_cancellable_new();
    ESourceRegistry* registry = nullptr;
    // Stays null when there is no default book, and open() then does nothing.
    ESource* source = nullptr;
    EBookClient* client = nullptr;
    EBookClientView* view = nullptr;
    QPointer<Timer> openTimer;
    // The query is kept because both the view and the full read use it.
    QByteArray sexp;

    explicit Glib(EdsAddressBook* o) : owner(o) {}
    ~Glib() {
        // Cancelling comes first, so that calls still running end as cancelled and their callbacks
        // leave this object alone.
        g_cancellable_cancel(cancellable);
        dropClient();
        if (source) g_object_unref(source);
        if (registry) g_object_unref(registry);
        g_object_unref(cancellable);
    }

    // Lets go of the view, the queued contacts and the client, but keeps registry and source so
    // that open() can connect again. Handlers are disconnected before the view is stopped and
    // released, so no signal reaches this object from a view it has dropped. Each part is checked
    // for null, which makes a second call harmless; the failure paths rely on that, as
    // contactsReady and onViewComplete both call it.
    void dropClient() {
        if (view) {
            g_signal_handlers_disconnect_by_data(view, this);
            GError* ignored = nullptr;
            e_book_client_view_stop(view, &ignored);
            if (ignored) g_error_free(ignored);
            g_object_unref(view);
            view = nullptr;
        }
        clearQueue();
        if (client) {
            g_signal_handlers_disconnect_by_data(client, this);
            g_object_unref(client);
            client = nullptr;
        }
    }

    static Record recordOf(EContact* contact) {
        Record r;
        r.uid = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_UID)));
        AddressBookEntry& e = r.entry;
        e.firstName = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_GIVEN_NAME)));
        e.lastName = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_FAMILY_NAME)));
        e.compositeName = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_FULL_NAME)));
        // Left unset when the contact has no organisation, which differs from one whose text is
        // empty.
        if (const auto* org = static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_ORG)))
            e.organisationName = text(org);
        GList* tels = e_contact_get_attributes(contact, E_CONTACT_TEL);
        for (GList* t = tels; t; t = t->next) {
            auto* attr = static_cast<EVCardAttribute*>(t->data);
            e.phoneNumbers.append({take(e_vcard_attribute_get_value(attr)), phoneLabel(attr)});
        }
        g_list_free_full(tels, reinterpret_cast<GDestroyNotify>(e_vcard_attribute_free));
        e.numPhoneNumbers = static_cast<int>(e.phoneNumbers.size());
        if (auto* photo = static_cast<EContactPhoto*>(e_contact_get(contact, E_CONTACT_PHOTO))) {
            if (photo->type == E_CONTACT_PHOTO_TYPE_INLINED && photo->data.inlined.data) {
                // Copies at most one byte more than the limit. A picture over the limit is thus
                // stored with MAX_PICTURE_BYTES + 1 bytes, which lookup() recognises as too large,
                // instead of being cut to a size that would pass and then decoded as a broken
                // image.
                const gsize size = std::min<gsize>(photo->data.inlined.length, MAX_PICTURE_BYTES + 1);
                r.photo = QByteArray(reinterpret_cast<const char*>(photo->data.inlined.data), static_cast<qsizetype>(size));
            } else if (photo->type == E_CONTACT_PHOTO_TYPE_URI && photo->data.uri) {
                const QUrl url(text(photo->data.uri));
                // Only the path is kept, and lookup() reads the file when a picture is asked for.
                // Addresses that are not local files are passed over, so such an entry has no
                // picture.
                if (url.isLocalFile()) r.photoPath = url.toLocalFile();
            }
            e_contact_photo_free(photo);
        }
        return r;
    }

    // The view hands over the whole book at once; it is read into the mirror a batch per turn,
    // so the screens keep drawing while a large book comes in.
    std::deque<EContact*> queue;
    // True while a drain is scheduled, so that many signals in one turn lead to a single drain.
    bool draining = false;
    // Set once the full read has been queued; the drain that empties the queue then reports the
    // end of it.
    bool viewComplete = false;
    QString viewError;

    void drainSoon() {
        if (draining) return;
        draining = true;
        callLater(owner, [this] {
            draining = false;
            drain(DRAIN_BATCH);
        });
    }
    // Moves up to most contacts into the mirror and schedules another turn if some are left. A
    // book of 600 entries takes three turns of 250, 250 and 100, and the last one reports
    // completion.
    void drain(size_t most) {
        for (size_t n = 0; n < most && !queue.empty(); ++n) {
            EContact* contact = queue.front();
            queue.pop_front();
            owner->upsert(recordOf(contact));
            g_object_unref(contact);
        }
        if (!queue.empty()) return drainSoon();
        if (viewComplete) {
            // Cleared before the call, so that later drains, which only carry changes, do not
            // report completion again.
            viewComplete = false;
            owner->onViewComplete(viewError.isEmpty(), viewError);
        }
    }
    void clearQueue() {
        for (EContact* c : queue) g_object_unref(c);
        queue.clear();
        // The contacts of the read are gone, so its completion must not be reported by a drain
        // that is still scheduled.
        viewComplete = false;
    }

    static void onAdded(EBookClientView*, const GSList* contacts, gpointer data) {
        auto* g = static_cast<Glib*>(data);
        // The list belongs to the signal's sender, so each contact gets a reference of its own,
        // which drain() or clearQueue() gives back. Modified contacts come through here too, since
        // upsert() replaces by uid.
        for (const GSList* c = contacts; c; c = c->next) g->queue.push_back(E_CONTACT(g_object_ref(c->data)));
        g->drainSoon();
    }
    static void onRemoved(EBookClientView*, const GSList* uids, gpointer data) {
        auto* g = static_cast<Glib*>(data);
        guarded("EdsAddressBook.objectsRemoved", [&] {
            // Without this, a contact still in the queue would be put into the mirror after its
            // own removal and stay there.
            g->drain(g->queue.size());  // what came before the removal first
            for (const GSList* u = uids; u; u = u->next) g->owner->remove(text(static_cast<const char*>(u->data)));
        });
    }
    // The whole book, read in libebook's own thread (the vCards are taken apart there, not on
    // the event loop), then into the mirror a batch per turn.
    static void contactsReady(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GSList* contacts = nullptr;
        const gboolean ok = e_book_client_get_contacts_finish(E_BOOK_CLIENT(source), result, &contacts, &error);
        if (cancelled(error)) return;
        auto* g = static_cast<Glib*>(data);
        guarded("EdsAddressBook.contacts", [&] {
            if (!ok) {
                g->dropClient();
                return g->owner->onViewComplete(false, messageOf(error));
            }
            for (GSList* c = contacts; c; c = c->next) g->queue.push_back(E_CONTACT(c->data));  // the refs move over
            g_slist_free(contacts);
            // Set even when the book is empty: the drain scheduled below then finds nothing to
            // move and still reports completion, so waiting lists get their empty result.
            g->viewComplete = true;
            g->viewError.clear();
            g->drainSoon();
        });
    }

    static void onBackendDied(EBookClient*, gpointer data) {
        auto* g = static_cast<Glib*>(data);
        guarded("EdsAddressBook.backendDied", [&] {
            // The client is cleared so that a later request can open the book again; open()
            // returns at once while one is set.
            g->dropClient();
            g->owner->failOpen(QStringLiteral("the address-book service went away"));
        });
    }

    static void registryReady(GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_finish(result, &error);
        if (cancelled(error)) return;
        auto* g = static_cast<Glib*>(data);
        guarded("EdsAddressBook.registry", [&] {
            if (!registry) return g->owner->onRegistry(false, messageOf(error));
            g->registry = registry;
            // Without the service on the bus the registry still comes up, only empty; the default
            // book is asked for only when the built-in one is there (else libebook complains).
            if (ESource* builtin = e_source_registry_ref_source(registry, "system-address-book")) {
                // The built-in book is looked up only to see whether it exists, so its reference
                // is given back at once.
                g_object_unref(builtin);
                g->source = e_source_registry_ref_default_address_book(registry);
            }
            g->owner->onRegistry(g->source != nullptr, QStringLiteral("the address-book service does not answer"));
        });
    }

    static void clientReady(GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        EClient* client = e_book_client_connect_finish(result, &error);
        if (cancelled(error)) return;
        auto* g = static_cast<Glib*>(data);
        guarded("EdsAddressBook.connect", [&] {
            if (!client) return g->owner->onOpened(false, messageOf(error));
            g->client = E_BOOK_CLIENT(client);
            // Connected before the view is asked for, so that a service lost during the rest of
            // the opening is noticed too.
            g_signal_connect(g->client, "backend-died", G_CALLBACK(onBackendDied), g);
            // Everything, in the book's order.
            EBookQuery* all = e_book_query_any_field_contains("");
            gchar* sexp = e_book_query_to_string(all);
            e_book_query_unref(all);
            g->sexp = QByteArray(sexp);
            g_free(sexp);
            e_book_client_get_view(g->client, g->sexp.constData(), g->cancellable, viewReady, g);
        });
    }

    static void viewReady(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        EBookClientView* view = nullptr;
        const gboolean ok = e_book_client_get_view_finish(E_BOOK_CLIENT(source), result, &view, &error);
        if (cancelled(error)) return;
        auto* g = static_cast<Glib*>(data);
        guarded("EdsAddressBook.view", [&] {
            if (!ok || !view) {
                g->dropClient();
                return g->owner->onOpened(false, messageOf(error));
            }
            g->view = view;
            // The handlers are in place before the view starts, and the view starts before the
            // full read, so that a change made while the book is being read is reported as well.
            g_signal_connect(view, "objects-added", G_CALLBACK(onAdded), g);
            g_signal_connect(view, "objects-modified", G_CALLBACK(onAdded), g);
            g_signal_connect(view, "objects-removed", G_CALLBACK(onRemoved), g);
            // The view follows changes only; what the book holds now comes from one read of it.
            GError* startError = nullptr;
            e_book_client_view_set_flags(view, E_BOOK_CLIENT_VIEW_FLAGS_NONE, nullptr);
            e_book_client_view_start(view, &startError);
            if (startError) {
                g->dropClient();
                return g->owner->onOpened(false, messageOf(startError));
            }
            e_book_client_get_contacts(g->client, g->sexp.constData(), g->cancellable, contactsReady, g);
            // Reports that the service let us in, not that the book has been read: _opening stays
            // true until onViewComplete().
            g->owner->onOpened(true, QString());
        });
    }
};

// The stored state is read before the registry is asked, because onRegistry() decides by the
// stored authorisation whether to open the book at once.
EdsAddressBook::EdsAddressBook(QObject* parent) : AddressBook(parent), _g(std::make_unique<Glib>(this)) {
    loadState();
    e_source_registry_new(_g->cancellable, &Glib::registryReady, _g.get());
}

// Defined here, where Glib is a complete type, as its deletion needs.
EdsAddressBook::~EdsAddressBook() = default;

// The end of probing. Requests made before this point were only noted, and are now refused,
// answered or turned into an open().
void EdsAddressBook::onRegistry(bool ok, const QString& error) {
    _probed = true;
    _supported = ok;
    if (!ok) {
        logger().info(QStringLiteral("EdsAddressBook: no address book on this device - %1").arg(error));
        // The flag is cleared first, and the waiting lists and lookups are answered before the
        // refusal is announced.
        const bool asked = std::exchange(_requestPending, false);
        answerPending();
        if (asked) notifyAuthorisation(Authorisation::Denied);
        return;
    }
    notifySupportChanged();
    if (_authorisation == Authorisation::Granted || _requestPending || _pendingLists > 0 || !_pendingLookups.isEmpty()) {
        // With access granted or being asked for, the waiting requests are answered after the
        // read; without either, they are told at once that there is no access.
        if (_authorisation == Authorisation::Granted || _requestPending) open();
        else answerPending();
    }
}

void EdsAddressBook::open() {
    // Makes repeated calls harmless, so callers need not check whether an opening is under way or
    // a client is already there.
    if (_opening || _g->client || !_g->source) return;
    _opening = true;
    _loaded = false;
    e_book_client_connect(_g->source, OPEN_TIMEOUT_S, _g->cancellable, &Glib::clientReady, _g.get());
    // Bounds the whole open: the book's connection, its view and the view's first full read.
    delete _g->openTimer;
    // The limit is twice the one given to the connection, in milliseconds: an OPEN_TIMEOUT_S of 10
    // would give 20000.
    _g->openTimer = Timer::singleShot(OPEN_TIMEOUT_S * 2 * 1000, this, [this] {
        if (_loaded) return;
        _g->dropClient();
        failOpen(QStringLiteral("the address-book service did not answer in time"));
    });
}

void EdsAddressBook::onOpened(bool ok, const QString& error) {
    if (!ok) return failOpen(error);
    // The desktop shows no prompt of its own here: being able to open the book counts as the
    // grant. The answer goes out before the entries have been read.
    if (_requestPending) {
        _requestPending = false;
        if (_authorisation != Authorisation::Granted) {
            _authorisation = Authorisation::Granted;
            saveStateSoon();
        }
        notifyAuthorisation(_authorisation);
    }
}

void EdsAddressBook::onViewComplete(bool ok, const QString& error) {
    if (!ok) {
        _g->dropClient();
        return failOpen(error);
    }
    _opening = false;
    _loaded = true;
    delete _g->openTimer;
    answerPending();
}

// The common end of a failed opening and of a lost service. Waiting requests get the error, and
// nothing is retried by itself: the next list or lookup calls open() again if access is granted.
// An authorisation granted earlier stays as it is unless a request was pending.
void EdsAddressBook::failOpen(const QString& error) {
    logger().error(QStringLiteral("EdsAddressBook: the address book could not be read - %1").arg(error));
    _opening = false;
    _loaded = false;
    delete _g->openTimer;
    if (_requestPending) {
        // The service refused: no desktop prompt to ask again, so the refusal stands for this run.
        _requestPending = false;
        _authorisation = Authorisation::Denied;
        notifyAuthorisation(_authorisation);
    }
    answerPending(error);
}

// The reasons are tested from the most basic on, so a device without an address book is not
// reported as a lack of access.
QString EdsAddressBook::whyNot() const {
    if (!_supported) return QStringLiteral("not supported on the device");
    if (_authorisation != Authorisation::Granted) return QStringLiteral("no access to the address book");
    return QStringLiteral("the address book has not been read yet");
}

// Answers everything that waits, with data when the book is read and access is granted, otherwise
// with error or, if that is empty, with whyNot(). Callers must therefore call it only when waiting
// longer would not help.
void EdsAddressBook::answerPending(const QString& error) {
    const bool ready = _loaded && _authorisation == Authorisation::Granted;
    const QString why = error.isEmpty() ? whyNot() : error;
    // Each waiting call gets an answer of its own: two calls to getContactListAsync() lead to two
    // events.
    for (; _pendingLists > 0; --_pendingLists) {
        if (ready) {
            QList<AddressBookEntry> list;
            list.reserve(_order.size());
            // Goes through _order and not _records, so that the list comes in the order in which
            // entries were first read.
            for (int id : std::as_const(_order)) list.append(_records.value(id).entry);
            notifyList(std::move(list));
        } else {
            notifyListError(why);
        }
    }
    // The list is emptied before it is worked through, so a lookup added later starts a fresh one.
    const QList<PendingLookup> lookups = std::exchange(_pendingLookups, {});
    for (const PendingLookup& p : lookups) {
        // An owner that was deleted and one that was never given both read as null; hasOwner tells
        // them apart, and only the former drops the callback.
        if (p.hasOwner && !p.owner) continue;
        std::optional<AddressBookEntry> found;
        if (ready) found = lookup(p.contactId, p.withPicture);
        callLater(p.hasOwner ? p.owner.data() : this,
                  [found = std::move(found), why = ready ? QString() : why, cb = p.callback] { cb(found, why); });
    }
}

void EdsAddressBook::requestAccess() {
    if (!_probed) {
        _requestPending = true;  // asked once the registry has answered
        return;
    }
    // The answer is already settled here, yet the notice is still sent, since a caller waits for
    // it. A refusal holds until the program ends.
    if (!_supported || _authorisation == Authorisation::Granted || _authorisation == Authorisation::Denied) {
        notifyAuthorisation(_supported ? _authorisation : Authorisation::Denied);
        if (_supported && _authorisation == Authorisation::Granted) open();
        return;
    }
    _requestPending = true;
    // A client already in place shows that the service lets us in, so the answer needs no second
    // opening.
    if (_g->client) onOpened(true, QString());
    else open();
}

void EdsAddressBook::getContactListAsync() {
    // Counted before the checks, so that the answerPending() below includes this call.
    ++_pendingLists;
    if (_loaded || !_probed || !_supported || _authorisation != Authorisation::Granted) {
        // Before the registry has answered, the call just stays counted and onRegistry() deals
        // with it.
        if (_probed) answerPending();
        return;
    }
    open();  // answered when the view has read the book
}

std::optional<AddressBookEntry> EdsAddressBook::getContactById(int contactId, bool withPicture) {
    if (!_loaded || _authorisation != Authorisation::Granted || !_supported) {
        // The call still throws, but it starts the reading, so a later try can succeed.
        if (_supported && _authorisation == Authorisation::Granted) open();
        throw std::runtime_error(whyNot().toStdString());
    }
    return lookup(contactId, withPicture);
}

void EdsAddressBook::getContactByIdAsync(int contactId, bool withPicture, QObject* owner, ContactCallback callback) {
    // Whether there was an owner is noted now, because it can no longer be told once the owner is
    // deleted.
    _pendingLookups.append({contactId, withPicture, owner, owner != nullptr, std::move(callback)});
    if (_loaded || !_probed || !_supported || _authorisation != Authorisation::Granted) {
        if (_probed) answerPending();
        return;
    }
    open();
}

std::optional<AddressBookEntry> EdsAddressBook::lookup(int contactId, bool withPicture) const {
    const auto it = _records.constFind(contactId);
    if (it == _records.cend()) return std::nullopt;
    // The picture goes into this copy only. The mirror keeps the undecoded bytes or the path, so
    // pictures are decoded anew at each call and do not fill memory.
    AddressBookEntry entry = it->entry;
    if (withPicture) {
        QByteArray bytes = it->photo;
        if (bytes.isEmpty() && !it->photoPath.isEmpty()) {
            QFile file(it->photoPath);
            if (file.open(QIODevice::ReadOnly) && file.size() <= MAX_PICTURE_BYTES) bytes = file.readAll();
        }
        // A picture larger than any phone's is not read at all; a bad one gives none.
        if (!bytes.isEmpty() && bytes.size() <= MAX_PICTURE_BYTES) entry.picture = PictureDecoder::decode(bytes);
    }
    return entry;
}

// Sets the status without a notice and without saving it.
void EdsAddressBook::setAuthorisationForTesting(Authorisation status) {
    _authorisation = status;
    if (status == Authorisation::Granted && _supported) open();
}

void EdsAddressBook::upsert(Record record) {
    // Without a uid there is nothing to tie a lasting id to, so the contact is left out.
    if (record.uid.isEmpty()) return;
    const int id = idFor(record.uid);
    record.entry.contactId = id;
    // A changed entry keeps its place in the list; only a new one, or one that was removed and
    // came back, goes to the end.
    if (!_records.contains(id)) _order.append(id);
    _records.insert(id, std::move(record));
}

void EdsAddressBook::remove(const QString& uid) {
    const auto it = _ids.constFind(uid);
    if (it == _ids.cend()) return;
    // The id stays with the service's id, so an entry that comes back keeps it.
    if (_records.remove(*it)) _order.removeOne(*it);
}

// Gives the service's text uid a number that stays the same between runs. A new number is saved
// soon, as it would otherwise be given out differently next time.
int EdsAddressBook::idFor(const QString& uid) {
    const auto it = _ids.constFind(uid);
    if (it != _ids.cend()) return *it;
    const int id = _nextId++;
    _ids.insert(uid, id);
    saveStateSoon();
    return id;
}

void EdsAddressBook::loadState() {
    QFile file(Storage::resolve(STATE_FILE));
    if (!file.open(QIODevice::ReadOnly)) return;
    // Our own file, but a file all the same: take from it only what is well formed.
    const QJsonObject state = QJsonDocument::fromJson(file.read(16 * 1024 * 1024)).object();
    if (state.value(QStringLiteral("authorisation")).toString() == QLatin1String("granted"))
        _authorisation = Authorisation::Granted;
    const QJsonObject ids = state.value(QStringLiteral("ids")).toObject();
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        // Anything that is not a whole number becomes 0 and is skipped.
        const int id = it.value().toInt(0);
        if (id > 0 && !it.key().isEmpty()) {
            _ids.insert(it.key(), id);
            // Keeps new numbers above the stored ones: with 3 and 7 in the file, the next is at
            // least 8, so no id comes to mean two entries.
            _nextId = std::max(_nextId, id + 1);
        }
    }
}

void EdsAddressBook::saveStateSoon() {
    // Many changes in one turn share one write: a batch of 250 new contacts asks 250 times and
    // saves once.
    if (_savePending) return;
    _savePending = true;
    callLater(this, [this] {
        _savePending = false;
        saveState();
    });
}

void EdsAddressBook::saveState() {
    QJsonObject ids;
    for (auto it = _ids.cbegin(); it != _ids.cend(); ++it) ids.insert(it.key(), it.value());
    QJsonObject state{{QStringLiteral("ids"), ids}};
    // Only a grant is written. A refusal is not, so the next run may ask again.
    if (_authorisation == Authorisation::Granted) state.insert(QStringLiteral("authorisation"), QStringLiteral("granted"));
    // QSaveFile writes beside the old file and replaces it in commit(), so a failed write leaves
    // the earlier ids in place.
    QSaveFile file(Storage::resolve(STATE_FILE));
    if (!file.open(QIODevice::WriteOnly)) {
        logger().error(QStringLiteral("EdsAddressBook: cannot keep the address-book ids - %1").arg(file.errorString()));
        return;
    }
    // Narrowed to the user before the contents are written, as the file tells which contacts
    // exist.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
    if (!file.commit()) logger().error(QStringLiteral("EdsAddressBook: cannot keep the address-book ids - %1").arg(file.errorString()));
}

} // namespace platform::ane::kit
