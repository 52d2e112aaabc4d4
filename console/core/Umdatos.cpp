#include "Umdatos.h"
