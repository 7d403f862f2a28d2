// SPDX-License-Identifier: GPL-3.0-or-later
// Saves the port settings the way OK of the port dialog does, again and again, alternating
// between two sets, until it is killed. Its one argument is the folder that stands in for
// the executable's, so the settings file is the one there.
#include "app/settings.h"
#include "platform/executable.h"
#include "settingssets.h"

#include "platform/profile.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    platform::OverrideExecutablePath(QString::fromLocal8Bit(argv[1])
                                     + QStringLiteral("/VK280_View"));
    std::puts("saving");
    std::fflush(stdout);
    try {
        for (int set = 2;; set = 3 - set) {
            settingssets::Apply(set);
            SaveModbusParams();
        }
    } catch (const platform::ProfileWriteError &error) {
        // Ends normally, so the test tells a failed save from a kill.
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
