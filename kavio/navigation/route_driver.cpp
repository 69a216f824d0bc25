/*
 * Runs a route search on the engine and turns its result codes into a route, a message or another
 * try. A result above 0 is success, 0 means that nothing was found and a negative value is an
 * error. The request's parser, cost model and attribute callbacks are set up apart from the
 * search, and the reader then holds the request's address, so the request must outlive the
 * installed rules.
 */
#include "navigation/route_driver.h"

#include <algorithm>
#include <limits>
#include <new>

#include "frame/message_box.h"
#include "navigation/route_rules.h"

namespace {

constexpr int32_t kParserConfiguration[2] = {4, 0};
constexpr const char16_t* kEngineFailed = u"Route calculation failed - Origin & destination may not be connected.(%d)";
constexpr const char16_t* kNoRouteQuestion =
    u"Could not find a route! The origin and destination may not be connected, or one of them is in a "
    u"restricted area. Would you like to have a reference route by removing the restriction?";

// Doubling saturates: the widened limits stay limits, never negative.
int32_t Doubled(int32_t value) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // kMax / 2 is 1073741823, which still doubles to 2147483646; 1073741824 would overflow and gives
  // kMax instead.
  if (value > kMax / 2) return kMax;
  if (value < kMin / 2) return kMin;
  return value * 2;
}

void DoubleLimits(RouteControl& control) {
  int32_t* tables[] = {control.levelTrigger, control.levelLeave, control.levelLeaveCost};
  for (int32_t* table : tables)
    for (int i = 0; i < kLimitWords / 3; ++i) table[i] = Doubled(table[i]);
}

}  // namespace

int32_t RouteEngine::Clear() { return PathwerkClear(handle_); }

int32_t RouteEngine::Find(const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                          int32_t targetCount) {
  return PathwerkFind(handle_, origins, originCount, targets, targetCount);
}

int32_t RouteEngine::Retrieve(int32_t* count, const RouteRecord** records) {
  return PathwerkRetrieve(handle_, count, records);
}

int32_t RouteEngine::GetControl(RouteControl* out) { return PathwerkGetControl(handle_, out); }

int32_t RouteEngine::SetControl(const RouteControl& control) { return PathwerkSetControl(handle_, &control); }

void RouteNotices::Beep() { MessageBeep(MB_ICONEXCLAMATION); }

void RouteNotices::Show(const CString& text) { ShowMessageBox(text, 1, 0, 0); }

void RouteNotices::ShowPlain(const CString& text) { AfxMessageBox(text); }

bool RouteNotices::Ask(const CString& text) { return AskYesNo(text, 0) == kYes; }

std::vector<RouteRecord> RetrieveRoute(RouteEngine& engine) {
  int32_t count = 0;
  const RouteRecord* records = nullptr;
  if (engine.Retrieve(&count, &records) <= 0 || count < 1 || !records) return {};
  try {
    return std::vector<RouteRecord>(records, records + count);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::vector<RouteRecord> FindRouteWithRetries(RouteEngine& engine, const RouteEnds& ends, RouteNotices& notices,
                                              const std::function<std::vector<RouteRecord>()>& reference) {
  RouteControl saved{};
  engine.GetControl(&saved);
  RouteControl working = saved;
  std::vector<RouteRecord> route;
  for (int attempt = 1; attempt <= kRouteTries; ++attempt) {
    int32_t result = engine.Clear();
    // A 0 from Clear counts as an empty result and a negative value as an error, just as from
    // Find.
    if (result > 0) result = engine.Find(ends.origins, ends.originCount, ends.targets, ends.targetCount);
    if (result > 0) {
      // A route that is found but cannot be copied ends the tries as well, with an empty result
      // and no beep.
      route = RetrieveRoute(engine);
      break;
    }
    notices.Beep();
    if (result < 0) {
      CString text;
      text.Format(kEngineFailed, result);
      notices.Show(text);
      break;
    }
    if (attempt == kRouteTries) {
      if (notices.Ask(kNoRouteQuestion) && reference) route = reference();
      break;
    }
    // working keeps its doubled values between tries, so a limit of 100 is searched as 100, 200
    // and 400.
    DoubleLimits(working);
    engine.SetControl(working);
  }
  engine.SetControl(saved);
  return route;
}

void RenewRequestParser(RouteRequest& request, Geodexer* reader, bool make) {
  if (request.parser) {
    if (reader) PathwerkAttrClear(reader);
    RulParserDestroy(request.parser);
    // With make false the pointer would otherwise stay behind, and the next call would destroy the
    // same parser again.
    request.parser = nullptr;
  }
  if (make) request.parser = RulParserCreate(kParserConfiguration);
}

int32_t InstallRouteRules(Geodexer* reader, RouteContext* route, RouteRequest& request) {
  PathwerkAttrClear(reader);
  CostModel model{};
  if (PathwerkGetCostModel(route, &model) > 0) {
    model = CostModelFor(request);
    PathwerkSetCostModel(route, &model);
  }
  // The cost model and figure are fixed from the request's present values, while
  // InterpretFeatureAttrs reads the request through this address at each call, so a changed mode
  // needs a new install.
  return PathwerkAttrInterp(reader, InterpretFeatureAttrs, InterpretRestrictionAttrs,
                            reinterpret_cast<uintptr_t>(&request), CostFigureFor(request));
}
