/*
 * Implements the two-buffer handoff. The write index and the read index each alternate 0, 1, 0 as
 * frames are put and released.
 */
#include "ui/BackBuffers.h"

#include <algorithm>

namespace orvane {

BackBuffers::BackBuffers(std::size_t pixelCount) : m_pixelCount(pixelCount) {
  for (auto& buffer : m_buffers) buffer.assign(pixelCount, 0xFFFFFF);
  for (auto& flag : m_ready) flag.store(0);
}

bool BackBuffers::CanWrite() const { return m_ready[m_writeIndex.load()].load() == 0; }

void BackBuffers::Put(const std::uint32_t* frame) {
  const int index = m_writeIndex.load();
  std::copy(frame, frame + m_pixelCount, m_buffers[index].begin());
  m_writeIndex.store(index ^ 1);
  // The ready flag is set only after the copy, so the consumer never sees a half-written buffer as
  // ready.
  m_ready[index].store(1);
}

bool BackBuffers::HasFrame() const { return m_ready[m_readIndex.load()].load() == 1; }

const std::uint32_t* BackBuffers::Front() const { return m_buffers[m_readIndex.load()].data(); }

void BackBuffers::Release() {
  const int index = m_readIndex.load();
  m_readIndex.store(index ^ 1);
  // The flag is cleared last, so the producer reuses the buffer only after the read index has
  // moved on.
  m_ready[index].store(0);
}

}  // namespace orvane
