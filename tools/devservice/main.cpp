// halvoren-devservice: the service's JSON API for development, on 127.0.0.1 only, with its data
// (SQLite), its certificate authority and server certificate in one data folder. Only a process
// told to trust <data>/tls/ca.pem (the DevelopmentCertificateAuthority setting) accepts it. With
// --janus it also runs the tests' Janus (the service's dialect, through the Lua plug-in) on the
// address given, names it in every room's connection info and stops it when it ends. With --updates it
// serves a folder as the update feed.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>

#include <pthread.h>
#include <sys/signalfd.h>

#include <csignal>
#include <iostream>
#include <memory>

#include "DevService.h"
#include "support/JanusServer.h"

namespace {

// Where the run command and the tests read the port from once the service listens.
bool WriteText(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // SIGINT and SIGTERM end the event loop (read from a descriptor, not in a handler), so the port
    // file goes, Janus is stopped and SQLite closes cleanly. Blocked before any thread starts, since
    // every thread inherits the mask and one without it would take the signal and end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("The service's API for local development (loopback only).");
    parser.addHelpOption();
    const QCommandLineOption data("data", "The data folder (SQLite file, certificates, port file).", "folder");
    const QCommandLineOption port("port", "The port on 127.0.0.1 (0: a free one).", "port", "0");
    const QCommandLineOption signaling("signaling-url", "The media server every room names.", "url");
    const QCommandLineOption janus("janus", "Runs Janus on this (non-loopback) address for the rooms.", "address");
    const QCommandLineOption janusPort("janus-port", "The port of that Janus (0: a free one).", "port", "0");
    const QCommandLineOption updates("updates", "Serves this folder's files as the update feed (/desktop/).", "folder");
    const QCommandLineOption guestNumber("take-guest-number",
                                         "Prints the next number for a guest of the run command, kept in the data "
                                         "folder, and ends; the service may be running.");
    parser.addOptions({data, port, signaling, janus, janusPort, updates, guestNumber});
    parser.process(application);
    if (parser.isSet(data) && parser.isSet(guestNumber)) {
        try {
            Halvoren::DevService::Store store(
                (QDir(parser.value(data)).absolutePath() + "/devservice.sqlite").toStdString());
            std::cout << store.TakeGuestNumber() << std::endl;
            return 0;
        } catch (const std::exception& error) {
            std::cerr << "halvoren-devservice: " << error.what() << "\n";
            return 1;
        }
    }
    if (!parser.isSet(data) || parser.isSet(signaling) == parser.isSet(janus)) {
        std::cerr << "halvoren-devservice: --data and one of --signaling-url or --janus are required\n";
        return 2;
    }

    const QString folder = QDir(parser.value(data)).absolutePath();
    if (!QDir().mkpath(folder + "/tls")) {
        std::cerr << "halvoren-devservice: cannot make " << folder.toStdString() << "\n";
        return 1;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        const auto certificates =
            Halvoren::Test::MakeCertificates(folder + "/tls", "Halvoren Development CA", 365);
        std::unique_ptr<Halvoren::Test::JanusServer> mediaServer;
        std::string signalingUrl = parser.value(signaling).toStdString();
        if (parser.isSet(janus)) {
            Halvoren::Test::JanusServer::Options options;
            options.videoRoom = false;
            options.luaScript = Halvoren::Test::JanusServer::ScriptFolder() + "/ownserver.lua";
            options.bindAddress = parser.value(janus).toStdString();
            // Rooms are reached over wss on loopback, under the service's own certificate: the
            // client sends the account's token on that handshake and on no plain one.
            options.tlsCertificate = certificates.certificatePath.toStdString();
            options.tlsKey = certificates.keyPath.toStdString();
            // The rooms name the wss address: that is the port kept across restarts.
            options.securePort = parser.value(janusPort).toUShort();
            mediaServer = std::make_unique<Halvoren::Test::JanusServer>(options);
            if (!mediaServer->Start()) {
                std::cerr << "halvoren-devservice: Janus did not start on " << options.bindAddress << "\n";
                return 1;
            }
            signalingUrl = mediaServer->SecureUrl();
            std::cout << "halvoren-devservice: Janus at " << signalingUrl << std::endl;
        }
        Halvoren::DevService::Store store((folder + "/devservice.sqlite").toStdString());
        Halvoren::Test::FakeService server(certificates, quint16(parser.value(port).toUShort()));
        Halvoren::DevService::Routes routes(store, server, signalingUrl,
                                            parser.isSet(updates) ? QDir(parser.value(updates)).absolutePath() : QString());
        // Beside the port: the signalling address, for programs that join a room without the API.
        if (!WriteText(folder + "/signaling-url", QByteArray::fromStdString(signalingUrl) + "\n")
            || !WriteText(folder + "/port", QByteArray::number(server.Port()) + "\n")) {
            std::cerr << "halvoren-devservice: cannot write the port file\n";
            return 1;
        }
        std::cout << "halvoren-devservice: " << server.BaseUrl() << " (CA " << certificates.caPath.toStdString()
                  << ")" << std::endl;
        const int stopDescriptor = signalfd(-1, &stopSignals, SFD_CLOEXEC);
        QSocketNotifier stop(stopDescriptor, QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
        const int code = application.exec();
        QFile::remove(folder + "/port");
        return code;
    } catch (const std::exception& error) {
        std::cerr << "halvoren-devservice: " << error.what() << "\n";
        return 1;
    }
}
