/*
 * Starts the count at 20, as closing the maps does.
 */
#include "navigation/auto_open.h"

int autoOpenCounter = 20;
