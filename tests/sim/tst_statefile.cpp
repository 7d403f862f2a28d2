// SPDX-License-Identifier: GPL-3.0-or-later
// The module's EEPROM in a text file: what is kept, what a load refuses.
#include "sim/statefile.h"
#include "sim/virtualmodule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using sim::VirtualModule;

namespace {

// Checks that formatState and parseState carry a VirtualModule's non-volatile registers through
// text and back, and that loadNonVolatile applies them as a power-up would. It also checks that
// saveStateFile and loadStateFile do the same through a real file. The text holds one address and
// one value per line. A parse either accepts every line or leaves its output untouched and reports
// "line N:". The module is changed only through serve with function 16, so every setup write
// passes the module's own access and unlock rules.
constexpr uint16_t Command = 0xAAAA;

void write(VirtualModule &module, uint16_t first, const std::vector<uint16_t> &values)
{
    // Fails the test on any refused write, so changeEverything cannot silently skip a register.
    const sim::Reply reply = module.serve(16, first, uint16_t(values.size()), values.data());
    QCOMPARE(reply.kind, sim::Reply::Kind::Ok);
}

// A module whose every kind of non-volatile register differs from the factory values.
void changeEverything(VirtualModule &module)
{
    // Register 1 is written only after an unlock. The unlock is given again before the
    // coefficients at 8, because each unlock arms only the next write.
    write(module, 1912, { Command });
    write(module, 1, { 6161 });
    write(module, 1912, { Command });
    write(module, 8, { 1, 0, 0, 0, 0, 0x7FFF, 0xFFFF, 0x8001 });
    write(module, 256, { 0x6B26, 9, 96, 0 });
    write(module, 272, { 20, 1, 2 });
    write(module, 289, { 1, 60, 10 });
    write(module, 292, { 5, 1, 0 });
    // The HART slaves are set too, so the round trip can show they are not kept.
    module.setHartSlaves(0x00F0);
}

} // namespace

class TestStateFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsTheEepromOnly();
    void loadActsLikeAPowerUp();
    void refusesBadText_data();
    void refusesBadText();
    void acceptsCommentsAndBlankLines();
    void generationFollowsEepromWrites();
    void fileRoundTrip();
};

void TestStateFile::roundTripKeepsTheEepromOnly()
{
    VirtualModule original;
    changeEverything(original);
    sim::RegisterValues values;
    std::string error;
    // formatState's output must parse back without error; QVERIFY2 prints the parser's message if
    // it does not.
    QVERIFY2(sim::parseState(sim::formatState(original), values, error), error.c_str());

    VirtualModule copy;
    copy.loadNonVolatile(values);
    QCOMPARE(copy.nonVolatile(), original.nonVolatile());
    // peek reads registers directly, checking single values from the written groups: 1, 273 and
    // 290.
    QCOMPARE(*copy.peek(1), 6161);
    QCOMPARE(*copy.peek(273), 1);
    QCOMPARE(*copy.peek(290), 60);
    // The HART request and the slaves on the loop are no part of the EEPROM.
    QCOMPARE(*copy.peek(769), *VirtualModule().peek(769));
}

void TestStateFile::loadActsLikeAPowerUp()
{
    VirtualModule module;
    // No restart is needed, because loading puts station, baud and parity in force at once; baud
    // is stored divided by 100, so 96 gives 9600.
    module.loadNonVolatile({ { 257, 9 }, { 258, 96 }, { 259, 1 } });
    QCOMPARE(module.settings().station, 9);
    QCOMPARE(module.settings().baud, 9600u);
    QCOMPARE(module.settings().parity, 1);
}

void TestStateFile::refusesBadText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("no such register") << "257 1\n500 1\n"
                                      << "line 2";
    QTest::newRow("a volatile register") << "292 1\n"
                                         << "line 1";
    QTest::newRow("a live register") << "1026 5\n"
                                     << "line 1";
    QTest::newRow("value above 65535") << "257 1\n\n258 70000\n"
                                       << "line 3";
    QTest::newRow("negative value") << "257 -1\n"
                                    << "line 1";
    QTest::newRow("not a number") << "257 x\n"
                                  << "line 1";
    QTest::newRow("three fields") << "257 1 2\n"
                                  << "line 1";
    QTest::newRow("address only") << "257\n"
                                  << "line 1";
}

void TestStateFile::refusesBadText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Preloaded so that a failed parse can be seen to leave the output exactly as it was.
    sim::RegisterValues values { { 257, 3 } };
    std::string error;
    QVERIFY(!sim::parseState(text.toStdString(), values, error));
    QVERIFY2(QString::fromStdString(error).startsWith(line + ":"), error.c_str());
    QCOMPARE(values, (sim::RegisterValues { { 257, 3 } }));
}

void TestStateFile::acceptsCommentsAndBlankLines()
{
    sim::RegisterValues values;
    std::string error;
    // Comments may be indented, and a CRLF line end is accepted.
    QVERIFY2(sim::parseState("# state\n\n  # indented\n257 5\r\n272 20\n", values, error),
             error.c_str());
    QCOMPARE(values, (sim::RegisterValues { { 257, 5 }, { 272, 20 } }));
}

void TestStateFile::generationFollowsEepromWrites()
{
    VirtualModule module;
    const uint64_t start = module.nonVolatileGeneration();
    // The HART request and the slave mask are not EEPROM, so neither of them moves the generation.
    write(module, 292, { 1, 0, 0 });
    module.setHartSlaves(3);
    QCOMPARE(module.nonVolatileGeneration(), start);
    write(module, 290, { 5 });
    // Only a change is required; the size of the step is not part of the rule.
    QVERIFY(module.nonVolatileGeneration() != start);
}

void TestStateFile::fileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("eeprom.txt").toStdString();
    std::string error;
    VirtualModule missing;
    // A file that does not exist yet makes the load fail.
    QVERIFY(!sim::loadStateFile(path, missing, error));

    VirtualModule original;
    changeEverything(original);
    QVERIFY2(sim::saveStateFile(path, original, error), error.c_str());
    // No temporary file named after the target may be left behind by a save.
    QVERIFY(!QFile::exists(dir.filePath("eeprom.txt.tmp")));
    VirtualModule loaded;
    QVERIFY2(sim::loadStateFile(path, loaded, error), error.c_str());
    QCOMPARE(loaded.nonVolatile(), original.nonVolatile());

    // A damaged file changes nothing.
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::Append));
    // 1024 is a live register, which the parser refuses, so the whole file is refused.
    file.write("1024 1\n");
    file.close();
    VirtualModule untouched;
    QVERIFY(!sim::loadStateFile(path, untouched, error));
    // A failed load leaves the module at its factory values.
    QCOMPARE(untouched.nonVolatile(), VirtualModule().nonVolatile());
}

QTEST_GUILESS_MAIN(TestStateFile)
#include "tst_statefile.moc"
