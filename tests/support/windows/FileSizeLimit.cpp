#include "tests/support/FileSizeLimit.h"

namespace testsupport {

// Windows limits no file's size per process: writes go on as before.
FileSizeLimit::FileSizeLimit(std::size_t) {}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace testsupport
