#pragma once

// How many of `wanted` threads more the process's limit of address space
// (RLIMIT_AS, `ulimit -v`) leaves room for, each with its stack and a heap of
// its own, when half of the room left stays with the rest of the program;
// `wanted` when there is no such limit.
int ThreadsWithRoom(int wanted);
