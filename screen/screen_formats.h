// The colour text screen image (80 x 25 cells of character and attribute
// byte), the screen dump and packed text image files that carry it, and the
// run-length code of the packed image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

constexpr std::size_t SCREEN_COLUMNS = 80;
constexpr std::size_t SCREEN_ROWS = 25;
constexpr std::size_t IMAGE_SIZE = 4000;     // 2000 cells, character byte then attribute byte
constexpr std::size_t PLANE_SIZE = 2000;     // one byte per cell
constexpr std::size_t ROW_SIZE = 160;        // bytes of one screen row in the image
constexpr std::size_t DUMP_HEADER_SIZE = 7;  // FD, segment, offset, length
constexpr std::size_t DUMP_SIZE = DUMP_HEADER_SIZE + IMAGE_SIZE;
constexpr std::size_t PTX_HEADER_SIZE = 128;
constexpr std::uint8_t RUN_FLAG = 0xC0;  // two top bits set: a run pair
constexpr std::uint8_t MAX_RUN = 63;

// True when the header begins FD 00 (a dump of segment B800h or B000h).
bool dump_header_ok(std::span<const std::uint8_t, DUMP_HEADER_SIZE> header);

// True when the first four bytes are the packed text image signature 00 03 01 10.
bool ptx_signature_ok(std::span<const std::uint8_t, 4> signature);

// The 128-byte packed text image header: zeros and the fields of an 80 x 25
// screen of one 160-byte plane row.
void build_ptx_header(std::span<std::uint8_t, PTX_HEADER_SIZE> header);

// out[k] = image[plane + 2k]: plane 0 the character bytes, plane 1 the attributes.
void extract_plane(std::span<const std::uint8_t, IMAGE_SIZE> image, int plane, std::span<std::uint8_t, PLANE_SIZE> out);

// Receives each code unit in order (value, count 1..63) and writes it in the
// program's own form; returns the number of code bytes it stands for (1 or 2),
// or 0 when its output failed.
using UnitEmitter = std::function<int(std::uint8_t value, std::uint8_t count)>;

// Codes one plane: runs of equal bytes cut at 63, every unit handed to the
// emitter at once. Returns the total of the emitter's results, or 0 as soon
// as the emitter reports a failure (no further unit is handed over).
int encode_plane(std::span<const std::uint8_t> plane, const UnitEmitter& emitter);

// The code bytes of one unit: a literal byte for count 1 and a value below
// C0h, else the run pair C0h | count, value. Count 0 (or above 63) gives none.
struct CodeUnit {
    std::array<std::uint8_t, 2> bytes{};
    int size = 0;
};
CodeUnit code_unit(std::uint8_t value, std::uint8_t count);

// Decodes code as one stream into the image: the first 2000 bytes placed go
// to the character bytes, the next 2000 to the attribute bytes; bytes past
// those are dropped, a run introducer without its value byte is dropped, and
// image bytes the code does not reach keep their content. Returns the number
// of image bytes placed (4000 when the code fills the image).
std::size_t decode_image(std::span<const std::uint8_t> code, std::span<std::uint8_t, IMAGE_SIZE> image);

// What a file holds, told by its first bytes (those read, up to 7): a screen
// dump when they begin FD 00, else a packed text image when they begin with
// its signature, else something else.
enum class ScreenFileKind { SCREEN_DUMP, PACKED_IMAGE, OTHER };
ScreenFileKind screen_file_kind(std::span<const std::uint8_t> first_bytes);

// Places the screen image that a file's first bytes hold: a screen dump's
// image bytes, or what a packed text image's code decodes to. Image bytes
// the file does not reach keep their content. Returns the number of image
// bytes placed (0 for any other file).
std::size_t place_screen_image(std::span<const std::uint8_t> file_bytes, std::span<std::uint8_t, IMAGE_SIZE> image);
