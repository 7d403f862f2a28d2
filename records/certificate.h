// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/accuracycheckdata.h"
#include "records/recordevent.h"

#include <QString>

// The protocol of one recorded event, printed from the record alone (no link needed): an
// accuracy check with its points and verdict, a calibration with its readings, coefficient
// words and the checks before and after it, or a parameter write with the values written.
QString CertificateHtml(const RecordEvent &event);

// The table of one accuracy check under a heading, with its conditions and verdict, as the
// protocols show it (for a calibration report that carries the checks before and after).
QString CheckTableHtml(const QString &title, const CheckResult &check);

// A PDF of CertificateHtml on A4. Needs a Qt Gui application object. Raises Exception when
// the file cannot be written.
void WriteCertificatePdf(const RecordEvent &event, const QString &path);
