#pragma once
// Two frame buffers that hand the install animation's frames from the
// animation thread (producer) to the paint thread (consumer) without a lock.
// Each buffer has a ready flag: the producer fills the buffer at its write
// index only while that flag is 0 and sets it once the copy is complete; the
// consumer shows the buffer at its read index only while that flag is 1 and
// clears it after copying. With both flags set the producer waits.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace orvane {

class BackBuffers {
 public:
  // Two buffers of `pixelCount` pixels, white, both free.
  explicit BackBuffers(std::size_t pixelCount);

  // --- producer (animation thread)
  // Whether the buffer at the write index is free.
  bool CanWrite() const;
  // Copies `frame` into the buffer at the write index, flips the write index
  // and marks the filled buffer ready. Call only when CanWrite().
  void Put(const std::uint32_t* frame);

  // --- consumer (paint thread)
  // Whether the buffer at the read index holds a frame to show.
  bool HasFrame() const;
  // The buffer at the read index (valid while HasFrame()).
  const std::uint32_t* Front() const;
  // Flips the read index and frees the buffer just shown.
  void Release();

  // Ready flag of buffer 0 or 1 (tests).
  bool Ready(int index) const { return m_ready[index].load() == 1; }

 private:
  std::size_t m_pixelCount;
  std::array<std::vector<std::uint32_t>, 2> m_buffers;
  std::array<std::atomic<int>, 2> m_ready{};
  std::atomic<int> m_writeIndex{0};
  std::atomic<int> m_readIndex{0};
};

}  // namespace orvane
