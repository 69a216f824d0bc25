// What the route calculation tests share: notices that keep the messages and answer the
// question as told, and a request of the program's default configuration.
#pragma once

#include <vector>

#include "navigation/route_driver.h"

namespace route_test {

// Messages and the question are kept; beeps go to the sound service as in the program.
class RecordingNotices : public RouteNotices {
 public:
  explicit RecordingNotices(bool answer = false) : answer_(answer) {}
  void Show(const CString& text) override { shown.push_back(text); }
  void ShowPlain(const CString& text) override { plain.push_back(text); }
  bool Ask(const CString& text) override {
    asked.push_back(text);
    return answer_;
  }
  std::vector<CString> shown, plain, asked;

 private:
  bool answer_;
};

inline RouteRequest RequestFor(int32_t config, int32_t mode = 0) {
  RouteRequest request;
  request.mode = mode;
  request.config[0] = config;
  request.configCount = 1;
  return request;
}

}  // namespace route_test
