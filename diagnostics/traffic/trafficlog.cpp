// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficlog.h"

#include <algorithm>

// A capacity below 1 is raised to 1, so the modulo in at() and append() never divides by zero.
TrafficLog::TrafficLog(int capacity)
    : capacity_(std::max(capacity, 1))
{ }

const TrafficRecord &TrafficLog::at(int row) const
{
    // Rows are counted from oldest_ around the ring. With capacity 4, oldest_ 3 and row 2, the
    // slot is (3 + 2) % 4 = 1.
    return slots_[size_t((oldest_ + row) % capacity_)];
}

void TrafficLog::dropOldest()
{
    if (size_ == 0)
        return;
    oldest_ = (oldest_ + 1) % capacity_;
    --size_;
}

void TrafficLog::append(const TrafficRecord &record)
{
    // The counters take every record, including those the ring later pushes out.
    counters_.add(record);
    if (full())
        dropOldest();
    // Until the ring first fills, the slots grow at the end and oldest_ stays 0.
    const size_t slot = size_t((oldest_ + size_) % capacity_);
    if (slot == slots_.size())
        slots_.push_back(record);
    else
        slots_[slot] = record;
    ++size_;
}

void TrafficLog::clear()
{
    // Swapping with an empty vector gives the slots' memory back, which a plain clear() of the
    // vector would keep.
    std::vector<TrafficRecord>().swap(slots_);
    oldest_ = 0;
    size_ = 0;
    counters_ = {};
}
