// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "diagnostics/traffic/trafficcounters.h"
#include "link/traffic.h"

#include <vector>

// The last `capacity` records, oldest first, and the counters of every record since the last
// clear. The memory stays bounded however long the link runs: a record beyond the capacity
// pushes the oldest out.
class TrafficLog
{
public:
    explicit TrafficLog(int capacity);

    int capacity() const { return capacity_; }
    int size() const { return size_; }
    bool full() const { return size_ == capacity_; }
    // Row 0 is the oldest record kept.
    const TrafficRecord &at(int row) const;
    const TrafficCounters &counters() const { return counters_; }

    // Forgets the oldest record kept, if any; the counters keep it.
    void dropOldest();
    // When full, the oldest record is dropped first.
    void append(const TrafficRecord &record);
    // Rows and counters; the memory of the rows is given back.
    void clear();

private:
    int capacity_;
    std::vector<TrafficRecord> slots_;
    int oldest_ = 0;
    int size_ = 0;
    TrafficCounters counters_;
};
