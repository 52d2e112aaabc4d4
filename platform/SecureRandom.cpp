#include "SecureRandom.h"
