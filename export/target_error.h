#ifndef EXPORT_TARGET_ERROR_H_
#define EXPORT_TARGET_ERROR_H_

#include <string>

namespace annals {

// A target that cannot be written: thrown by the writers of annexport's
// targets, so that it is never taken for a fault of the source.
struct TargetError {
  std::string line;  // "Cannot write out.csv: ..."
};

}  // namespace annals

#endif  // EXPORT_TARGET_ERROR_H_
