// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TrendRing;
struct PollSample;

// Keeps a poll in the trend's ring; false for a sample without a time, which is not kept.
bool AddTrendSample(TrendRing &ring, const PollSample &sample);
