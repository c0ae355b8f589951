#pragma once

#include <cstddef>

// How many files this process may hold open at once (the soft limit); a
// modest figure when the system does not say.
std::size_t OpenFileLimit();

// How many more it may open now: the limit less the descriptors it holds.
std::size_t FreeFileDescriptors();

// Grows the process's table of descriptors so that `count` more than it holds
// now fit, within the limit. The kernel grows the table as descriptors are
// opened, and each time it does while several threads share it, every open
// of every thread waits for it; a read about to open many from many threads
// pays that once, before they start.
void ReserveFileDescriptors(std::size_t count);

// Descriptors that a read in the window leaves free for the window itself:
// Qt starts up to eight threads to paint while the read runs, each with a
// GLib wake-up of its own, and the X connection takes one more for each
// shared-memory picture it is handed; short of them, the window hangs
// waiting for the X server or GLib ends the program.
constexpr std::size_t kWindowDescriptorReserve = 12;

// The least the window program can run with: what Qt holds once the window
// is up (the standard three, the X connection, the GLib wake-ups of the main
// thread, the X reader and the bus, the icon cache, the mount table: about
// twelve), the reserve above and the three that the least read holds.
constexpr std::size_t kWindowLeastDescriptors = 24;

// What a read may hold at once so that `reserve` stay free for the rest of
// the process: the read's top and half of those free beyond the reserve.
std::size_t ReadDescriptorBudget(std::size_t reserve);
