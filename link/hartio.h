#pragma once

// The HART transactions of the module, through ModuleImage. Each raises ECommError on a link
// failure; a sequence stops there, and what was written before stays written.

// Writes 292..294 (slaveAddress, commandNumber, txCount), then the packed txBytes from 304 when
// txCount is above 0, then the trigger word to 295. The module sends the request on its own;
// nothing here waits for the reply.
void SendHartCommand();

// Reads 398..399 into rxCount and rxStatus, then for 1..25 bytes the data from 400 into
// rxWords and rxBytes. A count above 25 raises Exception after rxCount and rxStatus are stored
// and before any data is read.
void ReadHartResponse();

// Reads 288 into hartVersion, then 289..291 into masterAddress, pollingPeriod and retryCount.
// Nothing is stored unless both reads succeed.
void ReadHartParams();

// Writes masterAddress, pollingPeriod and retryCount to 289..291 in one transaction.
void WriteHartParams();
