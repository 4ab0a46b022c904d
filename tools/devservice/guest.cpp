// halvoren-dev-guest: points this profile (its HOME) at a development service and signs a new
// guest in through the core's account service, so the tokens land in the profile's Secret Service
// as the application's own sign-in leaves them. Prints the guest's account id. With
// --synthetic-camera the profile sees the synthetic camera instead of the machine's cameras and has
// it chosen and turned on, as saved device settings would; --speaker stores the speaker choice by name
// ("None" for none); with --enter-room a room link opened in the profile enters the room without
// waiting at the lobby.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFutureWatcher>

#include <iostream>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "backend/DevelopmentTrust.h"
#include "capture/device/CameraBackend.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "config/DevelopmentSettings.h"
#include "platform/DataLocation.h"

using namespace Halvoren;

int main(int argc, char** argv)
{
    DataLocation::Get();
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Signs a new guest of a development service in, in this profile.");
    parser.addHelpOption();
    const QCommandLineOption port("port", "The development service's port on 127.0.0.1.", "port");
    const QCommandLineOption authority("ca", "The development service's certificate authority (PEM).", "file");
    const QCommandLineOption name("name", "The guest's display name.", "name", "Guest");
    const QCommandLineOption syntheticCamera("synthetic-camera",
                                             "Gives this profile the synthetic camera only, chosen and turned on.");
    const QCommandLineOption speaker("speaker", "The speaker chosen in this profile, by name (\"None\" for none).", "name");
    const QCommandLineOption enterRoom("enter-room", "Room links enter their room without the lobby's JOIN.");
    parser.addOptions({port, authority, name, syntheticCamera, speaker, enterRoom});
    parser.process(application);
    if (!parser.isSet(port) || !parser.isSet(authority)) {
        std::cerr << "halvoren-dev-guest: --port and --ca are required\n";
        return 2;
    }

    Configuration::SetPropertyString(Configuration::ServerHostnameConfigKey, "127.0.0.1");
    Configuration::SetPropertyString(Configuration::ServerPortConfigKey, parser.value(port).toStdString());
    Configuration::SetPropertyString(Backend::DevelopmentCertificateAuthorityConfigKey,
                                     parser.value(authority).toStdString());
    if (!Backend::TrustDevelopmentCertificateAuthority()) {
        std::cerr << "halvoren-dev-guest: no certificate in " << parser.value(authority).toStdString() << "\n";
        return 1;
    }
    if (parser.isSet(syntheticCamera)) {
        Configuration::SetPropertyBool(SyntheticCameraConfigKey, true);
        const std::vector<CameraDeviceInfo> cameras = CreateSyntheticCameraBackend()->ListDevices();
        if (!cameras.empty()) {
            Configuration::SetPropertyString(Configuration::CameraNameConfigKey, cameras.front().name);
            Configuration::SetPropertyBool(Configuration::CameraEnabledConfigKey, true);
        }
    }
    if (parser.isSet(speaker))
        Configuration::SetPropertyString(Configuration::SpeakerNameConfigKey, parser.value(speaker).toStdString());
    // Rooms of a local service need no STUN or TURN server; without the setting a public one is asked.
    Configuration::SetPropertyString(Configuration::RoomICEServersConfigKey, "[]");
    // The update check at start asks the local service (a feed only when started with --updates), not
    // the public one.
    Configuration::SetPropertyString("UpdateURLRoot", "https://127.0.0.1:" + parser.value(port).toStdString() + "/desktop/");
    if (parser.isSet(enterRoom))
        Configuration::SetPropertyBool(Configuration::EnterRoomFromLinkConfigKey, true);
    Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);

    int code = 1;
    QFutureWatcher<Backend::AccountInfoEntity> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &application, [&] {
        try {
            std::cout << watcher.future().result().id << std::endl;
            code = 0;
        } catch (const std::exception& error) {
            std::cerr << "halvoren-dev-guest: the guest sign-in failed: " << error.what() << "\n";
        }
        QCoreApplication::quit();
    });
    watcher.setFuture(Backend::AccountService::Instance()->GuestLogin("", parser.value(name).toStdString()));
    application.exec();
    return code;
}
