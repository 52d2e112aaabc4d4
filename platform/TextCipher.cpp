#include "TextCipher.h"
