#pragma once

// Every user-visible text of the system: one getter per text, English or Chinese by the UI language.
#include "common/UiLanguage.h"
