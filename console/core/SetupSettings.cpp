#include "SetupSettings.h"
