#include "find/Suchen.h"

double SearchDirection = 0.0;
