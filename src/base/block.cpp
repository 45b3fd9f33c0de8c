/*
 * Sets a Block's length through realloc, freeing the bytes at zero and throwing EOutOfMemory on
 * failure.
 */
#include "base/block.h"

#include "base/exceptions.h"

void Block::ResizeUninit(std::size_t n) {
    if (n == size_) return;
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        return;
    }
    auto* p = static_cast<std::uint8_t*>(std::realloc(data_, n));
    // A failed realloc leaves the old bytes in place, so data_ and size_ stay valid.
    if (p == nullptr) throw EOutOfMemory();
    data_ = p;
    size_ = n;
}
