#include "LanguageFile.h"
