// Watches the root window's profile properties over an X connection of its own, selecting property
// changes for that connection only (Qt's interest in the root window is its own).
#include "display/ScreenProfileWatcher.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <xcb/xcb.h>

#include "log/Logger.h"

namespace Halvoren {

namespace {

constexpr const char* kCategory = "NSScreen";
constexpr char kProfileProperty[] = "_ICC_PROFILE";

// The screen whose profile an atom names, or -1 when it names none.
int ProfileScreenIndex(xcb_connection_t* connection, xcb_atom_t atom)
{
    // Waits for a round trip to the X server; without a reply the atom counts as naming no
    // profile.
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply)
        return -1;
    // The name in the reply has no terminating zero, so its length is passed, and the bytes are
    // copied before the reply is freed.
    const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    if (name == kProfileProperty)
        return 0;
    const QByteArray prefix = QByteArray(kProfileProperty) + '_';
    if (!name.startsWith(prefix))
        return -1;
    bool ok = false;
    // "_ICC_PROFILE_2" gives 2, while "_ICC_PROFILE_0" and "_ICC_PROFILE_x" give -1, since the
    // first screen goes by the name without a number.
    const int index = name.mid(prefix.size()).toInt(&ok);
    return ok && index > 0 ? index : -1;
}

} // namespace

struct ScreenProfileWatcher::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void(int)> changed;

    // Drains the queue on each activation. Looking up an atom name reads from the same connection
    // and can pull further events into xcb's queue, where they no longer make the socket readable,
    // so stopping after one event could strand the rest.
    void TakeEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks an event sent with SendEvent and is masked off to leave the type.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                const int index = notify->window == root ? ProfileScreenIndex(connection, notify->atom) : -1;
                if (index >= 0)
                    changed(index);
            }
            std::free(event);
        }
        // A closed connection can leave the descriptor readable, and the notifier would then keep
        // firing.
        if (xcb_connection_has_error(connection)) {
            LOG(Logger::Warning, kCategory, "Screen profile changes no longer followed: the X connection failed");
            notifier->setEnabled(false);
        }
    }
};

ScreenProfileWatcher::ScreenProfileWatcher(std::function<void(int screenIndex)> changed)
    : state_(std::make_unique<State>())
{
    // Returning here leaves a null connection and no notifier, which the destructor allows for.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (xcb_connection_has_error(connection) || !it.rem) {
        xcb_disconnect(connection);
        return;
    }
    state_->connection = connection;
    state_->root = it.data->root;
    state_->changed = std::move(changed);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, state_->root, XCB_CW_EVENT_MASK, &mask);
    // Requests wait in xcb's output buffer and nothing here waits for a reply, so without the
    // flush the event selection might not reach the server.
    xcb_flush(connection);
    state_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    // The raw pointer is enough because State owns the notifier, and the connection ends with it.
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated, state_->notifier.get(),
                     [state = state_.get()] { state->TakeEvents(); });
}

ScreenProfileWatcher::~ScreenProfileWatcher()
{
    // The notifier goes first, as it watches the descriptor that xcb_disconnect closes.
    state_->notifier.reset();
    if (state_->connection)
        xcb_disconnect(state_->connection);
}

// Reverses ProfileScreenIndex for indexes from 0 up: 0 gives "_ICC_PROFILE" and 2 gives
// "_ICC_PROFILE_2".
QByteArray RootWindowProfileProperty(int screenIndex)
{
    return screenIndex > 0 ? kProfileProperty + ("_" + QByteArray::number(screenIndex)) : QByteArray(kProfileProperty);
}

} // namespace Halvoren
