// The request that every route search carries to the two route-attribute callbacks: which
// route option and vehicle the roads are priced and barred for. The view owns one; the
// reference route builds a relaxed copy of its own. The callbacks get its address as their
// context word.
#pragma once

#include <cstdint>

#include <rulomat.h>

constexpr int kRouteConfigCapacity = 30;

// Configuration entry 0: what the search respects of the vehicle rules.
constexpr int32_t kConfigNoRestrictions = 1;
constexpr int32_t kConfigVehicle = 10;
constexpr int32_t kConfigDefault = 15;

// Route-end flags, set from the two ends' maps before a search.
constexpr uint8_t kEndWestVersion55 = 0x01;
constexpr uint8_t kEndWestern = 0x02;
constexpr uint8_t kEndCanada = 0x04;
constexpr uint8_t kEndVersionEven = 0x08;
constexpr uint8_t kEndVersion70 = 0x10;

// Broken-down departure time, field by field as the rule library's time rules read it.
struct DepartureTime {
  int32_t seconds = 0;
  int32_t minutes = 0;
  int32_t hours = 0;
  int32_t dayOfMonth = 0;
  int32_t month = 0;
  int32_t year = 0;
  int32_t dayOfWeek = 0;
  int32_t dayOfYear = 0;
  int32_t daylight = 0;
};

struct RouteRequest {
  uint8_t endFlags = 0;
  int32_t mode = 0;             // the view's route mode: 0, 2 or 4 (tables also cover 3 and 5)
  int32_t extraMode = 0;        // 0, or 6 to avoid toll roads
  RulParser* parser = nullptr;  // owned: replaced (and the old one destroyed) per request
  int32_t config[kRouteConfigCapacity] = {};
  int32_t configCount = 0;
  int32_t vehicleWord = 1;
  int32_t mirroredCost = 0;
  int32_t vehicleValue = 0;
  char vehicleClass = ' ';
  uint8_t controlByte = 0;  // copied into the control block's time-mode byte
  // Read by the callbacks only.
  int32_t noBlocks = 0;        // 1: blocks and gates are not recorded
  uint8_t directionSense = 0;  // picks which engine direction bit counts as open
  DepartureTime departure;
  int32_t timeOffset = 0;  // minutes, from the first place attribute met
  uint8_t offsetKnown = 0;
};
