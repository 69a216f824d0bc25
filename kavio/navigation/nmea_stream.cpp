#include "navigation/nmea_stream.h"

#include <algorithm>

namespace {

constexpr size_t kMaxAddress = 6;
constexpr size_t kMaxData = 499;
constexpr size_t kTalkerLength = 2;  // "GP", "GN", "GL"
// The ninth empty read in a row means the receiver is silent.
constexpr uint32_t kSilentAfterEmptyReads = 8;

// Receivers send printable ASCII only: a sentence holding any other byte is damaged, even
// when its checksum holds (a NUL changes no XOR).
bool IsPrintable(char c) { return c >= ' ' && c <= '~'; }

// The high digit keeps its low four bits after letters lose 7; the low digit is read as
// upper-case hexadecimal only, so a lower-case second digit never matches.
int ChecksumDigits(char high, char low) {
  const int highValue = ((high > '9' ? high - 7 : high) & 0x0F);
  const int lowValue = (low >= '0' && low <= '9') ? low - 0x30 : low - 0x37;
  return highValue * 16 + lowValue;
}

bool IsPositionSentence(std::string_view address) {
  const std::string_view kind = address.substr(std::min<size_t>(address.size(), kTalkerLength));
  return kind == "RMC" || kind == "GGA";
}

}  // namespace

void NmeaStream::EmptyRead() {
  if (emptyReads_++ == kSilentAfterEmptyReads) {
    fix_.status = 'X';
    emptyReads_ = 0;
  }
}

void NmeaStream::StartSentence() {
  address_.clear();
  data_.clear();
  checksum_ = 0;
  state_ = State::Address;
}

void NmeaStream::EndSentence(char secondDigit, const SentenceHook& hook) {
  state_ = State::WaitDollar;
  if (ChecksumDigits(firstDigit_, secondDigit) != checksum_) return;
  if (ParseNmeaSentence(fix_, address_, data_)) {
    emptyReads_ = 0;
    if (IsPositionSentence(address_)) ++positionSentences_;
  } else {
    EmptyRead();
  }
  if (hook) hook(fix_);
}

void NmeaStream::Feed(std::string_view bytes, const SentenceHook& hook) {
  emptyReads_ = 0;
  for (const char c : bytes) {
    // A '$' anywhere starts a new sentence: a torn one must not swallow the next.
    if (c == '$') {
      StartSentence();
      continue;
    }
    if (state_ == State::WaitDollar) continue;
    if (!IsPrintable(c)) {
      state_ = State::WaitDollar;
      continue;
    }
    switch (state_) {
      case State::WaitDollar: break;
      case State::Address:
        if (c == ',') {
          checksum_ ^= static_cast<uint8_t>(c);
          state_ = State::Data;
        } else if (address_.size() == kMaxAddress) {
          state_ = State::WaitDollar;
        } else {
          address_ += c;
          checksum_ ^= static_cast<uint8_t>(c);
        }
        break;
      case State::Data:
        if (c == '*') {
          state_ = State::FirstDigit;
        } else if (data_.size() == kMaxData) {
          state_ = State::WaitDollar;
        } else {
          data_ += c;
          checksum_ ^= static_cast<uint8_t>(c);
        }
        break;
      case State::FirstDigit:
        firstDigit_ = c;
        state_ = State::SecondDigit;
        break;
      case State::SecondDigit: EndSentence(c, hook); break;
    }
  }
}
