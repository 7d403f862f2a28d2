// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/recordevent.h"
#include "records/recordsdatabase.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The history as a file: events as comma-separated lines (the header line first, numbers with
// a decimal point, times in UTC), and modules with their events as JSON for scripts.
QString EventsCsv(const QList<RecordEvent> &events);
QJsonObject EventToJsonObject(const RecordEvent &event);
QJsonObject ModuleSummaryToJson(const ModuleSummary &summary, int intervalMonths);
