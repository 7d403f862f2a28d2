#include "link/commerror.h"

#include <QTest>

#include <limits>

class TestCommError : public QObject
{
    Q_OBJECT

private slots:
    void textOfCode_data();
    void textOfCode();
};

void TestCommError::textOfCode_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("text");

    const QString unknown = QStringLiteral("Неизвестная ошибка связи!");
    QTest::newRow("1") << 1 << QStringLiteral("Недопустимая функция");
    QTest::newRow("2") << 2 << QStringLiteral("Недопустимый адрес данных");
    QTest::newRow("3") << 3 << QStringLiteral("Недопустимое значение данных");
    QTest::newRow("4") << 4 << QStringLiteral("Сбой устройства");
    QTest::newRow("5") << 5 << QStringLiteral("Подтверждение");
    QTest::newRow("6 keeps the module's spelling") << 6 << QStringLiteral("Устойство занято");
    QTest::newRow("7") << 7 << QStringLiteral("Отрицательное подтверждение");
    QTest::newRow("8") << 8 << QStringLiteral("Ошибка памяти");
    for (qint32 code = 9; code <= 13; ++code)
        QTest::addRow("%d", code) << code << unknown;
    QTest::newRow("14") << 14 << QStringLiteral("Нет ответа!");
    QTest::newRow("15") << 15 << QStringLiteral("Функция не поддерживается библиотекой!");
    QTest::newRow("16") << 16 << QStringLiteral("Не хватает буфера данных!");
    QTest::newRow("17") << 17 << QStringLiteral("Ошибка CRC!");
    QTest::newRow("18") << 18 << unknown;
    QTest::newRow("0") << 0 << unknown;
    QTest::newRow("-1") << -1 << unknown;
    QTest::newRow("min") << std::numeric_limits<qint32>::min() << unknown;
    QTest::newRow("max") << std::numeric_limits<qint32>::max() << unknown;
}

void TestCommError::textOfCode()
{
    QFETCH(qint32, code);
    QFETCH(QString, text);
    QCOMPARE(CommErrorText(code), text);
}

QTEST_APPLESS_MAIN(TestCommError)
#include "tst_commerror.moc"
