#pragma once

// The hand-drawn primitives of the skin, for the editor, the panels and the look-and-feel.
#include "ui/look/ButtonFaces.h"
#include "ui/look/ControlFace.h"
#include "ui/look/EngravedText.h"
#include "ui/look/SkinGlow.h"
#include "ui/look/SkinImages.h"
#include "ui/look/SkinPanels.h"
#include "ui/look/SkinPlates.h"
#include "ui/look/Spinner.h"
#include "ui/look/ThemePalette.h"
#include "ui/look/ToggleFaces.h"
