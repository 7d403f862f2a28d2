// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Qt's own dialogs and buttons speak Russian once its translation is loaded, and stay usable
// (in English) where the translation is missing.
class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void missingTranslationLeavesQtsTexts();
    void standardTexts_data();
    void standardTexts();
};

namespace {
QString buttonText(QDialogButtonBox::StandardButton which)
{
    // A box holding only the asked-for button; Qt sets its text when the button is made, so the
    // result follows the translators installed at the time of the call.
    QDialogButtonBox box(which);
    return box.button(which)->text();
}

QString fileDialogLabel(const char *name)
{
    QFileDialog dialog(nullptr, QStringLiteral("Сохранить"));
    // Qt's own dialog rather than the platform's, so its labels exist as child widgets with these
    // object names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QLabel *label = dialog.findChild<QLabel *>(QLatin1String(name));
    // A missing label gives a text naming it, so the comparison fails and shows which label was
    // missing.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}
} // namespace

// Runs first, before the translation is installed for the rest of the run.
void TestTranslations::missingTranslationLeavesQtsTexts()
{
    QTemporaryDir empty;
    // A folder with no translation files: installing fails and Qt keeps its English texts, checked
    // before the real install below.
    QVERIFY(!platform::InstallQtTranslations(empty.path()));
    QCOMPARE(buttonText(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
}

void TestTranslations::standardTexts_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("russian");

    // Installed inside the data function because every row's text is read here, while the table is
    // built and before standardTexts runs.
    QVERIFY(platform::InstallQtTranslations());
    QTest::newRow("Cancel") << buttonText(QDialogButtonBox::Cancel) << "Отмена";
    QTest::newRow("Yes") << buttonText(QDialogButtonBox::Yes) << "&Да";
    QTest::newRow("No") << buttonText(QDialogButtonBox::No) << "&Нет";
    QTest::newRow("Save") << buttonText(QDialogButtonBox::Save) << "Сохранить";
    QTest::newRow("file dialog: folder") << fileDialogLabel("lookInLabel") << "Перейти к:";
    QTest::newRow("file dialog: file name") << fileDialogLabel("fileNameLabel") << "&Имя файла:";
    // The overwrite question the save dialog asks.
    QTest::newRow("file exists") << QCoreApplication::translate(
                                        "QFileDialog",
                                        "%1 already exists.\nDo you want to replace it?")
                                        .arg(QStringLiteral("poll.csv"))
                                 << "poll.csv уже существует.\nЗаменить его?";
}

void TestTranslations::standardTexts()
{
    QFETCH(QString, shown);
    QFETCH(QString, russian);
    QCOMPARE(shown, russian);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
