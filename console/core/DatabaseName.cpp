#include "DatabaseName.h"
