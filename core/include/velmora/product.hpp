// The product's own identity: one place for its name, identifier, version and the
// address of the maker's web host, shared by the desktop host, the CLI and the
// template writer.
#pragma once

#include <string_view>

namespace velmora::product {

inline constexpr std::string_view name = "Velmora";
// Reverse-domain application identifier; the desktop host also keeps its Web Storage
// under this name, so it stays put when the executable is renamed.
inline constexpr std::string_view identifier = VELMORA_IDENTIFIER;
// From the top-level CMake project version.
inline constexpr std::string_view version = VELMORA_VERSION;
// The maker's web host: release archives, template copies and the template notes link.
inline constexpr std::string_view webHost = "https://velmora.local.site";

}  // namespace velmora::product
