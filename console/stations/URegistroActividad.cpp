#include "URegistroActividad.h"
