#ifndef RECORDS_RECORDS_H_
#define RECORDS_RECORDS_H_

// The three records of a game's history: one race in one turn, one planet
// in one turn, one ship type. Every reader fills them and every writer and
// the listing take their values from them; a program owns one of each kind
// and streams a history through it, one record at a time. The turn number
// travels beside the records, in the `Turn` of each history object.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/numbers.h"

namespace annals {

// A length byte and up to 255 characters, held in place (no allocation).
class ShortString {
 public:
  static constexpr size_t kMaxLength = 255;
  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit
  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  // Keeps the first 255 characters of `text`.
  void Assign(std::string_view text) {
    size_t n = text.size() < kMaxLength ? text.size() : kMaxLength;
    if (n > 0) std::memcpy(chars_, text.data(), n);
    length_ = static_cast<uint8_t>(n);
  }
  void Assign(const char* data, size_t size) {
    Assign(std::string_view(data, size));
  }
  void Clear() { length_ = 0; }
  std::string_view View() const { return {chars_, length_}; }
  operator std::string_view() const { return View(); }  // NOLINT: implicit
  std::string Str() const { return std::string(View()); }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_; }
  // Room for writing in place; set the length after.
  char* MutableData() { return chars_; }
  void SetLength(size_t n) { length_ = static_cast<uint8_t>(n); }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.View() == b.View();
  }
  friend bool operator==(const ShortString& a, std::string_view b) {
    return a.View() == b;
  }

 private:
  uint8_t length_ = 0;
  char chars_[kMaxLength];
};

struct RaceRecord {
  ShortString Name;
  ExtendedReal Drive = 0;
  ExtendedReal Weapons = 0;
  ExtendedReal Shields = 0;
  ExtendedReal Cargo = 0;
  ExtendedReal Population = 0;
  ExtendedReal Industry = 0;
  int16_t Planets = 0;
  uint8_t Relations = 0;  // position of the letter in RelationLetters
  ExtendedReal Votes = 0;
  bool Full = false;
};

struct PlanetRecord {
  int16_t ID = 0;  // -1 where the source has no numbers
  ExtendedReal X = 0;
  ExtendedReal Y = 0;
  ShortString Name;
  ExtendedReal Size = 0;
  ExtendedReal Population = 0;
  ExtendedReal Industry = 0;
  ExtendedReal Resources = 0;
  ShortString Producing;
  ExtendedReal Capital = 0;
  ExtendedReal Materials = 0;
  ExtendedReal Colonists = 0;
  ShortString Owner;  // empty for an uninhabited planet
};

struct ShipTypeRecord {
  ShortString Owner;
  ShortString Name;
  ExtendedReal Drive = 0;
  int16_t Attacks = 0;
  ExtendedReal Weapons = 0;
  ExtendedReal Shields = 0;
  ExtendedReal Cargo = 0;
};

// Relation letters indexed by the `Relations` code: 0 "P", 1 "W", 2 "-".
inline constexpr std::string_view RelationLetters = "PW-";
// The code of a text not found in RelationLetters.
inline constexpr uint8_t kUnknownRelation = 255;

// The code of a relation text: the position of its first occurrence as a
// substring of "PW-", or 255 (the empty text included).
uint8_t RelationCode(std::string_view text);

// The letter written for a code; "?" for a code outside 0..2.
char RelationLetter(uint8_t code);

// The owner word of the Communicator file and the reports for an empty
// `Owner`.
inline constexpr std::string_view kUninhabited = "Uninhabited";

}  // namespace annals

#endif  // RECORDS_RECORDS_H_
