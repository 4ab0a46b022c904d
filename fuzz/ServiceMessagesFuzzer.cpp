// A text frame from one of the service's WebSockets, whatever it holds: the moderation service's
// (waiting room, room state, chat, device sign-in), the file-playback sidecar's and a remote
// application sidecar's. Each reader is given every input; the shapes the others expect are dropped.
#include <memory>

#include <QMetaObject>

#include "backend/DAMServiceClient.h"
#include "backend/ModerationService.h"
#include "backend/RemoteApp.h"
#include "backend/Sidecar.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren::Backend;
    const std::string text = Halvoren::Fuzz::Text(data, size);
    const QString frame = QString::fromUtf8(text.data(), qsizetype(text.size()));
    {
        ModerationService moderation("fuzz-room");
        QMetaObject::invokeMethod(&moderation, "OnTextMessageReceived", Qt::DirectConnection, Q_ARG(QString, frame));
        Halvoren::Fuzz::Settle();
    }
    {
        DAMServiceClient files("fuzz-room");
        QMetaObject::invokeMethod(&files, "OnTextMessageReceived", Qt::DirectConnection, Q_ARG(QString, frame));
        Halvoren::Fuzz::Settle();
    }
    {
        // No WebSocket address: the sidecar dials nothing.
        Sidecar::Params params {"fuzz-app", "fuzz-owner", "fuzz-room", "https://127.0.0.1:9", "", AuthToken {}};
        RemoteApp application("fuzz-app", std::make_shared<Sidecar>(params), "fuzz");
        application.MessageReceived(text);
        Halvoren::Fuzz::Settle();
    }
    return 0;
}
