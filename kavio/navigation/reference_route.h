// A route that ignores what barred the normal search: found with a relaxed request, then,
// for a vehicle or for blocks and gates, narrowed so that only the stretch that needs the
// relaxation keeps it (docs/kavio-route-driver.md, "The reference walk").
#pragma once

#include <vector>

#include <geodex.h>
#include <pathwerk.h>

#include "navigation/route_driver.h"
#include "navigation/route_request.h"

enum class ReferenceVariant {
  kPlain,           // nothing was restricted but the request itself: the relaxed route
  kVehicle,         // the configured vehicle's restrictions were in the way
  kBlocksAndGates,  // blocks and gates were in the way
};

// By configuration entry 0 of the view's request.
ReferenceVariant ReferenceVariantFor(const RouteRequest& request);

// Relaxed searches before giving up.
constexpr int kReferenceTries = 4;

class CReferenceRoute {
 public:
  // `request` is the view's, installed again whenever the restricted rules are needed; it
  // outlives this object, and the reader holds one of the two requests from now on.
  CReferenceRoute(RouteRequest& request, const RouteEnds& ends, Geodexer* reader, RouteEngine& engine,
                  RouteNotices& notices);
  // The reader forgets the relaxed request before it goes.
  ~CReferenceRoute();
  CReferenceRoute(const CReferenceRoute&) = delete;
  CReferenceRoute& operator=(const CReferenceRoute&) = delete;

  // The reference route, empty when none was found (after its message). The rules in
  // force afterwards are the view's to put back.
  std::vector<RouteRecord> FindRouteWithFallback();

  ReferenceVariant variant() const { return variant_; }

 private:
  std::vector<RouteRecord> FindRelaxed();
  // The relaxed route kept only where the restricted search cannot do without it.
  std::vector<RouteRecord> Narrow(const std::vector<RouteRecord>& relaxed);
  // Records a restricted route may leave from at the start of `record` (leave) or reach
  // its end by (reach); none when the record cannot be had.
  std::vector<RouteRecord> EndsAt(const RouteRecord& record, bool leave);
  // A restricted route between the two record lists; empty when none.
  std::vector<RouteRecord> Restricted(const std::vector<RouteRecord>& from, const std::vector<RouteRecord>& to);

  RouteRequest& request_;
  RouteRequest relaxed_;
  RouteEnds ends_;
  Geodexer* reader_;
  RouteEngine& engine_;
  RouteNotices& notices_;
  ReferenceVariant variant_;
};
