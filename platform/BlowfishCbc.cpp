#include "BlowfishCbc.h"
