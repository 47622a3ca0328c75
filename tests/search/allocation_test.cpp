// The search and the move generators must not allocate: every node works in fixed storage.
// This binary replaces the global allocation functions to count the calls made while armed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "board/perft.h"
#include "fake_hooks.h"
#include "search/search.h"

namespace {

bool armed = false;
long allocations = 0;

void* counted_allocation(std::size_t size) {
    if (armed) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (armed) ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (armed) ++allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace quellark {
namespace {

char last_line[1024];
int emitted = 0;

// Keeps the line in fixed storage, so that the reporting itself allocates nothing here.
void keep_line(const char* line) {
    std::strncpy(last_line, line, sizeof last_line - 1);
    ++emitted;
}

TEST(Allocation, PerftAndSearchAllocateNothing) {
    fake::install();
    hooks.emit = keep_line;
    Position pos = fake::position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");

    allocations = 0;
    armed = true;
    const std::uint64_t leaves = perft(pos, 3);
    think(pos, 4);
    armed = false;

    EXPECT_EQ(leaves, 97862u);
    EXPECT_EQ(emitted, 5);
    EXPECT_GT(fake::polls, 0) << "the search should have polled at least once";
    EXPECT_EQ(std::strncmp(last_line, "bestmove ", 9), 0) << last_line;
    EXPECT_EQ(allocations, 0);

    // The counter works: an allocation while armed is seen.
    armed = true;
    delete new int(1);
    armed = false;
    EXPECT_EQ(allocations, 1);
}

}  // namespace
}  // namespace quellark
