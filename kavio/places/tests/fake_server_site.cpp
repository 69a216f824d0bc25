/*
 * Makes ServerSite() return whatever was last written through FakeServerSite(), initially 0.
 */
#include "fake_server_site.h"

#include "places/online_servers.h"

int& FakeServerSite() {
  static int site = 0;
  return site;
}

int ServerSite() { return FakeServerSite(); }
