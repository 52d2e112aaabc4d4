#include "UUsuarios.h"
