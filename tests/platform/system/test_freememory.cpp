#include "platform/system/freememory.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Resident pages of this process, in kB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pages = f.readAll().split(' ');
    return pages.value(1).toLong() * 4;
}

// Small blocks freed below one that stays are kept by the heap until it is told to give
// them back.
TEST(FreeMemory, FreedBlocksInTheMiddleOfTheHeapGoBackToTheSystem)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library's own heap only";
#endif
    if (residentKb() < 0)
        GTEST_SKIP() << "no /proc";
    constexpr int kBlocks = 64 * 1024;
    constexpr size_t kSize = 1000; // under every threshold of separate mappings
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kSize]);
        std::fill_n(blocks.back().get(), kSize, char(i));
    }
    const auto above = std::make_unique<char[]>(kSize);
    blocks.clear();
    const long before = residentKb();
    platform::releaseFreeMemory();
    EXPECT_LT(residentKb(), before - 32 * 1024) << "of " << before << " kB";
}

} // namespace
