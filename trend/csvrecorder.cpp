#include "trend/csvrecorder.h"

#include "trend/csvline.h"

TCsvRecorder::TCsvRecorder(QObject *parent)
    : QObject(parent)
{ }

TCsvRecorder::~TCsvRecorder() = default;

bool TCsvRecorder::Start(const QString &path)
{
    Stop();
    error.clear();
    lineCount = 0;
    file.setFileName(path);
    // Unbuffered: every write below reaches the system at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    return WriteLine(CsvByteOrderMark + CsvHeader().toUtf8());
}

void TCsvRecorder::Stop()
{
    file.close();
}

void TCsvRecorder::AddSample(const PollSample &sample)
{
    if (!file.isOpen())
        return;
    if (!WriteLine(CsvLine(sample).toUtf8())) {
        emit Failed(error);
        return;
    }
    ++lineCount;
    emit LineWritten();
}

bool TCsvRecorder::WriteLine(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    const qint64 start = file.pos();
    if (file.write(bytes) == bytes.size())
        return true;
    error = file.errorString();
    // A full disk may have taken part of the line; the file ends with a whole line again.
    file.resize(start);
    file.close();
    return false;
}
