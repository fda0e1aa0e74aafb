// SHA-256 (FIPS 180-4) of a string of bytes: the digest that a web host's
// Content-Security-Policy names an inline script or style by.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::tool {

std::array<uint8_t, 32> Sha256(std::string_view bytes);

}  // namespace velmora::tool
