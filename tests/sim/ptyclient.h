// SPDX-License-Identifier: GPL-3.0-or-later
// A raw RTU client on vk280-sim's pty: for the tests of the executable itself, below any link
// library.
#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

// The pty opened raw, as a serial Modbus master opens its port.
class PtyClient
{
public:
    explicit PtyClient(const QString &path);
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Sets the line speed as a serial master does (a classic termios rate).
    bool setSpeed(speed_t code);
    // Sends the frame with its CRC appended.
    void send(const QByteArray &frameWithoutCrc);
    // Writes all of `bytes`, waiting while the pty is full; false when the pty fails or stays
    // full for seconds.
    bool sendRaw(const QByteArray &bytes);
    // Whatever arrives until `length` bytes are in or `timeoutMs` has passed.
    QByteArray receive(int length, int timeoutMs);

private:
    int m_fd = -1;
};

QByteArray withCrc(const QByteArray &frame);
