/* Counting malloc for the benchmark: every allocation of the process passes here
 * (the C++ operator new and stdio included) and is forwarded to glibc's own allocator. */

#include "bench_probe.h"

#include <errno.h>
#include <stddef.h>

extern void *__libc_malloc(size_t size);
extern void __libc_free(void *p);
extern void *__libc_calloc(size_t n, size_t size);
extern void *__libc_realloc(void *p, size_t size);
extern void *__libc_memalign(size_t alignment, size_t size);

int bench_alloc_armed = 0;
int bench_in_driver = 0;
uint64_t bench_allocs_ours = 0;
uint64_t bench_allocs_driver = 0;

static void count_one(void)
{
    if (!bench_alloc_armed)
        return;
    if (bench_in_driver)
        ++bench_allocs_driver;
    else
        ++bench_allocs_ours;
}

void *malloc(size_t size)
{
    count_one();
    return __libc_malloc(size);
}

void free(void *p)
{
    __libc_free(p);
}

void *calloc(size_t n, size_t size)
{
    count_one();
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t size)
{
    if (size != 0)
        count_one();
    return __libc_realloc(p, size);
}

void *memalign(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p;
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    count_one();
    p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
