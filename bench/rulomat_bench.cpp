// Decisions per second of the applicability test over a mix of rule texts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rulomat.h"

namespace {

// Times RulAttrApplicableDimB over 50 features, with one context, query and result pointer shared
// by all calls. Each feature owns the strings its attributes point into, and an untimed pass runs
// before the measured loop. The loop then steps through the texts and changes only the query's
// moment.
constexpr int kTexts = 50;
constexpr int kMoments = 1000;
constexpr int kVehicleTypes = 3;

// 50 distinct texts: vehicle bans, weight limits, daily, weekly, monthly and
// yearly time windows, and their combinations with priorities.
std::vector<std::string> ruleTexts() {
  const char* shapes[] = {
      "N V(%d)",
      "A V(%d{O>=%d})",
      "A T([(h%d){h2}])",
      "A V(%d) T([(h7){h%d}])",
      "A T([(t2h%d){h10}]) N V(%d)",
      "N T([(h22){h8}]) A P(%d) V(1+2-%d)",
      "A T([(f13h%d){d1}] + [(l16h8){h4}])",
      "A T([(M12d24h%d){d2}] * [(h8){h12}])",
      "A T([[(h%d){h3}] - [(t1){d1}]]) N P(2) V(%d{O<20})",
      "A P(1) V(%d) T([(h6){m%d}]) N V(0)",
  };
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) {
    char text[128];
    // Each shape gets five variants: i = 21 picks shape 1 with 5 and 7, giving "A V(5{O>=7})".
    // Shapes with one %d ignore the second number.
    std::snprintf(text, sizeof text, shapes[i % 10], 3 + i / 10, 5 + i / 10);
    texts.push_back(text);
  }
  return texts;
}

struct Feature {
  std::string number;
  std::string condition;
  std::vector<RulAttr> attrs;
};

void BM_Decisions(benchmark::State& state) {
  RulParser* context = RulParserCreate(nullptr);
  // Sized once and never grown: moving a Feature could relocate its short strings and leave the
  // c_str() pointers in attrs dangling.
  std::vector<Feature> features(kTexts);
  const std::vector<std::string> texts = ruleTexts();
  for (int i = 0; i < kTexts; ++i) {
    Feature& f = features[i];
    f.number = std::to_string(i + 1);
    f.condition = f.number + "\\" + texts[i];
    f.attrs = {RulAttr{"A7B+", "0001", f.number.c_str(), 4, 4, static_cast<int32_t>(f.number.size())},
               RulAttr{"A5B+", "", f.condition.c_str(), 3, 0, static_cast<int32_t>(f.condition.size())}};
  }
  std::vector<RulQueryTime> moments(kMoments);
  for (int i = 0; i < kMoments; ++i) {
    RulQueryTime& t = moments[i];
    t = {};
    t.start.year = 126;
    t.start.day = 1 + i * 365 / kMoments;  // spread over the year, carried into the months
    t.start.hour = (i * 7) % 24;
    t.start.minute = (i * 13) % 60;
    t.span = 600;
  }
  RulQuery query{};
  query.groupCount = 1;
  query.groups[0].entryCount = kVehicleTypes;
  query.groups[0].entries[0] = 1;
  query.groups[0].entries[1] = 3;
  query.groups[0].entries[2] = 5;
  query.groups[0].measure = 12;
  query.qualifier = '+';
  RulResult* result = nullptr;
  // Any work done only on a text's first call falls here, outside the timing.
  for (const Feature& f : features) RulAttrApplicableDimB(context, f.attrs.data(), 2, &query, &result);

  int64_t call = 0;
  for (auto _ : state) {
    const Feature& f = features[call % kTexts];
    // The moment advances after a full round of texts: call 50 is text 0 at moment 1, and pairs
    // repeat after 50,000 calls.
    query.time = &moments[(call / kTexts) % kMoments];
    benchmark::DoNotOptimize(RulAttrApplicableDimB(context, f.attrs.data(), 2, &query, &result));
    benchmark::DoNotOptimize(result->groups[0].entries[0].slots[0].flags);
    ++call;
  }
  // One call counts as three items, one for each vehicle type in the group.
  state.SetItemsProcessed(state.iterations() * kVehicleTypes);
  RulParserDestroy(context);
}
BENCHMARK(BM_Decisions);

}  // namespace
