// Bytes that several owners hold at once. A copy shares the bytes instead of copying
// them, and the bytes never change once made: a different content is a new SharedBlock.
// The level keeps its samples this way, so that a work copy of its sound set or an undo
// step that still needs a sample costs no sample bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/block.h"

class SharedBlock {
  public:
    SharedBlock() = default;
    // Takes the block's bytes over (no copy).
    SharedBlock(Block b) : b_(b.empty() ? nullptr : std::make_shared<const Block>(std::move(b))) {}

    const std::uint8_t* data() const { return b_ ? b_->data() : nullptr; }
    std::size_t size() const { return b_ ? b_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size(); }
    std::span<const std::uint8_t> span() const { return {data(), size()}; }
    // The bytes as a block, for code that reads blocks.
    const Block& block() const { return b_ ? *b_ : Empty(); }
    operator const Block&() const { return block(); }

    // True when both hold the very same bytes, not merely equal ones.
    bool SameBytes(const SharedBlock& o) const { return b_ == o.b_ || (empty() && o.empty()); }

    friend bool operator==(const SharedBlock& a, const SharedBlock& b) {
        return a.SameBytes(b) || a.block() == b.block();
    }
    friend bool operator==(const SharedBlock& a, const Block& b) { return a.block() == b; }

  private:
    static const Block& Empty() {
        static const Block empty;
        return empty;
    }
    std::shared_ptr<const Block> b_;
};
