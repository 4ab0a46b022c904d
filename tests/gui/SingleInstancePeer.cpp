// The second process of the single-instance tests:
//   halvoren_single_instance_peer send URL     exits 0 when a first instance took the URL, 1 otherwise
//   halvoren_single_instance_peer listen       starts the instance server, prints "listening", waits
#include <QCoreApplication>
#include <QUrl>
#include <cstdio>
#include <cstring>

#include "SingleInstance.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "send") == 0)
        return SingleInstance::SendURLToPrimaryInstance(QUrl(QString::fromUtf8(argv[2]))) ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "listen") == 0) {
        if (!SingleInstance::Instance()->StartServer())
            return 1;
        std::printf("listening\n");
        std::fflush(stdout);
        return app.exec();
    }
    return 2;
}
