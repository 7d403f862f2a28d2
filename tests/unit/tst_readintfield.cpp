// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/exception.h"
#include "common/readintfield.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// The range-checked reading of an entry field: the value, or the field's own message with the
// focus moved to it.
class TestReadIntField : public QObject
{
    Q_OBJECT
private slots:
    void readsOrRefuses_data();
    void readsOrRefuses();
};

// Each row gives the text, range, step and outcome. Rows with step 0 accept any value inside the
// range.
void TestReadIntField::readsOrRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("lowest") << "0" << 0 << 15 << 0 << true << 0;
    QTest::newRow("highest") << "15" << 0 << 15 << 0 << true << 15;
    QTest::newRow("above") << "16" << 0 << 15 << 0 << false << 0;
    QTest::newRow("below, signed") << "-1" << 0 << 15 << 0 << false << 0;
    QTest::newRow("negative range") << "-5" << -10 << -1 << 0 << true << -5;
    QTest::newRow("hexadecimal") << "$F" << 0 << 15 << 0 << true << 15;
    // Hexadecimal keeps the 32-bit pattern, so 0xFFFFFFFF is -1: it fits -1..0 but not 0..255.
    QTest::newRow("0xFFFFFFFF is -1") << "0xFFFFFFFF" << -1 << 0 << 0 << true << -1;
    QTest::newRow("0xFFFFFFFF above 255") << "0xFFFFFFFF" << 0 << 255 << 0 << false << 0;
    QTest::newRow("leading blanks") << "  7" << 0 << 15 << 0 << true << 7;
    QTest::newRow("trailing blank") << "7 " << 0 << 15 << 0 << false << 0;
    QTest::newRow("empty") << "" << 0 << 15 << 0 << false << 0;
    QTest::newRow("letters") << "abc" << 0 << 15 << 0 << false << 0;
    QTest::newRow("multiple of step") << "300" << 100 << 2000 << 100 << true << 300;
    QTest::newRow("not a multiple") << "350" << 100 << 2000 << 100 << false << 0;
    // A negative step still accepts the lowest int when it is the bottom of the range.
    QTest::newRow("lowest integer, step -1")
        << "-2147483648" << -2147483647 - 1 << 0 << -1 << true << -2147483647 - 1;
}

void TestReadIntField::readsOrRefuses()
{
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, step);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // A real, active window is needed because the test checks where keyboard focus ends up.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *button = new QPushButton(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus starts on the button. A refusal must move it to the edit, and a success must leave it
    // where it was.
    button->setFocus();

    // ReadIntField is expected to throw exactly the message it is handed.
    const QString message
        = QStringLiteral("Значение должно составлять от %1 до %2!").arg(min).arg(max);
    try {
        // The text is passed separately from the edit, which is used as the widget to focus when
        // the value is refused.
        const qint32 read = ReadIntField(edit, text, message, min, max, step);
        QVERIFY2(valid, qPrintable(QString::number(read)));
        QCOMPARE(read, value);
        QVERIFY(button->hasFocus());
    } catch (const Exception &error) {
        QVERIFY2(!valid, qPrintable(error.message()));
        QCOMPARE(error.message(), message);
        QVERIFY(edit->hasFocus());
    }
}

QTEST_MAIN(TestReadIntField)
#include "tst_readintfield.moc"
