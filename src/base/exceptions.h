// Exception classes of the program. Every failure is an exception raised where it is
// detected; only the top of a command (the window's error box, the CLI's main) catches.
#pragma once

#include <stdexcept>
#include <string>

// Base of every exception the program raises itself.
class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failing disk operation. ErrorCode follows the classic I/O error numbers for the
// errors that have their own text (2, 5, 100, 112) and is the system's errno otherwise.
class EInOutError : public Exception {
  public:
    EInOutError(int code, const std::string& message) : Exception(message), ErrorCode(code) {}
    int ErrorCode;
};

// The allocator could not satisfy a request (or a size does not fit the 32-bit fields).
class EOutOfMemory : public Exception {
  public:
    EOutOfMemory() : Exception("Out of memory") {}

  protected:
    explicit EOutOfMemory(const std::string& message) : Exception(message) {}
};

// A size beyond what the program's 32-bit sizes and fields can hold, which no amount of
// memory would change: a file too large to read, a level too large to save. The message
// says which size and the limit.
class ETooLarge : public EOutOfMemory {
  public:
    explicit ETooLarge(const std::string& message) : EOutOfMemory(message) {}
};

// Text that is not a 32-bit decimal integer.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// A sound slot operation refused because the level does not allow it (a slot or sample
// that does not exist, a level layout that carries no samples, a full entry).
class ESoundError : public Exception {
  public:
    using Exception::Exception;
};
