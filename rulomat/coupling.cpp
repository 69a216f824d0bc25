/*
 * Rebuilds attribute values that were split into numbered pieces. coupleAttributes copies the
 * attributes before the first coupled piece, has parseCoupling read the references of the rest,
 * then starts a chain at each part 0 and follows the next numbers, appending the value parts to
 * the caller's buffer. The output lists chains in the order of their heads.
 */
#include "coupling.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace rulomat {

namespace {

constexpr int32_t kMinCoupledLength = 8;
constexpr std::string_view kReferenceMark = "\\:CP/";

bool isCoupledPiece(const RulAttr& attr) {
  return attr.second != nullptr && attr.secondLength >= kMinCoupledLength && attr.second[attr.secondLength - 1] == ']';
}

// A decimal integer at text[*pos], optionally signed; false without digits
// or beyond 32 bits.
bool readNumber(std::string_view text, size_t* pos, int32_t* value) {
  size_t i = *pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t magnitude = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    magnitude = magnitude * 10 + (text[i++] - '0');
    // Testing after each digit keeps the 64-bit sum from overflowing. The limit applies before the
    // sign, so -2147483648 is refused too.
    if (magnitude > INT32_MAX) return false;
  }
  if (i == digits) return false;
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  *pos = i;
  return true;
}

}  // namespace

// For 50\:CP/[0,1] the mark starts at offset 2, giving part 0, next 1 and valueEnd 2, so only the
// 50 is joined.
int32_t parseCoupling(const char* text, int32_t length, CouplingReference* out) {
  *out = {0, 0, length};
  if (text == nullptr || length < kMinCoupledLength || text[length - 1] != ']') return RUL_OK;
  const std::string_view view(text, static_cast<size_t>(length));
  const size_t mark = view.find(kReferenceMark);
  if (mark == std::string_view::npos) return RUL_OK;
  size_t pos = view.find('[', mark + kReferenceMark.size());
  if (pos == std::string_view::npos) return RUL_ERR_COUPLING;
  ++pos;
  if (!readNumber(view, &pos, &out->part)) return RUL_ERR_COUPLING;
  pos = view.find(',', pos);
  if (pos == std::string_view::npos) return RUL_ERR_COUPLING;
  ++pos;
  if (!readNumber(view, &pos, &out->next)) return RUL_ERR_COUPLING;
  out->valueEnd = static_cast<int32_t>(mark);
  return RUL_OK;
}

// Output attributes share their code and value pointers with the input, and joined second texts
// point into buffer, so both must outlive out. out must not overlap in, since pieces are still
// read after the first results are written. After an error, out may be partly filled.
int32_t coupleAttributes(const RulAttr* in, int32_t count, char* buffer, int32_t bufferLength, RulAttr* out,
                         int32_t outCapacity) {
  if (count < 1) return 0;
  if (in == nullptr || out == nullptr || outCapacity < 0 || bufferLength < 0) return RUL_ERR_ARGUMENT;

  int32_t written = 0;
  int32_t first = 0;
  for (; first < count && !isCoupledPiece(in[first]); ++first) {
    if (written == outCapacity) return RUL_ERR_CAPACITY;
    out[written++] = in[first];
  }

  // From here on even a plain attribute counts as a piece: without a reference it parses as part
  // 0, next 0 and is copied as a chain of one.
  const int32_t pieceCount = count - first;
  std::vector<CouplingReference> references(static_cast<size_t>(pieceCount));
  for (int32_t i = 0; i < pieceCount; ++i) {
    const RulAttr& attr = in[first + i];
    if (const int32_t result = parseCoupling(attr.second, attr.secondLength, &references[i]); result < 0) return result;
  }

  std::vector<bool> taken(static_cast<size_t>(pieceCount), false);
  // Part numbers may repeat between chains: with two chains 0, 1 in sequence, the first head takes
  // the first piece 1 and the second head the other.
  auto takeFirst = [&](int32_t part) -> int32_t {
    for (int32_t i = 0; i < pieceCount; ++i) {
      if (!taken[i] && references[i].part == part) {
        taken[i] = true;
        return i;
      }
    }
    return -1;
  };

  int32_t bufferUsed = 0;
  for (int32_t head; (head = takeFirst(0)) >= 0;) {
    if (written == outCapacity) return RUL_ERR_CAPACITY;
    RulAttr& joined = out[written++];
    joined = in[first + head];
    if (references[head].next <= 0) continue;  // a chain of one piece stays as it is

    char* text = buffer + bufferUsed;
    int32_t length = 0;
    // Each piece is taken once, so the walk ends even when the numbers loop;
    // a missing piece ends it with an error.
    for (int32_t piece = head;;) {
      const int32_t partLength = references[piece].valueEnd;
      // The extra byte reserves room for the terminator; joining ab and cd uses 5 bytes.
      if (buffer == nullptr || static_cast<int64_t>(bufferUsed) + partLength + 1 > bufferLength)
        return RUL_ERR_TOO_LONG;
      std::memcpy(buffer + bufferUsed, in[first + piece].second, static_cast<size_t>(partLength));
      bufferUsed += partLength;
      length += partLength;
      if (references[piece].next <= 0) break;
      piece = takeFirst(references[piece].next);
      if (piece < 0) return RUL_ERR_UNCHAINED;
    }
    buffer[bufferUsed++] = '\0';
    joined.second = text;
    joined.secondLength = length;
  }
  // A piece still untaken was reached from no head.
  for (int32_t i = 0; i < pieceCount; ++i)
    if (!taken[i]) return RUL_ERR_UNCHAINED;
  return written;
}

}  // namespace rulomat
