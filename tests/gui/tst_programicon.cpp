// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/programicon.h"

#include <QApplication>
#include <QTest>

// The program's picture, built into the tool as raw pixels, is the packaged PNG at every size a
// window, the window system or the About box asks for.
class TestProgramIcon : public QObject
{
    Q_OBJECT
private slots:
    void isThePackagedPicture_data();
    void isThePackagedPicture();
};

void TestProgramIcon::isThePackagedPicture_data()
{
    QTest::addColumn<QSize>("size");
    for (const int side : { 16, 22, 32, 48, 64, 100, 128, 256, 300 })
        QTest::addRow("%d", side) << QSize(side, side);
    QTest::newRow("wide") << QSize(64, 32);
}

void TestProgramIcon::isThePackagedPicture()
{
    QFETCH(QSize, size);
    const QIcon packaged(QStringLiteral(VK_PROGRAM_PICTURE));
    QVERIFY(!packaged.isNull());
    const QIcon icon = ProgramIcon();
    QCOMPARE(icon.availableSizes(), packaged.availableSizes());
    QCOMPARE(icon.actualSize(size), packaged.actualSize(size));
    QCOMPARE(icon.pixmap(size).toImage(), packaged.pixmap(size).toImage());
    QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(),
             packaged.pixmap(size, QIcon::Disabled).toImage());
    QCOMPARE(icon.pixmap(size, 2.0).toImage(), packaged.pixmap(size, 2.0).toImage());
}

QTEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
