// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The module's service data between its registers and ModuleImage. Each register is its own
// transaction; the first failure raises ECommError, and what was read or written before it
// stays so.

// Reads 257, 258, 259, 0, 3, 1, 2 and 256 in this order, then sets the type text.
void ReadServiceParams();

// Reads what names the module in its history: 0, 3, 1 and 2 in this order, then sets the type
// text. The calibration date and the link settings are not read.
void ReadModuleIdentity();

// Writes the module's station address, speed and parity (257, 258, 259); the passport (1 and 2,
// each after its own unlock) only when the passport is unlocked in this run. The module takes
// the new link settings at its next restart.
void WriteServiceParams();

// The first half of WriteServiceParams: the station address, speed and parity alone.
void WriteModuleLinkSettings();
