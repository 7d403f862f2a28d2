// SPDX-License-Identifier: GPL-3.0-or-later
// Records polls into the CSV file named by its one argument as fast as it can, with the current
// value counting up, until it is killed. After each poll it prints the number of lines recorded,
// so the test knows which lines must be in the file.
#include "trend/csvrecorder.h"

#include <QDateTime>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    TCsvRecorder recorder;
    if (!recorder.Start(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(recorder.errorString()));
        return 3;
    }
    std::puts("recording");
    std::fflush(stdout);
    PollSample sample;
    sample.time = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    for (quint32 n = 0;; ++n) {
        sample.time = sample.time.addMSecs(10);
        sample.currentValue = quint16(n);
        sample.linkGood = n % 50 != 49;
        sample.dataFlags = quint16(n & 3);
        recorder.AddSample(sample);
        if (!recorder.recording())
            return 4;
        std::printf("%lld\n", recorder.lines());
        std::fflush(stdout);
    }
}
