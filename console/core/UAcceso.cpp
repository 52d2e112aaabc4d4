#include "UAcceso.h"
