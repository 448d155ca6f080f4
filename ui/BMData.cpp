/*
 * Loads a bitmap resource and copies its pixels with the top byte masked off; a failed load leaves
 * the object empty.
 */
#include "ui/BMData.h"

namespace orvane {

bool BMData::LoadFromResource(int id) {
  m_bitmap = nullptr;
  m_width = 0;
  m_height = 0;
  m_pixels.clear();
  const platform::Bitmap* bitmap = platform::LoadBitmapResource(id);
  if (bitmap == nullptr || bitmap->Empty()) return false;
  m_pixels.resize(static_cast<std::size_t>(bitmap->width) * bitmap->height);
  // If the resource holds fewer pixels than width times height, the remaining ones stay 0.
  for (std::size_t i = 0; i < m_pixels.size() && i < bitmap->pixels.size(); ++i) {
    m_pixels[i] = bitmap->pixels[i] & 0x00FFFFFF;
  }
  m_bitmap = bitmap;
  m_width = bitmap->width;
  m_height = bitmap->height;
  return true;
}

}  // namespace orvane
