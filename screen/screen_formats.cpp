#include "screen/screen_formats.h"

#include <algorithm>

namespace {

void put_word(std::span<std::uint8_t, PTX_HEADER_SIZE> header, std::size_t offset, std::uint16_t value) {
    header[offset] = static_cast<std::uint8_t>(value & 0xFF);
    header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

bool dump_header_ok(std::span<const std::uint8_t, DUMP_HEADER_SIZE> header) {
    return header[0] == 0xFD && header[1] == 0x00;
}

bool ptx_signature_ok(std::span<const std::uint8_t, 4> signature) {
    return signature[0] == 0x00 && signature[1] == 0x03 && signature[2] == 0x01 && signature[3] == 0x10;
}

void build_ptx_header(std::span<std::uint8_t, PTX_HEADER_SIZE> header) {
    std::fill(header.begin(), header.end(), std::uint8_t{0});
    header[0] = 0x00;
    header[1] = 0x03;
    header[2] = 0x01;
    header[3] = 0x10;
    put_word(header, 4, 0);
    put_word(header, 6, 0);
    put_word(header, 8, SCREEN_COLUMNS - 1);
    put_word(header, 10, SCREEN_ROWS - 1);
    put_word(header, 12, SCREEN_COLUMNS);
    put_word(header, 14, SCREEN_ROWS);
    header[65] = 1;
    put_word(header, 66, ROW_SIZE);
}

void extract_plane(std::span<const std::uint8_t, IMAGE_SIZE> image, int plane,
                   std::span<std::uint8_t, PLANE_SIZE> out) {
    std::size_t first = plane == 0 ? 0 : 1;
    for (std::size_t k = 0; k < PLANE_SIZE; ++k) out[k] = image[first + 2 * k];
}

int encode_plane(std::span<const std::uint8_t> plane, const UnitEmitter& emitter) {
    int total = 0;
    std::uint8_t previous = 0;
    std::uint8_t run = 0;
    // Hands the run so far to the emitter; false when the emitter failed.
    auto flush = [&] {
        if (run == 0) return true;
        int written = emitter(previous, run);
        total += written;
        run = 0;
        return written != 0;
    };
    for (std::uint8_t byte : plane) {
        if ((byte != previous || run == MAX_RUN) && !flush()) return 0;
        previous = byte;
        ++run;
    }
    return flush() ? total : 0;
}

CodeUnit code_unit(std::uint8_t value, std::uint8_t count) {
    CodeUnit unit;
    if (count == 0 || count > MAX_RUN) return unit;
    if (count == 1 && value < RUN_FLAG) {
        unit.bytes[0] = value;
        unit.size = 1;
    } else {
        unit.bytes[0] = static_cast<std::uint8_t>(RUN_FLAG | count);
        unit.bytes[1] = value;
        unit.size = 2;
    }
    return unit;
}

std::size_t decode_image(std::span<const std::uint8_t> code, std::span<std::uint8_t, IMAGE_SIZE> image) {
    std::size_t character = 0;
    std::size_t attribute = 1;
    std::size_t pos = 0;
    auto placed = [&] { return character / 2 + (attribute - 1) / 2; };
    while (pos < code.size()) {
        std::uint8_t byte = code[pos++];
        std::size_t count = 1;
        std::uint8_t value = byte;
        if ((byte & RUN_FLAG) == RUN_FLAG) {
            if (pos >= code.size()) break;
            count = byte & 0x3F;
            value = code[pos++];
        }
        for (; count > 0; --count) {
            if (character < IMAGE_SIZE) {
                image[character] = value;
                character += 2;
            } else if (attribute < IMAGE_SIZE) {
                image[attribute] = value;
                attribute += 2;
            } else {
                return placed();  // the image is full: the rest of the code places nothing
            }
        }
    }
    return placed();
}

ScreenFileKind screen_file_kind(std::span<const std::uint8_t> first_bytes) {
    // Only bytes really read take part in the tests.
    std::array<std::uint8_t, DUMP_HEADER_SIZE> header{};
    std::copy_n(first_bytes.begin(), std::min(first_bytes.size(), header.size()), header.begin());
    if (first_bytes.size() >= 2 && dump_header_ok(header)) return ScreenFileKind::SCREEN_DUMP;
    if (first_bytes.size() >= 4 && ptx_signature_ok(std::span(header).first<4>())) return ScreenFileKind::PACKED_IMAGE;
    return ScreenFileKind::OTHER;
}

std::size_t place_screen_image(std::span<const std::uint8_t> file_bytes, std::span<std::uint8_t, IMAGE_SIZE> image) {
    switch (screen_file_kind(file_bytes)) {
    case ScreenFileKind::SCREEN_DUMP: {
        std::span<const std::uint8_t> saved = file_bytes.subspan(std::min(file_bytes.size(), DUMP_HEADER_SIZE));
        saved = saved.first(std::min(saved.size(), IMAGE_SIZE));
        std::copy(saved.begin(), saved.end(), image.begin());
        return saved.size();
    }
    case ScreenFileKind::PACKED_IMAGE:
        return decode_image(file_bytes.subspan(std::min(file_bytes.size(), PTX_HEADER_SIZE)), image);
    case ScreenFileKind::OTHER:
        break;
    }
    return 0;
}
