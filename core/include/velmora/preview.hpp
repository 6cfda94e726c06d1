// The rack preview fragment: the HTML of the on-screen diagram, shown in the main window
// and sent as text to the enlarged preview window. Its element structure, class names and
// inline style properties are what both windows' stylesheet rules style.
#pragma once

#include <string>
#include <string_view>

#include "velmora/diagram.hpp"
#include "velmora/settings.hpp"

namespace velmora {

// Replaces &, <, >, " and ' by &amp; &lt; &gt; &quot; &#39;.
std::string escapeHtml(std::string_view text);

// The fragment for a validated device list under the applied settings: toolbar, rack grid
// and legend. The settings are those a device list was read with; a capacity or row
// width out of range fails with an InputError carrying the settings' issues.
std::string buildPreviewMarkup(const DiagramData& data, const Settings& settings);

}  // namespace velmora
