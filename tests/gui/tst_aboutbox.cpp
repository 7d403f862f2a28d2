// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "monitor/pollpanel.h"
#include "platform/versioninfo.h"
#include "service/aboutbox.h"

#include "modulefixture.h"
#include "tempexecutable.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using Labels = QMap<QString, QString>;

// The About box: five labels from the executable's version information, each after its prefix.
class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    // Clears the version-string hook after every test function, because the hook set in
    // labelsFromTheVersionStrings holds references to that test's locals, which end when that test
    // returns.
    void cleanup();
    void showsTheBuildsVersionInformation();
    void labelsFromTheVersionStrings_data();
    void labelsFromTheVersionStrings();
    void okClosesWithResultOne();
    void menuShowsItWithTimersSuspended();

private:
    // Reads the five labels into a map keyed by object name. Each name must exist in the box,
    // "Autor" spelled as it stands, because the result of findChild is used without a check.
    static Labels shown(const TAboutBox &box);
};

void TestAboutBox::cleanup()
{
    platform::SetVersionStringHook({});
}

Labels TestAboutBox::shown(const TAboutBox &box)
{
    Labels result;
    for (const char *name : { "ProductName", "Version", "Copyright", "Autor", "Comments" })
        result.insert(QString::fromLatin1(name), box.findChild<QLabel *>(name)->text());
    return result;
}

// No hook is set, so the box reads the test executable's own version information. Product name and
// version are compared exactly with the build's expected values. The other three labels are
// checked only for their prefix and for some text after it.
void TestAboutBox::showsTheBuildsVersionInformation()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
    const Labels labels = shown(box);
    QCOMPARE(labels["ProductName"], QStringLiteral("Название: VK280_View"));
    QCOMPARE(labels["Version"], QStringLiteral("Версия: " VK_EXPECTED_VERSION));
    QVERIFY(labels["ProductName"].size() > QStringLiteral("Название: ").size());
    // The prefixes are Cyrillic UTF-8 literals, so they go through fromUtf8. The ASCII object
    // names go through fromLatin1.
    for (const auto &[name, prefix] :
         { std::pair { "Copyright", "Copyright: " }, std::pair { "Autor", "Автор: " },
           std::pair { "Comments", "Описание: " } }) {
        const QString text = labels[QString::fromLatin1(name)];
        QVERIFY2(text.startsWith(QString::fromUtf8(prefix)), qPrintable(text));
        QVERIFY2(text.size() > QString::fromUtf8(prefix).size(), qPrintable(text));
    }
    QVERIFY(box.findChild<QLabel *>("ProductName")->font().bold());
    QVERIFY(!box.findChild<QLabel *>("ProgramIcon")->pixmap().isNull());
    QVERIFY(box.findChild<QPushButton *>("OKButton")->isDefault());
    QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
}

void TestAboutBox::labelsFromTheVersionStrings_data()
{
    QTest::addColumn<Labels>("strings");
    QTest::addColumn<Labels>("labels");
    QTest::newRow("all") << Labels { { "ProductName", "Прибор" },
                                     { "FileVersion", "2.3.4 beta" },
                                     { "LegalCopyright", "© ООО" },
                                     { "Autor", "Иванов" },
                                     { "Comments", "Нечто" } }
                         << Labels { { "ProductName", "Название: Прибор" },
                                     { "Version", "Версия: 2.3.4 beta" },
                                     { "Copyright", "Copyright: © ООО" },
                                     { "Autor", "Автор: Иванов" },
                                     { "Comments", "Описание: Нечто" } };
    // Missing keys and empty values leave just the prefixes; "Author" is not "Autor".
    QTest::newRow("missing") << Labels { { "FileVersion", "" }, { "Author", "Петров" } }
                             << Labels { { "ProductName", "Название: " },
                                         { "Version", "Версия: " },
                                         { "Copyright", "Copyright: " },
                                         { "Autor", "Автор: " },
                                         { "Comments", "Описание: " } };
}

void TestAboutBox::labelsFromTheVersionStrings()
{
    QFETCH(Labels, strings);
    QFETCH(Labels, labels);
    QStringList asked;
    // Records each key in the order it is asked for. An absent key yields nullopt and a present
    // one yields its value, so an empty FileVersion still arrives as an empty string. Either way
    // only the prefix must remain.
    platform::SetVersionStringHook([&](const QString &key) -> std::optional<QString> {
        asked.append(key);
        if (!strings.contains(key))
            return std::nullopt;
        return strings.value(key);
    });
    TAboutBox box;
    QCOMPARE(shown(box), labels);
    // The box must ask exactly these five keys, once each and in this order. An extra, repeated or
    // reordered lookup fails the test.
    QCOMPARE(asked,
             (QStringList { "ProductName", "FileVersion", "LegalCopyright", "Autor", "Comments" }));
}

void TestAboutBox::okClosesWithResultOne()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.findChild<QPushButton *>("OKButton"), Qt::LeftButton);
    QVERIFY(!box.isVisible());
    // Clicking OK both hides the box and sets its result to 1.
    QCOMPARE(box.result(), 1);
}

// The test expects trigger() to return only after the box has closed. A zero-delay timer therefore
// does the checking from inside that call, and its OK click is what lets trigger() come back.
void TestAboutBox::menuShowsItWithTimersSuspended()
{
    ModuleFixture module;
    TempExecutable exe;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();
    poll->chbPoll()->setChecked(true);
    QStringList seen;
    std::function<void()> step = [&] {
        // Reschedules itself until the global AboutBox exists and is visible. step captures itself
        // by reference, which stays valid because this function does not return before trigger()
        // does.
        if (!AboutBox || !AboutBox->isVisible()) {
            QTimer::singleShot(0, step);
            return;
        }
        seen.append(
            QStringLiteral("box %1 %2").arg(poll->tmPoll.enabled()).arg(poll->tmLink.enabled()));
        AboutBox->findChild<QPushButton *>("OKButton")->click();
    };
    QTimer::singleShot(0, step);
    QAction *item = window.findChild<QAction *>(QStringLiteral("miAbout"));
    QVERIFY(item->isEnabled());
    item->trigger();

    QCOMPARE(seen, QStringList { "box 0 0" });
    // After OK, AboutBox is null again and polling runs once more. The empty transaction list
    // shows that opening the box sent nothing to the module.
    QVERIFY(!AboutBox);
    QVERIFY(poll->tmPoll.enabled());
    QVERIFY(module.transactions().isEmpty());
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
