// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/linkstate.h"

namespace {
LinkStateSink &sink()
{
    static LinkStateSink instance;
    return instance;
}
} // namespace

void SetLinkStateSink(LinkStateSink newSink)
{
    sink() = std::move(newSink);
}

// An empty std::function tests false, so without an installed sink the code is dropped.
void ReportLinkState(qint32 code)
{
    if (sink())
        sink()(code);
}
