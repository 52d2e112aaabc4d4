#include "ConsoleApplication.h"
