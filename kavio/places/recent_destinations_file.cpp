/*
 * Turns the bytes of the recent list into texts and back, and keeps that list in order in memory.
 * Parsing gives either every text or nothing, so one bad length discards the whole list. A new
 * destination has to be fitted before it is recorded: recording compares exact bytes, and an
 * unshortened text would not match its shortened stored copy. The functions share no state; the
 * list passes from one to the next.
 */
#include "places/recent_destinations_file.h"

#include <algorithm>
#include <cstdint>

#include "frame/utility.h"

namespace kavio {
namespace {

constexpr size_t kWordBytes = 4;
// The count follows the eleven lengths, at byte 44, so the texts begin at byte 48.
constexpr size_t kCountOffset = kRecentDestinationSlots * kWordBytes;
constexpr char16_t kFieldSeparator = u'!';

uint32_t ReadWord(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
  // higher bytes.
  for (size_t i = kWordBytes; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

void AppendWord(std::string& bytes, uint32_t value) {
  for (size_t i = 0; i < kWordBytes; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Field `index` of a '!'-separated text; "" when the text has fewer fields.
CString Field(const CString& text, int index) {
  int start = 0;
  for (int i = 0; i < index; ++i) {
    start = text.Find(kFieldSeparator, start);
    if (start < 0) return CString();
    ++start;
  }
  const int end = text.Find(kFieldSeparator, start);
  return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

}  // namespace

std::optional<RecentDestinations> ParseRecentDestinations(std::string_view bytes) {
  if (bytes.size() < kRecentHeaderBytes) return std::nullopt;
  const uint32_t count = ReadWord(bytes, kCountOffset);
  if (count == 0 || count > kRecentDestinationSlots) return std::nullopt;
  RecentDestinations texts;
  size_t offset = kRecentHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = ReadWord(bytes, i * kWordBytes);
    // `offset` never passes the end, so the subtraction cannot wrap; adding `length` to `offset`
    // is avoided for the same reason.
    if (length > kRecentTextMaxBytes || length > bytes.size() - offset) return std::nullopt;
    const std::string_view text = bytes.substr(offset, length);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    texts.emplace_back(text);
    offset += length;
  }
  return texts;
}

std::string SerializeRecentDestinations(const RecentDestinations& texts) {
  std::string bytes;
  for (size_t i = 0; i < kRecentDestinationSlots; ++i)
    AppendWord(bytes, i < texts.size() ? static_cast<uint32_t>(texts[i].size()) : 0);
  // An empty list writes count 0, which the parser rejects.
  AppendWord(bytes, static_cast<uint32_t>(texts.size()));
  for (const std::string& text : texts) bytes += text;
  return bytes;
}

bool RecordRecentDestination(RecentDestinations& texts, const std::string& text) {
  // A hand-edited file may hold a text twice; the later copy is the one that moves.
  const auto last = std::find(texts.rbegin(), texts.rend(), text);
  if (last == texts.rend()) {
    texts.insert(texts.begin(), text);
    if (texts.size() > kRecentDestinationSlots) texts.resize(kRecentDestinationSlots);
    return true;
  }
  // A reverse iterator's base is one past its element, hence the step back.
  const auto stored = std::prev(last.base());
  if (stored == texts.begin()) return false;
  // Moves one text and keeps the others in order: A, B, C with C chosen becomes C, A, B.
  std::rotate(texts.begin(), stored, std::next(stored));
  return true;
}

std::optional<std::string> FitRecentDestination(const CString& text) {
  const std::string whole = WideToNarrowString(text.str());
  if (whole.size() <= kRecentTextMaxBytes) return whole;
  const int firstEnd = text.Find(kFieldSeparator);
  if (firstEnd < 0) return std::nullopt;  // the text is its point alone
  // `rest` keeps its leading '!', so joining needs no separator. With 30 bytes here, the first
  // field may use 97.
  const std::string rest = WideToNarrowString(text.Mid(firstEnd).str());
  if (rest.size() > kRecentTextMaxBytes) return std::nullopt;
  // Whole characters only, so that a two-byte character is never cut in half.
  const CString firstField = text.Left(firstEnd);
  std::string first;
  for (char16_t ch : firstField.str()) {
    const std::string bytes = WideToNarrowString(std::u16string_view(&ch, 1));
    // Stopping at the first character that does not fit keeps a true prefix.
    if (first.size() + bytes.size() + rest.size() > kRecentTextMaxBytes) break;
    first += bytes;
  }
  return first + rest;
}

CString RecentDestinationRow(const CString& text) {
  const CString first = Field(text, 0), second = Field(text, 1), third = Field(text, 2);
  CString row = first;
  // "PIHATIE!LEHTOLA!12!!" gives "PIHATIE, LEHTOLA" here, then "12 PIHATIE, LEHTOLA".
  if (!second.IsEmpty()) row += (first.IsEmpty() ? u"" : u", ") + second;
  return third.IsEmpty() ? row : third + u" " + row;
}

}  // namespace kavio
