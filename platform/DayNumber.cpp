#include "DayNumber.h"
