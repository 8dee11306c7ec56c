// How the user's locale settings write numbers, for the course's texts.
#pragma once

#include "course/NumberText.h"

namespace belmarin::win {

// The thousands separator and the negative sign of the user's settings.
NumberStyle userNumberStyle();

}  // namespace belmarin::win
