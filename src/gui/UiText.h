#pragma once

#include "core/texts/Texts.h"

#include <QString>

namespace nimbra::gui {

// A text of the catalogue in the chosen language, for a widget.
inline QString uiText(texts::Id id) { return QString::fromStdString(texts::text(id)); }

}  // namespace nimbra::gui
