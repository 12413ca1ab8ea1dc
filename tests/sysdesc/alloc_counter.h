#pragma once
// Tracks the blocks that the code under test takes with the non-throwing
// new (the form it uses for its buffers), so a test can tell that a call
// released all of them, and can make that form fail to test the no-memory
// paths. Allocations of the tests and fakes themselves are not counted.
long liveNothrowBlocks();
void failNothrowAllocations(bool fail);
