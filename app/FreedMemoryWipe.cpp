// Every heap block the process frees is overwritten before the heap takes it
// back. The heap keeps freed memory for reuse (HeapPolicy.h), and much of
// what a session frees held a secret: the password box's and the value box's
// strings, the deciphered file text, the records' values, the hashes and keys
// of the library's calls. Wiping each owner would leave out every copy made
// inside Qt and the standard library; wiping at the one place all of them go
// through leaves none out.
//
// This file's free and realloc stand in for the C library's for the whole
// process (the program's own definitions come first in symbol lookup, for
// the shared libraries and the database library loaded at run time too) and
// hand the wiped block on to the C library's own. glibc's M_PERTURB would not
// do: it skips the blocks of the per-thread cache, which are the small ones
// that hold passwords.
//
// Built only into the program, its benchmarks and the tests that check it;
// not under the sanitizers, whose own allocator this would bypass.
#include <errno.h>
#include <malloc.h>
#include <string.h>

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_realloc(void* block, std::size_t size);
}

extern "C" void free(void* block) noexcept {
    if (!block) return;
    ::explicit_bzero(block, ::malloc_usable_size(block));
    __libc_free(block);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept {
    if (!block) return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t usable = ::malloc_usable_size(block);
    if (size <= usable) {
        // Shrinking in place gives the tail back to the heap.
        ::explicit_bzero(static_cast<char*>(block) + size, usable - size);
        return __libc_realloc(block, size);
    }
    // Growing may move the block, and the C library would free the old one
    // unwiped: the move is made here.
    void* moved = __libc_malloc(size);
    if (!moved) return nullptr;
    ::memcpy(moved, block, usable);
    free(block);
    return moved;
}

extern "C" void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}
