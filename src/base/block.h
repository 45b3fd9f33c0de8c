// An owned block of bytes of a stated length. Growth goes through realloc, which moves
// large blocks by remapping pages instead of copying them, so growing a block step by
// step (the memory file, decompression output) stays cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

class Block {
  public:
    Block() = default;
    // A block of n zero bytes.
    explicit Block(std::size_t n) { resize(n); }
    Block(const std::uint8_t* p, std::size_t n) {
        ResizeUninit(n);
        if (n) std::memcpy(data_, p, n);
    }
    explicit Block(std::span<const std::uint8_t> s) : Block(s.data(), s.size()) {}
    Block(const Block& o) : Block(o.data_, o.size_) {}
    Block(Block&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
    Block& operator=(const Block& o) {
        if (this != &o) *this = Block(o);
        return *this;
    }
    Block& operator=(Block&& o) noexcept {
        if (this != &o) {
            std::free(data_);
            data_ = o.data_, size_ = o.size_;
            o.data_ = nullptr, o.size_ = 0;
        }
        return *this;
    }
    ~Block() { std::free(data_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

    // Changes the length keeping the contents; new bytes are zero.
    void resize(std::size_t n) {
        std::size_t old = size_;
        ResizeUninit(n);
        if (n > old) std::memset(data_ + old, 0, n - old);
    }
    // Changes the length keeping the contents; new bytes are left unset, for callers that
    // overwrite them at once. Throws EOutOfMemory when the allocator refuses.
    void ResizeUninit(std::size_t n);
    void clear() { *this = Block(); }

    friend bool operator==(const Block& a, const Block& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
    }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};
