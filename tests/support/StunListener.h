#pragma once

#include <cstdint>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QUdpSocket>

namespace Halvoren::Test {

// Stands where a STUN server would and counts the STUN messages that reach it (binding messages and
// the indications that keep a binding alive), without answering.
// Lives on the thread that made it; counts while that thread runs its event loop.
class StunListener {
public:
    StunListener(const QString& address, uint16_t port)
    {
        bound = socket.bind(QHostAddress(address), port);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QByteArray data = socket.receiveDatagram().data();
                // A binding message: method 0x001 and the magic cookie.
                messages += data.size() >= 20 && (uint8_t(data[1]) & 0xEF) == 0x01 &&
                            data.mid(4, 4) == QByteArray::fromHex("2112a442");
            }
        });
    }
    bool Listening() const { return bound; }
    int Messages() const { return messages; }

private:
    QUdpSocket socket;
    bool bound = false;
    int messages = 0;
};

} // namespace Halvoren::Test
