#include "screen/screen_formats.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes encode(const Bytes& plane) {
    Bytes code;
    int total = encode_plane(plane, [&](std::uint8_t value, std::uint8_t count) {
        CodeUnit unit = code_unit(value, count);
        code.insert(code.end(), unit.bytes.begin(), unit.bytes.begin() + unit.size);
        return unit.size;
    });
    EXPECT_EQ(total, static_cast<int>(code.size()));
    return code;
}

Bytes repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes encode_image(const std::array<std::uint8_t, IMAGE_SIZE>& image) {
    std::array<std::uint8_t, PLANE_SIZE> plane;
    Bytes code;
    for (int p = 0; p < 2; ++p) {
        extract_plane(image, p, plane);
        Bytes c = encode(Bytes(plane.begin(), plane.end()));
        code.insert(code.end(), c.begin(), c.end());
    }
    return code;
}

}  // namespace

TEST(EncodePlane, CodeTable) {
    Bytes blank_code;
    for (int i = 0; i < 31; ++i) blank_code.insert(blank_code.end(), {0xFF, 0x20});
    blank_code.insert(blank_code.end(), {0xEF, 0x20});
    ASSERT_EQ(blank_code.size(), 64u);
    struct Case {
        const char* what;
        Bytes plane;
        Bytes code;
    } cases[] = {
        {"worked example", {0x41, 0x41, 0x41, 0xC5, 0x20}, {0xC3, 0x41, 0xC1, 0xC5, 0x20}},
        {"63 equal", repeat(63, 0x41), {0xFF, 0x41}},
        {"64 equal", repeat(64, 0x41), {0xFF, 0x41, 0x41}},
        {"63 then other", concat({repeat(63, 0x41), {0x42}}), {0xFF, 0x41, 0x42}},
        {"126 equal", repeat(126, 0x41), {0xFF, 0x41, 0xFF, 0x41}},
        {"130 equal", repeat(130, 0x41), {0xFF, 0x41, 0xFF, 0x41, 0xC4, 0x41}},
        {"two equal", {0x41, 0x41}, {0xC2, 0x41}},
        {"single C0", {0xC0}, {0xC1, 0xC0}},
        {"single FF", {0xFF}, {0xC1, 0xFF}},
        {"single BF", {0xBF}, {0xBF}},
        {"64 of C5", repeat(64, 0xC5), {0xFF, 0xC5, 0xC1, 0xC5}},
        {"line feed kept", {0x0A, 0x0D, 0x1A}, {0x0A, 0x0D, 0x1A}},
        {"blank plane", repeat(2000, 0x20), blank_code},
        {"runs go on across row ends",
         concat({repeat(79, 1), repeat(2, 2), repeat(79, 3)}),
         {0xFF, 1, 0xD0, 1, 0xC2, 2, 0xFF, 3, 0xD0, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.plane), c.code) << c.what;
}

TEST(EncodePlane, EmptyPlaneEmitsNothing) {
    int calls = 0;
    EXPECT_EQ(encode_plane({}, [&](std::uint8_t, std::uint8_t) { return ++calls; }), 0);
    EXPECT_EQ(calls, 0);
}

TEST(EncodePlane, StopsAtTheFirstFailedUnit) {
    Bytes plane = {1, 2, 3, 4};
    int calls = 0;
    int total = encode_plane(plane, [&](std::uint8_t, std::uint8_t) { return ++calls == 2 ? 0 : 1; });
    EXPECT_EQ(total, 0);
    EXPECT_EQ(calls, 2);
}

TEST(CodeUnit, LiteralOrRunPair) {
    struct Case {
        std::uint8_t value, count;
        Bytes bytes;
    } cases[] = {
        {0x41, 1, {0x41}},        {0xBF, 1, {0xBF}}, {0xC0, 1, {0xC1, 0xC0}}, {0x41, 2, {0xC2, 0x41}},
        {0x00, 63, {0xFF, 0x00}}, {0x41, 0, {}},     {0x41, 64, {}},
    };
    for (const Case& c : cases) {
        CodeUnit unit = code_unit(c.value, c.count);
        EXPECT_EQ(Bytes(unit.bytes.begin(), unit.bytes.begin() + unit.size), c.bytes)
            << int(c.value) << " x " << int(c.count);
    }
}

TEST(DecodeImage, OneStreamAcrossBothPlanes) {
    std::array<std::uint8_t, IMAGE_SIZE> image;
    image.fill(0x55);
    Bytes code = {0xC3, 0x41, 0xC1, 0xC5, 0x20};
    decode_image(code, image);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 11),
              (Bytes{0x41, 0x55, 0x41, 0x55, 0x41, 0x55, 0xC5, 0x55, 0x20, 0x55, 0x55}));

    // One run that ends the character plane and goes on in the attribute plane.
    image.fill(0);
    code.clear();
    for (int i = 0; i < 31; ++i) code.insert(code.end(), {0xFF, 0x20});
    code.insert(code.end(), {0xEE, 0x20, 0xC3, 0x07});  // 46 blanks, then 3 x 07
    EXPECT_EQ(decode_image(code, image), PLANE_SIZE + 2);
    EXPECT_EQ(image[3996], 0x20);
    EXPECT_EQ(image[3998], 0x07);
    EXPECT_EQ(image[1], 0x07);
    EXPECT_EQ(image[3], 0x07);
    EXPECT_EQ(image[5], 0x00);
}

TEST(DecodeImage, DamagedCodeStaysInsideImageAndCode) {
    std::array<std::uint8_t, IMAGE_SIZE> image;
    struct Case {
        const char* what;
        Bytes code;
        Bytes first;  // image[0..3]
        std::size_t placed;
    } cases[] = {
        {"empty code places nothing", {}, {0x55, 0x55, 0x55, 0x55}, 0},
        {"count-0 pair places nothing", {0xC0, 0x41, 0x42}, {0x42, 0x55, 0x55, 0x55}, 1},
        {"introducer as last byte dropped", {0x42, 0xC5}, {0x42, 0x55, 0x55, 0x55}, 1},
        {"lone introducer dropped", {0xFF}, {0x55, 0x55, 0x55, 0x55}, 0},
    };
    for (const Case& c : cases) {
        image.fill(0x55);
        EXPECT_EQ(decode_image(c.code, image), c.placed) << c.what;
        EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), c.first) << c.what;
    }

    // Far more than 4000 bytes: the extra ones are dropped.
    Bytes flood;
    for (int i = 0; i < 200; ++i) flood.insert(flood.end(), {0xFF, 0x11});
    for (int i = 0; i < 10; ++i) flood.insert(flood.end(), {0xFF, 0x99});
    image.fill(0x55);
    EXPECT_EQ(decode_image(flood, image), IMAGE_SIZE);
    for (std::uint8_t b : image) ASSERT_EQ(b, 0x11);
}

TEST(DecodeImage, RoundTripOfScreenImages) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::array<std::uint8_t, IMAGE_SIZE> image;
        int spread = 1 + round % 6;  // few values: long runs; many: literals and pairs
        for (auto& b : image) b = static_cast<std::uint8_t>(random() % spread * 51 + (round > 40 ? random() % 256 : 0));
        Bytes code = encode_image(image);
        std::array<std::uint8_t, IMAGE_SIZE> decoded;
        decoded.fill(0xAA);
        decode_image(code, decoded);
        ASSERT_EQ(decoded, image) << "round " << round;
        ASSERT_LE(code.size(), 8000u);
    }
}

TEST(DumpHeader, OnlyTheFirstTwoBytesAreTested) {
    using H = std::array<std::uint8_t, DUMP_HEADER_SIZE>;
    EXPECT_TRUE(dump_header_ok(H{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    EXPECT_TRUE(dump_header_ok(H{0xFD, 0x00, 0xB0, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_FALSE(dump_header_ok(H{0xFD, 0x01, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    EXPECT_FALSE(dump_header_ok(H{0xFE, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
}

TEST(ScreenFileKind, TheFirstBytesReadDecide) {
    struct Case {
        Bytes first;
        ScreenFileKind kind;
    } cases[] = {
        {{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}, ScreenFileKind::SCREEN_DUMP},
        {{0xFD, 0x00}, ScreenFileKind::SCREEN_DUMP},  // a dump cut short is still a dump
        {{0xFD}, ScreenFileKind::OTHER},              // the byte not read is not taken as 00
        {{0xFD, 0x01, 0xB8, 0x00, 0x00, 0xA0, 0x0F}, ScreenFileKind::OTHER},
        {{0x00, 0x03, 0x01, 0x10, 0x00, 0x00, 0x00}, ScreenFileKind::PACKED_IMAGE},
        {{0x00, 0x03, 0x01, 0x10}, ScreenFileKind::PACKED_IMAGE},
        {{0x00, 0x03, 0x01}, ScreenFileKind::OTHER},
        {{0x0A, 0x05, 0x01, 0x08, 0x00, 0x00, 0x00}, ScreenFileKind::OTHER},
        {{}, ScreenFileKind::OTHER},
    };
    for (const Case& c : cases) EXPECT_EQ(screen_file_kind(c.first), c.kind) << c.first.size() << " bytes";
}

TEST(PtxHeader, FieldsAndSignature) {
    std::array<std::uint8_t, PTX_HEADER_SIZE> header;
    header.fill(0xEE);
    build_ptx_header(header);
    Bytes expected(PTX_HEADER_SIZE, 0);
    Bytes fields = {0x00, 0x03, 0x01, 0x10, 0, 0, 0, 0, 79, 0, 24, 0, 80, 0, 25, 0};
    std::copy(fields.begin(), fields.end(), expected.begin());
    expected[65] = 1;
    expected[66] = 160;
    EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
    EXPECT_TRUE(ptx_signature_ok(std::span<const std::uint8_t, 4>(header.data(), 4)));
    std::array<std::uint8_t, 4> pcx = {0x0A, 0x05, 0x01, 0x08};
    EXPECT_FALSE(ptx_signature_ok(pcx));
}

TEST(ExtractPlane, EvenAndOddBytes) {
    std::array<std::uint8_t, IMAGE_SIZE> image;
    for (std::size_t i = 0; i < IMAGE_SIZE; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    std::array<std::uint8_t, PLANE_SIZE> plane;
    extract_plane(image, 0, plane);
    EXPECT_EQ(plane[0], image[0]);
    EXPECT_EQ(plane[1999], image[3998]);
    extract_plane(image, 1, plane);
    EXPECT_EQ(plane[0], image[1]);
    EXPECT_EQ(plane[1999], image[3999]);
}
