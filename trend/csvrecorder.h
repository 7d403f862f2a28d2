// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/csvdialect.h"
#include "monitor/pollsample.h"

#include "platform/linefile.h"

#include <QObject>
#include <QString>

// Appends one CSV line per poll to a file, the header line first. Each line goes to the system
// in one write as soon as it is made, so a crash or a kill of the tool loses at most the line
// being written. A line that cannot be written stops the recorder: the file is cut back to its
// last whole line and closed, and Failed tells why; the caller goes on. A recording file that
// was deleted or moved away while it was written stops the recorder the same way, at the next
// line, instead of filling a file nobody can find.
class TCsvRecorder : public QObject
{
    Q_OBJECT
public:
    explicit TCsvRecorder(QObject *parent = nullptr);
    ~TCsvRecorder() override;

    // Creates or empties the file and writes the header. False, with errorString() set, when
    // the file cannot be created or written; the recorder then stays off. The file keeps
    // `dialect` to its end.
    bool Start(const QString &path, const CsvDialect &dialect = SpreadsheetCsv);
    void Stop();
    void AddSample(const PollSample &sample);

    bool recording() const { return file.isOpen(); }
    QString path() const { return file.path(); }
    // Poll lines written since the start, the header not counted.
    qint64 lines() const { return lineCount; }
    QString errorString() const { return error; }

signals:
    void LineWritten();
    // The recorder has stopped because a line could not be written.
    void Failed(const QString &reason);

private:
    bool WriteLine(const QByteArray &line);

    CsvDialect dialect = SpreadsheetCsv;
    platform::LineFile file;
    qint64 lineCount = 0;
    QString error;
};
