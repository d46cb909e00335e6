/*
 * Turns code addresses into demangled function names. The constructor finds where the executable
 * was loaded, through dladdr on a local function, maps /proc/self/exe, and collects every function
 * symbol with a nonzero address and size from its ELF64 symbol tables, sorted by start. nameOf
 * searches that table for addresses in the same loaded object, after removing the load bias, and
 * uses dladdr's exported symbol name for any other object. Both paths return the raw name when
 * demangling fails.
 */
#include "StackSymbols.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Names that are not C++-mangled, such as C functions, make status nonzero and come back
    // unchanged.
    std::string demangle (const char* mangled)
    {
        int status = 0;
        char* text = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);

        if (status != 0 || text == nullptr)
            return mangled;

        std::string result (text);
        // __cxa_demangle allocates the text with malloc, so it is freed once copied into the
        // string.
        std::free (text);
        return result;
    }

    // Exists only to give dladdr an address that lies inside the object this code is linked into.
    void anchor() {}
}

StackSymbols::StackSymbols()
{
    Dl_info self {};

    // On failure the table stays empty and loadBase stays zero, so nameOf names executable
    // addresses only through dladdr.
    if (dladdr (reinterpret_cast<const void*> (&anchor), &self) == 0)
        return;

    loadBase = reinterpret_cast<std::uintptr_t> (self.dli_fbase);

    const int file = open ("/proc/self/exe", O_RDONLY);

    if (file < 0)
        return;

    struct stat info {};
    fstat (file, &info);
    // Closing the descriptor right after is harmless, because a mapping outlives the descriptor it
    // was made from.
    auto* image = static_cast<const unsigned char*> (mmap (nullptr, (size_t) info.st_size, PROT_READ, MAP_PRIVATE, file, 0));
    close (file);

    if (image == MAP_FAILED)
        return;

    const auto& header = *reinterpret_cast<const Elf64_Ehdr*> (image);

    // A position-independent executable's symbols count from where it was loaded; a fixed one's are absolute.
    symbolBias = header.e_type == ET_DYN ? loadBase : 0;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (image + header.e_shoff);

    for (int i = 0; i < header.e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;

        const auto* table = reinterpret_cast<const Elf64_Sym*> (image + sections[i].sh_offset);
        // A symbol table's sh_link gives the index of the section holding its names.
        const auto* names = reinterpret_cast<const char*> (image + sections[sections[i].sh_link].sh_offset);
        const auto numSymbols = sections[i].sh_size / sizeof (Elf64_Sym);

        for (size_t s = 0; s < numSymbols; ++s)
            if (ELF64_ST_TYPE (table[s].st_info) == STT_FUNC && table[s].st_value != 0 && table[s].st_size != 0)
                symbols.push_back ({ table[s].st_value, table[s].st_value + table[s].st_size, names + table[s].st_name });
    }

    munmap (const_cast<unsigned char*> (image), (size_t) info.st_size);
    // Sorting by start is what lets nameOf use a binary search.
    std::sort (symbols.begin(), symbols.end(), [] (const Symbol& a, const Symbol& b) { return a.start < b.start; });
}

std::string StackSymbols::nameOf (const void* address) const
{
    Dl_info info {};

    if (dladdr (address, &info) == 0)
        return {};

    if (reinterpret_cast<std::uintptr_t> (info.dli_fbase) == loadBase)
    {
        // A return address: the call lies just before it, and may be the function's last instruction.
        const auto offset = reinterpret_cast<std::uintptr_t> (address) - symbolBias - 1;
        // upper_bound gives the first symbol starting after the offset, so the one before it is
        // the only one that can contain it.
        auto it = std::upper_bound (symbols.begin(), symbols.end(), offset,
                                    [] (std::uintptr_t value, const Symbol& s) { return value < s.start; });

        // An offset past that symbol's end falls in a gap between functions and gets no name.
        if (it != symbols.begin() && offset < (--it)->end)
            return demangle (it->mangled.c_str());

        return {};
    }

    // dli_sname can be null when no exported symbol covers the address.
    return info.dli_sname != nullptr ? demangle (info.dli_sname) : std::string();
}
