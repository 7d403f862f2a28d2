// SPDX-License-Identifier: GPL-3.0-or-later
#include "kalvex/kalvex.h"
#include "link/commerror.h"
#include "link/modbusparams.h"

#include <QTest>

#include <cstring>
#include <limits>

// Table-driven checks of three text builders. CommErrorText maps a link code to a message.
// LinkErrorText adds the port settings held in the global ModbusParams, but only for some codes.
// LinkFailureText words a KalvexFailure from its reason and its device name.
class TestCommError : public QObject
{
    Q_OBJECT

private slots:
    void textOfCode_data();
    void textOfCode();
    void linkErrorNamesWhatWasAsked_data();
    void linkErrorNamesWhatWasAsked();
    void gatewayFailureTexts_data();
    void gatewayFailureTexts();
};

void TestCommError::textOfCode_data()
{
    // Each row pairs one qint32 code with the exact text CommErrorText must return for it.
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("text");

    // This shared text is expected for every code that has no message of its own: the gap 9..13,
    // 18, 0, negatives and both qint32 extremes.
    const QString unknown = QStringLiteral("Неизвестная ошибка связи!");
    QTest::newRow("1") << 1 << QStringLiteral("Недопустимая функция");
    QTest::newRow("2") << 2 << QStringLiteral("Недопустимый адрес данных");
    QTest::newRow("3") << 3 << QStringLiteral("Недопустимое значение данных");
    QTest::newRow("4") << 4 << QStringLiteral("Сбой устройства");
    QTest::newRow("5") << 5 << QStringLiteral("Подтверждение");
    QTest::newRow("6 keeps the module's spelling") << 6 << QStringLiteral("Устойство занято");
    QTest::newRow("7") << 7 << QStringLiteral("Отрицательное подтверждение");
    QTest::newRow("8") << 8 << QStringLiteral("Ошибка памяти");
    // Codes 9 through 13 sit between the exception codes 1..8 and the library codes 14..17. addRow
    // names each of these rows by its number.
    for (qint32 code = 9; code <= 13; ++code)
        QTest::addRow("%d", code) << code << unknown;
    QTest::newRow("14") << 14 << QStringLiteral("Нет ответа!");
    QTest::newRow("15") << 15 << QStringLiteral("Функция не поддерживается библиотекой!");
    QTest::newRow("16") << 16 << QStringLiteral("Не хватает буфера данных!");
    QTest::newRow("17") << 17 << QStringLiteral("Ошибка CRC!");
    QTest::newRow("18") << 18 << unknown;
    // Code 0 gets no text of its own either; it falls under the unknown message like any other
    // unlisted code.
    QTest::newRow("0") << 0 << unknown;
    QTest::newRow("-1") << -1 << unknown;
    // The qint32 extremes check that no code, however far out of range, reaches past the known
    // messages.
    QTest::newRow("min") << std::numeric_limits<qint32>::min() << unknown;
    QTest::newRow("max") << std::numeric_limits<qint32>::max() << unknown;
}

void TestCommError::textOfCode()
{
    QFETCH(qint32, code);
    QFETCH(QString, text);
    QCOMPARE(CommErrorText(code), text);
}

void TestCommError::linkErrorNamesWhatWasAsked_data()
{
    // The port, baud, parity and station columns are copied into ModbusParams before LinkErrorText
    // is called, and "text" is the whole expected message.
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("text");

    // Trace: code 14 on COM3 gives the code's text, a newline, then the port, the speed, the
    // parity name for 0 (None) and the station.
    QTest::newRow("no answer on a serial port")
        << 14 << "COM3" << 9600 << 0 << 12 << "Нет ответа!\nПорт COM3, 9600 бод, None, адрес 12";
    QTest::newRow("unknown error")
        << 11 << "/dev/ttyUSB0" << 115200 << 1 << 247
        << "Неизвестная ошибка связи!\nПорт /dev/ttyUSB0, 115200 бод, Odd, адрес 247";
    // Parity 7 has no name in these rows, so the number itself is printed in its place.
    QTest::newRow("hand-edited parity")
        << 14 << "COM1" << 19200 << 7 << 1 << "Нет ответа!\nПорт COM1, 19200 бод, 7, адрес 1";
    // A port name with the tcp: prefix is reported as a gateway with only the station. Baud and
    // parity are dropped even though they are set.
    QTest::newRow("gateway: no speed, no parity") << 14 << "tcp:10.0.0.5:502" << 19200 << 2 << 3
                                                  << "Нет ответа!\nШлюз tcp:10.0.0.5:502, адрес 3";
    // For codes 2 and 17 only the code's own text comes back. The second line appears only for
    // codes 14 and 11 here.
    QTest::newRow("exception: the module answered, nothing added")
        << 2 << "COM1" << 19200 << 2 << 1 << "Недопустимый адрес данных";
    QTest::newRow("CRC error: something answered, nothing added")
        << 17 << "COM1" << 19200 << 2 << 1 << "Ошибка CRC!";
}

void TestCommError::linkErrorNamesWhatWasAsked()
{
    QFETCH(qint32, code);
    QFETCH(QString, port);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, station);
    // These lines write the global parameters that LinkErrorText reads.
    ModbusParams.PortName = port;
    ModbusParams.Baud = baud;
    ModbusParams.Parity = quint8(parity);
    ModbusParams.Station = quint8(station);
    // QTEST fetches the "text" column itself, so no QFETCH is needed for it.
    QTEST(LinkErrorText(code), "text");
    // Restores default parameters so the next row and later tests do not see this row's port.
    ModbusParams = TModbusParams {};
}

void TestCommError::gatewayFailureTexts_data()
{
    // The reason holds a KALVEX_REASON_* value stored as int, the type KalvexFailure::reason is
    // assigned from.
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");

    // Every row uses the device name set in gatewayFailureTexts, so only the reason changes the
    // wording.
    QTest::newRow("host not found")
        << int(KALVEX_REASON_HOST_NOT_FOUND)
        << "Узел в tcp:plc-7:502 не найден: проверьте имя или адрес шлюза.";
    QTest::newRow("refused") << int(KALVEX_REASON_REFUSED)
                             << "Шлюз tcp:plc-7:502 отказал в соединении: на этом порту никто не "
                                "слушает (проверьте номер порта и что шлюз включен).";
    QTest::newRow("unreachable") << int(KALVEX_REASON_UNREACHABLE)
                                 << "Шлюз tcp:plc-7:502 недоступен: нет пути к его сети.";
    QTest::newRow("time-out") << int(KALVEX_REASON_CONNECT_TIMEOUT)
                              << "Шлюз tcp:plc-7:502 не ответил на соединение вовремя: проверьте "
                                 "адрес и связь.";
    QTest::newRow("lost") << int(KALVEX_REASON_CONNECTION_LOST)
                          << "Соединение со шлюзом tcp:plc-7:502 прервано.";
}

void TestCommError::gatewayFailureTexts()
{
    QFETCH(int, reason);
    // Value-initialisation zeroes every field, so only reason and device differ from zero.
    KalvexFailure failure {};
    failure.reason = reason;
    // The name and its terminating zero must fit in the device array, because strcpy does no
    // bounds check.
    std::strcpy(failure.device, "tcp:plc-7:502");
    QTEST(LinkFailureText(failure), "text");
}

// Runs the slots without creating an application object. The .moc include supplies the meta-object
// code for this Q_OBJECT class defined in a .cpp.
QTEST_APPLESS_MAIN(TestCommError)
#include "tst_commerror.moc"
