// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/csvrecorder.h"

#include "trend/csvline.h"

TCsvRecorder::TCsvRecorder(QObject *parent)
    : QObject(parent)
{ }

TCsvRecorder::~TCsvRecorder() = default;

bool TCsvRecorder::Start(const QString &path, const CsvDialect &fileDialect)
{
    // Ends any recording in progress before the new file is opened, so Start may be called while
    // already recording.
    Stop();
    dialect = fileDialect;
    error.clear();
    // The count is reset here, but the header written below is never added to it; only AddSample
    // counts lines.
    lineCount = 0;
    if (!file.open(path, platform::LineFile::Mode::Truncate)) {
        error = file.errorString();
        return false;
    }
    return WriteLine(dialect.fileStart() + CsvHeader(dialect).toUtf8());
}

void TCsvRecorder::Stop()
{
    file.close();
}

void TCsvRecorder::AddSample(const PollSample &sample)
{
    if (!file.isOpen())
        return;
    // Checked before every line, so a file deleted or moved mid-recording stops the recorder at
    // the next poll instead of being written on.
    if (!file.stillInPlace()) {
        error = QStringLiteral("файл удален или перемещен");
        file.close();
        emit Failed(error);
        return;
    }
    if (!WriteLine(CsvLine(sample, dialect).toUtf8())) {
        emit Failed(error);
        return;
    }
    // Counted only after a successful write, so lines() matches the poll lines actually in the
    // file.
    ++lineCount;
    emit LineWritten();
}

bool TCsvRecorder::WriteLine(const QByteArray &line)
{
    // A full disk may take part of the line; the file then ends with a whole line again.
    if (file.write(line + '\n'))
        return true;
    // Closing makes recording() false, so every later AddSample returns at once until Start is
    // called again.
    error = file.errorString();
    file.close();
    return false;
}
