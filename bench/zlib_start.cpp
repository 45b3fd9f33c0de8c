// The smallest C++ program that links zlib: the yardstick for how fast a command-line
// program of this kind can start and end.
#include <zlib.h>

#include <iostream>

int main() {
    std::cout << "zlib " << zlibVersion() << '\n';
    return 0;
}
