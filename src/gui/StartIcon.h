#pragma once

#include <QIcon>

namespace nimbra::gui {

// The start command's icon, drawn rather than taken from the theme: themes give "copy" as
// a grey outline, which beside the other tool buttons reads as a disabled command. A page
// with a green arrow into it, at the sizes of both display scales.
QIcon startIcon();

}  // namespace nimbra::gui
