// The gamut matrices of the video shaders' colour library, read from its source: each conversion and
// its way back multiply to the identity, and each keeps white (rows sum to 1) where both gamuts share D65.
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

std::map<std::string, Mat3> ReadMatrices()
{
    std::ifstream file(HALVOREN_VIDEO_COLOR_LIBRARY);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    std::map<std::string, Mat3> matrices;
    const std::regex declaration(R"(const mat3 k(\w+) = mat3\(([^)]*)\);)");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator(); ++it) {
        std::string values = (*it)[2];
        for (char& c : values)
            c = c == ',' || c == '\n' ? ' ' : c;
        std::istringstream stream(values);
        Mat3 m{};
        for (auto& row : m) // written row by row
            for (double& v : row)
                stream >> v;
        matrices[(*it)[1]] = m;
    }
    return matrices;
}

} // namespace

TEST(VideoFrameColorLibrary, GamutConversionsInPairsGiveTheIdentity)
{
    const auto matrices = ReadMatrices();
    ASSERT_EQ(matrices.size(), 12u);
    const char* gamuts[] = {"BT709", "DisplayP3", "DCIP3", "BT2020"};
    int pairs = 0;
    for (const char* a : gamuts) {
        for (const char* b : gamuts) {
            if (std::string(a) == b)
                continue;
            const std::string there = std::string(a) + "To" + b;
            const std::string back = std::string(b) + "To" + a;
            ASSERT_TRUE(matrices.count(there)) << there;
            const Mat3& m = matrices.at(there);
            const Mat3& n = matrices.at(back);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    double product = 0;
                    for (int k = 0; k < 3; ++k)
                        product += n[i][k] * m[k][j];
                    EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 2e-4) << back << " * " << there << " at " << i << j;
                }
            }
            // White stays white between the D65 gamuts; DCI-P3's own white point is another.
            if (std::string(a) != "DCIP3" && std::string(b) != "DCIP3") {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(m[i][0] + m[i][1] + m[i][2], 1.0, 2e-4) << there << " row " << i;
            }
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 12);
}
