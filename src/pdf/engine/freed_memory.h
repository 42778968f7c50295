#pragma once
// The allocator's side of the end of a job: pages the job freed go back to the system.

namespace freed_memory {

// Returns the pages of memory freed so far to the system. Called once a job's documents are
// closed, so a session of large jobs keeps no more than one job's memory; within a job freed
// pages stay with the allocator for the job's next allocation.
void release();

}  // namespace freed_memory
