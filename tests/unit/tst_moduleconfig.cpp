// SPDX-License-Identifier: GPL-3.0-or-later
// Module configuration files: the file's own checks, and a configuration saved from one
// in-process module and applied to another.
#include "common/exception.h"
#include "config/configapply.h"
#include "config/moduleconfig.h"

#include "modulefixture.h"

#include <QJsonDocument>
#include <QTest>

#include <set>

Q_DECLARE_METATYPE(ApplyPlan)

namespace {

// 6 December 2026 and 20 March 2024 as the module's date words.
constexpr quint16 December6 = 0x6B26;
constexpr quint16 March20 = 0x60F4;

// A module set up in the field: its own passport, operating and HART parameters.
void ConfigureSource(sim::VirtualModule &module)
{
    // Each pair is a register and its value in the module's non-volatile store. The round trip
    // below reads register 1 back as letter B and number 77, and the date word as 6 December 2026.
    module.loadNonVolatile({ { 1, 2 * 2048 + 77 },
                             { 2, December6 },
                             { 256, December6 },
                             { 272, 100 },
                             { 273, 1 },
                             { 274, 2 },
                             { 289, 1 },
                             { 290, 10 },
                             { 291, 5 } });
}

// Keeps only the keys of changes that differ, in the order CompareConfigs reports them, so tests
// can compare against an exact list.
QStringList Differences(const std::vector<FieldChange> &changes)
{
    QStringList keys;
    for (const FieldChange &change : changes)
        if (change.differs())
            keys << change.key;
    return keys;
}

} // namespace

class TestModuleConfig : public QObject
{
    Q_OBJECT
private slots:
    void jsonRoundTrip();
    void fileRefused_data();
    void fileRefused();
    void savedThenAppliedToAnotherModule_data();
    void savedThenAppliedToAnotherModule();
    void linkSettingsWrittenLastAndVerified();
};

void TestModuleConfig::jsonRoundTrip()
{
    // Reads the configured module, turns the configuration into JSON bytes, and parses those bytes
    // back.
    ModuleFixture fixture;
    ConfigureSource(fixture.module());
    ModuleConfig saved = ReadModuleConfig();
    // The tool field is set by hand to show that it also survives the round trip.
    saved.tool = QStringLiteral("1.0");
    const QByteArray bytes = QJsonDocument(ConfigToJson(saved)).toJson();

    const ModuleConfig loaded = ConfigFromJson(QJsonDocument::fromJson(bytes).object());

    // No field may differ after the round trip, and the tool string, manufacture date and both
    // identity parts must come back intact.
    QVERIFY(Differences(CompareConfigs(saved, loaded)).isEmpty());
    QCOMPARE(loaded.tool, QStringLiteral("1.0"));
    QCOMPARE(loaded.manufactureDate, std::optional(QDate(2026, 12, 6)));
    QCOMPARE(loaded.numberLetter, quint8('B'));
    QCOMPARE(loaded.moduleNumber, quint16(77));
}

// Each row changes one field of an otherwise valid file and expects ConfigFromJson to throw with
// exactly this message. The field is named by a top-level key or a group.key path, and Undefined
// means the key is removed.
void TestModuleConfig::fileRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("other schema") << "schema" << QJsonValue(2)
                                  << "Файл не является конфигурацией модуля версии 1.";
    QTest::newRow("no HART section")
        << "hart" << QJsonValue(QJsonValue::Undefined) << "В файле нет раздела «hart».";
    QTest::newRow("time between steps")
        << "operating.integrationTime" << QJsonValue(150)
        << "Поле «operating.integrationTime» в файле: Величина времени интегрирования должна "
           "составлять: 10 мс, 20мс, от 100 до 2000 мс с шагом 100 мс";
    QTest::newRow("time as text") << "operating.integrationTime" << QJsonValue("100")
                                  << "Поле «operating.integrationTime» в файле: нужно целое "
                                     "число 10..2000.";
    QTest::newRow("fraction") << "hart.retryCount" << QJsonValue(3.5)
                              << "Поле «hart.retryCount» в файле: нужно целое число 3..20.";
    QTest::newRow("station 0") << "service.address" << QJsonValue(0)
                               << "Поле «service.address» в файле: нужно целое число 1..247.";
    QTest::newRow("odd speed") << "service.baud" << QJsonValue(14400)
                               << "Поле «service.baud» в файле: скорость 14400 модулю неизвестна.";
    QTest::newRow("number too big") << "identity.number" << QJsonValue(2048)
                                    << "Поле «identity.number» в файле: нужно целое число 0..2047.";
    QTest::newRow("two letters") << "identity.letter" << QJsonValue("AB")
                                 << "Поле «identity.letter» в файле: нужна одна буква A..Z или "
                                    "пусто.";
    // 2070 lies outside the 2001..2063 range that the message names for the date.
    QTest::newRow("year the word cannot hold")
        << "identity.manufactureDate" << QJsonValue("2070-01-01")
        << "Поле «identity.manufactureDate» в файле: нужна дата ГГГГ-ММ-ДД (2001..2063) или null.";
}

void TestModuleConfig::fileRefused()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    // Only these five fields are set, to in-range values, so that only the row's change can cause
    // the refusal.
    ModuleConfig valid;
    valid.integrationTime = 100;
    valid.pollingPeriod = 1;
    valid.retryCount = 3;
    valid.modbusAddress = 1;
    valid.modbusBaud = 19200;
    QJsonObject root = ConfigToJson(valid);
    const QStringList parts = path.split(u'.');
    // A path has one or two parts. For two parts, the group is copied out with toObject(), edited,
    // and stored back, because editing the copy alone would not change root.
    if (parts.size() == 1) {
        if (value.isUndefined())
            root.remove(path);
        else
            root[path] = value;
    } else {
        QJsonObject group = root[parts[0]].toObject();
        group[parts[1]] = value;
        root[parts[0]] = group;
    }

    try {
        ConfigFromJson(root);
        QFAIL("the file was taken");
    } catch (const Exception &error) {
        QCOMPARE(error.message(), message);
    }
}

// Rows choose which groups and identity fields to apply. "left" lists the keys that still differ
// from the file afterwards, and "unlocked" lists the writes to registers 1912, 1, 2 and 256 in the
// order they occur.
void TestModuleConfig::savedThenAppliedToAnotherModule_data()
{
    QTest::addColumn<ApplyPlan>("plan");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("unlocked");
    const QStringList identity { "identity.number", "identity.manufactureDate",
                                 "identity.calibrationDate" };
    // With no identity field ticked, none of the four watched registers is written, and all three
    // identity keys still differ.
    QTest::newRow("groups only") << ApplyPlan {
        { ConfigGroup::Operating, ConfigGroup::Hart, ConfigGroup::Service }, {}
    } << identity << QStringList {};
    QTest::newRow("number ticked")
        << ApplyPlan { { ConfigGroup::Operating, ConfigGroup::Hart }, { IdentityField::Number } }
        << QStringList { "identity.manufactureDate", "identity.calibrationDate" }
        << QStringList { "W1912x1", "W1x1" };
    QTest::newRow("dates ticked") << ApplyPlan { { ConfigGroup::Operating, ConfigGroup::Hart },
                                                 { IdentityField::ManufactureDate,
                                                   IdentityField::CalibrationDate } }
                                  << QStringList { "identity.number" }
                                  << QStringList { "W1912x1", "W2x1", "W256x1" };
}

void TestModuleConfig::savedThenAppliedToAnotherModule()
{
    QFETCH(ApplyPlan, plan);
    QFETCH(QStringList, left);
    QFETCH(QStringList, unlocked);
    // The source fixture lives only inside this block, so it is gone before the target fixture is
    // created.
    QByteArray file;
    {
        ModuleFixture source;
        ConfigureSource(source.module());
        file = QJsonDocument(ConfigToJson(ReadModuleConfig())).toJson();
    }
    ModuleFixture target;
    // The target gets a date in register 256 that differs from the source's, so the calibration
    // date differs unless it is applied.
    target.poke(256, March20);
    target.module().unpin(256);
    target.clear();

    const ApplyReport report
        = ApplyConfig(ConfigFromJson(QJsonDocument::fromJson(file).object()), plan);

    // Every write must be read back as written. Link settings stay unchanged because none of the
    // plans alters them.
    QVERIFY(report.allVerified());
    QVERIFY(!report.linkSettingsChanged);
    QStringList protectedWrites;
    for (const QString &transaction : target.transactions())
        if (transaction == "W1912x1" || transaction == "W1x1" || transaction == "W2x1"
            || transaction == "W256x1")
            protectedWrites << transaction;
    // Writes other than the four watched ones are ignored, so this list shows only which protected
    // registers the plan touched, and in what order.
    QCOMPARE(protectedWrites, unlocked);
    const ModuleConfig fromFile = ConfigFromJson(QJsonDocument::fromJson(file).object());
    QCOMPARE(Differences(CompareConfigs(ReadModuleConfig(), fromFile)), left);
    // Two of the source's values are read straight from the target's store, not only through
    // ReadModuleConfig.
    QCOMPARE(target.module().peek(273), std::optional<quint16>(1));
    QCOMPARE(target.module().peek(290), std::optional<quint16>(10));
}

void TestModuleConfig::linkSettingsWrittenLastAndVerified()
{
    ModuleFixture fixture;
    ModuleConfig file = ReadModuleConfig();
    // The address, parity and integration time are changed, and then only the operating and
    // service groups are applied.
    file.modbusAddress = 5;
    file.modbusParity = 1;
    file.integrationTime = 200;
    fixture.clear();

    const ApplyReport report
        = ApplyConfig(file, { { ConfigGroup::Operating, ConfigGroup::Service }, {} });

    QVERIFY(report.allVerified());
    // linkSettingsChanged is set because the applied address and parity differ from what the
    // module had.
    QVERIFY(report.linkSettingsChanged);
    QStringList writes;
    for (const QString &transaction : fixture.transactions())
        if (transaction.startsWith(u'W'))
            writes << transaction;
    // The restart of the operating parameters comes before the new link settings, which the
    // module takes only at its next restart.
    QCOMPARE(writes, (QStringList { "W272x3", "W1911x1", "W257x1", "W258x1", "W259x1" }));
    // Register 257 now holds the new address 5, as read from the module's store.
    QCOMPARE(fixture.module().peek(257), std::optional<quint16>(5));
}

QTEST_MAIN(TestModuleConfig)
#include "tst_moduleconfig.moc"
