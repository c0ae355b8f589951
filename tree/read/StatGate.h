#pragma once

#include <cstddef>
#include <semaphore>

// How many threads of a read stat entries at once. Each entry new to the
// kernel costs it a dentry and an inode, which go on lists shared under one
// lock: past a handful of threads a stat takes more processor time, spent
// spinning, and no less wall time. Listing a directory creates no dentries
// of its entries, so while some threads wait here with their directory
// listed, the reads of directory blocks still run many at once.
class TStatGate {
public:
    explicit TStatGate(std::ptrdiff_t threads) : slots_(threads) {}
    TStatGate(const TStatGate&) = delete;
    TStatGate& operator=(const TStatGate&) = delete;

    // Holds a slot while it lives, when `closed`; else lets the thread by.
    class THold {
    public:
        THold(TStatGate& gate, bool closed) : gate_(closed ? &gate : nullptr) {
            if (gate_) {
                gate_->slots_.acquire();
            }
        }
        ~THold() {
            if (gate_) {
                gate_->slots_.release();
            }
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TStatGate* gate_;
    };

private:
    std::counting_semaphore<> slots_;
};
