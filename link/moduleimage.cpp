#include "link/moduleimage.h"

TModuleImage ModuleImage;
