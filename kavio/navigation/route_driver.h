// The engine side of a route calculation, kept apart from the view so that tests drive it
// on the handles: the tries with widened limits, their messages, the question that leads
// to a reference route, and the request's rules installed on the reader.
#pragma once

#include <functional>
#include <vector>

#include <geodex.h>
#include <pathwerk.h>
#include <platform/sound.h>

#include "navigation/route_request.h"
#include "ui/afxwin.h"

// The engine calls of a calculation; tests put a recording shim in front of them.
class RouteEngine {
 public:
  explicit RouteEngine(RouteContext* handle) : handle_(handle) {}
  virtual ~RouteEngine() = default;
  virtual int32_t Clear();
  virtual int32_t Find(const RouteRecord* origins, int32_t originCount, const RouteRecord* targets,
                       int32_t targetCount);
  virtual int32_t Retrieve(int32_t* count, const RouteRecord** records);
  virtual int32_t GetControl(RouteControl* out);
  virtual int32_t SetControl(const RouteControl& control);
  RouteContext* handle() const { return handle_; }

 private:
  RouteContext* handle_;
};

// What the user sees and hears of a calculation. Beeps go to the sound service, messages
// to the program's message box, plain ones to the framework's, the question to AskYesNo.
class RouteNotices {
 public:
  virtual ~RouteNotices() = default;
  virtual void Beep();
  virtual void Show(const CString& text);
  virtual void ShowPlain(const CString& text);
  // True for yes.
  virtual bool Ask(const CString& text);
};

struct RouteEnds {
  const RouteRecord* origins = nullptr;
  int32_t originCount = 0;
  const RouteRecord* targets = nullptr;
  int32_t targetCount = 0;
};

constexpr int kRouteTries = 3;
// The three 16-entry limit tables at the head of the control block.
constexpr int kLimitWords = 48;

// Copies the engine's last route; empty when it gives none or memory runs out.
std::vector<RouteRecord> RetrieveRoute(RouteEngine& engine);

// Clear, find and retrieve up to three times, doubling the limit tables of a working copy
// of the control block after each empty result; an error ends the tries with its message.
// After three empty results the user is asked for a reference route, which `reference`
// gives. The control block in force before the call is back afterwards. Returns the route,
// empty when none was found or it could not be retrieved.
std::vector<RouteRecord> FindRouteWithRetries(RouteEngine& engine, const RouteEnds& ends, RouteNotices& notices,
                                              const std::function<std::vector<RouteRecord>()>& reference);

// The request's parser, made anew: the reader forgets the rules first (its context word is
// the request), then the old parser goes. With `make` false the request is left without one.
void RenewRequestParser(RouteRequest& request, Geodexer* reader, bool make = true);

// The reader interprets routes for `request` from now on: the rules cleared, the request's
// cost model installed on the route handle, the two callbacks with the request and its cost
// figure. Returns PathwerkAttrInterp's result.
int32_t InstallRouteRules(Geodexer* reader, RouteContext* route, RouteRequest& request);
