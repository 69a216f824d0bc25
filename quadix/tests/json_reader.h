// A small JSON reader for test fixtures: objects, arrays, strings without
// unicode escapes, integers, null and booleans. Throws std::runtime_error on
// anything else.
#ifndef QUADIX_TESTS_JSON_READER_H
#define QUADIX_TESTS_JSON_READER_H

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace json {

// `kind` says which of the other fields holds data; the rest keep their defaults. A fresh Value is
// null, so the parser only fills in what it finds.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  int64_t number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;

  bool IsNull() const { return kind == Kind::kNull; }
  // A wrong kind and an absent key both throw, so a misspelled fixture name stops the test instead
  // of reading as null.
  const Value& operator[](const std::string& key) const {
    const auto it = members.find(key);
    if (kind != Kind::kObject || it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
  // `at()` checks the bound. On anything but an array `items` is empty, so every index throws.
  const Value& operator[](size_t index) const { return items.at(index); }
  int64_t Int() const {
    if (kind != Kind::kNumber) throw std::runtime_error("not a number");
    return number;
  }
};

class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}

  Value Parse() {
    Value value = ParseValue();
    SkipSpace();
    // Only whitespace may follow the value: "1 2" stops here at the 2.
    if (at_ != text_.size()) Fail("trailing text");
    return value;
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw std::runtime_error(std::string("json: ") + what + " at " + std::to_string(at_));
  }
  void SkipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Skips whitespace first, even when the character then doesn't match; callers rely on that
  // between tokens.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail("unexpected character");
  }
  bool TakeWord(const char* word) {
    const std::string w(word);
    // `compare` cuts the range at the end of the text, so a word that is only partly there is
    // unequal rather than an error.
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  std::string ParseString() {
    Expect('"');
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) Fail("bad escape");
        c = text_[at_++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
        else if (c != '"' && c != '\\' && c != '/')
          Fail("unsupported escape");
      }
      out.push_back(c);
    }
    // The loop also stops at the end of the text, so this is where an unterminated string fails.
    Expect('"');
    return out;
  }

  Value ParseValue() {
    SkipSpace();
    if (at_ >= text_.size()) Fail("unexpected end");
    Value value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = Value::Kind::kObject;
      // The empty object is handled apart because the loop demands a key after '{' and after each
      // comma. That also rejects a trailing comma.
      if (Take('}')) return value;
      do {
        std::string key = ParseString();
        Expect(':');
        // A repeated key overwrites the earlier value.
        value.members[key] = ParseValue();
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      value.kind = Value::Kind::kArray;
      if (Take(']')) return value;
      do {
        value.items.push_back(ParseValue());
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.kind = Value::Kind::kString;
      value.text = ParseString();
    } else if (TakeWord("null")) {
      value.kind = Value::Kind::kNull;
    } else if (TakeWord("true") || TakeWord("false")) {
      value.kind = Value::Kind::kBool;
      // `at_` is now just past the word. Both words end in 'e', but the letter before it is 'u' in
      // "true" and 's' in "false".
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      size_t used = 0;
      value.kind = Value::Kind::kNumber;
      // `used` receives the number of characters converted. The 32-character window avoids copying
      // the rest of the text for each number, and an int64_t needs at most 20.
      value.number = std::stoll(text_.substr(at_, 32), &used);
      at_ += used;
      // `stoll` stops quietly at the point in "1.5" and returns 1, so the next character has to be
      // checked.
      if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
        Fail("fractional numbers are not supported");
      }
    } else {
      Fail("unexpected character");
    }
    return value;
  }

  std::string text_;
  size_t at_ = 0;
};

// Parses a whole file.
inline Value ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return Reader(text.str()).Parse();
}

}  // namespace json

#endif  // QUADIX_TESTS_JSON_READER_H
