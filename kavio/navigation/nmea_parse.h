// The fix that the GPS receiver reports, and the parsers of the four NMEA sentences that
// fill it. Plain functions over the sentence text: no port, no thread.
#pragma once

#include <cstdint>
#include <string_view>

#include <platform/afx.h>

// Entries of the receiver's satellite and channel tables.
constexpr int kMaxSatellites = 32;

struct GpsSatellite {
  int prn;
  int azimuth;    // degrees
  int elevation;  // degrees
  int used;       // 1 when the last GSA listed it
  int snr;        // dB
  bool operator==(const GpsSatellite&) const = default;
};

struct GpsChannel {
  int prn;
  int snr;
  int used;
  bool operator==(const GpsChannel&) const = default;
};

// One plain value: copied whole between the worker and its readers.
struct GpsFix {
  WORD hour, minute, second;        // UTC of the last GGA or RMC
  double latitude;                  // degrees, south negative
  double longitude;                 // degrees, west negative
  int fixQuality;                   // 0 invalid, 1 GPS, 2 differential
  double altitude;                  // feet
  WORD year, month, day;            // UTC of the last RMC
  DWORD usedFlags[kMaxSatellites];  // by PRN; entry 0 never set
  int fixMode;                      // 1 none, 2 two-dimensional, 3 three-dimensional
  double pdop, hdop, vdop;
  int satellitesInUse;
  GpsSatellite satellites[kMaxSatellites];  // entry i = satellite i of the GSV cycle
  GpsChannel channels[kMaxSatellites];
  int satellitesInView;  // 0..kMaxSatellites
  double course;         // degrees true; kept while the speed is at most kCourseMinSpeedMph
  double speed;          // miles per hour
  char status;           // 'A' valid, 'V' warning, 'Z' no RMC status, 'X' no data
  // The GSV cycle being read: the satellite table takes it whole at its last message, so
  // that the table never mixes two cycles nor shows half of one.
  GpsSatellite cycleSatellites[kMaxSatellites];
  int cycleNextMessage;  // the message the cycle expects next; 0 between cycles
  bool operator==(const GpsFix&) const = default;
};

constexpr double kFeetPerMetre = 3.281;
constexpr double kMphPerKnot = 1.15;
constexpr double kCourseMinSpeedMph = 3.0;

// The ranges of the published values. A field outside its range is not used, and the
// views show nothing for a value outside it (as for no data).
constexpr double kMaxCourse = 360;
// Below the lowest dry land, above any receiver on a vehicle or aircraft.
constexpr double kMinAltitudeFeet = -1000 * kFeetPerMetre;
constexpr double kMaxAltitudeFeet = 50000 * kFeetPerMetre;
constexpr int kMaxElevation = 90;
constexpr int kMaxAzimuth = 360;
constexpr int kMaxSnr = 99;

bool LatitudeInRange(double degrees);
bool LongitudeInRange(double degrees);
bool CourseInRange(double degrees);
bool SpeedInRange(double mph);
bool AltitudeInRange(double feet);
bool TimeInRange(int hour, int minute, int second);
// Year, month and day of an RMC date (a year of 0 and more is its two digits + 2000).
bool DateInRange(int year, int month, int day);
bool SatelliteInRange(const GpsSatellite& satellite);

// Field n (0 = the first after the address) of a sentence's data, without its comma; empty
// for an empty field and for one beyond the last.
std::string_view NmeaField(std::string_view data, int n);

// Each parser takes the data after the address's comma, up to the '*'. Fields are checked
// for their shape and range before they are used; one that fails is read as empty. A
// sentence whose position (or GSV message number) fails is dropped whole: the fix stays as
// it was and the parser returns false.
bool ParseGga(GpsFix& fix, std::string_view data);
bool ParseGsa(GpsFix& fix, std::string_view data);
bool ParseGsv(GpsFix& fix, std::string_view data);
bool ParseRmc(GpsFix& fix, std::string_view data);

// Runs the parser that the address names from its third character on (the talker is not
// checked); false for any other sentence and for a dropped one.
bool ParseNmeaSentence(GpsFix& fix, std::string_view address, std::string_view data);
