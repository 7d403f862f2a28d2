// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/moduleimage.h"

TModuleImage ModuleImage;
