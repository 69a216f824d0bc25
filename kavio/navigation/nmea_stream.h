// The receiver's byte stream into its fix: sentence framing with the checksum, the
// parsers, and the count of reads that brought nothing usable. Plain code over bytes, so
// that tests and the fuzz target drive it without a port or a thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "navigation/nmea_parse.h"

class NmeaStream {
 public:
  // Called after each sentence that passed its checksum, with the fix it left.
  using SentenceHook = std::function<void(const GpsFix&)>;

  NmeaStream() = default;
  explicit NmeaStream(const GpsFix& fix) : fix_(fix) {}

  // One read that brought bytes: the empty-read count starts again, and every whole,
  // checksummed sentence in the bytes (and in those of earlier reads) is parsed.
  void Feed(std::string_view bytes, const SentenceHook& hook = {});
  // One read that brought nothing (or failed).
  void EmptyRead();

  const GpsFix& Fix() const { return fix_; }
  GpsFix& Fix() { return fix_; }
  uint32_t EmptyReads() const { return emptyReads_; }
  // Position sentences (RMC, GGA) that passed their checksum and were read into the fix,
  // since the stream began. The satellite sentences (GSA, GSV) carry no position, so they
  // never confirm a fix.
  uint64_t PositionSentences() const { return positionSentences_; }

 private:
  enum class State { WaitDollar = 1, Address, Data, FirstDigit, SecondDigit };

  void StartSentence();
  void EndSentence(char secondDigit, const SentenceHook& hook);

  GpsFix fix_{};
  uint32_t emptyReads_ = 0;
  uint64_t positionSentences_ = 0;
  State state_ = State::WaitDollar;
  std::string address_;
  std::string data_;
  uint8_t checksum_ = 0;
  char firstDigit_ = 0;
};
