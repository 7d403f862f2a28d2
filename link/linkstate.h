// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>

// Where the link layer reports how each register access ended (0 success, otherwise the link
// result code). The main window installs its connection indicator here; without a sink the
// reports go nowhere.
using LinkStateSink = std::function<void(qint32 code)>;
void SetLinkStateSink(LinkStateSink sink);
void ReportLinkState(qint32 code);
