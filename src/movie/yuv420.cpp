// SPDX-License-Identifier: MIT
#include "movie/yuv420.h"

namespace orvane {

namespace {

// BT.601's limited-range rows times 2^16.
constexpr int kY[3] = {16829, 33039, 6416};
constexpr int kU[3] = {-9714, -19070, 28784};
constexpr int kV[3] = {28784, -24103, -4681};

int Chroma(const int (&k)[3], const int sum[3], int shift) {
    // The offset keeps the sum positive, so that the shift rounds as a division would.
    const int offset = (128 << shift) + (1 << (shift - 1));
    return (k[0] * sum[0] + k[1] * sum[1] + k[2] * sum[2] + offset) >> shift;
}

}  // namespace

std::size_t Yuv420Bytes(int width, int height) {
    const std::size_t cw = (static_cast<std::size_t>(width) + 1) / 2;
    const std::size_t ch = (static_cast<std::size_t>(height) + 1) / 2;
    return static_cast<std::size_t>(width) * height + 2 * cw * ch;
}

void RgbRowsToYuv420(const std::uint8_t* rgb, int width, int height, int first, int last,
                     std::uint8_t* yuv) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t cw = (w + 1) / 2;
    std::uint8_t* u_plane = yuv + w * height;
    std::uint8_t* v_plane = u_plane + cw * ((static_cast<std::size_t>(height) + 1) / 2);
    for (int j = first; j < last; ++j) {
        const std::uint8_t* p = rgb + static_cast<std::size_t>(j - first) * w * 3;
        std::uint8_t* y = yuv + static_cast<std::size_t>(j) * w;
        for (std::size_t i = 0; i < w; ++i, p += 3)
            y[i] = static_cast<std::uint8_t>(
                (kY[0] * p[0] + kY[1] * p[1] + kY[2] * p[2] + (16 << 16) + (1 << 15)) >> 16);
    }
    for (int j = first; j < last; j += 2) {
        const bool pair = j + 1 < last;
        const std::uint8_t* top = rgb + static_cast<std::size_t>(j - first) * w * 3;
        const std::uint8_t* bottom = pair ? top + w * 3 : top;
        const std::size_t row = static_cast<std::size_t>(j / 2) * cw;
        for (std::size_t c = 0; c < cw; ++c) {
            // Four pixels' sum, an edge's pixels counted twice over: the mean times 4.
            const std::size_t x0 = 2 * c, x1 = 2 * c + 1 < w ? 2 * c + 1 : 2 * c;
            int sum[3];
            for (int k = 0; k < 3; ++k)
                sum[k] =
                    top[3 * x0 + k] + top[3 * x1 + k] + bottom[3 * x0 + k] + bottom[3 * x1 + k];
            u_plane[row + c] = static_cast<std::uint8_t>(Chroma(kU, sum, 18));
            v_plane[row + c] = static_cast<std::uint8_t>(Chroma(kV, sum, 18));
        }
    }
}

}  // namespace orvane
