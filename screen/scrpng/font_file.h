// Reading a PSF console font file, as Debian ships them (gzip-compressed or not).
#pragma once

#include "screen/scrpng/font.h"

#include <cstddef>
#include <string_view>

// A font file is read whole; no console font comes near this size.
constexpr std::size_t MAX_FONT_FILE_SIZE = 8 << 20;

// The font of the file that the DOS name finds, read through zlib, which
// takes a gzip-compressed file and a plain one alike. The problem is a whole
// message: "cannot open NAME: reason", "cannot read NAME: reason" or
// "NAME: " and what parse_psf_font or the size says.
FontRead read_font_file(std::string_view dos_name);
