/*
 * Opens a screen share through the desktop's ScreenCast portal over D-Bus and yields a PipeWire
 * descriptor and node. Open runs the calls in a fixed order, since each needs the session handle
 * that CreateSession returned, and a failing step ends it with the reason in error. The first
 * three calls go through Request, which listens for the answer before it asks and then pumps a
 * private main context until the answer or a cancel arrives. Afterwards a second context collects
 * the session's Closed signal, which HasEnded reads by polling. Close undoes the subscription and
 * the session, and runs at the start of Open and on destruction.
 */
#include "capture/screen/ScreenCastPortal.h"

#include "log/Logger.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "ScreenCapture";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
// A method call; the desktop's answer to a request (its picker) may take as long as the user does.
constexpr int kCallTimeoutMs = 10000;

// Adopts a reference the holder already owns, such as a call's reply or a value unpacked with "@"
// or "v". A borrowed value must not be put in here, or it would be released twice.
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

std::string Describe(GError* error)
{
    // Accepts null, so callers can pass the error of a call that failed without setting one.
    return error && error->message ? error->message : "unknown error";
}

std::string Token()
{
    static std::atomic<unsigned> counter{0};
    // The result becomes the last element of an object path, so it holds only letters, digits and
    // underscores, for example halvoren48213_7. The atomic counter keeps tokens distinct within
    // the process, even between threads.
    return "halvoren" + std::to_string(std::random_device{}() % 100000) + "_" + std::to_string(++counter);
}

// The portal's answer to one request: the Response signal on the request's object, whose path the
// caller knows before asking (its sender name and the handle token), so no answer can be missed.
class PendingRequest {
public:
    PendingRequest(GDBusConnection* connection, const std::string& token) : connection_(connection)
    {
        // The portal derives the request path from the unique name without its colon and with dots
        // turned to underscores: ":1.42" and token halvoren48213_7 give
        // /org/freedesktop/portal/desktop/request/1_42/halvoren48213_7. A different spelling would
        // leave Wait without its answer.
        std::string sender = g_dbus_connection_get_unique_name(connection) + 1;
        for (char& c : sender)
            if (c == '.')
                c = '_';
        path_.reserve(64 + sender.size() + token.size());
        path_.append(kPortalPath).append("/request/").append(sender).append("/").append(token);
        context_ = g_main_context_new();
        // GLib delivers a signal to the context that was the thread's default when it was
        // subscribed, so the push must come before the subscription. The answer then waits here
        // until Wait runs the context, whatever other loops the program has.
        g_main_context_push_thread_default(context_);
        // Any sender: the path is ours alone, and the portal may answer from another unique name.
        subscription_ = g_dbus_connection_signal_subscribe(connection, nullptr, "org.freedesktop.portal.Request",
                                                           "Response", path_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           &PendingRequest::OnResponse, this, nullptr);
    }
    ~PendingRequest()
    {
        // Unsubscribing comes first so that nothing new is queued while the context is drained,
        // and no callback reaches this object once it is gone. The pop must happen on the thread
        // that pushed, so a request lives and dies on one thread.
        g_dbus_connection_signal_unsubscribe(connection_, subscription_);
        // Answers already queued for this context go with it.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // The results of a successful answer; null when the user cancelled, the portal failed or the wait
    // was cancelled.
    Variant Wait(const std::atomic<bool>& cancelled, std::string& error)
    {
        while (!answered_ && !cancelled) {
            // The iteration below blocks until some source fires. This one-shot timer wakes it
            // after 100 ms, so a cancel flag set by another thread, which does not wake the
            // context itself, is still noticed soon.
            GSource* tick = g_timeout_source_new(100);
            g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(tick, context_);
            g_main_context_iteration(context_, TRUE);
            g_source_destroy(tick);
            g_source_unref(tick);
        }
        // Tested before anything else, so an answer that arrives together with a cancel still
        // counts.
        if (!answered_) {
            error = "cancelled";
            return {};
        }
        if (response_ != 0) {
            error = response_ == 1 ? "the user cancelled the choice" : "the portal ended the request";
            return {};
        }
        // Non-null even when the portal sent an empty dictionary, so callers can take null to mean
        // failure.
        return std::move(results_);
    }

private:
    static void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data)
    {
        auto* self = static_cast<PendingRequest*>(data);
        // Only the first well-formed answer counts. Anything else is ignored and the wait goes on.
        if (self->answered_ || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
            return;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &self->response_, &results);
        self->results_.reset(results);
        self->answered_ = true;
    }

    // Borrowed without a reference; the connection must outlive the request.
    GDBusConnection* connection_;
    std::string path_;
    GMainContext* context_ = nullptr;
    guint subscription_ = 0;
    // A plain bool is enough, as the callback runs inside Wait's own iteration on the same thread.
    bool answered_ = false;
    guint32 response_ = 2;
    Variant results_;
};

// Calls a ScreenCast method that answers through a request, with handle_token added to its options.
Variant Request(GDBusConnection* connection, const char* method, const std::string& session, GVariantBuilder* options,
                const std::atomic<bool>& cancelled, std::string& error)
{
    const std::string token = Token();
    // Has to be added before the parameters are built, because g_variant_new consumes the builder.
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // Subscribes before the call is sent. An answer that overtakes the method's own reply is
    // queued rather than lost.
    PendingRequest request(connection, token);
    GVariant* parameters = nullptr;
    // The argument shapes differ: CreateSession has no session yet, Start takes a parent window
    // string as well, and SelectSources takes the session and options.
    if (std::strcmp(method, "CreateSession") == 0)
        parameters = g_variant_new("(a{sv})", options);
    else if (std::strcmp(method, "Start") == 0)
        parameters = g_variant_new("(osa{sv})", session.c_str(), "", options);
    else
        parameters = g_variant_new("(oa{sv})", session.c_str(), options);
    GError* callError = nullptr;
    // This reply only says that the request was accepted; the outcome comes later with the
    // Response signal. The floating parameters are consumed by the call, so they are not freed
    // here.
    Variant reply(g_dbus_connection_call_sync(connection, kPortal, kPortalPath, kScreenCast, method, parameters,
                                              G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                              &callError));
    std::unique_ptr<GError, ErrorFree> owned(callError);
    if (!reply) {
        error = std::string(method) + ": " + Describe(callError);
        return {};
    }
    Variant results = request.Wait(cancelled, error);
    if (!results)
        error = std::string(method) + ": " + error;
    return results;
}

std::string LookupString(GVariant* dictionary, const char* key)
{
    const gchar* value = nullptr;
    // "&s" borrows the text from the dictionary, and the returned string copies it, so it outlives
    // the dictionary. A missing key or a value of another type gives an empty string.
    return g_variant_lookup(dictionary, key, "&s", &value) && value ? value : "";
}

Variant PortalProperty(GDBusConnection* connection, const char* name)
{
    Variant reply(g_dbus_connection_call_sync(connection, kPortal, kPortalPath, "org.freedesktop.DBus.Properties",
                                              "Get",
                                              g_variant_new("(ss)", kScreenCast, name), G_VARIANT_TYPE("(v)"),
                                              G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    if (!reply)
        return {};
    GVariant* value = nullptr;
    // The property arrives boxed in a variant; unpacking it yields a reference of its own, which
    // stays valid after the reply is released.
    g_variant_get(reply.get(), "(v)", &value);
    return Variant(value);
}

uint32_t PortalUint(GDBusConnection* connection, const char* name)
{
    Variant value = PortalProperty(connection, name);
    // A failed read and a wrong type both become 0, which callers treat as nothing offered: no
    // source types, no cursor modes, a version below 4.
    return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value.get()) : 0;
}

} // namespace

ScreenCastPortal::ScreenCastPortal()
{
    GError* error = nullptr;
    // The session bus connection is shared within the process; this object owns one reference to
    // it. On failure it stays null, and the other methods check for that.
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    std::unique_ptr<GError, ErrorFree> owned(error);
    if (!connection_)
        LOG(Logger::Warning, kCategory, "No session bus for the ScreenCast portal: %s", Describe(error).c_str());
}

ScreenCastPortal::~ScreenCastPortal()
{
    Close();
    if (connection_)
        g_object_unref(connection_);
}

bool ScreenCastPortal::IsWaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // Either sign is enough: a non-empty WAYLAND_DISPLAY counts even if XDG_SESSION_TYPE says
    // otherwise.
    return (type && std::strcmp(type, "wayland") == 0) || (display && *display);
}

uint32_t ScreenCastPortal::AvailableSourceTypes()
{
    return connection_ ? PortalUint(connection_, "AvailableSourceTypes") : 0;
}

std::optional<ScreenCastPortal::Stream> ScreenCastPortal::Open(uint32_t sourceType, bool showCursor,
                                                               const std::string& restoreToken,
                                                               const std::atomic<bool>& cancelled, std::string& error)
{
    Close();
    if (!connection_) {
        error = "no session bus";
        return std::nullopt;
    }
    const uint32_t version = PortalUint(connection_, "version");
    GVariantBuilder options;

    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    const std::string sessionToken = Token();
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(sessionToken.c_str()));
    Variant created = Request(connection_, "CreateSession", {}, &options, cancelled, error);
    if (!created)
        return std::nullopt;
    // Stored before the later steps, whose failure returns leave it set until the next Close.
    session_ = LookupString(created.get(), "session_handle");
    if (session_.empty()) {
        error = "CreateSession: no session handle";
        return std::nullopt;
    }

    // The previous Request consumed the builder, so it must be initialised again before each
    // reuse.
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(sourceType));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    // Cursor modes: 1 hidden, 2 drawn into the picture; the portal says which it has.
    const uint32_t cursorModes = PortalUint(connection_, "AvailableCursorModes");
    const uint32_t cursorMode = showCursor ? 2u : 1u;
    // The option is sent only if offered. With modes 2 and a hidden cursor wanted, 2 & 1 is 0 and
    // the portal's default applies; with modes 3 and a visible one, 3 & 2 is 2 and mode 2 is sent.
    if (cursorModes & cursorMode)
        g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(cursorMode));
    if (version >= 4) {
        // Kept until revoked: the next share of the same source does not ask again.
        g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(2));
        if (!restoreToken.empty())
            g_variant_builder_add(&options, "{sv}", "restore_token", g_variant_new_string(restoreToken.c_str()));
    }
    // Only success matters here; the results are dropped.
    if (!Request(connection_, "SelectSources", session_, &options, cancelled, error))
        return std::nullopt;

    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    Variant started = Request(connection_, "Start", session_, &options, cancelled, error);
    if (!started)
        return std::nullopt;
    Stream stream;
    stream.restoreToken = LookupString(started.get(), "restore_token");
    GVariant* streams = g_variant_lookup_value(started.get(), "streams", G_VARIANT_TYPE("a(ua{sv})"));
    Variant ownedStreams(streams);
    if (!streams || g_variant_n_children(streams) == 0) {
        error = "Start: no stream";
        return std::nullopt;
    }
    GVariant* properties = nullptr;
    // One source was asked for, so the first stream is the one taken.
    g_variant_get_child(streams, 0, "(u@a{sv})", &stream.node, &properties);
    Variant ownedProperties(properties);
    // The size is optional: without it, width and height stay 0.
    g_variant_lookup(properties, "size", "(ii)", &stream.width, &stream.height);

    GUnixFDList* fds = nullptr;
    GError* callError = nullptr;
    // Answers directly instead of through a request, with the descriptor travelling beside the
    // message in a list.
    Variant remote(g_dbus_connection_call_with_unix_fd_list_sync(
        connection_, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", session_.c_str(), nullptr), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, &fds, nullptr, &callError));
    std::unique_ptr<GError, ErrorFree> owned(callError);
    if (!remote || !fds) {
        if (fds)
            g_object_unref(fds);
        error = "OpenPipeWireRemote: " + Describe(callError);
        return std::nullopt;
    }
    gint32 index = 0;
    // The "h" value is an index into that list, not a descriptor.
    g_variant_get(remote.get(), "(h)", &index);
    // Returns a duplicate, so releasing the list leaves the stream's descriptor open for the
    // caller.
    stream.fd = g_unix_fd_list_get(fds, index, nullptr);
    g_object_unref(fds);
    if (stream.fd < 0) {
        error = "OpenPipeWireRemote: no descriptor";
        return std::nullopt;
    }
    // The desktop may end the session itself (its own stop button, the shared window gone).
    closed_ = false;
    closedContext_ = g_main_context_new();
    // Pushed only while subscribing, which is enough to bind the signal to this context. It then
    // queues there until HasEnded or Close runs it.
    g_main_context_push_thread_default(closedContext_);
    closedSubscription_ = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "org.freedesktop.portal.Session", "Closed", session_.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
            static_cast<ScreenCastPortal*>(self)->closed_ = true;
        },
        this, nullptr);
    g_main_context_pop_thread_default(closedContext_);
    return stream;
}

bool ScreenCastPortal::HasEnded()
{
    // Runs whatever is queued without blocking, so it can be polled. Once true, the answer stays
    // true until another Open succeeds.
    if (closedContext_)
        while (g_main_context_iteration(closedContext_, FALSE)) {
        }
    return closed_;
}

void ScreenCastPortal::Close()
{
    if (closedSubscription_) {
        g_dbus_connection_signal_unsubscribe(connection_, closedSubscription_);
        closedSubscription_ = 0;
    }
    if (closedContext_) {
        while (g_main_context_iteration(closedContext_, FALSE)) {
        }
        g_main_context_unref(closedContext_);
        closedContext_ = nullptr;
    }
    if (session_.empty() || !connection_)
        return;
    // A session the desktop closed is gone already.
    if (!closed_) {
        // Addressed to the session's own object. A failure is ignored, and the handle is cleared
        // either way.
        Variant reply(g_dbus_connection_call_sync(connection_, kPortal, session_.c_str(),
                                                  "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    }
    session_.clear();
}

} // namespace Halvoren
