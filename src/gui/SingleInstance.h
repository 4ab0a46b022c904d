#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

// Hands a link from a second process of the application to the first: the first listens on a local
// socket of this user, the second connects, writes one URL (QDataStream's form of a QUrl) and leaves.
// The first passes a product link to its main window and brings the window forward.
// GUI thread: StartServer and the connection handling (the server belongs to the thread that
// started it); SendURLToPrimaryInstance blocks its caller for up to three seconds.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    ~SingleInstance() override;
    static std::shared_ptr<SingleInstance> Instance();

    // The server's full name: a socket in this user's runtime folder.
    static QString ServerName();
    static bool SendURLToPrimaryInstance(const QUrl& url);

    // True when listening (also when it already was). A name left behind by a run that ended without
    // closing it is removed when nobody answers on it.
    bool StartServer();

    // Takes every URL received in place of the main window (which is then neither told nor raised);
    // an empty URL when the message held none or no valid one.
    void SetURLHandler(std::function<void(const QUrl&)> handler) { urlHandler = std::move(handler); }

    // A URL message is at most this long; a longer one is dropped.
    static constexpr qint64 kMaxMessageSize = 64 * 1024;

public Q_SLOTS:
    void HandleConnection();

Q_SIGNALS:
    // After a message was read (an empty URL when none came), before the main window is told.
    void URLReceived(const QUrl& url);

private:
    SingleInstance() = default;
    static std::optional<std::optional<QUrl>> ReadMessage(QLocalSocket* socket);
    void Deliver(const QUrl& url);

    static inline std::shared_ptr<SingleInstance> instance;
    std::unique_ptr<QLocalServer> server;
    std::function<void(const QUrl&)> urlHandler;
};
