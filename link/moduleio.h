#pragma once

// Block transfers between the module and ModuleImage that more than one screen uses. Each
// raises ECommError on a link failure, and then leaves the image fields as they were.

// Registers 1024..1026 into moduleFlags, dataFlags and currentValue.
void ReadModuleStatus();

// Registers 272..274 into integrationTime, inputMode and outputMode.
void ReadOperatingParams();

// integrationTime, inputMode and outputMode into registers 272..274, without unlocking.
void WriteOperatingParams();
