#include "FrmPasswordU.h"
