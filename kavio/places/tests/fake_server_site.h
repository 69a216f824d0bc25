// The frame's choice of service family as the request objects' window-free tests set it.
#pragma once

int& FakeServerSite();
