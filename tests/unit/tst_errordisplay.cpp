// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/errordisplay.h"
#include "common/exception.h"
#include "common/guard.h"

#include "messageboxes.h"

#include <QApplication>
#include <QTest>

class TestErrorDisplay : public QObject
{
    Q_OBJECT
private slots:
    void fullStopRule_data();
    void fullStopRule();
    void guardShowsUncaughtErrorWithTitleAndIcon();
    void prefixIsPutInFrontOfTheSameError();
};

// Every row fits one rule: a full stop is added only when the last character sorts after '.', so a
// digit or '?' (0x3F) gets one while '!', a quote and a comma, all below 0x2E, do not, and an
// empty message stays empty.
void TestErrorDisplay::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cyrillic letter") << "Недопустимая функция"
                                     << "Недопустимая функция.";
    QTest::newRow("exclamation") << "Нет ответа!"
                                 << "Нет ответа!";
    QTest::newRow("full stop") << "Готово."
                               << "Готово.";
    QTest::newRow("digit") << "Код 5"
                           << "Код 5.";
    // '?' sorts after the point, so it still gets a full stop after it.
    QTest::newRow("question mark") << "Почему?"
                                   << "Почему?.";
    QTest::newRow("quote sorts before the point") << "'' is not a valid integer value'"
                                                  << "'' is not a valid integer value'";
    QTest::newRow("conversion error") << "'' is not a valid integer value"
                                      << "'' is not a valid integer value.";
    QTest::newRow("comma") << "а,"
                           << "а,";
    QTest::newRow("empty") << ""
                           << "";
}

void TestErrorDisplay::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TopLevelErrorText(message), shown);
}

void TestErrorDisplay::guardShowsUncaughtErrorWithTitleAndIcon()
{
    QCoreApplication::setApplicationName(QStringLiteral("VK280_View"));
    MessageBoxes boxes;
    bool after = false;
    // RunGuarded catches the exception and shows it in one box, so the next guarded call below
    // still runs; the box text gets the full-stop rule.
    RunGuarded([] { throw Exception(QStringLiteral("Недопустимая функция")); });
    RunGuarded([&] { after = true; });
    QVERIFY(after);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Недопустимая функция."));
    // The caption is the application name set at the start of this test.
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("VK280_View"));
    QCOMPARE(boxes.shown[0].icon, platform::MsgIcon::Error);
}

void TestErrorDisplay::prefixIsPutInFrontOfTheSameError()
{
    MessageBoxes boxes;
    RunGuarded([] {
        try {
            throw EConvertError(QStringLiteral("причина"));
        } catch (Exception &error) {
            // The error is caught by reference and rethrown with a bare throw, so the same object
            // carries the prefix out; with a catch by value the prefix would go on a copy and the
            // rethrown original would lack it.
            error.prependMessage(QStringLiteral("Шаг не удался!\nПричина: "));
            throw;
        }
    });
    // The full stop goes at the end of the whole prefixed text, after the cause.
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Шаг не удался!\nПричина: причина.") });
}

QTEST_MAIN(TestErrorDisplay)
#include "tst_errordisplay.moc"
