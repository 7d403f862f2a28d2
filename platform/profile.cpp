#include "platform/profile.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <SimpleIni.h>

#include <string>

namespace platform {
namespace {
struct Loaded
{
    CSimpleIniA ini;
    bool readable = true;
};

void load(const QString &file, Loaded &loaded)
{
    loaded.ini.SetUnicode(false);
    loaded.ini.SetMultiKey(false);
    loaded.ini.SetSpaces(false);
    QFile input(file);
    if (!input.exists())
        return;
    if (!input.open(QIODevice::ReadOnly)) {
        loaded.readable = false;
        return;
    }
    const QByteArray content = input.readAll();
    loaded.readable = loaded.ini.LoadData(content.constData(), size_t(content.size())) >= 0;
}

[[noreturn]] void failWrite(const QString &file, const QString &reason)
{
    const QString message = QStringLiteral("Не удалось записать файл ")
        + QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
    throw ProfileWriteError(message.toStdString());
}
} // namespace

QString ReadProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue)
{
    Loaded loaded;
    load(file, loaded);
    const char *value
        = loaded.ini.GetValue(ToCp1251(section).constData(), ToCp1251(key).constData(), nullptr);
    return value ? FromCp1251(QByteArray(value)) : defaultValue;
}

void WriteProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value)
{
    Loaded loaded;
    load(file, loaded);
    if (!loaded.readable)
        failWrite(file, QStringLiteral("файл не читается"));
    if (loaded.ini.SetValue(ToCp1251(section).constData(), ToCp1251(key).constData(),
                            ToCp1251(value).constData())
        < 0)
        failWrite(file, QStringLiteral("нет памяти"));

    std::string content;
    loaded.ini.Save(content);
    // Unbuffered, so that a short write (a full disk) shows in write()'s count instead of
    // being lost in a later flush.
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWrite(file, output.errorString());
    if (output.write(content.data(), qint64(content.size())) != qint64(content.size()))
        failWrite(file, output.errorString());
    if (!output.commit())
        failWrite(file, output.errorString());
}

} // namespace platform
