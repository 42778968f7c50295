#include "common/progress.h"

Progress& Progress::none() {
  static Progress silent;
  return silent;
}
