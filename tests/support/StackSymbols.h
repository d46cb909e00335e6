#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The function names of code addresses, for reading call stacks. The executable's own functions are named
// from its symbol table, so hidden and file-local ones (most of the framework's, built with hidden
// visibility, and every anonymous namespace) are named too; shared libraries' from their exported symbols.
class StackSymbols
{
public:
    StackSymbols();

    // Demangled; empty when the address lies in no known function.
    std::string nameOf (const void* address) const;

private:
    struct Symbol
    {
        std::uintptr_t start = 0, end = 0;
        std::string mangled;
    };

    std::vector<Symbol> symbols;    // by start address
    std::uintptr_t loadBase = 0, symbolBias = 0;
};
