#include "Ufichpass.h"
