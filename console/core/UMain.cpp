#include "UMain.h"
