#pragma once
#include <cstdint>

// The private clipboard format that carries a whole layer (its own serialisation) between
// copies of the program. The application registers the name at start-up and hands the number
// over; 0 (the start) keeps the format off: it is then neither written nor read.
inline constexpr char kLayerClipboardFormatName[] = "ZO25RedivIviduvovoRevuzi";
void SetLayerClipboardFormat(uint32_t format);
uint32_t GetLayerClipboardFormat();

// Deletes what a clipboard step owns and clears the pointer, so that no later step can use it.
template <typename T>
void ReleaseOwnedObject(T*& object) {
  delete object;
  object = nullptr;
}
