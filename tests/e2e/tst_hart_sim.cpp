// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "hart/hartgrid.h"
#include "monitor/pollpanel.h"

#include "simwindowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// A HART command by hand over the real link library to a virtual module on a pty: the request
// as it went over the line, the reply read once the modem is ready, its bytes and its meaning.
class TestHartSim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandAndReply_data();
    void commandAndReply();
    void olderReplyIsNotDecoded_data();
    void olderReplyIsNotDecoded();

private:
    // Command `command` to slave 0 with no data bytes, through "Выполнить команду".
    void send(const QString &command);
    // Polls as the window's timer does until the modem reads "ГОТОВ".
    bool pollUntilReady();
    void read();
    template<typename T> T *control(const char *name) const
    {
        T *found = fixture->window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    std::unique_ptr<SimWindowFixture> fixture;
};

void TestHartSim::init()
{
    fixture = std::make_unique<SimWindowFixture>();
    QVERIFY2(fixture->start(), qPrintable(fixture->errorString()));
}

void TestHartSim::cleanup()
{
    fixture.reset();
}

void TestHartSim::commandAndReply_data()
{
    QTest::addColumn<QString>("slaves");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("requestBytes");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("replyBytes");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("identity of slave 0, three request bytes")
        << "0"
        << "0"
        << "0" << QStringList { "01", "02", "03" }
        << QStringList { "W292x3=0,0,3", "W304x2=513,3", "W295x1=43690" }
        << QStringList { "FE", "3F", "51", "05", "05", "01", "01", "08", "00", "28", "00", "00" }
        << "ID устройства 0x280000 (2621440); изготовитель 0x3F (63), тип 0x51 (81); "
           "преамбул 5; ревизии: команд 5, устройства 1, ПО 1, аппаратная 1";
    QTest::newRow("primary variable of slave 3")
        << "0,3"
        << "3"
        << "1" << QStringList {} << QStringList { "W292x3=3,1,0", "W295x1=43690" }
        << QStringList { "27", "40", "E0", "00", "00" } << "ПП 7 мА";
    QTest::newRow("tag of slave 15")
        << "15"
        << "15"
        << "13" << QStringList {} << QStringList { "W292x3=15,13,0", "W295x1=43690" }
        << QStringList { "4C", "C0", "56", "17", "1D", "60", "58", "94", "94", "54", "13",
                         "20", "10", "55", "89", "0C", "58", "20", "0F", "03", "7C" }
        << "тег «SLAVE15»; дескриптор «VIRTUAL DEVICE»; дата 15.03.2024";
}

void TestHartSim::commandAndReply()
{
    QFETCH(QString, slaves);
    QFETCH(QString, address);
    QFETCH(QString, command);
    QFETCH(QStringList, requestBytes);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, replyBytes);
    QFETCH(QString, decoded);

    QCOMPARE(fixture->sim.control(QStringLiteral("hart-slaves ") + slaves), QStringLiteral("ok"));
    control<QLineEdit>("edSlaveAddress")->setText(address);
    control<QLineEdit>("edCmdNumber")->setText(command);
    QLineEdit *count = control<QLineEdit>("edHART_TxBufferSize");
    count->setFocus();
    QTest::keyClicks(count, QString::number(requestBytes.size()));
    THartGrid *request = control<THartGrid>("sgTransferedBuffer");
    for (int i = 0; i < requestBytes.size(); ++i)
        request->setCell(i + 1, 1, requestBytes[i]);

    qsizetype mark = fixture->mark();
    QTest::mouseClick(control<QPushButton>("btWriteTxBuffer"), Qt::LeftButton);
    QCOMPARE(fixture->boxes.texts(), QStringList {});
    QCOMPARE(fixture->sim.transactions(mark), sent);

    // The module's modem is busy with the exchange for a while; the poll shows when it is done.
    TPollPanel *poll = fixture->window->pollPanel();
    QLabel *modem = control<QLabel>("lbStatusHART_Modem");
    QVERIFY(QTest::qWaitFor(
        [&] {
            poll->tmPollTimer();
            return modem->text() == QStringLiteral("ГОТОВ");
        },
        10000));

    mark = fixture->mark();
    QTest::mouseClick(control<QPushButton>("btReadRxBuffer"), Qt::LeftButton);
    QCOMPARE(fixture->boxes.texts(), QStringList {});
    const int words = int(replyBytes.size() + 1) / 2;
    QCOMPARE(fixture->sim.transactions(mark),
             (QStringList { "R398x2", QStringLiteral("R400x%1").arg(words) }));
    THartGrid *reply = control<THartGrid>("sgReceivedBuffer");
    QStringList shown;
    for (int column = 1; column < reply->colCount(); ++column)
        shown.append(reply->cell(column, 1));
    QCOMPARE(shown, replyBytes);
    QCOMPARE(control<QLineEdit>("edReceivedDataStatus")->text(), QStringLiteral("0"));
    QCOMPARE(control<QLabel>("lblReplyDecoded")->text(), decoded);
}

void TestHartSim::send(const QString &command)
{
    control<QLineEdit>("edSlaveAddress")->setText(QStringLiteral("0"));
    control<QLineEdit>("edCmdNumber")->setText(command);
    control<QLineEdit>("edHART_TxBufferSize")->setText(QStringLiteral("0"));
    QTest::mouseClick(control<QPushButton>("btWriteTxBuffer"), Qt::LeftButton);
}

bool TestHartSim::pollUntilReady()
{
    TPollPanel *poll = fixture->window->pollPanel();
    QLabel *modem = control<QLabel>("lbStatusHART_Modem");
    return QTest::qWaitFor(
        [&] {
            poll->tmPollTimer();
            return modem->text() == QStringLiteral("ГОТОВ");
        },
        10000);
}

void TestHartSim::read()
{
    QTest::mouseClick(control<QPushButton>("btReadRxBuffer"), Qt::LeftButton);
}

// A module whose modem keeps the previous reply readable while it is busy, and one whose
// acknowledgement of the trigger is lost although it acted: the reply then read is not decoded
// under the last command; once the poll has seen the modem ready, it is.
void TestHartSim::olderReplyIsNotDecoded_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("transactions");
    QTest::addColumn<QString>("decoded");

    const QString stale
        = QStringLiteral("нет расшифровки: ответ может относиться к прежней команде — ");
    // Long enough that the modem is still busy when the reply is read right after the send.
    QTest::newRow("read while the modem is busy")
        << "hart-busy 5000" << QStringList {} << QStringList { "R398x2", "R400x12", "R768x1" }
        << stale + "модем ещё не сообщил о готовности после её отправки";
    QTest::newRow("acknowledgement of the trigger lost")
        << "hart-lost-ack 1"
        << QStringList { "Устойство занято." }
        // The lost acknowledgement is a failed write: no late reply to it fits a read.
        << QStringList { "R398x2", "R400x6" }
        << stale + "отправка последней команды прервалась, и неизвестно, выполнил ли её модуль";
}

void TestHartSim::olderReplyIsNotDecoded()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, transactions);
    QFETCH(QString, decoded);

    QLabel *line = control<QLabel>("lblReplyDecoded");
    send(QStringLiteral("3"));
    QVERIFY(pollUntilReady());
    read();
    QVERIFY2(line->text().startsWith(QStringLiteral("ток 4 мА; ПП 4 мА")),
             qPrintable(line->text()));

    QCOMPARE(fixture->sim.control(fault), QStringLiteral("ok"));
    fixture->boxes.shown.clear();
    send(QStringLiteral("0"));
    QCOMPARE(fixture->boxes.texts(), errors);
    if (!errors.isEmpty())
        QVERIFY(pollUntilReady());
    const qsizetype mark = fixture->mark();
    read();
    QCOMPARE(fixture->sim.transactions(mark), transactions);
    QCOMPARE(line->text(), decoded);
    QCOMPARE(fixture->boxes.texts(), errors);
}

QTEST_MAIN(TestHartSim)
#include "tst_hart_sim.moc"
