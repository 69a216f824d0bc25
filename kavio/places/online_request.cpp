// The online services' request object.
#include "places/online_request.h"

COnlineRequest::~COnlineRequest() { EndRequest(1, 1); }

void COnlineRequest::EndRequest(int, int) {}
