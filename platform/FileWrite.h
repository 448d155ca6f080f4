#pragma once
// Writing whole buffers to an open file descriptor.
#include <cstddef>

namespace orvane::platform {

// Writes all `size` bytes to the open descriptor `fd`, going on after short
// writes and interrupted calls; false on the first real failure. Any thread.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace orvane::platform
