// Counts heap allocations (operator new) across the test program, so a test can show that a
// stretch of frames makes none. Sanitizer builds keep their own allocator (replacing it would
// break their new/delete pairing checks): there the count never moves, and counted() says so.
#pragma once

namespace test_support {

long allocations();
// Whether allocations() really counts in this build (it moves when something is allocated).
bool allocationsCounted();

}  // namespace test_support
