/*
 * Checks the memory behind tree nodes from outside: blocks return to the pool when a tree goes,
 * and trees built on several threads get separate nodes. Both tests fill wide trees whose node
 * names tell where each node belongs.
 */
#include "tree/NodePool.h"
#include "tree/OutlineTree.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A wide tree of that many nodes below the top, named by their number.
std::unique_ptr<TOutlineTree> WideTree(int nodes, const std::string& prefix) {
    auto tree = std::make_unique<TOutlineTree>();
    TOutlineNode* top = tree->NodeAt(tree->AddChildAt(0, prefix));
    for (int i = 0; i < nodes; ++i) {
        tree->AppendNewChild(top, prefix + std::to_string(i));
    }
    return tree;
}

TEST(NodePool, AFreedTreeGivesItsBlocksBackWhileAnotherLives) {
    const auto small = WideTree(10, "s");
    if (NodePool::BlocksHeld() == 0) {
        GTEST_SKIP() << "nodes come from the system in this build";
    }
    const std::size_t before = NodePool::BlocksHeld();
    auto big = WideTree(100000, "b");
    // Without a clear rise here, the fall checked after the reset would prove nothing.
    ASSERT_GT(NodePool::BlocksHeld(), before + 5);
    big.reset();
    EXPECT_LE(NodePool::BlocksHeld(), before + 1);
    EXPECT_EQ(small->TopNode()->ChildAt(9)->Name(), "s9");
}

// Trees made and freed on several threads at once never share a node.
TEST(NodePool, TreesBuiltAtOnceOnSeveralThreadsKeepTheirNodesApart) {
    std::vector<std::thread> threads;
    // Each thread writes to its own slot and the slots are read after the joins, so no lock is
    // needed.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 5; ++round) {
                const std::string prefix = "t" + std::to_string(t) + "-";
                const auto tree = WideTree(20000, prefix);
                const TOutlineNode* top = tree->TopNode();
                for (int i = 0; i < top->ChildCount(); ++i) {
                    // A name holds the thread and the position, so a node shared by two trees
                    // would read wrongly in one.
                    wrong[t] += top->ChildAt(i)->Name() != prefix + std::to_string(i);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
