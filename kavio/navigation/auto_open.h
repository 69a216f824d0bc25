// The guidance tick's count towards the automatic opening of the map under the position.
#pragma once

// Counted up once a second; past 30, with no route, the tick asks for the map under the
// position. Closing the maps sets it to 20, so that the search comes about ten seconds later.
extern int autoOpenCounter;
