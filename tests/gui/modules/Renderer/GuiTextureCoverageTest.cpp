// Where an interface texture holds anything, on a table of small images.
#include <gtest/gtest.h>

#include <vector>

#include "modules/Renderer/GuiTextureCoverage.h"

namespace {

// The value fills the pixel's whole 32-bit word. x must stay below the case's width, or the pixel
// would land in the padding.
struct Painted {
    int x, y;
    uint32_t pixel;
};

// The stride is at least the width, and covered is in pixels, not in cells.
struct CoverageCase {
    const char* name;
    int width, height, strideInPixels;
    std::vector<Painted> pixels;
    uint32_t padding; // what lies in each row beyond the width
    QRegion covered;
};

TEST(GuiTextureCoverage, CellsWithAnyPixelWithinOneOfThem)
{
    // Cells are 8 pixels square. With its margin of one, the pixel at (10, 10) reaches 9 to 11 and
    // stays in the cell from 8 to 15, while the one at (8, 8) reaches 7 to 9 and so covers four
    // cells.
    const std::vector<CoverageCase> cases = {
        {"all transparent", 32, 16, 32, {}, 0, QRegion()},
        {"one pixel inside a cell", 32, 32, 32, {{10, 10, 0xff000000}}, 0, QRegion(8, 8, 8, 8)},
        {"a pixel on a cell's edge covers its neighbours", 32, 32, 32, {{8, 8, 0x10000000}}, 0, QRegion(0, 0, 16, 16)},
        {"premultiplied colour without alpha counts", 16, 16, 16, {{3, 3, 0x00000001}}, 0, QRegion(0, 0, 8, 8)},
        {"the last cell is cut to the image", 10, 10, 10, {{9, 9, 0xffffffff}}, 0, QRegion(8, 8, 2, 2)},
        {"a row's padding is not the image", 8, 8, 16, {}, 0xffffffff, QRegion()},
        {"a run of cells is one rectangle", 40, 8, 40, {{4, 4, 1}, {12, 4, 1}, {20, 4, 1}, {36, 4, 1}}, 0,
         QRegion(0, 0, 24, 8) | QRegion(32, 0, 8, 8)},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> image(size_t(c.strideInPixels) * c.height, 0);
        // Where stride and width are equal the inner loop does nothing, and the image stays zero.
        for (int y = 0; y < c.height; ++y)
            for (int x = c.width; x < c.strideInPixels; ++x)
                image[size_t(y) * c.strideInPixels + x] = c.padding;
        for (const Painted& p : c.pixels)
            image[size_t(p.y) * c.strideInPixels + p.x] = p.pixel;
        // The stride is passed in bytes, four to a pixel: 16 pixels make 64.
        const QRegion covered = CoveredCells(reinterpret_cast<const uint8_t*>(image.data()), c.width, c.height,
                                             qsizetype(c.strideInPixels) * 4, 8);
        EXPECT_EQ(covered, c.covered) << "got " << covered.rectCount() << " rectangles, bounds "
                                      << covered.boundingRect().x() << "," << covered.boundingRect().y() << " "
                                      << covered.boundingRect().width() << "x" << covered.boundingRect().height();
    }
}

} // namespace

namespace {

QRegion Joined(const std::vector<QRect>& rects)
{
    QRegion region;
    for (const QRect& r : rects)
        region |= r;
    return region;
}

// The interface inside a part is composited in a few draws that cover all of it.
TEST(GuiTextureCoverage, FewDrawsCoverTheRegion)
{
    // A ring 8 pixels thick: bands above and below and a strip on either side, 5856 pixels in four
    // rectangles without touching the hole.
    QRegion frame = QRegion(0, 0, 216, 166) - QRegion(8, 8, 200, 150);
    QRegion badges;
    // Gaps of 1200 pixels lie between the badges. Going from six rectangles to four fills two
    // gaps: 3840 + 2 * 19200 = 42240 pixels at most.
    for (int i = 0; i < 6; ++i)
        badges |= QRect(i * 1240, 0, 40, 16);
    const struct {
        const char* name;
        QRegion region;
        size_t draws;
        qint64 mostPixels;
    } cases[] = {
        {"nothing", QRegion(), 0, 0},
        {"a tile's frame around its picture keeps its hole", frame, 4, 216 * 166 - 200 * 150},
        {"a badge of cells in bands is one draw", QRegion(16, 16, 96, 8) | QRegion(8, 24, 112, 32) | QRegion(16, 56, 96, 8),
         1, 112 * 48},
        {"far apart, at most four", badges, 4, 40 * 16 * 6 + 2 * 1200 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> draws = FewDraws(c.region, 4, 16384);
        EXPECT_EQ(draws.size(), c.draws);
        // This proves only that nothing is left out; draws may also cover pixels outside the
        // region, which the sum below limits.
        EXPECT_TRUE((c.region - Joined(draws)).isEmpty());
        // Summed per rectangle, so an overlap counts twice. The banded badge holds 5120 pixels and
        // its single draw 5376.
        qint64 pixels = 0;
        for (const QRect& r : draws)
            pixels += qint64(r.width()) * r.height();
        EXPECT_LE(pixels, c.mostPixels);
    }
}

} // namespace
