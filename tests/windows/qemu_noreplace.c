/* Preloaded into Wine's processes when scripts/windows-tests.sh runs 32-bit
 * Wine through qemu's user-mode emulator. qemu 7.2 takes an mmap with
 * MAP_FIXED_NOREPLACE as a mere hint and maps elsewhere when the address is
 * taken; Wine relies on the kernel's answer (EEXIST, nothing mapped) and
 * otherwise fails to map its shared user data ("virtual_alloc_first_teb ...
 * c0000018"). This gives it that answer. Built for i386 and x86-64 and
 * named as DIR/$LIB/libqemu_noreplace.so, so each Wine process loads its own.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

typedef void* (*mmap_fn)(void*, size_t, int, int, int, off_t);
typedef void* (*mmap64_fn)(void*, size_t, int, int, int, off64_t);

/* A mapping that did not land where it had to is undone, as the kernel would
 * never have made it. */
static void* kernel_answer(void* want, void* got, size_t length, int flags) {
  if (!(flags & MAP_FIXED_NOREPLACE) || got == MAP_FAILED || got == want) return got;
  munmap(got, length);
  errno = EEXIST;
  return MAP_FAILED;
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  static mmap_fn real;
  if (!real) real = (mmap_fn)dlsym(RTLD_NEXT, "mmap");
  return kernel_answer(addr, real(addr, length, prot, flags, fd, offset), length, flags);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset) {
  static mmap64_fn real;
  if (!real) real = (mmap64_fn)dlsym(RTLD_NEXT, "mmap64");
  return kernel_answer(addr, real(addr, length, prot, flags, fd, offset), length, flags);
}
