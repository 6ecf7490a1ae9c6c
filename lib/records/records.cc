/*
 * Maps relation texts to codes and codes to letters through the one table RelationLetters.
 */
#include "records/records.h"

namespace annals {

uint8_t RelationCode(std::string_view text) {
  // find would give 0, the code of "P", for an empty text.
  if (text.empty()) return kUnknownRelation;
  size_t at = RelationLetters.find(text);
  return at == std::string_view::npos ? kUnknownRelation
                                      : static_cast<uint8_t>(at);
}

char RelationLetter(uint8_t code) {
  return code < RelationLetters.size() ? RelationLetters[code] : '?';
}

}  // namespace annals
