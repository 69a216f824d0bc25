// A small JSON reader for the golden fixtures: objects, arrays, strings
// (with \u escapes below 0x100), numbers, true, false and null.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace jsonlite {

// Turns a whole JSON text into a tree of Value nodes by recursive descent, throwing when a token
// is not the one it needs. One node type serves each kind of value: kind tells which member holds
// the data, and the others keep their defaults. The free function parse() builds a Parser, whose
// value() calls itself for nested values, while peek() skips the white space ahead of a token.
struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> fields;

  bool isNull() const { return kind == kNull; }
  // A value that is not an object throws here too, because its fields are empty.
  const Value& operator[](const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) throw std::runtime_error("missing field " + key);
    return it->second;
  }
  const Value& operator[](size_t i) const { return items.at(i); }
  // Scalars have no fields, so they give 0.
  size_t size() const { return kind == kArray ? items.size() : fields.size(); }
  int64_t i64() const { return static_cast<int64_t>(number); }
  // Going through int64_t lets a negative number wrap, so -1 gives 0xffffffff; converting a
  // negative double straight to uint32_t would be undefined.
  uint32_t u32() const { return static_cast<uint32_t>(static_cast<int64_t>(number)); }
  int32_t i32() const { return static_cast<int32_t>(static_cast<int64_t>(number)); }
};

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}
  Value parse() {
    Value v = value();
    space();
    if (pos_ != s_.size()) throw std::runtime_error("trailing bytes");
    return v;
  }

 private:
  void space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    space();
    if (pos_ >= s_.size()) throw std::runtime_error("unexpected end");
    return s_[pos_];
  }
  void expect(char c) {
    if (peek() != c) throw std::runtime_error(std::string("expected ") + c);
    ++pos_;
  }
  // Moves pos_ only on a match, so value() can try several words at the same place.
  bool word(const char* w) {
    const std::string t(w);
    if (s_.compare(pos_, t.size(), t) != 0) return false;
    pos_ += t.size();
    return true;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      c = s_[pos_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(pos_, 4), nullptr, 16));
          pos_ += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else {  // UTF-8 of a code point below 0x800
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
          }
          break;
        }
        default: out += c;
      }
    }
    ++pos_;
    return out;
  }
  Value value() {
    Value v;
    const char c = peek();
    if (c == '{') {
      v.kind = Value::kObject;
      ++pos_;
      if (peek() == '}') return ++pos_, v;
      for (;;) {
        std::string key = string();
        expect(':');
        // A repeated key keeps its last value.
        v.fields[key] = value();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Value::kArray;
      ++pos_;
      if (peek() == ']') return ++pos_, v;
      for (;;) {
        v.items.push_back(value());
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Value::kString;
      v.text = string();
      return v;
    }
    if (word("true")) return v.kind = Value::kBool, v.boolean = true, v;
    if (word("false")) return v.kind = Value::kBool, v;
    if (word("null")) return v;
    size_t used = 0;
    v.kind = Value::kNumber;
    // stod stores the number of characters it took in used, and throws std::invalid_argument if no
    // number starts here. A comma before a closing bracket ends that way.
    v.number = std::stod(s_.substr(pos_, 40), &used);
    pos_ += used;
    return v;
  }
  // Held by reference, so the text must outlive the parser.
  const std::string& s_;
  size_t pos_ = 0;
};

inline Value parse(const std::string& text) { return Parser(text).parse(); }

}  // namespace jsonlite
