#include "PasswordHash.h"
